#include "engine/TimedEventScheduler.h"

#include "engine/AudioEngineLock.h"
#include "engine/GraphSeam.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/LockWaiters.h"
#include "script/RubyInterpreter.h"
#include "script/ScriptComponent.h"
#include "streams/AudioOutputProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Queue order: earlier time first; at equal times, and when a time is not a number, the
// smaller sequence number.
bool RunsBefore(const CTimedEventBase* a, const CTimedEventBase* b)
{
    if (a->m_time < b->m_time)
        return true;
    if (a->m_time > b->m_time)
        return false;
    return a->m_sequence < b->m_sequence;
}

// The standard heap keeps its greatest element in front; "greatest" here is the first to run.
bool RunsAfter(const CTimedEventBase* a, const CTimedEventBase* b)
{
    return RunsBefore(b, a);
}

// A cancel that the interpreter thread leaves in the audio inbox; it never enters a heap.
constexpr int32_t kCancelRequestKind = -1;

class CancelRequest : public CTimedEventBase
{
public:
    CancelRequest(CInst* component, const std::vector<int32_t>& keptKinds)
        : m_component(component), m_keptKinds(keptKinds)
    {
    }
    int32_t GetKind() const override { return kCancelRequestKind; }

    CInst* m_component;
    std::vector<int32_t> m_keptKinds;
};

// Deletes a list linked through m_nextQueued, in list order.
void DeleteLinked(CTimedEventBase* list, bool deleteHere)
{
    while (list)
    {
        CTimedEventBase* next = list->m_nextQueued;
        list->m_nextQueued = nullptr;
        DeleteTimedEvent(list, deleteHere);
        list = next;
    }
}

void MarkScriptComponent(CTimedEventBase* event)
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    if (IScriptComponent* script = graph.AsScriptComponent(event->GetComponent()))
        script->SetErrorState(true, true);
}

// Host path: single samples are skipped while the engine's audio is paused (an event may
// pause it); the tail is rendered regardless.
class HostBlockRenderer : public IBlockRenderer
{
public:
    HostBlockRenderer(CSynth& synth, float** outputs, int32_t offset, bool replace)
        : m_synth(synth), m_outputs(outputs), m_offset(offset), m_replace(replace)
    {
    }
    void RenderSample(int32_t index) override
    {
        if (m_synth.m_audioPause.load(std::memory_order_relaxed) == 0)
            m_synth.RenderHostSamples(m_outputs, m_offset + index, 1, m_replace);
    }
    void RenderTail(int32_t start, int32_t count) override
    {
        m_synth.RenderHostSamples(m_outputs, m_offset + start, count, m_replace);
    }

private:
    CSynth& m_synth;
    float** m_outputs;
    int32_t m_offset;
    bool m_replace;
};

class DeviceBlockRenderer : public IBlockRenderer
{
public:
    DeviceBlockRenderer(IAudioOutputProcessing& processing, int32_t channelCount)
        : m_processing(processing), m_channelCount(channelCount)
    {
    }
    void RenderSample(int32_t index) override
    {
        m_processing.ProcessBlock(index, 1, m_channelCount);
    }
    void RenderTail(int32_t start, int32_t count) override
    {
        m_processing.ProcessBlock(start, count, m_channelCount);
    }

private:
    IAudioOutputProcessing& m_processing;
    int32_t m_channelCount;
};

// Renders nothing: events still run at their time.
class SilentBlockRenderer : public IBlockRenderer
{
public:
    void RenderSample(int32_t) override {}
    void RenderTail(int32_t, int32_t) override {}
};

} // namespace

CTimedEventScheduler::CTimedEventScheduler(CSynth* synth, platform::IClock& clock,
                                           std::unique_ptr<platform::IPeriodicTimer> timer)
    : m_lastRenderTick(clock.GetMilliseconds()), m_synth(synth), m_clock(clock),
      m_timer(std::move(timer))
{
    m_audioQueue.heap.reserve(kQueueReserve);
    m_guiQueue.heap.reserve(kQueueReserve);
    WantTimedEvents(kPooledEvents);
    if (m_timer)
        m_timer->Start(kTimerPeriodMilliseconds, [this]() { OnTimerTick(); });
}

