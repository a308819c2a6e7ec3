#include "platform/sys/GuiPass.h"

#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"

#include <atomic>

namespace platform
{

namespace
{

// Acquire and release: a hook installed on one thread is called whole on another.
std::atomic<bool (*)()> g_holds{nullptr};
std::atomic<void (*)()> g_enter{nullptr};
std::atomic<void (*)()> g_leave{nullptr};
std::atomic<int32_t (*)()> g_release{nullptr};
std::atomic<void (*)(int32_t)> g_retake{nullptr};

} // namespace

void SetGuiPassHooks(const GuiPassHooks& hooks)
{
    g_leave.store(hooks.leave, std::memory_order_release);
    g_retake.store(hooks.retake, std::memory_order_release);
    g_release.store(hooks.release, std::memory_order_release);
    g_holds.store(hooks.holds, std::memory_order_release);
    g_enter.store(hooks.enter, std::memory_order_release);
}

GuiPassScope::GuiPassScope()
{
    void (*enter)() = g_enter.load(std::memory_order_acquire);
    if (enter == nullptr || IsAudioThread() || g_holds.load(std::memory_order_acquire)())
        return;
    m_gui = std::unique_lock<RankedMutex>(GuiThread::Get().GetGuiMutex());
    m_leave = g_leave.load(std::memory_order_acquire);
    enter();
}

GuiPassScope::~GuiPassScope()
{
    if (m_leave != nullptr)
        m_leave();
}

GuiPassPause::GuiPassPause()
{
    int32_t (*release)() = g_release.load(std::memory_order_acquire);
    if (release == nullptr || IsAudioThread() ||
        !GuiThread::Get().GetGuiMutex().IsHeldByThisThread())
        return;
    m_retake = g_retake.load(std::memory_order_acquire);
    m_released = release();
}

GuiPassPause::~GuiPassPause()
{
    if (m_retake != nullptr && m_released > 0)
        m_retake(m_released);
}

} // namespace platform
