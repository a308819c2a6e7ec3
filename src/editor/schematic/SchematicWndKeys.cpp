// CSchematicWnd: the keyboard routes and the editor's key bindings.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/TriggerLimitDlg.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/toolbox/QuickKeys.h"
#include "engine/Synth.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/system/AppCursor.h"

#include <algorithm>
#include <cmath>

namespace
{

// Key routes.
enum KeyRoute
{
    // ChooseKeyRoute returns these values as a plain int, and OnKeyDown and OnKeyUp cast them back
    // to KeyRoute.
    kRouteEditor = 0,
    kRouteNotes = 1,
    kRouteComponents = 2,
};

constexpr uint32_t kVkDigitOne = '1';
constexpr uint32_t kVkDigitNine = '9';
// The code after '9' behaves as a tenth digit.
constexpr uint32_t kVkAfterNine = 58;
constexpr uint32_t kVkF1 = 0x70;
// The question of Ctrl+Shift+S.
const char* const kClearSyncIdsQuestion =
    "Remove the synchronisation of every module in this schematic? Synchronised modules will "
    "no longer share their edits.";
constexpr uint32_t kVkF24 = 0x87;

bool KeyDown(uint32_t virtualKey)
{
    return platform::WindowSystem::Get().IsKeyDown(virtualKey);
}

// The step of an arrow key, in grid units.
platform::PointF ArrowStep(uint32_t virtualKey)
{
    // Down is the default, so a caller must pass only the four arrow keys: another code would move
    // the selection down.
    switch (virtualKey)
    {
    case platform::kVkLeft:
        return {-1, 0};
    case platform::kVkUp:
        return {0, -1};
    case platform::kVkRight:
        return {1, 0};
    default:
        return {0, 1};
    }
}

// One axis of an arrow-key move: the view follows a selection that leaves the client area,
// and the step stops at the schematic's extent.
void FollowOnAxis(float contentStart, float contentEnd, float clientStart, float clientEnd,
                  float clientSize, float extent, float follow, float& origin, float& step)
{
    // The client tests use the place before the step, so the view starts to follow only on a press
    // made when the selection is already past an edge. They ignore the direction of the arrow.
    if (clientStart < 0)
        origin = std::max(origin - follow, 0.0f);
    // A step that would cross the extent is dropped whole, not shortened: at contentStart 5 a step
    // of -10 becomes 0 and the item stays at 5.
    if (contentStart + step < 0)
        step = 0;
    if (clientEnd > clientSize)
        origin = std::max(origin + follow, 0.0f);
    if (contentEnd + step > extent)
        step = 0;
}

} // namespace

// Notes while the engine plays the computer keyboard as a MIDI keyboard (never in the plug-in),
// else the editor's keys while editing, else the schematic's own components.
int CSchematicWnd::ChooseKeyRoute() const
{
    const int runMode = GetRunMode();
    // The null test on m_engine belongs to the route: OnKeyDown and OnKeyUp call the engine
    // without a test of their own when they get kRouteNotes.
    if (runMode != 2 && runMode != 3 && m_engine != nullptr && m_engine->IsPcKeyboardMidiActive())
        return kRouteNotes;
    return runMode == 0 && m_editingAllowed ? kRouteEditor : kRouteComponents;
}

void CSchematicWnd::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    m_keyMark = false;
    // A shown tip goes, and what it covered is painted before the key acts.
    if (m_toolTip->IsShown())
    {
        m_toolTip->Hide();
        platform::WindowSystem::Get().PaintPending();
    }
    const KeyRoute route = static_cast<KeyRoute>(ChooseKeyRoute());
    bool handled = false;
    // A key that plays no note still reaches the editor's fixed bindings, but not HandleShortcut,
    // so quick keys place no components on this route.
    if (route == kRouteNotes)
        handled = m_engine->PlayPcKeyboardNote(virtualKey, true) ||
                  HandleEditorKeyDown(virtualKey, repeatCount, flags);
    else if (route == kRouteEditor)
        handled = HandleShortcut(virtualKey) || HandleEditorKeyDown(virtualKey, repeatCount, flags);
    else if (m_engine != nullptr)
        handled = m_engine->DispatchKeyDown(virtualKey, repeatCount, flags);
    // Auto-repeat sets the previous-state flag, so a held key refreshes the hover once, on its
    // first press. OnKeyUp has no such test.
    if ((flags & platform::kKeyFlagPrevious) == 0)
        RefreshHover();
    if (!handled)
        PassKeyToHost(platform::kWmKeyDown, virtualKey, repeatCount, flags);
}