CTimedEventScheduler::~CTimedEventScheduler()
{
    Stop();
    StopTimer();
    DeleteAllEvents(false);
    WantTimedEvents(-kPooledEvents);
}

void CTimedEventScheduler::DeleteAllEvents(bool deleteHere)
{
    // Taken off under the consumer lock, deleted outside it: a deletion may run code that
    // queues events or waits for the interpreter thread.
    CTimedEventBase* audio = nullptr;
    {
        AudioEngineGuard lock;
        audio = TakeAll(m_audioQueue);
    }
    DeleteLinked(audio, deleteHere);
    CTimedEventBase* gui = nullptr;
    {
        std::lock_guard<RankedMutex> lock(m_guiHeapMutex);
        TakeInbox(m_guiQueue);
        m_guiQueued.fetch_sub(int32_t(m_guiQueue.heap.size()), std::memory_order_relaxed);
        gui = TakeAll(m_guiQueue);
    }
    DeleteLinked(gui, deleteHere);
}

CTimedEventBase* CTimedEventScheduler::TakeAll(Queue& queue)
{
    TakeInbox(queue);
    // Sorted, the heap becomes the list in queue order.
    std::sort(queue.heap.begin(), queue.heap.end(), RunsBefore);
    CTimedEventBase* list = nullptr;
    for (auto it = queue.heap.rbegin(); it != queue.heap.rend(); ++it)
    {
        (*it)->m_nextQueued = list;
        list = *it;
    }
    queue.heap.clear();
    return list;
}

void CTimedEventScheduler::Push(Queue& queue, CTimedEventBase* event)
{
    if (!event)
        return;
    // A time that is not a number would break the queue's order for every other event.
    if (std::isnan(event->m_time))
        event->m_time = GetTime();
    event->m_nextQueued = nullptr;
    queue.inbox.Push(event);
}

void CTimedEventScheduler::TakeInbox(Queue& queue)
{
    CTimedEventBase* ordered = queue.inbox.TakeAll();
    while (ordered)
    {
        CTimedEventBase* event = ordered;
        ordered = event->m_nextQueued;
        event->m_nextQueued = nullptr;
        if (event->GetKind() == kCancelRequestKind)
        {
            // Events pushed before the request are in the heap, the later ones not yet. The
            // interpreter thread asked: it deletes the cancelled events and the request, so
            // that the consumer (the audio thread among them) deletes nothing.
            auto* request = static_cast<CancelRequest*>(event);
            CTimedEventBase* cancelled =
                TakeCancelled(queue, request->m_component, request->m_keptKinds);
            CTimedEventBase** end = &cancelled;
            while (*end)
                end = &(*end)->m_nextQueued;
            *end = request;
            CRubyInterpreter::Instance().DeleteLater(cancelled);
            continue;
        }
        queue.heap.push_back(event);
        std::push_heap(queue.heap.begin(), queue.heap.end(), RunsAfter);
    }
}

void CTimedEventScheduler::ScheduleEvent(CTimedEventBase* event)
{
    Push(m_audioQueue, event);
}

void CTimedEventScheduler::ScheduleGuiEvent(CTimedEventBase* event)
{
    if (event)
        m_guiQueued.fetch_add(1, std::memory_order_relaxed);
    Push(m_guiQueue, event);
}

bool CTimedEventScheduler::TakeGuiRoom()
{
    if (m_guiQueued.load(std::memory_order_relaxed) < m_guiQueueBound)
        return true;
    m_guiRefused.fetch_add(1, std::memory_order_relaxed);
    return false;
}

CTimedEventBase* CTimedEventScheduler::PopDueBy(Queue& queue, double until)
{
    // The cheap look first spares a pass the exchange when nothing was pushed.
    if (!queue.inbox.IsEmpty())
        TakeInbox(queue);
    std::vector<CTimedEventBase*>& heap = queue.heap;
    if (heap.empty() || !(heap.front()->m_time <= until))
        return nullptr;
    std::pop_heap(heap.begin(), heap.end(), RunsAfter);
    CTimedEventBase* event = heap.back();
    heap.pop_back();
    return event;
}

