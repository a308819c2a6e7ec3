#pragma once
// The states and transitions of a state machine component: each state bears a number and
// lists its transitions in the order they were read; a transition leads, on an event value,
// to the state of a target number.

#include <cstdint>
#include <vector>

class CSMachTransition
{
public:
    CSMachTransition(int32_t event, int32_t target) : m_event(event), m_target(target) {}
    virtual ~CSMachTransition() = default;

    int32_t m_event;
    int32_t m_target;
};

class CSMachState
{
public:
    explicit CSMachState(int32_t number) : m_number(number) {}
    virtual ~CSMachState() = default;

    int32_t m_number;
    std::vector<CSMachTransition> m_transitions;
};