// In the plug-in a key that nothing here took goes to the host's top-level window, so that the
// host's own shortcuts work while our window has the focus.
void CSchematicWnd::PassKeyToHost(uint32_t message, uint32_t virtualKey, uint32_t repeatCount,
                                  uint32_t flags)
{
    const int runMode = GetRunMode();
    // In run modes 2 and 3 ChooseKeyRoute can only give kRouteComponents, so what arrives here is
    // a key that the engine declined, or any key when there is no engine.
    if (runMode != 2 && runMode != 3)
        return;
    // The two halves are packed again as in a key message's LPARAM: repeat count 1 with flags
    // 0x4000 gives 0x40000001. The mask keeps a large count out of the flag bits.
    platform::WindowSystem::Get().SendKeyToRootAncestor(
        GetHandle(), message, virtualKey, int64_t((repeatCount & 0xFFFF) | (flags << 16)));
}

void CSchematicWnd::OnKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    m_keyMark = false;
    const KeyRoute route = static_cast<KeyRoute>(ChooseKeyRoute());
    bool handled = false;
    if (route == kRouteNotes)
        handled = m_engine->PlayPcKeyboardNote(virtualKey, false) ||
                  HandleEditorKeyUp(virtualKey, repeatCount, flags);
    else if (route == kRouteEditor)
        handled = HandleEditorKeyUp(virtualKey, repeatCount, flags);
    else if (m_engine != nullptr)
        handled = m_engine->DispatchKeyUp(virtualKey, repeatCount, flags);
    RefreshHover();
    if (!handled)
        PassKeyToHost(platform::kWmKeyUp, virtualKey, repeatCount, flags);
}

bool CSchematicWnd::HandleShortcut(uint32_t virtualKey)
{
    // A quick key acts only between gestures.
    if (GetRunMode() != 0 || m_mouseMode != kModeIdle || virtualKey > 255)
        return false;
    CShortcut shortcut;
    shortcut.key = static_cast<int32_t>(virtualKey);
    shortcut.shift = KeyDown(platform::kVkShift) ? 1 : 0;
    shortcut.ctrl = KeyDown(platform::kVkControl) ? 1 : 0;
    shortcut.alt = KeyDown(platform::kVkMenu) ? 1 : 0;
    const int32_t typeId = FindTypeForQuickKey(shortcut);
    // The key counts as taken only if a component was really placed. Otherwise OnKeyDown offers it
    // to HandleEditorKeyDown, so a quick key that places something wins over a fixed binding on
    // the same keys.
    return typeId >= 0 && PlaceComponent(typeId);
}

bool CSchematicWnd::PlaceComponent(int typeId)
{
    if (!m_canvas.CanAddType(typeId))
        return false;
    const float zoom = m_canvas.GetZoom();
    platform::PointF position;
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.size() == 1)
    {
        // Below the selected item, indented by the type's usual offset.
        const platform::RectF rect = selection.front().GetRect(zoom);
        // With zoom 10 and a selected item at X 100, Y 50, height 30, most types land at (110,
        // 90), type 1 at (120, 90), and types 138 and 402 at (100, 90).
        const float indent = typeId == 1 ? 2 * zoom : (typeId == 138 || typeId == 402 ? 0 : zoom);
        position = {rect.X + indent, rect.Y + rect.Height + zoom};
    }
    else
        position = m_canvas.ClientToContent(
            {static_cast<float>(m_currentPoint.x), static_cast<float>(m_currentPoint.y)});
    // With no selection, or with several items selected, the position is the last mouse point,
    // converted from client to content coordinates.
    const CInstHandle made = CreateReadout(typeId, position, CInstHandle());
    if (made.IsNull())
        return false;
    AddItems({made});
    return true;
}

bool CSchematicWnd::HandleEditorKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    (void)repeatCount;
    (void)flags;
    // HandleEditorKeyDown also calls this while a gesture runs, so both the press and the release
    // of Ctrl or Shift update the dragged link.
    if (GetRunMode() != 0 || m_mouseMode != kModeNewLink)
        return false;
    if (virtualKey != platform::kVkControl && virtualKey != platform::kVkShift)
        return false;
    // The link being drawn follows the modifiers at the last mouse point.
    OnGestureStep(kModeNewLink, m_currentPoint, m_currentPoint);
    return true;
}