CTimedEventBase* CTimedEventScheduler::TakeCancelled(Queue& queue, CInst* component,
                                                     const std::vector<int32_t>& keptKinds)
{
    std::vector<CTimedEventBase*>& heap = queue.heap;
    auto kept = [&](const CTimedEventBase* event)
    {
        bool belongs =
            event->GetTarget() == component ||
            (event->m_connector && GetEngineGraphSeam().GetOwner(event->m_connector) == component);
        return !belongs ||
               std::find(keptKinds.begin(), keptKinds.end(), event->GetKind()) != keptKinds.end();
    };
    // In place, so that the queue keeps its room and nothing is allocated; the order of equal
    // events is fixed by their sequence numbers, so the kept ones only need a heap again.
    auto cancelled = std::partition(heap.begin(), heap.end(), kept);
    if (cancelled == heap.end())
        return nullptr;
    std::sort(cancelled, heap.end(), RunsBefore);
    CTimedEventBase* list = nullptr;
    for (auto it = heap.end(); it != cancelled;)
    {
        --it;
        (*it)->m_nextQueued = list;
        list = *it;
    }
    heap.erase(cancelled, heap.end());
    std::make_heap(heap.begin(), heap.end(), RunsAfter);
    return list;
}

void CTimedEventScheduler::CancelEvents(CInst* component, bool deleteHere,
                                        const std::vector<int32_t>& keptKinds)
{
    // Each queue's events are taken off under its consumer lock and deleted outside it.
    CTimedEventBase* audio = nullptr;
    {
        std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
        if (!lock.owns_lock())
        {
            // A thread holding the audio mutex may wait for the interpreter thread.
            if (CRubyInterpreter::Instance().IsInterpreterThread())
                Push(m_audioQueue, new CancelRequest(component, keptKinds));
            else
                lock.lock();
        }
        if (lock.owns_lock())
        {
            TakeInbox(m_audioQueue);
            audio = TakeCancelled(m_audioQueue, component, keptKinds);
        }
    }
    DeleteLinked(audio, deleteHere);
    CTimedEventBase* gui = nullptr;
    {
        std::lock_guard<RankedMutex> lock(m_guiHeapMutex);
        TakeInbox(m_guiQueue);
        const size_t queued = m_guiQueue.heap.size();
        gui = TakeCancelled(m_guiQueue, component, keptKinds);
        m_guiQueued.fetch_sub(int32_t(queued - m_guiQueue.heap.size()), std::memory_order_relaxed);
    }
    DeleteLinked(gui, deleteHere);
}

void CTimedEventScheduler::ExecuteAndDelete(CTimedEventBase* event, int32_t executed)
{
    event->Execute();
    // Past the limit every further event of a script component marks it; all still run.
    if (executed > m_eventLimit)
        MarkScriptComponent(event);
    DeleteTimedEvent(event, false);
}

int32_t CTimedEventScheduler::RunAudioEvents(double end, int32_t count, IBlockRenderer* renderer,
                                             int32_t& index, bool idle)
{
    double step = 1.0 / m_synth->GetSampleRate();
    double cursor = GetTime();
    const uint32_t passStart = idle ? m_clock.GetMilliseconds() : 0;
    int32_t executed = 0;
    while (executed < m_passEventCap)
    {
        CTimedEventBase* event = PopDueBy(m_audioQueue, end);
        if (!event)
            break;
        if (renderer)
        {
            while (index < count && event->m_time > cursor)
            {
                renderer->RenderSample(index);
                cursor += step;
                ++index;
            }
        }
        SetTime(event->m_time);
        ++executed;
        if (!idle)
            m_renderedEvents.fetch_add(1, std::memory_order_relaxed);
        ExecuteAndDelete(event, executed);
        if (idle && m_clock.GetMilliseconds() - passStart >= kIdlePassMilliseconds &&
            lockorder::CountWaiting(lockorder::kAudioRank) > 0)
            break;
    }
    return executed;
}

