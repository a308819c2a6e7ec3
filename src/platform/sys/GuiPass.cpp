/*
 * Lets GUI-started work take and give up the audio mutex through hooks installed from outside. A
 * scope takes the GUI lock, then the mutex; a pause gives up the thread's holds and retakes the
 * same number afterwards. Until hooks are installed both do nothing. Message boxes are queued to
 * run after a pass, and a shared counter limits how many wait.
 */
#include "platform/sys/GuiPass.h"

#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"

#include <atomic>
#include <memory>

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

constexpr int32_t kMostBoxesAfterPass = 16;
// Boxes handed to the GUI thread and not yet closed.
std::atomic<int32_t> g_boxesAfterPass{0};

// The place of a box handed over, free again when its call is gone: shown, or dropped unrun.
struct BoxAfterPassPlace
{
    ~BoxAfterPassPlace() { g_boxesAfterPass.fetch_sub(1); }
};

} // namespace

void SetGuiPassHooks(const GuiPassHooks& hooks)
{
    g_leave.store(hooks.leave, std::memory_order_release);
    g_retake.store(hooks.retake, std::memory_order_release);
    g_release.store(hooks.release, std::memory_order_release);
    g_holds.store(hooks.holds, std::memory_order_release);
    // Stored last: on the first installation, a scope that sees this hook also sees the holds and
    // leave hooks, which it uses without a null check.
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
    // Runs before m_gui is destroyed, so the audio mutex is released first and the GUI lock after
    // it.
    if (m_leave != nullptr)
        m_leave();
}

bool HoldsAudioMutexOutsidePass()
{
    bool (*holds)() = g_holds.load(std::memory_order_acquire);
    return holds != nullptr && !IsAudioThread() && holds() &&
           !GuiThread::Get().GetGuiMutex().IsHeldByThisThread();
}

bool ShowMessageBoxAfterPass(const std::string& text, const std::string& caption, unsigned type)
{
    // fetch_add answers the count before this box: the sixteenth sees 15 and passes, the
    // seventeenth sees 16 and gives its place back.
    if (g_boxesAfterPass.fetch_add(1) >= kMostBoxesAfterPass)
    {
        g_boxesAfterPass.fetch_sub(1);
        Log("message box not shown, too many wait to be closed: " +
            (caption.empty() ? std::string() : caption + ": ") + text);
        return false;
    }
    // Copies of the call share one place, so the count drops once, when the last copy is gone.
    GuiThread::Get().PostOutsidePass(
        [text, caption, type, place = std::make_shared<BoxAfterPassPlace>()]
        { MessageBox(text, caption, type); });
    return true;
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
