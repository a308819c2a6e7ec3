/*
 * Supplies the plug-in's delay from an integer input, either on request or when that input
 * triggers. GetDelay and the trigger share m_delay, and m_delaySet decides whether a request still
 * reads the graph.
 */
#include "engine/InstVSTDelayCompensation.h"

#include "engine/ComponentConnectors.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr unsigned kDelayCompensationNameTextId = 25999;
constexpr unsigned kDelayCompensationHelpTextId = 25998;

} // namespace

CInstVSTDelayCompensation::CInstVSTDelayCompensation(int16_t typeCode, CInstCustom* parent,
                                                     platform::PointF position)
    : CInst(typeCode, parent, position)
{
    // The descriptor names no connectors.
    if (m_inputs.empty())
        AddComponentConnectors(*this, {kCtInt}, {});
}

std::string CInstVSTDelayCompensation::GetName()
{
    return platform::LoadResourceString(kDelayCompensationNameTextId);
}

std::string CInstVSTDelayCompensation::GetHelpText()
{
    return platform::LoadResourceString(kDelayCompensationHelpTextId);
}

int32_t CInstVSTDelayCompensation::GetDelay()
{
    // Before the first trigger each call reads the input again, so the answer follows the graph;
    // afterwards the kept value is returned without touching it.
    if (!m_delaySet)
    {
        CConnectorIn* input = GetInput(0);
        m_delay = input ? input->GetInt(NewPassId()) : 0;
    }
    return m_delay;
}

void CInstVSTDelayCompensation::L2R_TriggerId(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    // A missing input counts as a delay of 0, and that 0 is kept as a set value too.
    m_delay = input ? input->GetInt(passId) : 0;
    m_delaySet = true;
    // Outside the exported run modes the new delay is kept but not reported to the engine.
    if (!IsExportedRunMode())
        return;
    if (CSynth* engine = GetSynth())
        engine->SetLatency(m_delay);
}
