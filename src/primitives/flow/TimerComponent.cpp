#include "primitives/flow/TimerComponent.h"

#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"

#include <mutex>

CTimerComponent::CTimerComponent(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position),
      IAboutToCloseListener(parent != nullptr ? parent->GetSynth() : nullptr),
      m_self(std::make_shared<CTimerComponent*>(this))
{
    AddToModuleAttachList();
    IAboutToCloseListener::Register();
}

CTimerComponent::~CTimerComponent()
{
    {
        std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
        m_self.reset();
        m_timer.reset();
    }
    IAboutToCloseListener::Unregister();
    RemoveFromModuleAttachList();
}

void CTimerComponent::Detach()
{
    OnDetach();
    IAboutToCloseListener::Unregister();
    RemoveFromModuleAttachList();
    CInst::Detach();
}

void CTimerComponent::Attach()
{
    CInst::Attach();
    OnAttach();
    IAboutToCloseListener::Register();
    AddToModuleAttachList();
}

void CTimerComponent::OnDetach()
{
    StopTimer();
}

void CTimerComponent::OnAboutToClose()
{
    StopTimer();
}

void CTimerComponent::StartTimer(int32_t periodMilliseconds)
{
    m_period.store(periodMilliseconds > 0 ? periodMilliseconds : 0, std::memory_order_relaxed);
    m_requests.fetch_add(1, std::memory_order_release);
    Apply();
}

void CTimerComponent::StopTimer()
{
    m_period.store(0, std::memory_order_relaxed);
    m_requests.fetch_add(1, std::memory_order_release);
    Apply();
}

void CTimerComponent::Apply()
{
    platform::GuiThread& gui = platform::GuiThread::Get();
    std::unique_lock<RankedMutex> lock(gui.GetGuiMutex(), std::try_to_lock);
    if (lock.owns_lock())
    {
        ApplyLocked();
        return;
    }
    // The GUI lock is busy: the GUI loop applies the latest asked period on its next pass.
    gui.Post(
        [self = std::weak_ptr<CTimerComponent*>(m_self)]
        {
            if (std::shared_ptr<CTimerComponent*> component = self.lock())
                (*component)->ApplyLocked();
        });
}

void CTimerComponent::ApplyLocked()
{
    // The count is read first (acquire), so the period read after it is at least as new as
    // the request counted; a restart at the same period starts the timer's phase anew.
    const uint32_t request = m_requests.load(std::memory_order_acquire);
    if (request == m_appliedRequest)
        return;
    m_appliedRequest = request;
    const int32_t period = m_period.load(std::memory_order_relaxed);
    m_timer.reset();
    if (period > 0)
        m_timer = std::make_unique<CWindowsTimer>(uint32_t(period), this);
}

void CTimerComponent::OnTimer(CWindowsTimer* timer)
{
    // A start or stop asked from another thread while the GUI lock was busy waits in the GUI
    // loop for a later pass; the timer it replaces fires no more, as if it had been stopped
    // at once.
    if (m_requests.load(std::memory_order_acquire) != m_appliedRequest)
    {
        ApplyLocked();
        return;
    }
    if (m_timer == nullptr || timer != m_timer.get())
    {
        platform::MessageBox("Error: Timer trigger when inactive", "", platform::kMbOk);
        return;
    }
    // A pass of the GUI thread: the timer procedure holds the audio mutex for it.
    Tick();
}