void CTimedEventScheduler::RenderBlock(int32_t count, IBlockRenderer& renderer)
{
    if (m_stopped.load(std::memory_order_relaxed))
        return;
    m_lastRenderTick.store(m_clock.GetMilliseconds(), std::memory_order_relaxed);
    double end = GetTime() + count * (1.0 / m_synth->GetSampleRate());
    int32_t index = 0;
    RunAudioEvents(end, count, &renderer, index);
    if (index < count)
        renderer.RenderTail(index, count - index);
    SetTime(end);
    m_synth->RetireFinishedVoices();
}

void CTimedEventScheduler::RenderHostBlock(float** outputs, int32_t offset, int32_t count,
                                           bool replace)
{
    HostBlockRenderer renderer(*m_synth, outputs, offset, replace);
    RenderBlock(count, renderer);
}

void CTimedEventScheduler::PassBlock(int32_t count)
{
    SilentBlockRenderer silent;
    RenderBlock(count, silent);
}

void CTimedEventScheduler::RenderAsioBlock(int32_t** channelBuffers, int32_t count,
                                           int32_t channelCount, IDeviceBlockOutput* output)
{
    if (m_stopped.load(std::memory_order_relaxed))
        return;
    IAudioOutputProcessing* processing = output ? output->GetProcessing() : nullptr;
    // Code that is not ready (a rebuild under way) renders nothing: the block is silence
    // rather than what the output rendered last.
    if (m_synth->m_audioPause.load(std::memory_order_relaxed) != 0 || !processing ||
        !processing->IsCompiled() || !output->IsRunning())
    {
        for (int32_t channel = 0; channel < channelCount && count > 0; ++channel)
            if (channelBuffers && channelBuffers[channel])
                std::memset(channelBuffers[channel], 0, sizeof(int32_t) * count);
        SilentBlockRenderer silent;
        RenderBlock(count, silent);
        return;
    }
    DeviceBlockRenderer renderer(*processing, channelCount);
    RenderBlock(count, renderer);
    output->DeliverBlock(count, channelCount);
}

void CTimedEventScheduler::RenderDirectSoundBlock(int32_t* buffer, int32_t count,
                                                  IDeviceBlockOutput* output)
{
    if (m_stopped.load(std::memory_order_relaxed))
        return;
    IAudioOutputProcessing* processing = output ? output->GetProcessing() : nullptr;
    if (m_synth->m_audioPause.load(std::memory_order_relaxed) != 0 || !processing ||
        !output->IsRunning())
    {
        if (buffer && count > 0)
            std::memset(buffer, 0, sizeof(int32_t) * count);
        SilentBlockRenderer silent;
        RenderBlock(count, silent);
        return;
    }
    constexpr int32_t kDirectSoundChannels = 2;
    DeviceBlockRenderer renderer(*processing, kDirectSoundChannels);
    RenderBlock(count, renderer);
    output->DeliverBlock(count, kDirectSoundChannels);
}

void CTimedEventScheduler::RunIdle()
{
    if (m_stopped.load(std::memory_order_relaxed))
        return;
    uint32_t now = m_clock.GetMilliseconds();
    uint32_t lastRender = m_lastRenderTick.load(std::memory_order_relaxed);
    if (m_playing.load(std::memory_order_relaxed) && now < lastRender + kIdleHandOverMilliseconds)
        return;
    if (m_lastIdleTick < lastRender)
        m_lastIdleTick = lastRender;
    double end = GetTime() + (now - m_lastIdleTick) * 0.001;
    m_lastIdleTick = now;
    int32_t index = 0;
    RunAudioEvents(end, 0, nullptr, index, true);
    SetTime(end);
}

void CTimedEventScheduler::SetPlaying(bool playing)
{
    if (!playing)
        m_playing.store(false, std::memory_order_relaxed);
    else if (!m_playing.exchange(true, std::memory_order_relaxed))
        m_lastRenderTick.store(m_clock.GetMilliseconds(), std::memory_order_relaxed);
}

