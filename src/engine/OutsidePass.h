#pragma once
// Slow work that a component's pass asks for (a file read, a decode, a vision step, a device's
// wait): no pass and no block does it. It runs on the GUI thread after its pass, holding no
// lock, and its result is put in place in a later pass of its own (the GUI lock and the audio
// mutex held), unless the component is gone by then. One piece of work of a component runs at
// a time; a request made meanwhile waits for it, and a later request replaces the one that
// waits, so that triggers faster than the work keep the newest. A delivery that takes locks
// that come before the audio mutex (a batch update's device pause) holds the GUI lock alone,
// and takes the audio mutex itself where it needs it.
//
// The work gets its input by value and touches nothing of the component: the component may go
// while it runs. The delivery runs only while the component lives; components are deleted
// under the GUI lock, which the delivery holds.

#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A slow step (the step's name) for its scope. Tests install a probe that sees each one as it
// begins and what the calling thread holds then; without one it costs an atomic load and the
// clock at each end.
using SlowStepProbe = void (*)(const char* step);
void SetSlowStepProbe(SlowStepProbe probe);
class CSlowStep
{
public:
    explicit CSlowStep(const char* step) : CSlowStep(step, false) {}
    // insideHold: the step holds up a holder of the audio mutex that waits for this thread (a
    // script call's caller), so it counts as inside a hold as one of the thread's own does.
    CSlowStep(const char* step, bool insideHold);
    ~CSlowStep();
    CSlowStep(const CSlowStep&) = delete;
    CSlowStep& operator=(const CSlowStep&) = delete;

private:
    int64_t m_start;
};
// The slow steps since the last reset, those of them whose thread held the audio mutex when it
// began, and the longest one, in nanoseconds (what a pass held before such steps moved out).
struct SlowStepCounts
{
    uint64_t steps = 0;
    uint64_t stepsInHold = 0;
    int64_t longest = 0;
};
SlowStepCounts GetSlowStepCounts();
void ResetSlowStepCounts();

class CSynth;
// Whether a component of the engine does its slow work at once: it has no engine (no GUI
// thread serves it), or the engine is loading, or its after-load components fire on this
// thread (no block runs yet, and what the load asks for, a preset bank or a picture, is in
// place before the first block).
bool SlowWorkRunsAtOnce(const CSynth* engine);
// For its scope the engine's after-load components fire on this thread: the plug-in's
// construction, before the host can run a block.
class CAfterLoadFiring
{
public:
    explicit CAfterLoadFiring(const CSynth* engine);
    ~CAfterLoadFiring();
    CAfterLoadFiring(const CAfterLoadFiring&) = delete;
    CAfterLoadFiring& operator=(const CAfterLoadFiring&) = delete;

private:
    const CSynth* m_previous;
};

// Lets a large value (a picture, a frame) go after the pass, on the GUI thread holding no lock;
// at once for a component that does its slow work at once.
// A shared value is let go there; the last of its other holders frees it where it lets go.
template <typename T> void FreeOutsidePass(const CSynth* engine, std::shared_ptr<T> value)
{
    if (!value || SlowWorkRunsAtOnce(engine))
        return;
    platform::GuiThread::Get().PostOutsidePass(
        [held = std::move(value)]() mutable
        {
            const CSlowStep slow("free");
            held.reset();
        });
}
template <typename T> void FreeOutsidePass(const CSynth* engine, std::unique_ptr<T> value)
{
    FreeOutsidePass(engine, std::shared_ptr<T>(std::move(value)));
}

// For work whose input is a list of calls run in order (a device's): the calls of a request
// join those that wait, unless most wait already; then they are refused and the refusal is
// logged (the text names the component).
template <typename Call>
void JoinWaitingCalls(std::vector<Call>& waiting, std::vector<Call>& more, size_t most,
                      const char* refusal)
{
    if (waiting.size() + more.size() > most)
    {
        platform::Log(refusal);
        return;
    }
    for (Call& call : more)
        waiting.push_back(std::move(call));
}

