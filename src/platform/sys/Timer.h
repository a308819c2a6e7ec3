#pragma once
// Millisecond clocks and periodic timers. Engines read the time through a clock and are called
// back by a timer, so that tests replace both with manual ones and drive them step by step.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform
{

// Milliseconds since an arbitrary start, wrapping at 2^32 like a multimedia timer's count.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual uint32_t GetMilliseconds() const = 0;
    // Returns once the clock has moved on by the time: the thread sleeps until then.
    virtual void Wait(uint32_t milliseconds);
};

// The monotonic system clock.
IClock& GetSystemClock();

// A clock that moves only when told.
class ManualClock : public IClock
{
public:
    explicit ManualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t GetMilliseconds() const override { return m_now.load(); }
    void Set(uint32_t now) { m_now.store(now); }
    void Advance(uint32_t milliseconds) { m_now.fetch_add(milliseconds); }
    // The time passes at once: nothing sleeps on a manual clock.
    void Wait(uint32_t milliseconds) override { Advance(milliseconds); }

private:
    std::atomic<uint32_t> m_now;
};

// Calls a function every period until stopped. Stop returns only when no call is running and
// none will follow, so the owner may free what the function uses right after it.
class IPeriodicTimer
{
public:
    virtual ~IPeriodicTimer() = default;
    // Starts the calls; a timer that runs already is stopped first.
    virtual void Start(uint32_t periodMilliseconds, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

// A timer with a thread of its own that waits on the system clock between calls. Stop called
// from inside a tick lets the thread end by itself after that tick.
std::unique_ptr<IPeriodicTimer> MakeThreadTimer();

// A timer whose calls happen only when Tick is called, on the calling thread.
class ManualTimer : public IPeriodicTimer
{
public:
    void Start(uint32_t periodMilliseconds, std::function<void()> tick) override;
    void Stop() override;
    bool IsRunning() const override;
    // Runs the function once when the timer runs; false when stopped.
    bool Tick();
    uint32_t GetPeriod() const { return m_period; }

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_tick;
    uint32_t m_period = 0;
};

} // namespace platform
