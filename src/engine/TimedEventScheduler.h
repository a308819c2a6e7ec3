#pragma once
// The engine's timed-event scheduler: two time-ordered queues of heap-allocated events, each
// executed once on the thread that owns its queue and then deleted. The audio-time queue runs
// inside render passes, sample-accurately, and while no audio is rendered on the engine's
// timer thread (the idle pass); the GUI queue runs on the GUI thread. Time is the engine clock
// in seconds, advanced by rendered samples or, while audio is idle, by the wall clock.
//
// Each queue is a lock-free inbox that any thread pushes to and a heap that only the queue's
// consumer touches, after moving the inbox into it: for the audio queue the holder of the audio
// mutex, for the GUI queue the holder of the GUI heap mutex, which the audio thread never takes.
// The script interpreter thread, which must not wait for the audio mutex, cancels audio events
// through a request in the inbox that the consumer carries out at its place in push order.

#include "engine/TimedEvent.h"
#include "platform/sys/LockOrder.h"
#include "platform/sys/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CInst;
class CSynth;
class IAudioOutputProcessing;

// What a render pass renders: single samples up to each due event, then the rest of the block
// in one call.
class IBlockRenderer
{
public:
    virtual ~IBlockRenderer() = default;
    virtual void RenderSample(int32_t index) = 0;
    // Only called when at least one sample is left.
    virtual void RenderTail(int32_t start, int32_t count) = 0;
};

// A device output of the exported run times (ASIO, DirectSound) as its render pass sees it.
class IDeviceBlockOutput
{
public:
    virtual ~IDeviceBlockOutput() = default;
    // Null when the output has no processing.
    virtual IAudioOutputProcessing* GetProcessing() = 0;
    virtual bool IsRunning() const = 0;
    // After a rendered pass: moves the block into the device's buffers.
    virtual void DeliverBlock(int32_t count, int32_t channelCount) = 0;
};

class CTimedEventScheduler
{
public:
    static constexpr uint32_t kTimerPeriodMilliseconds = 10;
    // While audio was rendered this recently, the idle pass leaves the audio queue alone.
    static constexpr uint32_t kIdleHandOverMilliseconds = 1000;
    // Events per pass after which events of script components mark them with an error.
    static constexpr int32_t kEventLimit = 10000;
    // Events per pass after which a pass stops taking events; the rest wait for the next pass,
    // so events that keep queueing themselves for now cannot hold a thread forever.
    static constexpr int32_t kPassEventCap = 100000;
    // Milliseconds of the engine's clock after which a GUI pass takes no further event while
    // a thread waits for the GUI lock; the rest wait for the next pass (the GUI thread's next
    // tick, 10 ms on). The GUI lock is held for the whole pass: a backlog (a flood of deferred
    // MIDI, a trigger that clears a large buffer each time) thus keeps the host's editor calls
    // and its close waiting this long and one event at most, not for the backlog. Shorter
    // than a frame of the display; long enough for many events between two waiters. Without a
    // waiter the pass runs every due event, as its callers expect.
    static constexpr uint32_t kGuiPassMilliseconds = 5;
    // The same for the idle pass of the audio queue, which holds the audio mutex on the timer
    // thread: a thread that waits for the mutex (a GUI pass, which holds the GUI lock while it
    // waits; an editor call) takes it at the next tick.
    static constexpr uint32_t kIdlePassMilliseconds = 5;
    // Events the GUI queue holds at most before it refuses what may be refused (TakeGuiRoom):
    // a flood that the GUI thread cannot keep up with (deferred MIDI, each of whose events
    // may take long) would otherwise grow it without end, and each event is memory and, run
    // late, only a later answer to a message long gone.
    static constexpr int32_t kGuiQueueBound = 65536;
    // Room each queue keeps from the start, so that the events the audio thread queues find
    // room without an allocation in all but a flood.
    static constexpr size_t kQueueReserve = 4096;
    // Events each engine has made ahead in the process's pool (WantTimedEvents), so that the
    // audio thread makes and deletes events without allocating in all but a flood.
    static constexpr int32_t kPooledEvents = 1024;

