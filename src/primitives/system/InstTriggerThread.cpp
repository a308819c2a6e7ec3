#include "primitives/system/InstTriggerThread.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/NativeThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The threads of one component. A thread delivers only while it holds the GUI lock (as
// triggers of the GUI thread run) and while the component lives: the component going away
// waits for a delivery under way and for the threads still queued for the lock, which give up
// within one retry of the lock, since they look whether the component lives between tries. So
// no thread of the component runs its code once it has gone, and neither the engine's close
// (which holds the GUI lock and the audio mutex) nor a delivery that takes the audio mutex
// waits for the other.
struct CInstTriggerThread::Threads
{
    std::mutex mutex;
    std::condition_variable finished;
    int32_t running = 0;
    int32_t delivering = 0;
    bool alive = true;
};

namespace
{

constexpr auto kGuiLockRetry = std::chrono::milliseconds(10);

} // namespace

CInstTriggerThread::CInstTriggerThread(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_threads(std::make_shared<Threads>())
{
}

CInstTriggerThread::~CInstTriggerThread()
{
    std::unique_lock lock(m_threads->mutex);
    m_threads->alive = false;
    m_threads->finished.wait(lock, [this] { return m_threads->running == 0; });
}

std::string CInstTriggerThread::GetName()
{
    return ComponentText(22176, "Trigger Thread");
}

std::string CInstTriggerThread::GetHelpText()
{
    return ComponentText(22177, "Passes each trigger on from a thread of its own.");
}

void CInstTriggerThread::L2R_TriggerId(int32_t, int)
{
    {
        std::lock_guard lock(m_threads->mutex);
        ++m_threads->running;
    }
    platform::StartNamedThread("vlm-trigger",
                               [this, threads = m_threads]
                               {
                                   RankedMutex& gui = platform::GuiThread::Get().GetGuiMutex();
                                   bool locked = false;
                                   while (!(locked = gui.try_lock_for(kGuiLockRetry)))
                                   {
                                       std::lock_guard lock(threads->mutex);
                                       if (!threads->alive)
                                           break;
                                   }
                                   std::unique_lock<RankedMutex> guiLock;
                                   if (locked)
                                       guiLock =
                                           std::unique_lock<RankedMutex>(gui, std::adopt_lock);
                                   {
                                       std::lock_guard lock(threads->mutex);
                                       if (!guiLock.owns_lock() || !threads->alive)
                                       {
                                           --threads->running;
                                           threads->finished.notify_all();
                                           return;
                                       }
                                       ++threads->delivering;
                                   }
                                   {
                                       // A pass under the GUI lock, as the GUI thread's.
                                       platform::GuiPassScope pass;
                                       TriggerOutput(*this, 0, NewPassId());
                                   }
                                   std::lock_guard lock(threads->mutex);
                                   --threads->running;
                                   --threads->delivering;
                                   threads->finished.notify_all();
                               })
        .detach();
}

int32_t CInstTriggerThread::CountRunningThreads() const
{
    std::lock_guard lock(m_threads->mutex);
    return m_threads->running;
}
