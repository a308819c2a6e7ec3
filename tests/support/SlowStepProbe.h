#pragma once
// Sees every slow step (CSlowStep) while installed: its name, and whether the thread that
// runs it held the audio mutex or found it free. A step that runs outside every pass finds it
// free, unless another thread renders a block all the while.

#include "engine/AudioEngineLock.h"
#include "engine/OutsidePass.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SlowStepSeen
{
    std::string step;
    // The thread that ran the step held the audio mutex.
    bool heldByItsThread = false;
    // The mutex could be taken at that moment.
    bool mutexFree = false;
    std::thread::id thread;
};

class ScopedSlowStepProbe
{
public:
    ScopedSlowStepProbe()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Seen().clear();
        }
        SetSlowStepProbe(&Probe);
    }
    ~ScopedSlowStepProbe() { SetSlowStepProbe(nullptr); }
    ScopedSlowStepProbe(const ScopedSlowStepProbe&) = delete;
    ScopedSlowStepProbe& operator=(const ScopedSlowStepProbe&) = delete;

    // Forgets the steps seen so far.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().clear();
    }
    std::vector<SlowStepSeen> Steps() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Seen();
    }
    // The steps of that name.
    std::vector<SlowStepSeen> Steps(const std::string& step) const
    {
        std::vector<SlowStepSeen> named;
        for (const SlowStepSeen& seen : Steps())
            if (seen.step == step)
                named.push_back(seen);
        return named;
    }
    // Every step of that name ran with the audio mutex free, and at least one ran.
    bool RanOutsideTheMutex(const std::string& step) const
    {
        std::vector<SlowStepSeen> named = Steps(step);
        for (const SlowStepSeen& seen : named)
            if (seen.heldByItsThread || !seen.mutexFree)
                return false;
        return !named.empty();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<SlowStepSeen>& Seen()
    {
        static std::vector<SlowStepSeen> seen;
        return seen;
    }
    static void Probe(const char* step)
    {
        SlowStepSeen seen;
        seen.step = step;
        seen.thread = std::this_thread::get_id();
        AudioEngineMutex& audio = GetAudioEngineMutex();
        seen.heldByItsThread = audio.IsHeldByThisThread();
        // One of the engine's other threads may hold the mutex a moment; a pass that runs the
        // step holds it throughout, so a few tries over 50 ms tell the two apart.
        for (int attempt = 0; !seen.heldByItsThread && attempt < 50; ++attempt)
        {
            if (audio.try_lock())
            {
                seen.mutexFree = true;
                audio.unlock();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().push_back(seen);
    }
};
