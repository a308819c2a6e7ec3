#pragma once
// The scheduler of recovery saves: every push onto the undo list marks the schematic changed
// and schedules; with "Enable Auto Recovery" on and a positive "Recovery Save Frequency"
// (seconds) a GUI-thread timer ticks at that period, and a tick or a push after a tick saves a
// changed schematic. A failed save switches auto recovery off and says so once.

#include "engine/WindowsTimer.h"

#include <functional>
#include <memory>

class CAutoRecovery : public IWindowsTimer
{
public:
    // Writes the recovery copy of the schematic; true when it succeeded.
    using SaveFunction = std::function<bool()>;

    explicit CAutoRecovery(SaveFunction save);
    ~CAutoRecovery() override;
    CAutoRecovery(const CAutoRecovery&) = delete;
    CAutoRecovery& operator=(const CAutoRecovery&) = delete;

    // The timer's tick: the period is over; a changed schematic is saved now.
    void OnTimer(CWindowsTimer* timer) override;
    // A save runs no pass.
    bool IsSchematicPass() const override { return false; }
    virtual bool SaveRecovery();

    void MarkChanged() { m_changed = true; }
    // Saves when the schematic changed since a tick (unless restarting), clears both marks and
    // starts the timer when none runs (restart: a new timer in place of the old one).
    void Schedule(bool restart);
    // Saves; a failure switches the preference off and shows a message.
    void SaveNow();
    bool HasTimer() const { return m_timer != nullptr; }

private:
    SaveFunction m_save;
    std::unique_ptr<CWindowsTimer> m_timer;
    bool m_changed = false;
    bool m_due = false;
};
