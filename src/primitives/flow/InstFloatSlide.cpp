/*
 * Runs a timer that moves a value towards a target in equal steps and fires the output at each
 * tick. Triggers at the inputs store the target, period, step or current value, and StartIfNeeded
 * decides whether the timer has work to do. Tick moves the value and stops the timer on arrival.
 * They share the same fields, so each tick uses the values last stored.
 */
#include "primitives/flow/InstFloatSlide.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

#include <algorithm>
#include <cmath>

CInstFloatSlide::CInstFloatSlide(CInstCustom* parent, platform::PointF position)
    : CTimerComponent(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstFloatSlide::GetName()
{
    return ComponentText(25382, "Slide");
}

std::string CInstFloatSlide::GetHelpText()
{
    return ComponentText(25383, "Moves its output towards the target by a step every period.");
}

void CInstFloatSlide::UpdateOutputs()
{
    auto passId = [this] { return NewPassId(); };
    if (CConnectorIn* target = GetInput(kTarget))
        m_current = m_target = target->GetFloat(passId());
    // Makes the next target trigger slide from the value taken here instead of jumping to its
    // target.
    m_initialised = true;
    if (CConnectorIn* period = GetInput(kPeriod))
        m_period = std::max(period->GetInt(passId()), 0);
    if (CConnectorIn* step = GetInput(kStep))
        m_step = step->GetFloat(passId());
}

void CInstFloatSlide::OnInputUnlinked(int)
{
    // Whichever input's links changed: a slide stops while its target, period or step has
    // no link.
    for (int index : {kTarget, kPeriod, kStep})
    {
        CConnectorIn* input = GetInput(index);
        if (input != nullptr && !input->HasLinks())
        {
            StopTimer();
            return;
        }
    }
}

float CInstFloatSlide::R2L_GetFloat(int32_t, int)
{
    return m_paintedCurrent.Read(GetSynth(), [this] { return m_current; });
}

void CInstFloatSlide::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return;
    switch (index)
    {
    case kTarget:
        StopTimer();
        m_target = input->GetFloat(passId);
        if (!m_initialised)
        {
            m_current = m_target;
            m_initialised = true;
            RenewPassId(passId);
            if (CConnectorOut* output = GetOutput(0))
                output->L2R_TriggerId(passId);
            return;
        }
        StartIfNeeded();
        break;
    case kPeriod:
        // Stopped first because StartIfNeeded leaves a running timer alone, and the new period
        // would not be taken up.
        StopTimer();
        m_period = std::max(input->GetInt(passId), 0);
        StartIfNeeded();
        break;
    case kStep:
        // A running timer keeps its beat and uses the new step from its next tick.
        m_step = input->GetFloat(passId);
        StartIfNeeded();
        break;
    case kCurrent:
        m_current = input->GetFloat(passId);
        break;
    default:
        break;
    }
}

void CInstFloatSlide::StartIfNeeded()
{
    if (m_current != m_target && m_step != 0.0f && m_period > 0 && !IsTimerRunning())
        StartTimer(m_period);
}

void CInstFloatSlide::Tick()
{
    // Only the size of the step counts; the direction comes from comparing current with target at
    // each tick. From 0 to 1 with step 0.4 the ticks give 0.4, 0.8 and then 1, cut back from 1.2.
    float step = std::fabs(m_step);
    if (m_current > m_target)
        step = -step;
    m_current += step;
    if (step > 0)
        m_current = std::min(m_current, m_target);
    else if (step < 0)
        m_current = std::max(m_current, m_target);
    // Stops before firing, so that a trigger coming back from the output can start a new slide
    // that this tick does not end. A step set to 0 during a slide also ends it here.
    if (m_current == m_target || m_step == 0.0f)
        StopTimer();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}
