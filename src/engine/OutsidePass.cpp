/*
 * Measures slow steps and decides whether slow work may run at once. A CSlowStep counts itself and
 * calls the probe when it begins, then offers its duration as the new maximum when it ends; the
 * totals are atomics shared by all threads. The mark that CAfterLoadFiring sets is per thread, so
 * other threads asking about the same engine don't see it.
 */
#include "engine/OutsidePass.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

#include <atomic>
#include <chrono>

namespace
{

std::atomic<SlowStepProbe> g_slowStepProbe{nullptr};
std::atomic<uint64_t> g_slowSteps{0};
std::atomic<uint64_t> g_slowStepsInHold{0};
std::atomic<int64_t> g_longestSlowStep{0};
thread_local const CSynth* t_firingAfterLoad = nullptr;

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void SetSlowStepProbe(SlowStepProbe probe)
{
    g_slowStepProbe.store(probe);
}

CSlowStep::CSlowStep(const char* step, bool insideHold) : m_start(Now())
{
    g_slowSteps.fetch_add(1, std::memory_order_relaxed);
    // Asked at the start, so a mutex taken later within the step does not count.
    if (insideHold || GetAudioEngineMutex().IsHeldByThisThread())
        g_slowStepsInHold.fetch_add(1, std::memory_order_relaxed);
    if (SlowStepProbe probe = g_slowStepProbe.load(std::memory_order_acquire))
        probe(step);
}

bool SlowWorkRunsAtOnce(const CSynth* engine)
{
    return engine == nullptr || engine->m_loading || engine == t_firingAfterLoad;
}

CAfterLoadFiring::CAfterLoadFiring(const CSynth* engine) : m_previous(t_firingAfterLoad)
{
    // The previous mark is kept and put back at the end, so scopes can nest.
    t_firingAfterLoad = engine;
}

CAfterLoadFiring::~CAfterLoadFiring()
{
    t_firingAfterLoad = m_previous;
}

CSlowStep::~CSlowStep()
{
    const int64_t length = Now() - m_start;
    int64_t longest = g_longestSlowStep.load(std::memory_order_relaxed);
    // A failed exchange reloads longest, so the loop ends once another thread has stored an equal
    // or longer time.
    while (length > longest &&
           !g_longestSlowStep.compare_exchange_weak(longest, length, std::memory_order_relaxed))
    {
    }
}

SlowStepCounts GetSlowStepCounts()
{
    return {g_slowSteps.load(std::memory_order_relaxed),
            g_slowStepsInHold.load(std::memory_order_relaxed),
            g_longestSlowStep.load(std::memory_order_relaxed)};
}

void ResetSlowStepCounts()
{
    g_slowSteps.store(0);
    g_slowStepsInHold.store(0);
    g_longestSlowStep.store(0);
}