template <typename Input, typename Result> class COutsidePassWork
{
public:
    using Work = std::function<Result(Input&)>;
    using Deliver = std::function<void(Result&)>;
    enum DeliverIn
    {
        // The GUI lock and the audio mutex.
        kPass,
        // The GUI lock only.
        kGuiLock,
    };

    COutsidePassWork(Work work, Deliver deliver, DeliverIn in = kPass)
        : m_state(std::make_shared<State>())
    {
        m_state->work = std::move(work);
        m_state->deliver = std::move(deliver);
        m_state->deliverInPass = in == kPass;
    }
    // A result that arrives later reaches nobody; work that waits does not run.
    ~COutsidePassWork()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->alive = false;
        if (!m_state->keepWork)
            m_state->waiting.reset();
    }
    COutsidePassWork(const COutsidePassWork&) = delete;
    COutsidePassWork& operator=(const COutsidePassWork&) = delete;

    // Any thread but the audio thread (it hands its trigger to the GUI thread first).
    void Request(Input input)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->waiting = std::move(input);
        m_state->waitingDrops = m_state->drops.load();
        if (m_state->running)
            return;
        m_state->running = true;
        Launch(m_state);
    }

    // Request, for work whose every request counts (loads into different places): the input
    // joins the one that waits (join(waiting, input)) instead of replacing it, unless a Drop
    // came between them.
    template <typename Join> void RequestJoined(Input input, Join join)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const uint32_t drops = m_state->drops.load();
        if (m_state->waiting && m_state->waitingDrops == drops)
            join(*m_state->waiting, input);
        else
            m_state->waiting = std::move(input);
        m_state->waitingDrops = drops;
        if (m_state->running)
            return;
        m_state->running = true;
        Launch(m_state);
    }

    // Request; for a component that does its slow work at once (SlowWorkRunsAtOnce), the work
    // and its delivery now, on the calling thread.
    void RequestOrRunAtOnce(const CSynth* engine, Input input)
    {
        if (!SlowWorkRunsAtOnce(engine))
        {
            Request(std::move(input));
            return;
        }
        Result result = m_state->work(input);
        m_state->deliver(result);
    }
    // RequestJoined, or at once as RequestOrRunAtOnce.
    template <typename Join>
    void RequestJoinedOrRunAtOnce(const CSynth* engine, Input input, Join join)
    {
        if (SlowWorkRunsAtOnce(engine))
            RequestOrRunAtOnce(engine, std::move(input));
        else
            RequestJoined(std::move(input), join);
    }

    // For work whose input is a device and the calls run on it in order (`device`, `calls`):
    // one call, joined to those that wait (JoinWaitingCalls), or at once as RequestOrRunAtOnce.
    template <typename Device, typename Call>
    void RequestCallOrRunAtOnce(const CSynth* engine, std::shared_ptr<Device> device, Call call,
                                size_t most, const char* refusal)
    {
        Input input{std::move(device), {}};
        input.calls.push_back(std::move(call));
        RequestJoinedOrRunAtOnce(engine, std::move(input),
                                 [most, refusal](Input& waiting, Input& more)
                                 { JoinWaitingCalls(waiting.calls, more.calls, most, refusal); });
    }

    // For a delivery that finds its result must be worked on again (what it was computed
    // against changed meanwhile): the input waits for the work unless a newer request waits
    // already, which then replaces it: the input refused is let go after the pass (a decoded
    // picture). Answers whether it waits.
    bool RequestUnlessWaiting(Input input)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->waiting)
        {
            platform::GuiThread::Get().PostOutsidePass(
                [refused = std::make_shared<Input>(std::move(input))]() mutable
                {
                    const CSlowStep slow("free");
                    refused.reset();
                });
            return false;
        }
        m_state->waiting = std::move(input);
        m_state->waitingDrops = m_state->drops.load();
        if (!m_state->running)
        {
            m_state->running = true;
            Launch(m_state);
        }
        return true;
    }

    // For a step of the component that overtakes the work asked for before it (a clear after a
    // load, a result computed in the pass): the result of that work is not delivered. Any
    // thread, the audio thread too: it takes no lock.
    void Drop() { m_state->drops.fetch_add(1); }

    // Work asked for runs also when the component has gone meanwhile (a file that must be
    // written); only its delivery is dropped.
    void KeepWorkWhenGone()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->keepWork = true;
    }

    // Work asked for and not yet delivered.
    bool IsBusy() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->running;
    }

private:
    struct State
    {
        std::mutex mutex;
        bool alive = true;
        bool running = false;
        std::optional<Input> waiting;
        Work work;
        Deliver deliver;
        bool deliverInPass = true;
        bool keepWork = false;
        // Drop calls so far, and how many there were when the waiting input was asked for: a
        // result of an input asked for before the last one is not delivered.
        std::atomic<uint32_t> drops{0};
        uint32_t waitingDrops = 0;
    };

    static void Launch(std::shared_ptr<State> state)
    {
        platform::GuiThread::Get().PostOutsidePass(
            [state]
            {
                std::optional<Input> input;
                uint32_t drops = 0;
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    input.swap(state->waiting);
                    drops = state->waitingDrops;
                    if ((!state->alive && !state->keepWork) || !input)
                    {
                        state->running = false;
                        return;
                    }
                }
                auto result = std::make_shared<Result>(state->work(*input));
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    if (!state->alive)
                    {
                        // Work kept for a component that has gone still runs to its end.
                        if (state->keepWork && state->waiting)
                            Launch(state);
                        else
                            state->running = false;
                        return;
                    }
                }
                platform::GuiThread::Get().Post(
                    [state, result, drops]() mutable
                    {
                        // What the delivery leaves of the result (a picture it did not take, a
                        // frame) is freed after the pass too.
                        struct FreeOutside
                        {
                            std::shared_ptr<Result>& result;
                            ~FreeOutside()
                            {
                                platform::GuiThread::Get().PostOutsidePass(
                                    [kept = std::move(result)]() mutable { kept.reset(); });
                            }
                        } freeOutside{result};
                        std::optional<platform::GuiPassScope> pass;
                        if (state->deliverInPass)
                            pass.emplace();
                        {
                            std::lock_guard<std::mutex> lock(state->mutex);
                            if (!state->alive)
                                return;
                        }
                        if (state->drops.load() == drops)
                            state->deliver(*result);
                        std::lock_guard<std::mutex> lock(state->mutex);
                        if (state->alive && state->waiting)
                            Launch(state);
                        else
                            state->running = false;
                    });
            });
    }

    std::shared_ptr<State> m_state;
};
