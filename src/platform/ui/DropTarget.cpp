/*
 * Keeps a process-wide map from window handles to drop targets and routes a drag through it.
 * DragSession turns pointer positions into enter, over, leave and drop calls, remembering the
 * window last entered. Targets are looked up afresh before each call, since a callback may close a
 * window or revoke its target. Public functions call one another while holding GuiLock, so that
 * lock has to allow nested locking.
 */
#include "platform/ui/DropTarget.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

#include <map>
#include <utility>

namespace platform
{

using detail::GuiLock;

namespace
{

std::map<WindowHandle, IDropTarget*>& Targets()
{
    // Never deleted, so late calls during static destruction still find the map.
    static std::map<WindowHandle, IDropTarget*>& targets =
        *new std::map<WindowHandle, IDropTarget*>;
    return targets;
}

// The target of a window that still exists; a gone window's entry is dropped.
IDropTarget* LiveTarget(WindowHandle window)
{
    auto it = Targets().find(window);
    if (it == Targets().end())
        return nullptr;
    if (!WindowSystem::Get().IsWindow(window))
    {
        Targets().erase(it);
        return nullptr;
    }
    return it->second;
}

WindowPoint ClientPoint(WindowHandle window, WindowPoint screenPoint)
{
    Window* ours = WindowSystem::Get().FromHandle(window);
    return ours != nullptr ? ours->ScreenToClient(screenPoint) : screenPoint;
}

} // namespace

void RegisterDropTarget(WindowHandle window, IDropTarget* target)
{
    GuiLock lock;
    Window* ours = WindowSystem::Get().FromHandle(window);
    if (ours == nullptr || target == nullptr)
        return;
    // Registering again replaces the earlier target. The map is changed before the back end is
    // told, so a query from there sees the new state.
    Targets()[window] = target;
    WindowSystem::Get().GetBackend().OnDropTargetChanged(*ours);
}

void RevokeDropTarget(WindowHandle window)
{
    GuiLock lock;
    if (Targets().erase(window) == 0)
        return;
    if (Window* ours = WindowSystem::Get().FromHandle(window))
        WindowSystem::Get().GetBackend().OnDropTargetChanged(*ours);
}

IDropTarget* GetDropTarget(WindowHandle window)
{
    GuiLock lock;
    return LiveTarget(window);
}

bool HasDropTargets()
{
    GuiLock lock;
    // Sweeps out entries of windows that are gone, so they do not count as targets; erase returns
    // the next valid iterator.
    for (auto it = Targets().begin(); it != Targets().end();)
        it = WindowSystem::Get().IsWindow(it->first) ? std::next(it) : Targets().erase(it);
    return !Targets().empty();
}

WindowHandle DropTargetWindowAt(WindowPoint screenPoint)
{
    GuiLock lock;
    WindowSystem& system = WindowSystem::Get();
    for (WindowHandle window = system.WindowFromPoint(screenPoint); window != 0;)
    {
        if (LiveTarget(window) != nullptr)
            return window;
        Window* ours = system.FromHandle(window);
        // Climbs to the parent until a target turns up; a window without a parent ends the search
        // with 0.
        window = ours != nullptr && ours->GetParentWindow() != nullptr ? ours->GetParent() : 0;
    }
    return 0;
}

DragSession::DragSession(DragData data) : m_data(std::move(data))
{
    // A caller may set hasFiles with an empty list; a non-empty list always sets it.
    m_data.hasFiles = m_data.hasFiles || !m_data.files.empty();
}

DragSession::~DragSession()
{
    Leave();
}

uint32_t DragSession::Move(WindowPoint screenPoint, uint32_t keyState)
{
    GuiLock lock;
    WindowHandle window = DropTargetWindowAt(screenPoint);
    if (window != m_window)
    {
        // Leave also resets m_effect, so moving to a place without a target answers
        // kDropEffectNone.
        Leave();
        m_window = window;
        if (IDropTarget* target = LiveTarget(window))
            m_effect = target->OnDragEnter(m_data, keyState, ClientPoint(window, screenPoint));
        return m_effect;
    }
    if (IDropTarget* target = LiveTarget(window))
        m_effect = target->OnDragOver(m_data, keyState, ClientPoint(window, screenPoint));
    else
        m_effect = kDropEffectNone;
    return m_effect;
}

void DragSession::Leave()
{
    GuiLock lock;
    // Cleared before the callback, so a nested Leave cannot notify the same target twice.
    WindowHandle window = std::exchange(m_window, 0);
    m_effect = kDropEffectNone;
    if (IDropTarget* target = LiveTarget(window))
        target->OnDragLeave();
}

bool DragSession::Drop(WindowPoint screenPoint, uint32_t keyState)
{
    GuiLock lock;
    // Moving first makes sure the target at this point has been entered and its effect is current.
    uint32_t effect = Move(screenPoint, keyState);
    // Forgotten here so that the destructor's Leave does not follow a finished drop.
    WindowHandle window = std::exchange(m_window, 0);
    m_effect = kDropEffectNone;
    IDropTarget* target = LiveTarget(window);
    if (target == nullptr)
        return false;
    // A target that refused gets a leave instead of a drop, which still closes its enter.
    if (effect == kDropEffectNone)
    {
        target->OnDragLeave();
        return false;
    }
    return target->OnDrop(m_data, effect, ClientPoint(window, screenPoint));
}

} // namespace platform
