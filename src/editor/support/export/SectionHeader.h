#pragma once
// A heading inside the export dialogs: a static text drawn in its own text colour.

#include "editor/support/export/SubclassedStatic.h"

#include <cstdint>

class CSectionHeader : public CSubclassedStatic
{
public:
    CSectionHeader() = default;

    bool OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint) override;
    bool OnReflectedNotify(platform::DialogControl&, uint32_t) override { return false; }
    uint32_t OnSetCursor(platform::DialogControl&) override { return 0; }

    // ARGB.
    uint32_t m_textColour = 0xFF404040;
};
