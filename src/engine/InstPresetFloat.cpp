#include "engine/InstPresetFloat.h"

#include "engine/PresetTableCells.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"

#include <type_traits>

namespace
{
template <typename T>
constexpr ConnectorTypeCode ValueType()
{
    return std::is_same_v<T, bool> ? kCtBoolean : kCtFloat;
}

} // namespace

template <typename T>
CInstPresetValue<T>::CInstPresetValue(int16_t typeCode, CInstCustom* parent,
                                      platform::PointF position)
    : CInstPresetBase(typeCode, parent, position),
      ISeqIO(CInst::GetSynth(), std::make_unique<CSeqTrackPresetFloat>())
{
    if (m_inputs.empty() && m_outputs.empty())
    {
        for (ConnectorTypeCode type : {kCtPreset, ValueType<T>(), kCtString, kCtString, kCtString, kCtBoolean,
                         kCtBoolean, ValueType<T>(), kCtBoolean, kCtFloat})
            AddInput(type);
        for (ConnectorTypeCode type : {ValueType<T>(), kCtTrigger, kCtTrigger})
            AddOutput(type);
    }
    m_track->SetState(m_track->GetState() & ~0xFFu);
    m_values.assign(1, m_value);
    ISeqIO::Register();
    AddToModuleAttachList();
    RegisterForUpdateAfterLoad();
}

template <typename T>
CInstPresetValue<T>::~CInstPresetValue()
{
    ISeqIO::Unregister();
    RemoveFromModuleAttachList();
}

template <typename T>
T CInstPresetValue<T>::ReadInput(int index)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return T{};
    if constexpr (std::is_same_v<T, bool>)
        return input->GetBoolean(NewPassId());
    else
        return input->GetFloat(NewPassId());
}

template <typename T>
bool CInstPresetValue<T>::CurrentInRange() const
{
    return m_currentProgram >= 0 && m_currentProgram < static_cast<int32_t>(m_values.size());
}

template <typename T>
void CInstPresetValue<T>::WriteValue(platform::Archive& archive, T value)
{
    archive << value;
}

template <typename T>
T CInstPresetValue<T>::ReadValue(platform::Archive& archive)
{
    if constexpr (std::is_same_v<T, bool>)
        return archive.template Get<uint8_t>() != 0;
    else
        return archive.template Get<float>();
}

template <typename T>
void CInstPresetValue<T>::AppendValueText(std::string& text, T value)
{
    if constexpr (std::is_same_v<T, bool>)
        AppendBoolText(text, value);
    else
        AppendFloatText(text, value);
}

template <typename T>
T CInstPresetValue<T>::ParseCell(std::string& text, T fallback)
{
    if constexpr (std::is_same_v<T, bool>)
        return ParseBoolCell(text, fallback);
    else
        return ParseFloatCell(text, fallback);
}

template <typename T>
void CInstPresetValue<T>::Load(platform::Archive& archive, int version)
{
    const uint32_t count = archive.template Get<uint32_t>();
    archive.CheckCount(count, std::is_same_v<T, bool> ? 1 : sizeof(float));
    m_values.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_values[i] = ReadValue(archive);
    const bool isBool = std::is_same_v<T, bool>;
    if (isBool || version >= 23)
        m_locked = archive.template Get<uint8_t>() != 0;
    if (isBool || version >= 72)
        m_value = ReadValue(archive);
    else if (CurrentInRange())
        m_value = m_values[m_currentProgram];
    if (isBool || version >= 83)
    {
        if (version >= 147)
            m_order = archive.template Get<float>();
        else
            m_order = static_cast<float>(archive.template Get<int32_t>());
    }
    if (isBool || version >= 101)
        m_touch = archive.template Get<uint8_t>() != 0;
    else
        m_rereadTouch = true;
    if (isBool || version >= 162)
        ISeqIO::Load(archive, version, CInst::GetSynth());
    // A stream without stored values leaves one program holding the live value.
    if (m_values.empty())
        m_values.assign(1, m_value);
}

