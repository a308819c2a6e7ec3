/*
 * Keeps a list of states built from text and moves a current state through it on events and
 * resets. m_currentState is a bare pointer to a state owned by a list, so code that replaces the
 * list must set the pointer too. m_currentNumber is held apart from it and is set by transitions
 * and resets.
 */
#include "primitives/system/InstStateMachine.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

#include <algorithm>

CInstStateMachine::CInstStateMachine(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    // Until a text is read: two states that swap on the event 1.
    for (auto [number, target] : {std::pair{0, 2}, std::pair{2, 0}})
    {
        m_states.push_back(std::make_unique<CSMachState>(number));
        m_states.back()->m_transitions.emplace_back(1, target);
    }
    m_currentState = m_states.front().get();
    RegisterForUpdateAfterLoad();
}

std::string CInstStateMachine::GetName()
{
    return "StateMachine";
}

void CInstStateMachine::UpdateOutputs()
{
    CConnectorIn* input = GetInput(1);
    int32_t passId = NewPassId();
    ParseText(input != nullptr ? input->GetString(passId) : std::string());
}

void CInstStateMachine::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 0:
        OnEvent(passId);
        break;
    case 1:
    {
        CConnectorIn* input = GetInput(1);
        ParseText(input != nullptr ? input->GetString(passId) : std::string());
        break;
    }
    case 2:
        OnReset(passId);
        break;
    default:
        break;
    }
}

int32_t CInstStateMachine::R2L_GetInt(int32_t, int)
{
    return m_paintedNumber.Read(GetSynth(), [this] { return m_currentNumber; });
}

bool CInstStateMachine::R2L_GetBoolean(int32_t, int)
{
    return m_paintedValid.Read(GetSynth(), [this] { return m_valid; });
}

void CInstStateMachine::ParseText(const std::string& text)
{
    m_states.clear();
    // Clearing the list has freed the state this pointed to. While it is null, OnEvent returns
    // without following it.
    m_currentState = nullptr;
    States states;
    m_valid = calculator::Parse(text, states);
    // Moving the list later moves only the owning pointers, not the states, so this address stays
    // good in m_states. A text that fails part way still leaves the states read before that point,
    // so m_valid can be false with a working machine.
    m_currentState = states.empty() ? nullptr : states.front().get();
    // Output 1 tells of the new machine before its states become the component's list.
    const uint32_t rebuild = ++m_rebuilds;
    // A rebuild started inside this trigger raises m_rebuilds again: an outer rebuild holding 5
    // then finds 6, and its own states are freed on return.
    if (CConnectorOut* output = GetOutput(1))
        output->L2R_TriggerId(NewPassId());
    // A rebuild from output 1's propagation holds the newer machine, which the current state
    // belongs to: it stays.
    if (rebuild == m_rebuilds)
        m_states = std::move(states);
}

void CInstStateMachine::OnEvent(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    int32_t event = input != nullptr ? input->GetInt(passId) : 0;
    if (m_currentState == nullptr)
        return;
    const std::vector<CSMachTransition>& transitions = m_currentState->m_transitions;
    // When several transitions of the state carry the same event, the first in the list wins.
    auto transition = std::find_if(transitions.begin(), transitions.end(),
                                   [&](const CSMachTransition& t) { return t.m_event == event; });
    // An event the current state does not know changes nothing and leaves output 0 untriggered.
    if (transition == transitions.end())
        return;
    // Taken before the target is looked up: with "1->7;" and no state 7, the event 1 makes the
    // number 7 while the old state's transitions stay in force.
    m_currentNumber = transition->m_target;
    // The state declared last with that number; without one the machine stays where it is.
    auto target = std::find_if(m_states.rbegin(), m_states.rend(),
                               [&](const std::unique_ptr<CSMachState>& state)
                               { return state->m_number == m_currentNumber; });
    if (target != m_states.rend())
        m_currentState = target->get();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

void CInstStateMachine::OnReset(int32_t passId)
{
    // The first state is the one declared first, whatever its number. Output 0 is triggered even
    // when there is no state, with the number left as it was.
    m_currentState = m_states.empty() ? nullptr : m_states.front().get();
    if (m_currentState != nullptr)
        m_currentNumber = m_currentState->m_number;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}
