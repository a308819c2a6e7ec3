#pragma once
// The frame of the components that act on their own time: a window timer of the GUI thread
// started and stopped by their triggers, stopped when they leave the schematic or the engine
// is about to close. Each tick runs under the engine's event mutex, the one the central
// tickers hold, so timer ticks, ticker ticks and mouse input reach the graph one at a time.
//
// Triggers arrive on any thread. A start or stop is applied at once when the GUI lock is free
// and otherwise handed to the GUI loop, so a trigger on the audio thread never waits for it.

#include "engine/WindowsTimer.h"
#include "graph/EngineListeners.h"
#include "graph/Inst.h"

#include <atomic>
#include <memory>

class CTimerComponent : public CInst, public IWindowsTimer, public IAboutToCloseListener
{
public:
    ~CTimerComponent() override;

    // Each stops the timer; Detach and Attach also leave and rejoin the engine's lists. After
    // Attach the timer stays stopped until a trigger starts it.
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAboutToClose() override;
    // A tick of a timer that a start or stop asked since replaces fires nothing; a tick of a
    // timer the component no longer runs shows "Error: Timer trigger when inactive"; otherwise
    // Tick runs under the event mutex.
    void OnTimer(CWindowsTimer* timer) override;

    // Whether a timer was asked to run (it may start on the GUI loop's next pass).
    bool IsTimerRunning() const { return m_period.load(std::memory_order_relaxed) > 0; }

protected:
    CTimerComponent(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // Runs the timer at the period (at least 1 ms), replacing a running one.
    void StartTimer(int32_t periodMilliseconds);
    void StopTimer();
    // One tick, with a fresh pass id at hand.
    virtual void Tick() = 0;

private:
    // Makes the window timer follow the asked period; under the GUI lock.
    void ApplyLocked();
    void Apply();

    // The asked period in ms (0 while stopped) and the count of starts and stops asked.
    std::atomic<int32_t> m_period{0};
    std::atomic<uint32_t> m_requests{0};
    // Touched only under the GUI lock: the running timer and the request it follows.
    std::unique_ptr<CWindowsTimer> m_timer;
    uint32_t m_appliedRequest = 0;
    // Calls handed to the GUI loop hold it weakly: a component that is gone is left alone.
    std::shared_ptr<CTimerComponent*> m_self;
};