bool CSchematicWnd::HandleEditorKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    // The notes route can come here in a run mode other than 0, where the editor's bindings must
    // stay off.
    if (GetRunMode() != 0)
        return false;
    // No binding below acts during a gesture, so a key cannot delete or move the selection that a
    // drag is still using.
    if (m_mouseMode != kModeIdle)
        return HandleEditorKeyUp(virtualKey, repeatCount, flags);
    const bool shift = KeyDown(platform::kVkShift);
    const bool ctrl = KeyDown(platform::kVkControl);
    const bool alt = KeyDown(platform::kVkMenu);
    const bool selection = !m_canvas.GetSelection().empty();
    switch (virtualKey)
    {
    case platform::kVkTab:
    {
        // Tab steps along a wireless trail: the one followed, or one from the selected
        // wireless component; else through the edit components.
        CInstHandle from;
        // The order of the tests matters: front() is read only once the size is known to be 1, and
        // from stays null while a trail is already followed. A null handle then continues the
        // current trail, while a set one starts a trail at that component.
        const bool follow = m_canvas.IsFollowingWireless() ||
                            (m_canvas.GetSelection().size() == 1 &&
                             (from = m_canvas.GetSelection().front()).IsWireless());
        if (follow && shift)
            m_canvas.FollowPreviousWireless(m_canvas.IsFollowingWireless() ? CInstHandle() : from);
        else if (follow)
            m_canvas.FollowNextWireless(m_canvas.IsFollowingWireless() ? CInstHandle() : from);
        else if (shift)
            m_canvas.SelectPreviousEdit(CInstHandle());
        else
            m_canvas.SelectNextEdit(CInstHandle());
        if (follow)
            RedrawAll(true);
        return true;
    }
    case platform::kVkEscape:
        // With nothing to deselect, Escape is left untaken.
        if (!selection)
            return false;
        DeselectAll();
        RedrawAll(false);
        return true;
    case platform::kVkSpace:
        SendCommandToMainWindow(kCommandSpace);
        // The command has been sent, yet the key is reported as not taken. In run mode 0
        // PassKeyToHost returns at once, so nothing else receives it from OnKeyDown.
        return false;
    case platform::kVkLeft:
    case platform::kVkUp:
    case platform::kVkRight:
    case platform::kVkDown:
        // Panel items have the first claim on an arrow; the schematic's selection moves only when
        // none was nudged.
        if (NudgePanelItems(virtualKey))
            return true;
        if (!selection)
            return false;
        MoveSelectionByKey(virtualKey);
        return true;
    case platform::kVkDelete:
        DeleteSelection();
        return true;
    // These three letters share one binding, and only Shift is tested: Ctrl+Shift+C takes a
    // snapshot too.
    case 'C':
    case 'D':
    case 'F':
        if (!shift)
            return false;
        TakeSnapshot();
        return true;
    case 'X':
        if (shift)
        {
            TakeSnapshot();
            return true;
        }
        m_guiEditor.SetHidden(!m_guiEditor.IsHidden());
        RedrawSelection();
        return true;
    case 'Q':
        if (!ctrl || !shift || alt)
            return false;
        ToggleSequencerWindow();
        return true;
    case 'S':
        if (!ctrl || !shift)
            return false;
        ClearSyncIdsAfterAsking();
        return true;
    case 'T':
        if (!(ctrl && shift && alt))
            return false;
        {
            CTriggerLimitDlg dialog(m_engine);
            dialog.DoModal();
        }
        return true;
    default:
        break;
    }
    // Digits and function keys are tested after the switch. No modifier is checked for digits; for
    // function keys Shift chooses between setting and opening a bookmark.
    if ((virtualKey >= kVkDigitOne && virtualKey <= kVkDigitNine) || virtualKey == kVkAfterNine)
        return HandleDigitKey(virtualKey);
    if (virtualKey >= kVkF1 && virtualKey <= kVkF24)
        return HandleFunctionKey(virtualKey, shift);
    return false;
}

std::vector<CInstHandle> CSchematicWnd::GetNavigatorEntries() const
{
    std::vector<CInstHandle> entries;
    // The number of entries found so far is also the next index to ask for. With two modules the
    // indexes 0, 1 and 2 are asked, and the null handle at 2 ends the loop, so the list must have
    // no gaps.
    for (CInstHandle module;
         !(module = m_canvas.GetNavigatorModule(int(entries.size()), false)).IsNull();)
        entries.push_back(module);
    return entries;
}

