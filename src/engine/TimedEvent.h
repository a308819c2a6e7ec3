#pragma once
// Timed events: heap objects with a target and a time in seconds, queued on an engine and
// executed once, then deleted by the queue that owns them.

#include "engine/MidiMessage.h"

#include <cstdint>

class CInst;

// Event kinds that components test.
enum TimedEventKind : int32_t
{
    kTimedEventBase = 0,
    kTimedEventMidi = 6,
    // Carries a script value.
    kTimedEventValue = 21,
};

class CTimedEventBase
{
public:
    CTimedEventBase(CInst* target, double time) : m_target(target), m_time(time) {}
    virtual ~CTimedEventBase() = default;
    CTimedEventBase(const CTimedEventBase&) = delete;
    CTimedEventBase& operator=(const CTimedEventBase&) = delete;

    virtual int32_t GetKind() const { return kTimedEventBase; }
    // Called once before an output delivers the event over several links, and before each
    // delivery, so that every receiver sees what was sent; an event carrying text keeps a copy.
    virtual void SaveForFanOut() {}
    virtual void RestoreForFanOut() {}

    CInst* GetTarget() const { return m_target; }
    double GetTime() const { return m_time; }

protected:
    CInst* m_target;
    double m_time;
};

// A MIDI message for a component; code 99 marks the deferred path to the GUI thread.
class CTimedEventMIDI : public CTimedEventBase
{
public:
    CTimedEventMIDI(CInst* target, const CMidiMessage& message, int32_t code, double time)
        : CTimedEventBase(target, time), m_message(message), m_code(code)
    {
    }

    int32_t GetKind() const override { return kTimedEventMidi; }
    const CMidiMessage& GetMessage() const { return m_message; }
    int32_t GetCode() const { return m_code; }

private:
    CMidiMessage m_message;
    int32_t m_code;
};
