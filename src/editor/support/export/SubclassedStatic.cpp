#include "editor/support/export/SubclassedStatic.h"

CSubclassedStatic::~CSubclassedStatic()
{
    // The dialog is dereferenced here, so it must still exist; a handler that another object has
    // since installed is left in place.
    if (m_dialog != nullptr)
        if (platform::DialogControl* control = m_dialog->GetDlgItem(m_id))
            if (control->handler == this)
                control->handler = nullptr;
}

bool CSubclassedStatic::SubclassDlgItem(uint32_t id, platform::Dialog& dialog)
{
    platform::DialogControl* control = dialog.GetDlgItem(id);
    if (control == nullptr || control->kind != platform::DialogControlKind::Static)
        return false;
    control->handler = this;
    m_dialog = &dialog;
    m_id = id;
    // Runs last, so an override finds the handler, dialog and id already set.
    PreSubclassWindow(dialog, id);
    return true;
}