bool CSchematicWnd::HandleDigitKey(uint32_t virtualKey)
{
    // '1' gives 0, '9' gives 8 and code 58 gives 9, the tenth entry.
    const int index = int(virtualKey - kVkDigitOne);
    // A digit beyond the entries is still taken.
    const CInstHandle module = m_canvas.GetNavigatorModule(index, false);
    if (!module.IsNull() && m_canvas.OpenModule(module, false))
    {
        // Link candidates belong to the view being left, so they are dropped before the new module
        // is drawn.
        m_autoLinks.Cancel();
        RedrawAll(true);
        RefreshHover();
        RedrawToolboxList();
    }
    return true;
}

bool CSchematicWnd::HandleFunctionKey(uint32_t virtualKey, bool shift)
{
    // F1 gives bookmark 0 and F24 gives 23.
    const int number = int(virtualKey - kVkF1);
    if (shift)
    {
        // Shift with a function key is taken even when the bookmark could not be set; the side
        // panels are refreshed only when it was.
        if (AssignBookmark(number))
            m_canvas.RefreshSidePanels(0, false);
        return true;
    }
    // A bookmark that cannot be opened leaves the key untaken and the view unchanged.
    if (!OpenBookmark(number))
        return false;
    RedrawAll(true);
    RefreshHover();
    RedrawToolboxList();
    return true;
}

void CSchematicWnd::ClearSyncIdsAfterAsking()
{
    if (platform::MessageBox(kClearSyncIdsQuestion, "", platform::kMbYesNo) != platform::kIdYes)
        return;
    platform::WindowSystem& system = platform::WindowSystem::Get();
    // The cursor is saved after the question, so answering anything but Yes leaves it untouched.
    // The wait cursor stays until the redraw and the panel refresh are done.
    const uint32_t cursor = system.GetCursor();
    system.SetCursor(LoadAppOrSystemCursor(platform::kIdcWait));
    if (m_engine != nullptr)
        m_engine->ClearModuleSyncIds();
    RedrawAll(false);
    m_canvas.RefreshSidePanels(0, true);
    system.SetCursor(cursor);
}

bool CSchematicWnd::AssignBookmark(int number)
{
    // The bookmark is set on the module now open, not on the selected item.
    return m_canvas.SetBookmark(m_canvas.GetCurrentModule(), number);
}

bool CSchematicWnd::OpenBookmark(int number)
{
    return m_canvas.JumpToBookmark(number);
}

void CSchematicWnd::MoveSelectionByKey(uint32_t virtualKey)
{
    // The flag stays set while the origin and the items change, and must be cleared before
    // RedrawAll on every way out.
    m_paintBlocked = true;
    const float zoom = m_canvas.GetZoom();
    const platform::PointF units = ArrowStep(virtualKey);
    // From here the step, the bounds and the extent are all in zoomed content units: at zoom 10
    // the left arrow gives (-10, 0).
    platform::PointF step{units.X * zoom, units.Y * zoom};
    const platform::RectF content =
        m_canvas.GetItemsBounds(m_canvas.GetSelection(), false, false, false);
    const platform::RectF client = m_canvas.ContentRectToClient(content);
    const platform::WindowRect area = GetClientRect();
    const float extent = float(kSchematicExtent) * zoom;
    // The view moves further than the item, so a hidden selection comes back: at zoom 10, an item
    // 12 past the right edge moves 10 right while the view moves 15, which leaves it 7 past.
    const float follow = 1.5f * zoom;
    const platform::PointF oldOrigin = m_canvas.GetOrigin();
    platform::PointF origin = oldOrigin;
    // Both axes are handled for each arrow, so a left or right key can also scroll vertically when
    // the selection lies above or below the client area.
    FollowOnAxis(content.X, content.X + content.Width, client.X, client.X + client.Width,
                 float(area.Width()), extent, follow, origin.X, step.X);
    FollowOnAxis(content.Y, content.Y + content.Height, client.Y, client.Y + client.Height,
                 float(area.Height()), extent, follow, origin.Y, step.Y);
    const bool scrolled = !(origin == oldOrigin);
    if (scrolled)
    {
        m_pressPoint.x += int32_t(std::lround(origin.X - oldOrigin.X));
        m_pressPoint.y += int32_t(std::lround(origin.Y - oldOrigin.Y));
        m_canvas.SetOrigin(origin.X, origin.Y, false);
    }
    const bool moved = step.X != 0 || step.Y != 0;
    // A step stopped on both axes runs no action, though the view may still have scrolled and then
    // needs the redraw below.
    if (moved)
        RunMoveItems(step);
    m_paintBlocked = false;
    if (!moved && !scrolled)
        return;
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::RunMoveItems(platform::PointF step)
{
    // The step is applied as given: MoveSelectionByKey has already held it to the schematic's
    // extent.
    MoveSelectionAsAction(step);
}
