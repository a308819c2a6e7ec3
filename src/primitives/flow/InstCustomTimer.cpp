/*
 * Turns start, stop and period triggers into calls that start or stop the inherited timer, whose
 * ticks fire output 0. The active flag records the wish to run apart from whether the timer is
 * running.
 */
#include "primitives/flow/InstCustomTimer.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstCustomTimer::CInstCustomTimer(CInstCustom* parent, platform::PointF position)
    : CTimerComponent(kTypeId, parent, position)
{
}

std::string CInstCustomTimer::GetName()
{
    return ComponentText(21169, "Timer");
}

std::string CInstCustomTimer::GetHelpText()
{
    return ComponentText(21168, "Triggers its output every period (in milliseconds) between a "
                                "start and a stop trigger.");
}

bool CInstCustomTimer::IsInputLinked(int)
{
    return false;
}

void CInstCustomTimer::L2R_TriggerId(int32_t passId, int index)
{
    auto period = [&]
    {
        CConnectorIn* input = GetInput(kPeriod);
        return input != nullptr ? input->GetInt(passId) : 0;
    };
    switch (index)
    {
    case kPeriod:
    case kStart:
    {
        if (index == kStart)
            m_active = true;
        // A period of 0 stops the timer but leaves m_active set, so a later period of 250 starts
        // it again without a new start trigger.
        const int32_t milliseconds = period();
        if (m_active && milliseconds >= 1)
            StartTimer(milliseconds);
        else
            StopTimer();
        break;
    }
    case kStop:
        m_active = false;
        StopTimer();
        break;
    default:
        break;
    }
}

void CInstCustomTimer::Tick()
{
    // Needs a new id per tick, as receivers that remember the last id would ignore a repeated one.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}
