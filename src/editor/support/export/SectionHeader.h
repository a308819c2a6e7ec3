#pragma once
// A heading inside the export dialogs: a static text drawn in its own colours, bold by
// default, without background unless told otherwise.

#include "editor/support/export/SubclassedStatic.h"

#include <cstdint>

class CSectionHeader : public CSubclassedStatic
{
public:
    CSectionHeader() = default;

    bool OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint) override;
    bool OnReflectedNotify(platform::DialogControl&, uint32_t) override { return false; }
    uint32_t OnSetCursor(platform::DialogControl&) override { return 0; }

    bool m_bold = true;
    bool m_transparent = true;
    // ARGB.
    uint32_t m_backgroundColour = 0xFF545454;
    uint32_t m_textColour = 0xFF404040;
};
