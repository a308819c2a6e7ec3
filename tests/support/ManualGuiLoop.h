#pragma once
// The GUI thread's timers run only when the test pumps them. A fixture takes this as its first
// base, so that the manual loop holds from before its schematic is made until after it is
// gone: no timer of the GUI thread reaches a component while it is destroyed.

#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"

#include <functional>
#include <mutex>
#include <thread>
#include <utility>

struct ManualGuiLoop
{
    // Runs the call on the GUI thread: the test's own thread, inside a pump.
    void OnGuiThread(std::function<void()> call)
    {
        platform::GuiThread::Get().Post(std::move(call));
        platform::GuiThread::Get().Pump();
    }
    // Moves the clock on by a period of the central 10 ms ticker and runs what is due.
    void TickGuiThread()
    {
        clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    platform::ManualClock clock{100};
    platform::ManualGuiThreadScope scope{clock};
};

// Moves the clock on by a period of the central 10 ms ticker and runs what is due, for the
// given rounds, on a thread of its own: the GUI thread beside what the test's thread does.
inline std::thread TickGuiThreadAside(platform::ManualClock& clock, int rounds)
{
    return std::thread(
        [&clock, rounds]
        {
            for (int round = 0; round < rounds; ++round)
            {
                clock.Advance(10);
                platform::GuiThread::Get().Pump();
            }
        });
}

// Triggers a component's input as the GUI thread does, under the GUI lock: a component whose
// work belongs to the GUI thread does it at once rather than at its next tick.
template <class Component> void TriggerAsGuiThread(Component* component, int index)
{
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    component->L2R_TriggerId(component->NewPassId(), index);
}

// Runs what the GUI thread has waiting (posted calls, work after its passes and the later
// passes that put the results in place) until nothing is left.
inline void PumpGuiUntilIdle()
{
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
}

// Triggers a component's input in a pass, as the GUI thread's tick does, then runs the GUI
// thread until idle: what the trigger asked for after its pass is done and in place.
template <class Component> void TriggerInPassUntilIdle(Component* component, int index)
{
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), index);
    }
    PumpGuiUntilIdle();
}