template <typename T>
void CInstPresetValue<T>::Save(platform::Archive& archive)
{
    archive << static_cast<uint32_t>(m_values.size());
    for (T value : m_values)
        WriteValue(archive, value);
    archive << m_locked;
    WriteValue(archive, m_value);
    archive << m_order;
    archive << m_touch;
    ISeqIO::Save(archive, CInst::GetSynth());
}

template <typename T>
void CInstPresetValue<T>::Detach()
{
    ISeqIO::Unregister();
    CInst::OnDetach();
    CInst::Detach();
}

template <typename T>
void CInstPresetValue<T>::Attach()
{
    CInst::Attach();
    OnAttach();
    ISeqIO::Register();
    AddToModuleAttachList();
}

template <typename T>
void CInstPresetValue<T>::OnDetach()
{
    ISeqIO::Unregister();
    CInst::OnDetach();
}

template <typename T>
void CInstPresetValue<T>::OnAttach()
{
    CInst::OnAttach();
    ISeqIO::Register();
}

template <typename T>
void CInstPresetValue<T>::UpdateOutputs()
{
    if (!m_rereadTouch)
        return;
    if (CConnectorIn* input = GetInput(8))
        m_touch = input->GetBoolean(NewPassId());
}

template <typename T>
float CInstPresetValue<T>::R2L_GetFloat(int32_t passId, int index)
{
    if constexpr (std::is_same_v<T, bool>)
        return CInst::R2L_GetFloat(passId, index);
    else
        return CurrentInRange() ? m_value : 0.0f;
}

template <typename T>
bool CInstPresetValue<T>::R2L_GetBoolean(int32_t passId, int index)
{
    if constexpr (std::is_same_v<T, bool>)
        return CurrentInRange() && m_value;
    else
        return CInst::R2L_GetBoolean(passId, index);
}

template <typename T>
void CInstPresetValue<T>::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 1:
    {
        if (!IsNewPass(passId, m_presetPassId) || !CurrentInRange())
            return;
        FireOutput(1, passId);
        m_value = ReadInput(1);
        if (!m_locked)
            m_values[m_currentProgram] = m_value;
        if (!m_busy)
        {
            m_busy = true;
            FireOutput(0, passId);
            if (GetRunMode() == 0)
                m_track->RecordValue(ToNumber(m_value));
            m_busy = false;
        }
        FireOutput(2, passId);
        ReportToHost(GetParamIndex(0), ToNumber(m_value));
        break;
    }
    case 2:
        RefreshView();
        break;
    case 8:
        m_touch = GetInput(8)->GetBoolean(passId);
        if (IsHostParameter())
            GetInput(0)->R2L_PresetFloatAutomationRecording(GetParamIndex(0), m_touch ? 1 : 0);
        RefreshManagers();
        break;
    case 9:
        m_order = GetInput(9)->GetFloat(passId);
        RefreshManagers();
        break;
    default:
        break;
    }
}

template <typename T>
void CInstPresetValue<T>::L2R_SetNProgs(int32_t count, int, bool clear)
{
    if (clear)
        m_values.clear();
    m_values.resize(count > 0 ? static_cast<size_t>(count) : 1, GetDefault());
}

template <typename T>
void CInstPresetValue<T>::L2R_SetCurrentProg(int32_t program, int, bool force)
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

template <typename T>
void CInstPresetValue<T>::L2R_ClearCurrentProg(int, bool trigger)
{
    ResetToDefault(true);
    m_value = m_values[m_currentProgram];
    if (trigger && MayTriggerOnProgramSwitch())
        FireOutput(0, NewPassId());
}

template <typename T>
void CInstPresetValue<T>::L2R_SaveCurrentProg(int)
{
    if (CurrentInRange())
        m_values[m_currentProgram] = m_value;
}

template <typename T>
int32_t CInstPresetValue<T>::GetProgramCount()
{
    return static_cast<int32_t>(m_values.size());
}

template <typename T>
std::string CInstPresetValue<T>::GetParamName()
{
    return NameOrParam(2);
}

template <typename T>
bool CInstPresetValue<T>::IsInPrograms()
{
    return GetFlagInput(6);
}

