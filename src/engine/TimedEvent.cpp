/*
 * Makes, queues, runs and deletes timed events. Their memory comes from one process-wide slot pool
 * through the class's own new and delete, and their numbers from one process-wide counter. The
 * inbox is a lock-free stack that holds events newest first, and reversing lists on the way in and
 * out gives them back in push order. Running an event sends it along its connector if it has one,
 * else to its target, and script outputs get their value before the delivery. Deletion may be
 * passed on to the script interpreter.
 */
#include "engine/TimedEvent.h"

#include "engine/GraphSeam.h"
#include "engine/SlotPool.h"
#include "engine/Synth.h"
#include "script/RubyInterpreter.h"
#include "script/ScriptComponent.h"

#include <algorithm>
#include <atomic>

namespace
{

std::atomic<uint32_t>& SequenceCounter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

// A slot holds every event that the audio thread makes.
constexpr size_t kEventSlotSize =
    std::max({sizeof(CTimedEventBase), sizeof(CTimedEventTrigger), sizeof(CTimedEventString),
              sizeof(CTimedEventMIDI), sizeof(CTimedEventValue)});
constexpr uint32_t kMostEventSlots = 1u << 18;

CSlotPool& EventPool()
{
    // Never destroyed: events may be deleted while the process exits.
    static CSlotPool& pool = *new CSlotPool(kEventSlotSize, kMostEventSlots);
    return pool;
}

} // namespace

// The size is that of the class being made, so a derived class with more fields than the largest
// one listed above skips the pool.
void* CTimedEventBase::operator new(size_t size)
{
    if (size <= kEventSlotSize)
        if (void* slot = EventPool().Take())
            return slot;
    return CSlotPool::MakeLoose(size);
}

// Gets slots and loose heap memory alike, so whatever operator new returns must come from
// CSlotPool.
void CTimedEventBase::operator delete(void* memory) noexcept
{
    CSlotPool::Give(memory);
}

namespace
{

// The list linked through m_nextQueued, the other way round.
CTimedEventBase* Reversed(CTimedEventBase* list)
{
    // Turns A, B, C into C, B, A in place: the old first event ends up last with a null link. An
    // empty list stays null.
    CTimedEventBase* reversed = nullptr;
    while (list)
    {
        CTimedEventBase* next = list->m_nextQueued;
        list->m_nextQueued = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

} // namespace

// With A then B already pushed, the inbox reads B, A. Pushing the list C, D makes it D, C, B, A,
// and TakeAll returns A, B, C, D.
void CTimedEventInbox::Push(CTimedEventBase* events)
{
    if (!events)
        return;
    // Newest first: the list goes in reversed, so that TakeAll gives it back in its order.
    CTimedEventBase* last = events;
    CTimedEventBase* first = Reversed(events);
    // Release: the thread that takes the events sees them whole.
    CTimedEventBase* head = m_newest.load(std::memory_order_relaxed);
    // A failed exchange puts the current newest event in head, so the link must be written again
    // before each try. After success the events belong to the taking thread and must not be
    // touched here.
    do
        last->m_nextQueued = head;
    while (!m_newest.compare_exchange_weak(head, first, std::memory_order_release,
                                           std::memory_order_relaxed));
}

// Takes the whole list in one exchange, so an event goes to one taker only. Acquire pairs with the
// release in Push. Gives null when the inbox is empty.
CTimedEventBase* CTimedEventInbox::TakeAll()
{
    return Reversed(m_newest.exchange(nullptr, std::memory_order_acquire));
}

size_t CTimedEventInbox::Count() const
{
    size_t count = 0;
    for (const CTimedEventBase* event = m_newest.load(std::memory_order_acquire); event;
         event = event->m_nextQueued)
        ++count;
    return count;
}

void WantTimedEvents(int32_t delta)
{
    EventPool().Want(delta);
}

uint32_t CountFreeTimedEventSlots()
{
    return EventPool().CountFree();
}

uint32_t CountTimedEventSlots()
{
    return EventPool().GetSlotCount();
}

CTimedEventBase::CTimedEventBase(CInst* target, double time)
    : m_sequence(static_cast<int32_t>(SequenceCounter().fetch_add(1))), m_time(time),
      m_target(target)
{
}

void CTimedEventBase::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    // A connector wins over a target when both are set.
    if (m_connector)
        graph.DeliverEvent(m_connector, this);
    else if (m_target)
        graph.DeliverEvent(m_target, this, m_tag);
}

CInst* CTimedEventBase::GetComponent() const
{
    if (m_connector)
        return GetEngineGraphSeam().GetOwner(m_connector);
    return GetTarget();
}

void CTimedEventTrigger::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    if (m_connector)
    {
        CInst* owner = graph.GetOwner(m_connector);
        if (IScriptComponent* script = graph.AsScriptComponent(owner))
        {
            // The value must be set before the trigger below, so that whatever the trigger reaches
            // can read it. The index is asked of the connector.
            CRubyThreadEventSetOutValue setValue(script, graph.GetIndex(m_connector), m_pendingKey,
                                                 m_value);
            script->RunThreadEvent(setValue);
        }
        graph.Trigger(m_connector, graph.NewPassId(owner));
    }
    else if (m_input)
    {
        graph.Trigger(m_input, graph.NewPassId(graph.GetOwner(m_input)));
    }
    else if (m_target)
    {
        graph.DeliverEvent(m_target, this, m_tag);
    }
}

void CTimedEventValue::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    if (m_connector && graph.GetType(m_connector) != kConnectorTypeValue)
    {
        // Any other output type is set and triggered on the GUI thread.
        auto* trigger = new CTimedEventTrigger();
        trigger->m_time = m_time;
        trigger->m_connector = m_connector;
        trigger->m_value = m_value;
        trigger->m_pendingKey = m_pendingKey;
        // The trigger now carries the script value, so its deletion must go to the interpreter
        // thread.
        trigger->m_deleteOnScriptThread = true;
        CSynth* engine = graph.GetEngine(graph.GetOwner(m_connector));
        if (engine)
            engine->ScheduleGuiEvent(trigger);
        else
            DeleteTimedEvent(trigger, false);
        return;
    }
    if (m_connector)
    {
        if (IScriptComponent* script = graph.AsScriptComponent(graph.GetOwner(m_connector)))
        {
            CRubyThreadEventSetOutValue setValue(script, m_outputIndex, m_pendingKey, m_value);
            script->RunThreadEvent(setValue);
        }
        CTimedEventBase::Execute();
        return;
    }
    CTimedEventBase::Execute();
    // The key is released only after delivery, since until then it keeps the value alive.
    if (m_target && m_pendingKey != 0)
    {
        if (IScriptComponent* script = graph.AsScriptComponent(m_target))
            script->ReleasePendingValue(m_pendingKey);
    }
}

void DeleteTimedEvent(CTimedEventBase* event, bool deleteHere)
{
    if (!event)
        return;
    if (!event->IsDeletedOnScriptThread() || deleteHere)
    {
        delete event;
        return;
    }
    CRubyInterpreter::Instance().DeleteLater(event);
}
