#include "platform/sys/Timer.h"

#include "platform/sys/NativeThread.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace platform
{

namespace
{

class SystemClock : public IClock
{
public:
    uint32_t GetMilliseconds() const override
    {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

// What the timer thread uses; shared with the thread so that a thread left to end by itself
// (stopped from inside its own tick) never touches a freed timer.
struct ThreadTimerState
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};

class ThreadTimer : public IPeriodicTimer
{
public:
    ~ThreadTimer() override { Stop(); }

    void Start(uint32_t periodMilliseconds, std::function<void()> tick) override
    {
        Stop();
        auto state = std::make_shared<ThreadTimerState>();
        m_state = state;
        auto period = std::chrono::milliseconds(periodMilliseconds == 0 ? 1 : periodMilliseconds);
        // The thread takes the state's mutex before its first tick, so a tick that stops the
        // timer finds the thread in place.
        std::lock_guard<std::mutex> started(state->mutex);
        m_thread = StartNamedThread(
            "vlm-timer",
            [state, period, tick = std::move(tick)]()
            {
                auto next = std::chrono::steady_clock::now() + period;
                for (;;)
                {
                    {
                        std::unique_lock<std::mutex> lock(state->mutex);
                        if (state->wake.wait_until(lock, next, [&] { return state->stop; }))
                            return;
                    }
                    tick();
                    // A late tick is not made up for: the next one is a period from now.
                    auto now = std::chrono::steady_clock::now();
                    next += period;
                    if (next < now)
                        next = now + period;
                }
            });
    }

    void Stop() override
    {
        if (!m_state)
            return;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
        if (m_thread.joinable())
        {
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else
                m_thread.join();
        }
        m_state.reset();
    }

    bool IsRunning() const override { return m_state != nullptr; }

private:
    std::shared_ptr<ThreadTimerState> m_state;
    std::thread m_thread;
};

} // namespace

IClock& GetSystemClock()
{
    // Never destroyed: a host's audio thread may still ask it the time while the process
    // ends and its statics go.
    static SystemClock& clock = *new SystemClock;
    return clock;
}

void IClock::Wait(uint32_t milliseconds)
{
    const uint32_t start = GetMilliseconds();
    for (uint32_t passed = 0; passed < milliseconds; passed = GetMilliseconds() - start)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds - passed));
}

std::unique_ptr<IPeriodicTimer> MakeThreadTimer()
{
    return std::make_unique<ThreadTimer>();
}

void ManualTimer::Start(uint32_t periodMilliseconds, std::function<void()> tick)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_period = periodMilliseconds;
    m_tick = std::move(tick);
}

void ManualTimer::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tick = nullptr;
}

bool ManualTimer::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_tick);
}

bool ManualTimer::Tick()
{
    std::function<void()> tick;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tick = m_tick;
    }
    if (!tick)
        return false;
    tick();
    return true;
}

} // namespace platform