    // Starts the timer at once with the idle pass as its tick.
    CTimedEventScheduler(CSynth* synth, platform::IClock& clock,
                         std::unique_ptr<platform::IPeriodicTimer> timer);
    // Stops, stops and joins the timer, then deletes every queued event (audio queue first,
    // each in queue order).
    ~CTimedEventScheduler();
    CTimedEventScheduler(const CTimedEventScheduler&) = delete;
    CTimedEventScheduler& operator=(const CTimedEventScheduler&) = delete;

    // Any thread, without a lock. The queue owns the event from now on; an event whose time is
    // not a number is due now. Nothing is refused, also not after Stop.
    void ScheduleEvent(CTimedEventBase* event);
    void ScheduleGuiEvent(CTimedEventBase* event);
    // Any thread, without a lock or an allocation: whether the GUI queue has room for an event
    // that the poster may leave out (deferred MIDI). Past the bound it answers false and counts
    // the refusal, which the GUI pass logs: the newest are refused, what is queued runs in its
    // order. Work that must reach the GUI thread (answers, frames, script requests) is never
    // refused, and is bounded at its source.
    bool TakeGuiRoom();
    // Deletes the component's queued events (target or connector owner) whose kind is not
    // kept; the others keep their order. Takes the audio mutex, except on the interpreter thread
    // while another thread holds it: then the audio queue's part is done by its next consumer.
    void CancelEvents(CInst* component, bool deleteHere, const std::vector<int32_t>& keptKinds);
    // Deletes every queued event of both queues, audio queue first, each in queue order,
    // without looking at what they name. Takes the audio mutex.
    void DeleteAllEvents(bool deleteHere);

    double GetTime() const { return m_time.load(std::memory_order_relaxed); }
    // Audio-queue events that render passes ran (the idle pass's not counted).
    uint64_t GetRenderedEventCount() const
    {
        return m_renderedEvents.load(std::memory_order_relaxed);
    }

    // Render passes; the caller holds the audio mutex.
    void RenderBlock(int32_t count, IBlockRenderer& renderer);
    void RenderHostBlock(float** outputs, int32_t offset, int32_t count, bool replace);
    // The clock passes count samples without rendering; the events due meanwhile run.
    void PassBlock(int32_t count);
    // Channel buffers of count 32-bit samples each.
    void RenderAsioBlock(int32_t** channelBuffers, int32_t count, int32_t channelCount,
                         IDeviceBlockOutput* output);
    // count 32-bit words (two interleaved 16-bit channels each).
    void RenderDirectSoundBlock(int32_t* buffer, int32_t count, IDeviceBlockOutput* output);

    // The audio queue while audio is idle: advances the clock by the wall-clock time since the
    // last idle pass and runs what is due (for kIdlePassMilliseconds at most, one event at
    // least, while a thread waits for the audio mutex).
    void RunIdle();
    // The timer's tick: the idle pass under the audio mutex, taken without waiting once the
    // threads that wait for it have taken it; a tick that cannot have it is skipped, so graph
    // code never runs beside a render pass.
    void OnTimerTick();
    // GUI thread: runs the GUI events whose time the clock has passed, each holding the audio
    // mutex (for kGuiPassMilliseconds of the engine's clock at most, one event at least, while
    // a thread waits for the GUI lock), then the after-pass step (the engine's redraw flush)
    // without it, stopped or not.
    void RunDueGuiEvents();
    void SetAfterGuiPass(std::function<void()> step) { m_afterGuiPass = std::move(step); }

