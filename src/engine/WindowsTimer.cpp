/*
 * Gives objects a periodic call on the GUI thread. A timer enters the map as it starts and leaves
 * it before it is killed, and TimerProc goes from the id of a tick to the object's target.
 * TimerProc holds the GUI mutex during the call, so another thread that destroys the timer waits
 * until the tick is over.
 */
#include "engine/WindowsTimer.h"

#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"

#include <mutex>
#include <unordered_map>

namespace
{

// Never freed: timers may still be killed by statics destroyed at process exit.
std::unordered_map<uint32_t, CWindowsTimer*>& TimerMap()
{
    static auto* map = new std::unordered_map<uint32_t, CWindowsTimer*>();
    return *map;
}

} // namespace

CWindowsTimer::CWindowsTimer(uint32_t periodMilliseconds, IWindowsTimer* target) : m_target(target)
{
    platform::GuiThread& gui = platform::GuiThread::Get();
    std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
    // The lock spans the start and the map entry; otherwise a quick tick could find no entry and
    // kill the new timer as a stray.
    m_id = gui.SetTimer(periodMilliseconds, &CWindowsTimer::TimerProc);
    // A failed start is not reported: the id stays 0 and no tick arrives.
    if (m_id != 0)
        TimerMap()[m_id] = this;
}

CWindowsTimer::~CWindowsTimer()
{
    platform::GuiThread& gui = platform::GuiThread::Get();
    std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
    if (m_id == 0)
        return;
    TimerMap().erase(m_id);
    gui.KillTimer(m_id);
}

void CWindowsTimer::TimerProc(uint32_t timerId)
{
    // Ticks during a load are dropped, not made up later.
    if (platform::GetProcessState().loading.load())
        return;
    platform::GuiThread& gui = platform::GuiThread::Get();
    std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
    auto found = TimerMap().find(timerId);
    if (found == TimerMap().end())
    {
        gui.KillTimer(timerId);
        return;
    }
    CWindowsTimer* timer = found->second;
    IWindowsTimer* target = timer->m_target;
    if (!target)
        return;
    if (!target->IsSchematicPass())
    {
        target->OnTimer(timer);
        return;
    }
    platform::GuiPassScope pass;
    target->OnTimer(timer);
}

size_t CWindowsTimer::GetTimerCount()
{
    std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
    return TimerMap().size();
}
