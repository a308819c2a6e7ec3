/*
 * Passes each change of the text to the owner and ends the edit by commit, cancel or loss of
 * focus. The flag m_closing lets only the first of these take effect; CreateAutoClose clears it
 * for the next edit.
 */
#include "editor/schematic/EditAutoClose.h"

#include "editor/schematic/EditorOwner.h"

CEditAutoClose::CEditAutoClose(IEditorOwner* owner) : m_owner(owner)
{
    SetLoseFocusOnOutsideClick(true);
}

CEditAutoClose::~CEditAutoClose()
{
    // No report while the window goes with its owner.
    m_closing = true;
    Destroy();
}

bool CEditAutoClose::CreateAutoClose(uint32_t style, const platform::WindowRect& rect,
                                     platform::WindowHandle parent, uint32_t controlId)
{
    m_closing = false;
    if (!CreateEdit(style, rect, parent, controlId))
        return false;
    SetTextColour(m_textColor);
    return true;
}

void CEditAutoClose::OnTextChanged()
{
    if (m_owner != nullptr && !m_closing)
        m_owner->OnEditChanged(GetText());
}

void CEditAutoClose::Commit()
{
    if (!Exists() || m_closing)
        return;
    // Set before the owner is told and before Close moves the focus: the focus change calls
    // OnKillFocus, which commits again, and that second call must return without another report.
    m_closing = true;
    const std::string before = GetModel().GetStartText();
    const std::string after = GetText();
    if (m_owner != nullptr)
        m_owner->OnEditFinished(before, after, 1, 1);
    Close();
}

void CEditAutoClose::OnCommit(bool)
{
    Commit();
}

void CEditAutoClose::OnCancel()
{
    // The model has put the starting text back, and the owner has heard of it.
    m_closing = true;
    Close();
}

void CEditAutoClose::OnKillFocus(platform::WindowHandle next)
{
    platform::EditControl::OnKillFocus(next);
    Commit();
}

void CEditAutoClose::Close()
{
    // Hiding may itself move the focus, so HasFocus is asked afterwards and the parent takes the
    // focus only if the edit still holds it.
    Show(false);
    if (HasFocus())
        if (platform::Window* parent = GetParentWindow())
            parent->SetFocus();
}