    // No pass of any kind starts after it; takes the audio mutex, so no audio pass is under way
    // when it returns.
    void Stop();
    bool IsStopped() const { return m_stopped.load(std::memory_order_relaxed); }
    // Stops the timer and waits for a tick under way; no tick follows.
    void StopTimer();
    bool IsTimerRunning() const { return m_timer && m_timer->IsRunning(); }

    // Audio runs (a resume, a started device) or stops. A resume hands the audio queue to the
    // blocks from then on: they are due, and the timer keeps off the audio mutex for the
    // hand-over time, however long the engine was idle before.
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing.load(std::memory_order_relaxed); }

    // Take the queue's consumer lock.
    size_t GetAudioQueueSize() const;
    size_t GetGuiQueueSize() const;

    int32_t m_eventLimit = kEventLimit;
    int32_t m_passEventCap = kPassEventCap;
    uint32_t m_guiPassMilliseconds = kGuiPassMilliseconds;
    int32_t m_guiQueueBound = kGuiQueueBound;

private:
    struct Queue
    {
        // Pushed and not yet in the heap.
        CTimedEventInbox inbox;
        std::vector<CTimedEventBase*> heap;
    };

    void Push(Queue& queue, CTimedEventBase* event);
    // Consumer: moves the inbox into the heap in push order, carrying out cancel requests.
    static void TakeInbox(Queue& queue);
    // Consumer: the first event when its time is at most until; null otherwise.
    static CTimedEventBase* PopDueBy(Queue& queue, double until);
    // Consumer: takes the component's cancelled events out of the heap; returns them linked in
    // queue order.
    static CTimedEventBase* TakeCancelled(Queue& queue, CInst* component,
                                          const std::vector<int32_t>& keptKinds);
    // Runs the audio queue's events due by end; returns how many ran. With a renderer, the
    // samples before each event are rendered first. The idle pass stops, as at the event cap,
    // once it has run kIdlePassMilliseconds while a thread waits for the audio mutex.
    int32_t RunAudioEvents(double end, int32_t count, IBlockRenderer* renderer, int32_t& index,
                           bool idle = false);
    void ExecuteAndDelete(CTimedEventBase* event, int32_t executed);
    void SetTime(double time) { m_time.store(time, std::memory_order_relaxed); }
    // Consumer: takes every event of the queue, linked in queue order.
    static CTimedEventBase* TakeAll(Queue& queue);

    // Relaxed: these three are hints that publish no other data. The render tick and the
    // playing flag only tell the timer whether the audio thread runs the events; the stop
    // flag is set under the audio mutex, which every audio pass holds while it reads it.
    std::atomic<uint32_t> m_lastRenderTick;
    uint32_t m_lastIdleTick = 0;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<double> m_time{0.0};
    // Written by the holder of the audio mutex; a count that publishes no other data.
    std::atomic<uint64_t> m_renderedEvents{0};
    // Mutable: the size queries move the inbox into the heap, which changes no content.
    mutable Queue m_audioQueue;
    mutable Queue m_guiQueue;
    CSynth* m_synth;
    platform::IClock& m_clock;
    std::unique_ptr<platform::IPeriodicTimer> m_timer;
    // The GUI queue's consumer lock; never taken on the audio thread.
    mutable RankedMutex m_guiHeapMutex{lockorder::kLeafRank, "scheduler's GUI heap mutex"};
    // Under the GUI heap mutex: GUI events run since a pass last found none due. A backlog that
    // several passes share counts as one towards the event limit.
    int32_t m_guiBacklogRun = 0;
    // Whether a script component was marked in that backlog; only the first one is.
    std::atomic<bool> m_guiBacklogMarked{false};
    // Events pushed to the GUI queue and not yet taken out of it (run, cancelled, deleted).
    std::atomic<int32_t> m_guiQueued{0};
    // Events refused since the GUI pass last looked, and in the backlog under way.
    std::atomic<int32_t> m_guiRefused{0};
    std::atomic<int32_t> m_guiRefusedInBacklog{0};
    std::function<void()> m_afterGuiPass;
};
