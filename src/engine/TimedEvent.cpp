#include "engine/TimedEvent.h"

#include "engine/GraphSeam.h"
#include "engine/Synth.h"
#include "script/RubyInterpreter.h"
#include "script/ScriptComponent.h"

#include <atomic>

namespace
{

std::atomic<uint32_t>& SequenceCounter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

} // namespace

CTimedEventBase::CTimedEventBase(CInst* target, double time)
    : m_sequence(static_cast<int32_t>(SequenceCounter().fetch_add(1))), m_time(time),
      m_target(target)
{
}

void CTimedEventBase::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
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
    if (!event->m_deleteOnScriptThread || deleteHere)
    {
        delete event;
        return;
    }
    // Without an interpreter no script value can be alive, so the event goes here.
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    if (!interpreter.IsServing())
    {
        delete event;
        return;
    }
    interpreter.RunEvent(new CRubyThreadEventCustom("Delete Event", [event]() { delete event; }));
}
