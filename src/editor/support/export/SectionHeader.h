#pragma once
// A heading inside the export dialogs: a static text drawn in its own colours, bold by
// default, without background unless told otherwise.

#include "platform/ui/Dialog.h"

#include <cstdint>

class CSectionHeader : public platform::IDialogControlHandler
{
public:
    CSectionHeader() = default;
    ~CSectionHeader() override;
    CSectionHeader(const CSectionHeader&) = delete;
    CSectionHeader& operator=(const CSectionHeader&) = delete;

    // Takes over the dialog's static control; false when it has none of that id.
    bool SubclassDlgItem(uint32_t id, platform::Dialog& dialog);

    bool OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint) override;
    bool OnReflectedNotify(platform::DialogControl&, uint32_t) override { return false; }
    uint32_t OnSetCursor(platform::DialogControl&) override { return 0; }

    bool m_bold = true;
    bool m_transparent = true;
    // ARGB.
    uint32_t m_backgroundColour = 0xFF545454;
    uint32_t m_textColour = 0xFF404040;

private:
    platform::Dialog* m_dialog = nullptr;
    uint32_t m_id = 0;
};
