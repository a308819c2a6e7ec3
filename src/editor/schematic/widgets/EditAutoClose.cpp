/*
 * Takes an in-place edit from gaining the focus to reporting its text. Gaining the focus registers
 * the edit in the shared state, adds a mouse-down filter and records the starting text. Enter,
 * Tab, Escape, a lost focus and an outside press all end in Close, which unregisters the edit,
 * destroys its window and then tells the owner. The closed flag stops a second pass through Close
 * from reporting again.
 */
#include "editor/schematic/widgets/EditAutoClose.h"

#include "editor/schematic/widgets/EditorOwner.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

namespace
{

// The process-wide state of in-place edits.
struct ActiveEditState
{
    CEditAutoClose* edit = nullptr;
    // The mouse-down filter while an edit is active; 0 when none.
    uint32_t filter = 0;
};

ActiveEditState& ActiveEdit()
{
    // Allocated once and never freed, so an edit destroyed during process exit can still
    // unregister itself.
    static ActiveEditState& state = *new ActiveEditState;
    return state;
}

// What the filter sends the active edit to make it give its focus away.
constexpr uint32_t kGiveFocusAway = platform::kWmUser;

bool IsMouseDown(uint32_t message)
{
    return message == platform::kWmLButtonDown || message == platform::kWmRButtonDown ||
           message == platform::kWmMButtonDown;
}

// A press outside the active edit, while no window holds the capture, takes its focus away.
// The press goes on to its window.
bool FilterMouseDown(platform::InputMessage& message)
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    CEditAutoClose* active = ActiveEdit().edit;
    if (active == nullptr || !IsMouseDown(message.message) || system.GetCapture() != 0)
        return false;
    platform::Window* target = system.FromHandle(message.window);
    if (target == nullptr)
        return false;
    // The parameter is relative to the pressed window, so it becomes a screen point before the
    // window under it is looked up.
    platform::WindowPoint screen = target->ClientToScreen(platform::PointFromParam(message.lParam));
    if (system.WindowFromPoint(screen) != active->GetHandle())
        system.SendMessage(active->GetHandle(), kGiveFocusAway, 0, 0);
    return false;
}

} // namespace

CEditAutoClose::CEditAutoClose(IEditorOwner* owner) : m_owner(owner) {}

CEditAutoClose::~CEditAutoClose()
{
    // The window goes with the base; the owner hears nothing of it.
    m_closed = true;
    Deactivate();
}

CEditAutoClose* CEditAutoClose::GetActiveEdit()
{
    return ActiveEdit().edit;
}

bool CEditAutoClose::OnCreate()
{
    if (!CEditStyled::OnCreate())
        return false;
    // An object whose window is created again after a close may report once more.
    m_closed = false;
    return true;
}

void CEditAutoClose::FinishEdit(const std::string& finalText, bool moveNext, bool second)
{
    if (m_owner != nullptr)
        m_owner->OnEditFinished(m_startText, finalText, moveNext, second);
}

void CEditAutoClose::NotifyTextChanged()
{
    if (m_owner != nullptr)
        m_owner->OnEditChanged(GetText());
}

void CEditAutoClose::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    const bool multiLine = (GetStyle() & platform::kEsMultiline) != 0;
    if ((virtualKey == platform::kVkReturn || virtualKey == platform::kVkTab) && !multiLine)
    {
        // When CanCommit refuses, the key is still used up and the edit stays open.
        if (CanCommit())
            Close(virtualKey == platform::kVkTab, false);
        return;
    }
    if (virtualKey == platform::kVkEscape)
    {
        // The starting text goes back first, because Close takes the final text from the control.
        SetText(m_startText);
        Close(false, false);
        return;
    }
    CEditStyled::OnKeyDown(virtualKey, repeatCount, flags);
}

bool CEditAutoClose::OnMouseWheel(uint32_t, int32_t, platform::WindowPoint)
{
    // Swallowed: the window below does not scroll under an open edit.
    return true;
}

void CEditAutoClose::OnSetFocus(platform::WindowHandle previous)
{
    CEditStyled::OnSetFocus(previous);
    // Closing the other edit clears the shared state and its filter, so this must happen before
    // the new edit registers itself.
    ActiveEditState& state = ActiveEdit();
    if (state.edit != nullptr && state.edit != this)
        state.edit->Close(false, false);
    m_previousFocus = previous;
    state.edit = this;
    if (state.filter == 0)
        state.filter = platform::WindowSystem::Get().AddInputFilter(FilterMouseDown);
    m_startText = GetText();
}

void CEditAutoClose::OnKillFocus(platform::WindowHandle next)
{
    CEditStyled::OnKillFocus(next);
    Close(false, false);
}

intptr_t CEditAutoClose::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == kGiveFocusAway)
    {
        GiveFocusAway();
        return 0;
    }
    return CEditStyled::WindowProc(message, wParam, lParam);
}

void CEditAutoClose::Deactivate()
{
    m_previousFocus = 0;
    ActiveEditState& state = ActiveEdit();
    // An edit that is not the active one must leave the other's registration and filter alone.
    if (state.edit != this)
        return;
    state.edit = nullptr;
    if (state.filter != 0)
        platform::WindowSystem::Get().RemoveInputFilter(state.filter);
    state.filter = 0;
}

void CEditAutoClose::Close(bool moveNext, bool second)
{
    Deactivate();
    if (m_closed)
        return;
    // Set before Destroy, since destroying a focused window can bring OnKillFocus and with it
    // Close again.
    m_closed = true;
    std::string text;
    if (Exists())
    {
        // Read while the window still exists; with no window the owner gets an empty final text.
        text = GetText();
        Destroy();
    }
    // Comes last: the shared state is already clear, and no member is touched after the owner's
    // handler returns.
    FinishEdit(text, moveNext, second);
}

void CEditAutoClose::GiveFocusAway()
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    // The remembered window may have been destroyed while the edit was open.
    if (system.IsWindow(m_previousFocus))
        system.SetFocus(m_previousFocus);
    else if (GetParentWindow() != nullptr)
        system.SetFocus(GetParent());
    else
        system.SetFocus(0);
}
