#pragma once
// Timed events: objects that components and device threads make and hand to their engine's
// scheduler. The scheduler keeps them in time order, executes each once on the thread that
// owns its queue, then deletes it. Several classes share a kind number (1 and 21), so a
// receiver that needs a class's payload asks with TimedEventCast, never by the kind alone.
//
// Events come from a process-wide pool of slots made ahead by the engines that live
// (WantTimedEvents), so that the audio thread makes and deletes them without allocating; an
// event too big for a slot, or one made while every slot is taken, comes from the heap.

#include "engine/MidiMessage.h"
#include "script/RubyThreadEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CConnectorIn;
class CConnectorOut;
class CInst;

// The kinds that receivers switch on.
enum TimedEventKind : int32_t
{
    kTimedEventBase = 0,
    // Also every GUI event that opens something (message box, cursor, drop list, edit, view).
    kTimedEventTrigger = 1,
    kTimedEventString = 4,
    kTimedEventMidi = 6,
    // Also the scheduled script method.
    kTimedEventValue = 21,
    kTimedEventRefreshEditor = 23,
    kTimedEventCustom = 24,
};

class CTimedEventBase
{
public:
    // Draws the next number of the process-wide sequence; no connector, tag 0.
    explicit CTimedEventBase(CInst* target = nullptr, double time = 0.0);
    virtual ~CTimedEventBase() = default;
    CTimedEventBase(const CTimedEventBase&) = delete;
    CTimedEventBase& operator=(const CTimedEventBase&) = delete;

    // A slot of the pool, else heap memory.
    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    virtual int32_t GetKind() const { return kTimedEventBase; }
    virtual std::string GetKindName() const { return "None"; }
    virtual CInst* GetTarget() const { return m_target; }
    // Before an output with several links delivers the event, and before each delivery.
    virtual void SaveForDeliveries() {}
    virtual void RestoreForDelivery() {}
    // Whether the event goes to the interpreter thread to be deleted (DeleteTimedEvent): it
    // holds script values (m_deleteOnScriptThread).
    virtual bool IsDeletedOnScriptThread() const { return m_deleteOnScriptThread; }
    // With a connector, delivers the event along the output's links; else hands it to the
    // target's T_Event with the tag; else nothing.
    virtual void Execute();

    double GetTime() const { return m_time; }
    uint16_t GetTag() const { return m_tag; }
    // The component the event belongs to: the connector's owner, else the target.
    CInst* GetComponent() const;

    // Orders events of equal time by construction.
    int32_t m_sequence;
    double m_time;
    CConnectorOut* m_connector = nullptr;
    uint16_t m_tag = 0;
    // The event holds script values and is deleted on the interpreter thread.
    bool m_deleteOnScriptThread = false;
    CInst* m_target;
    // The scheduler's link while the event waits in a queue's inbox or a cancelled list.
    CTimedEventBase* m_nextQueued = nullptr;
};

// Events on their way to a thread: any thread pushes without a lock or an allocation, and the
// thread they go to takes them all at once. Linked through m_nextQueued.
class CTimedEventInbox
{
public:
    // One event, or a list linked through m_nextQueued that ends in null, kept in its order.
    void Push(CTimedEventBase* events);
    // Every event pushed so far, in push order, linked through m_nextQueued.
    CTimedEventBase* TakeAll();
    bool IsEmpty() const { return m_newest.load(std::memory_order_relaxed) == nullptr; }
    // The events in it now; only while no thread takes them (for tests).
    size_t Count() const;

private:
    // Newest first.
    std::atomic<CTimedEventBase*> m_newest{nullptr};
};

// The class's payload when the event is of that class, else null.
template <typename T> T* TimedEventCast(CTimedEventBase* event)
{
    return dynamic_cast<T*>(event);
}
template <typename T> const T* TimedEventCast(const CTimedEventBase* event)
{
    return dynamic_cast<const T*>(event);
}

// Triggers a script component's output (after setting its value) or an input.
class CTimedEventTrigger : public CTimedEventBase
{
public:
    CTimedEventTrigger() = default;
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "Trigger"; }
    void Execute() override;

    CConnectorIn* m_input = nullptr;
    ScriptValue m_value = 0;
    int32_t m_pendingKey = 0;
};

// A text, with a saved copy so that every link of an output receives the same text.
class CTimedEventString : public CTimedEventBase
{
public:
    explicit CTimedEventString(CInst* target = nullptr, double time = 0.0)
        : CTimedEventBase(target, time)
    {
    }
    int32_t GetKind() const override { return kTimedEventString; }
    std::string GetKindName() const override { return "String"; }
    void SaveForDeliveries() override { m_saved = m_text; }
    void RestoreForDelivery() override { m_text = m_saved; }
    virtual const std::string& GetText() const { return m_text; }
    virtual void SetText(const std::string& text) { m_text = text; }

    std::string m_text;
    std::string m_saved;
};

class CTimedEventMIDI : public CTimedEventBase
{
public:
    // An empty message at time 0.
    explicit CTimedEventMIDI(CInst* target = nullptr) : CTimedEventBase(target, 0.0) {}
    CTimedEventMIDI(CInst* target, const CMidiMessage& message, uint16_t tag, double time)
        : CTimedEventBase(target, time), m_message(message)
    {
        m_tag = tag;
    }
    int32_t GetKind() const override { return kTimedEventMidi; }
    std::string GetKindName() const override { return "MIDI"; }
    const CMidiMessage& GetMessage() const { return m_message; }

    CMidiMessage m_message;
};

// A script value for a target or along an output.
class CTimedEventValue : public CTimedEventBase
{
public:
    explicit CTimedEventValue(CInst* target = nullptr) : CTimedEventBase(target, 0.0) {}
    int32_t GetKind() const override { return kTimedEventValue; }
    std::string GetKindName() const override { return "Value"; }
    void Execute() override;

    ScriptValue m_value = kScriptNil;
    // The script component's output that the value is for.
    int32_t m_outputIndex = 0;
    // The key under which the script component keeps the value alive until delivery.
    int32_t m_pendingKey = 0;
};

// Deletes the event now unless it holds script values and deleteHere is clear: then the
// deletion runs on the script interpreter thread, and the caller does not wait for it.
void DeleteTimedEvent(CTimedEventBase* event, bool deleteHere);

// Changes the count of pooled events that the living engines want by delta (an engine adds
// its share when made and takes it back when it goes) and makes slots up to that count. Not on
// the audio thread: it allocates.
void WantTimedEvents(int32_t delta);
// Free slots of the pool and slots made so far (for tests).
uint32_t CountFreeTimedEventSlots();
uint32_t CountTimedEventSlots();
