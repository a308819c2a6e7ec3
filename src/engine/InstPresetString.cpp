#include "engine/InstPresetString.h"

#include "engine/PresetTableCells.h"
#include "graph/ConnectorIn.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

CInstPresetString::CInstPresetString(CInstCustom* parent, platform::PointF position)
    : CInstPresetBase(kTypeId, parent, position)
{
    if (m_inputs.empty() && m_outputs.empty())
    {
        for (ConnectorTypeCode type :
             {kCtPreset, kCtString, kCtString, kCtString, kCtFloat, kCtBoolean})
            AddInput(type);
        for (ConnectorTypeCode type : {kCtString, kCtTrigger, kCtTrigger})
            AddOutput(type);
    }
    m_values.resize(1);
}

std::string CInstPresetString::GetDefault()
{
    return GetInput(3)->GetString(NewPassId());
}

bool CInstPresetString::CurrentInRange() const
{
    return m_currentProgram >= 0 && m_currentProgram < static_cast<int32_t>(m_values.size());
}

void CInstPresetString::Load(platform::Archive& archive, int version)
{
    const uint32_t count = archive.Get<uint32_t>();
    // Every string takes at least its one-byte length prefix.
    archive.CheckCount(count, 1);
    m_values.resize(count);
    for (std::string& value : m_values)
        value = archive.ReadString();
    m_locked = archive.Get<uint8_t>() != 0;
    m_value = archive.ReadString();
    m_order = version < 147 ? static_cast<float>(archive.Get<int32_t>()) : archive.Get<float>();
    if (m_values.empty())
        m_values.assign(1, m_value);
}

void CInstPresetString::Save(platform::Archive& archive)
{
    archive << static_cast<uint32_t>(m_values.size());
    for (const std::string& value : m_values)
        archive.WriteString(value);
    archive << m_locked;
    archive.WriteString(m_value);
    archive << m_order;
}

std::string CInstPresetString::R2L_GetString(int32_t, int)
{
    return CurrentInRange() ? m_value : std::string();
}

void CInstPresetString::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
    {
        if (!IsNewPass(passId, m_presetPassId) || !CurrentInRange())
            return;
        FireOutput(1, passId);
        m_value = GetInput(1)->GetString(passId);
        if (!m_locked)
            m_values[m_currentProgram] = m_value;
        FireOutput(0, passId);
        FireOutput(2, passId);
    }
    else if (index == 4)
    {
        m_order = GetInput(4)->GetFloat(passId);
        RefreshManagers();
    }
}

void CInstPresetString::L2R_SetNProgs(int32_t count, int, bool clear)
{
    if (clear)
        m_values.clear();
    m_values.resize(count > 0 ? static_cast<size_t>(count) : 1, GetDefault());
}

void CInstPresetString::L2R_SetCurrentProg(int32_t program, int, bool force)
{
    if (!IsInPrograms() || program < 0 || program >= static_cast<int32_t>(m_values.size()))
        return;
    if (program == m_currentProgram && !force)
        return;
    m_currentProgram = program;
    m_value = m_values[program];
    if (MayTriggerOnProgramSwitch())
        FireOutput(0, NewPassId());
}

void CInstPresetString::L2R_ClearCurrentProg(int, bool trigger)
{
    ResetToDefault(true);
    m_value = m_values[m_currentProgram];
    if (trigger && MayTriggerOnProgramSwitch())
        FireOutput(0, NewPassId());
}

void CInstPresetString::L2R_SaveCurrentProg(int)
{
    if (CurrentInRange())
        m_values[m_currentProgram] = m_value;
}

int32_t CInstPresetString::GetProgramCount()
{
    return static_cast<int32_t>(m_values.size());
}

std::string CInstPresetString::GetParamName()
{
    return GetInput(2)->GetString(NewPassId());
}

bool CInstPresetString::IsInPrograms()
{
    return GetFlagInput(5);
}

void CInstPresetString::SaveValues(platform::Archive& archive, bool currentOnly,
                                   bool substituteLive)
{
    if (currentOnly)
    {
        archive.WriteString(m_value);
        return;
    }
    archive << static_cast<uint32_t>(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i)
        archive.WriteString(substituteLive && static_cast<int32_t>(i) == m_currentProgram
                                ? m_value
                                : m_values[i]);
}

void CInstPresetString::LoadValues(platform::Archive& archive, bool currentOnly)
{
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = archive.ReadString();
        return;
    }
    uint32_t remaining = archive.Get<uint32_t>();
    // Every string takes at least its one-byte length prefix.
    archive.CheckCount(remaining, 1);
    const std::string fallback = GetDefault();
    for (std::string& value : m_values)
    {
        if (remaining > 0)
        {
            value = archive.ReadString();
            --remaining;
        }
        else
        {
            value = fallback;
        }
    }
    // Strings for programs this preset does not hold are skipped, so the rest still reads.
    for (; remaining > 0; --remaining)
        archive.ReadString();
}

void CInstPresetString::ValuesToText(std::string& text, bool currentOnly)
{
    if (currentOnly)
        AppendStringText(text, m_value);
    else
        StringVectorToText(text, m_values);
}

void CInstPresetString::ValuesFromText(std::string& text, bool currentOnly)
{
    const std::string fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = TakeTableCell(text, fallback);
    }
    else
    {
        for (std::string& value : m_values)
            value = TakeTableCell(text, fallback);
    }
    TakeRestOfLine(text);
}

void CInstPresetString::ResetToDefault(bool currentOnly)
{
    const std::string fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = fallback;
        return;
    }
    for (std::string& value : m_values)
        value = fallback;
}
