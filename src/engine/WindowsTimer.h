#pragma once
// Thread timers of the GUI thread with an object to call back. Every running timer is entered
// in a process-wide map from its id to its object, through which the one timer procedure of
// the process finds the object; the procedure keeps silent while a schematic or module loads.
// The map is used under the GUI lock.

#include <cstddef>
#include <cstdint>

class CWindowsTimer;

class IWindowsTimer
{
public:
    virtual ~IWindowsTimer() = default;
    virtual void OnTimer(CWindowsTimer* timer) = 0;
    // Whether the call runs the schematic, and so holds the audio mutex for it (a pass of the
    // GUI thread); a target that holds it for smaller steps itself, or runs no pass, says no.
    virtual bool IsSchematicPass() const { return true; }
};

class CWindowsTimer
{
public:
    // Starts a thread timer of the period on the GUI thread and enters it in the map.
    CWindowsTimer(uint32_t periodMilliseconds, IWindowsTimer* target);
    // Leaves the map, then kills the timer.
    ~CWindowsTimer();
    CWindowsTimer(const CWindowsTimer&) = delete;
    CWindowsTimer& operator=(const CWindowsTimer&) = delete;

    uint32_t GetId() const { return m_id; }
    IWindowsTimer* GetTarget() const { return m_target; }

    // The timer procedure: nothing while the process-wide loading flag is set; a timer that no
    // object owns (a stray) is killed; otherwise its object's target is called, as a pass when
    // it is one.
    static void TimerProc(uint32_t timerId);
    // Running timers that have an object.
    static size_t GetTimerCount();

private:
    IWindowsTimer* m_target;
    uint32_t m_id = 0;
};