template <typename T>
bool CInstPresetValue<T>::IsHostParameter()
{
    return GetFlagInput(5);
}

template <typename T>
float CInstPresetValue<T>::GetHostValue(int32_t)
{
    return ToNumber(m_value);
}

template <typename T>
std::string CInstPresetValue<T>::GetDisplayText(int32_t)
{
    return GetInput(3)->GetString(NewPassId());
}

template <typename T>
std::string CInstPresetValue<T>::GetLabelText(int32_t)
{
    return GetInput(4)->GetString(NewPassId());
}

template <typename T>
void CInstPresetValue<T>::SetFromHost(int32_t, float x)
{
    if (m_busy || m_touch)
        return;
    T value;
    if constexpr (std::is_same_v<T, bool>)
        value = x > 0.0f;
    else
        value = x;
    // A NaN never equals the live value, so it is taken.
    if (value == m_value)
        return;
    m_busy = true;
    SetRedrawDeferred(true);
    const int32_t passId = NewPassId();
    m_presetPassId = passId;
    FireOutput(1, passId);
    m_value = value;
    // The current program can lie beyond the stored values after the manager shrank them.
    if (!m_locked && CurrentInRange())
        m_values[m_currentProgram] = value;
    FireOutput(0, passId);
    FireOutput(2, passId);
    SetRedrawDeferred(false);
    m_busy = false;
}

template <typename T>
bool CInstPresetValue<T>::PlayValue(double value)
{
    const T before = m_value;
    SetFromHost(GetParamIndex(0), static_cast<float>(value));
    return !(m_value == before);
}

template <typename T>
void CInstPresetValue<T>::SaveValues(platform::Archive& archive, bool currentOnly,
                                     bool substituteLive)
{
    if (currentOnly)
    {
        WriteValue(archive, m_value);
        return;
    }
    archive << static_cast<uint32_t>(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        const bool live = substituteLive && static_cast<int32_t>(i) == m_currentProgram;
        WriteValue(archive, live ? m_value : static_cast<T>(m_values[i]));
    }
}

template <typename T>
void CInstPresetValue<T>::LoadValues(platform::Archive& archive, bool currentOnly)
{
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = ReadValue(archive);
        return;
    }
    uint32_t remaining = archive.template Get<uint32_t>();
    archive.CheckCount(remaining, std::is_same_v<T, bool> ? 1 : sizeof(float));
    const T fallback = GetDefault();
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        if (remaining > 0)
        {
            m_values[i] = ReadValue(archive);
            --remaining;
        }
        else
        {
            m_values[i] = fallback;
        }
    }
    // Values for programs this preset does not hold are skipped, so the rest still reads.
    for (; remaining > 0; --remaining)
        ReadValue(archive);
}

template <typename T>
void CInstPresetValue<T>::ValuesToText(std::string& text, bool currentOnly)
{
    if (currentOnly)
    {
        AppendValueText(text, m_value);
        return;
    }
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        if (i > 0)
            text += '\t';
        AppendValueText(text, m_values[i]);
    }
}

template <typename T>
void CInstPresetValue<T>::ValuesFromText(std::string& text, bool currentOnly)
{
    const T fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = ParseCell(text, fallback);
    }
    else
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i] = ParseCell(text, fallback);
    }
    TakeRestOfLine(text);
}

template <typename T>
void CInstPresetValue<T>::ResetToDefault(bool currentOnly)
{
    const T fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = fallback;
        return;
    }
    for (size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = fallback;
}

template class CInstPresetValue<float>;
template class CInstPresetValue<bool>;

CInstPresetFloat::CInstPresetFloat(CInstCustom* parent, platform::PointF position)
    : CInstPresetValue<float>(kTypeId, parent, position)
{
}

CInstPresetBool::CInstPresetBool(CInstCustom* parent, platform::PointF position)
    : CInstPresetValue<bool>(kTypeId, parent, position)
{
}

CInstPresetBool::CInstPresetBool(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstPresetValue<bool>(typeCode, parent, position)
{
}
