/*
 * Supplies neutral defaults for the preset operations and the helpers that derived presets share.
 * By default a preset has one program and one parameter, belongs to the programs, stores nothing
 * and is no host parameter. The index helpers translate between a preset's elements and the host's
 * numbering from m_firstParamIndex, where -1 means unassigned. Values go up to the manager through
 * input 0 in ReportToHost.
 */
#include "engine/InstPresetBase.h"

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"

CInstPresetBase::CInstPresetBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

int32_t CInstPresetBase::GetPresetType()
{
    return 0;
}

std::string CInstPresetBase::GetPresetTypeName()
{
    return "Base";
}

int32_t CInstPresetBase::GetProgramCount()
{
    return 1;
}

int32_t CInstPresetBase::GetParamCount()
{
    return 1;
}

std::string CInstPresetBase::GetParamName()
{
    return {};
}

bool CInstPresetBase::IsInPrograms()
{
    return true;
}

// Writes nothing, as LoadValues reads nothing; a class that overrides one must override the other
// to match, or the archive gets out of step.
void CInstPresetBase::SaveValues(platform::Archive&, bool, bool)
{
}

void CInstPresetBase::LoadValues(platform::Archive&, bool)
{
}

void CInstPresetBase::ValuesToText(std::string&, bool)
{
}

void CInstPresetBase::ValuesFromText(std::string_view&, bool)
{
}

void CInstPresetBase::ResetToDefault(bool)
{
}

bool CInstPresetBase::IsHostParameter()
{
    return false;
}

void CInstPresetBase::SetFromHost(int32_t, float)
{
}

float CInstPresetBase::GetHostValue(int32_t)
{
    return 0.0f;
}

std::string CInstPresetBase::GetHostParamName(int32_t)
{
    return GetParamName();
}

std::string CInstPresetBase::GetDisplayText(int32_t)
{
    return {};
}

std::string CInstPresetBase::GetLabelText(int32_t)
{
    return {};
}

// With first index 10 and 4 parameters, element 2 gives 12, while an element out of range, such as
// 4, gives the first index, 10.
int32_t CInstPresetBase::GetParamIndex(int32_t element)
{
    if (m_firstParamIndex == -1)
        return -1;
    if (element < 0 || element >= GetParamCount())
        return m_firstParamIndex;
    return m_firstParamIndex + element;
}

// The reverse of GetParamIndex: with first index 10 and 4 parameters, 12 gives element 2, 20 is
// held at 3 and 7 gives -1.
int32_t CInstPresetBase::GetElementIndex(int32_t parameterIndex)
{
    if (m_firstParamIndex == -1)
        return -1;
    int32_t element = parameterIndex - m_firstParamIndex;
    if (element >= GetParamCount())
        element = GetParamCount() - 1;
    return element < 0 ? -1 : element;
}

void CInstPresetBase::L2R_GetPresetInsts(std::vector<CInst*>& presets, int)
{
    if (IsInPrograms())
        presets.push_back(this);
}

void CInstPresetBase::L2R_SetLock(bool locked, int)
{
    m_locked = locked;
}

bool CInstPresetBase::GetFlagInput(int index)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr || !input->HasLinks())
        return true;
    return input->GetBoolean(NewPassId());
}

void CInstPresetBase::FireOutput(int index, int32_t passId)
{
    if (CConnectorOut* output = GetOutput(index))
        output->L2R_TriggerId(passId);
}

bool CInstPresetBase::MayTriggerOnProgramSwitch()
{
    CSynth* synth = GetSynth();
    return synth != nullptr && synth->m_suppressPresetTriggers == 0;
}

void CInstPresetBase::RefreshManagers()
{
    if (CSynth* synth = GetSynth())
        synth->RefreshPresetManagers();
}

std::string CInstPresetBase::NameOrParam(int nameInput)
{
    std::string name;
    if (CConnectorIn* input = GetInput(nameInput))
        name = input->GetString(NewPassId());
    if (!name.empty())
        return name;
    // Reached for an empty text as well as a missing input; a first index of 5 gives "Param5".
    const int32_t index = GetParamIndex(0);
    if (index < 0)
        return "Param";
    return platform::Format("Param%d", index);
}

void CInstPresetBase::ReportToHost(int32_t parameterIndex, float value)
{
    if (!IsHostParameter() || m_busy)
        return;
    // Raised around the call so that a report caused by this one, coming back through the graph,
    // returns at the check above instead of recursing.
    m_busy = true;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_PresetFloatAutomation(parameterIndex, value);
    m_busy = false;
}
