#include "primitives/system/InstTriggerThread.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct CInstTriggerThread::Threads
{
    std::mutex mutex;
    std::condition_variable finished;
    int32_t running = 0;
};

CInstTriggerThread::CInstTriggerThread(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_threads(std::make_shared<Threads>())
{
}

CInstTriggerThread::~CInstTriggerThread()
{
    std::unique_lock lock(m_threads->mutex);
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
    std::thread(
        [this, threads = m_threads]
        {
            TriggerOutput(*this, 0, NewPassId());
            std::lock_guard lock(threads->mutex);
            --threads->running;
            threads->finished.notify_all();
        })
        .detach();
}

int32_t CInstTriggerThread::CountRunningThreads() const
{
    std::lock_guard lock(m_threads->mutex);
    return m_threads->running;
}
