#pragma once
// A heading inside the export dialogs: a static text in its own font ("Tahoma", 13 pixels, bold
// unless cleared), drawn from its top-left corner in its text colour, on its background colour
// unless transparent.

#include "editor/support/export/SubclassedStatic.h"

#include <cstdint>

class CSectionHeader : public CSubclassedStatic
{
public:
    CSectionHeader() = default;

    bool OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint) override;
    bool OnReflectedNotify(platform::DialogControl&, uint32_t) override { return false; }
    uint32_t OnSetCursor(platform::DialogControl&) override { return 0; }

    // Read when the control is taken over.
    bool m_bold = true;
    bool m_transparent = true;
    // ARGB.
    uint32_t m_backgroundColour = 0xFF545454;
    uint32_t m_textColour = 0xFF404040;

protected:
    // Gives the control the header's font.
    void PreSubclassWindow(platform::Dialog& dialog, uint32_t id) override;
};
