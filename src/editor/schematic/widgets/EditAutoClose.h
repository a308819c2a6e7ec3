#pragma once
// The in-place edit: an edit that its owner opens over a window (a label, a connector name,
// the text of an edit component, a script) and that ends itself. Enter and Tab (single-line),
// Escape (which first puts the starting text back), a press on another of our windows and
// any loss of the keyboard focus close it and hand the final text to the owner once.
//
// At most one edit is active in the process: it holds the keyboard focus, and a mouse-down
// filter on our windows closes it when a press lands outside it while no window holds the
// mouse capture. GUI thread only.

#include "editor/schematic/widgets/EditStyled.h"

#include <string>

class IEditorOwner;

class CEditAutoClose : public CEditStyled
{
public:
    explicit CEditAutoClose(IEditorOwner* owner);
    ~CEditAutoClose() override;

    // Tells the owner, with the starting text first.
    virtual void FinishEdit(const std::string& finalText, bool moveNext, bool second);
    virtual void NotifyTextChanged();
    // Whether Enter or Tab may end the edit.
    virtual bool CanCommit() { return true; }

    const std::string& GetStartText() const { return m_startText; }
    bool IsClosed() const { return m_closed; }
    // The edit that holds the focus; null when none.
    static CEditAutoClose* GetActiveEdit();

    intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    bool OnCreate() override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint) override;
    void OnSetFocus(platform::WindowHandle previous) override;
    void OnKillFocus(platform::WindowHandle next) override;
    void OnTextChanged() override { NotifyTextChanged(); }

private:
    void Close(bool moveNext, bool second);
    // Focus back to the window that had it, else to the parent, else to none; the edit
    // loses it and closes.
    void GiveFocusAway();
    void Deactivate();

    IEditorOwner* m_owner;
    std::string m_startText;
    bool m_closed = false;
    platform::WindowHandle m_previousFocus = 0;
};