void CTimedEventScheduler::OnTimerTick()
{
    if (m_stopped.load(std::memory_order_relaxed))
        return;
    // Cheap test first, so that the timer does not contend for the mutex while audio runs.
    if (m_playing.load(std::memory_order_relaxed) &&
        m_clock.GetMilliseconds() <
            m_lastRenderTick.load(std::memory_order_relaxed) + kIdleHandOverMilliseconds)
        return;
    // A thread that waits for the mutex (an editor call, a GUI pass) takes it between two ticks,
    // however closely they follow one another; the tick itself never waits for it.
    lockorder::LetWaitingIn(lockorder::kAudioRank,
                            std::chrono::steady_clock::now() + lockorder::kLetWaitingInAtMost);
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    RunIdle();
}

void CTimedEventScheduler::RunDueGuiEvents()
{
    if (!m_stopped.load(std::memory_order_relaxed))
    {
        const uint32_t passStart = m_clock.GetMilliseconds();
        if (const int32_t refused = m_guiRefused.exchange(0, std::memory_order_relaxed))
        {
            if (m_guiRefusedInBacklog.fetch_add(refused) == 0)
                platform::LogF("GUI queue: full (%d events); the newest deferred events are "
                               "refused until it has room",
                               m_guiQueueBound);
        }
        int32_t executed = 0;
        while (executed < m_passEventCap)
        {
            CTimedEventBase* event = nullptr;
            int32_t ranInBacklog = 0;
            {
                // Due when the clock has moved past the event's time.
                double now = GetTime();
                std::lock_guard<RankedMutex> lock(m_guiHeapMutex);
                TakeInbox(m_guiQueue);
                std::vector<CTimedEventBase*>& heap = m_guiQueue.heap;
                if (!heap.empty() && now > heap.front()->m_time)
                {
                    std::pop_heap(heap.begin(), heap.end(), RunsAfter);
                    event = heap.back();
                    heap.pop_back();
                    m_guiQueued.fetch_sub(1, std::memory_order_relaxed);
                    ranInBacklog = ++m_guiBacklogRun;
                }
                else
                {
                    m_guiBacklogRun = 0;
                    m_guiBacklogMarked.store(false, std::memory_order_relaxed);
                }
            }
            if (!event)
            {
                if (const int32_t refused = m_guiRefusedInBacklog.exchange(0))
                    platform::LogF("GUI queue: %d events were refused while it was full", refused);
                break;
            }
            {
                // Each event is a pass of its own, under the audio mutex; the after-pass
                // step, which paints, comes after it.
                platform::GuiPassScope pass;
                event->Execute();
            }
            ++executed;
            // Here only the first script component past the limit is marked per backlog.
            if (ranInBacklog > m_eventLimit && !m_guiBacklogMarked.load(std::memory_order_relaxed))
            {
                if (IScriptComponent* script =
                        GetEngineGraphSeam().AsScriptComponent(event->GetComponent()))
                {
                    script->SetErrorState(true, true);
                    m_guiBacklogMarked.store(true, std::memory_order_relaxed);
                }
            }
            DeleteTimedEvent(event, false);
            // A thread that waits for the GUI lock (the host's editor calls, its close) takes
            // it before the rest, which waits for the next pass.
            if (m_clock.GetMilliseconds() - passStart >= m_guiPassMilliseconds &&
                lockorder::CountWaiting(lockorder::kGuiRank) > 0)
                break;
        }
    }
    if (m_afterGuiPass)
        m_afterGuiPass();
}

void CTimedEventScheduler::Stop()
{
    AudioEngineGuard lock;
    m_stopped.store(true, std::memory_order_relaxed);
}

void CTimedEventScheduler::StopTimer()
{
    if (m_timer)
        m_timer->Stop();
}

size_t CTimedEventScheduler::GetAudioQueueSize() const
{
    AudioEngineGuard lock;
    TakeInbox(m_audioQueue);
    return m_audioQueue.heap.size();
}

size_t CTimedEventScheduler::GetGuiQueueSize() const
{
    std::lock_guard<RankedMutex> lock(m_guiHeapMutex);
    TakeInbox(m_guiQueue);
    return m_guiQueue.heap.size();
}
