#pragma once
// A static control of a dialog taken over by an object of the dialog's code, which then
// chooses how it is drawn; the control is given back when the object goes.

#include "platform/ui/Dialog.h"

#include <cstdint>

class CSubclassedStatic : public platform::IDialogControlHandler
{
public:
    CSubclassedStatic() = default;
    ~CSubclassedStatic() override;
    CSubclassedStatic(const CSubclassedStatic&) = delete;
    CSubclassedStatic& operator=(const CSubclassedStatic&) = delete;

    // Takes over the static control of the dialog; false when the dialog has no such control.
    bool SubclassDlgItem(uint32_t id, platform::Dialog& dialog);

protected:
    // Once the control is taken over, before it is drawn as ours.
    virtual void PreSubclassWindow(platform::Dialog& dialog, uint32_t id)
    {
        (void)dialog;
        (void)id;
    }

private:
    platform::Dialog* m_dialog = nullptr;
    uint32_t m_id = 0;
};
