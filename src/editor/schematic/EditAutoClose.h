#pragma once
// The in-place edit of a component's text on the schematic: a child edit control of the
// schematic window that reports every change to its owner while the user types, and the texts
// before and after when the edit commits (Enter, Tab, the focus leaving, a click on another
// window of ours), then closes itself. Escape puts the starting text back, reports it, and
// closes without a change.

#include "platform/ui/EditControl.h"

#include <cstdint>
#include <string>

class IEditorOwner;

class CEditAutoClose : public platform::EditControl
{
public:
    explicit CEditAutoClose(IEditorOwner* owner);
    ~CEditAutoClose() override;

    // Creates the edit in the parent with the style (edit styles in the low word), rectangle
    // and control id; the text it is given next is the one a commit reports as "before".
    bool CreateAutoClose(uint32_t style, const platform::WindowRect& rect,
                         platform::WindowHandle parent, uint32_t controlId);
    // Sets the background colour (ARGB).
    void SetBackgroundColor(uint32_t argb) { SetBackgroundColour(argb); }
    // The text colour (ARGB); applied at creation and by SetTextColorNow.
    uint32_t m_textColor = 0xFF000000;
    void SetTextColorNow() { SetTextColour(m_textColor); }

    // Ends the edit as a commit would; nothing when the window is gone.
    void Commit();

protected:
    void OnTextChanged() override;
    void OnCommit(bool moveNext) override;
    void OnCancel() override;
    void OnKillFocus(platform::WindowHandle next) override;

private:
    // Hides the edit and gives the focus back to the schematic window.
    void Close();

    IEditorOwner* m_owner;
    // Set from the commit or cancel until the edit is hidden, so it ends once.
    bool m_closing = false;
};
