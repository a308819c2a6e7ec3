/*
 * Implements a preset that holds one value, a float or a boolean, from a single template. A new
 * value arrives by a trigger on input 1 or by SetFromHost, which SetAutomatedValue also uses. Both
 * paths write the live value and, unless the preset is locked, the current program's stored value,
 * then publish it through LiveValueChanged before output 0 fires. The shared m_busy flag and the
 * pass id in m_presetPassId keep an answer from the graph or the host from starting the same
 * change again. Load has to read the fields in the order in which Save writes them.
 */
#include "engine/InstPresetFloat.h"

#include "engine/AudioEngineLock.h"
#include "engine/ComponentConnectors.h"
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
template <typename T> constexpr ConnectorTypeCode ValueType()
{
    return std::is_same_v<T, bool> ? kCtBoolean : kCtFloat;
}

} // namespace

template <typename T>
CInstPresetValue<T>::CInstPresetValue(int16_t typeCode, CInstCustom* parent,
                                      platform::PointF position)
    : CInstPresetPrograms<T>(typeCode, parent, position),
      CPresetSeqEndpoint(CInst::GetSynth(), std::make_unique<CSeqTrackPresetFloat>())
{
    if (this->m_inputs.empty() && this->m_outputs.empty())
    {
        AddComponentConnectors(*this,
                               {kCtPreset, ValueType<T>(), kCtString, kCtString, kCtString,
                                kCtBoolean, kCtBoolean, ValueType<T>(), kCtBoolean, kCtFloat},
                               {ValueType<T>(), kCtTrigger, kCtTrigger});
    }
    // Clears the low eight bits of the track's state and keeps the higher ones, so 0x1234 would
    // become 0x1200.
    m_track->SetState(m_track->GetState() & ~0xFFu);
    ISeqIO::Register();
    this->AddToModuleAttachList();
    this->RegisterForUpdateAfterLoad();
}

template <typename T> CInstPresetValue<T>::~CInstPresetValue()
{
    ISeqIO::Unregister();
    this->RemoveFromModuleAttachList();
}

template <typename T> T CInstPresetValue<T>::ReadInput(int index)
{
    CConnectorIn* input = this->GetInput(index);
    if (input == nullptr)
        return T{};
    if constexpr (std::is_same_v<T, bool>)
        return input->GetBoolean(this->NewPassId());
    else
        return input->GetFloat(this->NewPassId());
}

// The boolean preset stores every field at any version, while the float preset's fields were added
// over time. For a float preset of version 100, the lock and the live value are read, the order
// comes as an integer, touch is absent and no sequencer data follows. One read too many or too few
// would shift everything after it.
template <typename T> void CInstPresetValue<T>::Load(platform::Archive& archive, int version)
{
    this->LoadProgramList(archive);
    const bool isBool = std::is_same_v<T, bool>;
    if (isBool || version >= 23)
        this->m_locked = archive.template Get<uint8_t>() != 0;
    // Before version 72 no live value was stored, so it starts as the current program's; with that
    // program out of range it keeps what it had.
    if (isBool || version >= 72)
        m_value = this->ReadValue(archive);
    else if (this->CurrentInRange())
        m_value = m_values[this->m_currentProgram];
    // The boolean preset has always stored its order as a float; the float preset's was an
    // integer before version 147.
    if (isBool || version >= 147)
        this->m_order = archive.template Get<float>();
    else if (version >= 83)
        this->m_order = static_cast<float>(archive.template Get<int32_t>());
    if (isBool || version >= 101)
        m_touch = archive.template Get<uint8_t>() != 0;
    else
        m_rereadTouch = true;
    if (isBool || version >= 162)
        ISeqIO::Load(archive, version, CInst::GetSynth());
    this->KeepOneProgram();
}

template <typename T> void CInstPresetValue<T>::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(this->GetSynth() != nullptr);
    this->SaveProgramList(archive);
    archive << this->m_locked;
    this->WriteValue(archive, m_value);
    archive << this->m_order;
    archive << m_touch;
    ISeqIO::Save(archive, CInst::GetSynth());
}

template <typename T> void CInstPresetValue<T>::Detach()
{
    // The CInst:: calls go straight to the base, so they do not enter this class's OnDetach, which
    // would unregister a second time.
    ISeqIO::Unregister();
    CInst::OnDetach();
    CInst::Detach();
}

template <typename T> void CInstPresetValue<T>::Attach()
{
    CInst::Attach();
    OnAttach();
    ISeqIO::Register();
    this->AddToModuleAttachList();
}

template <typename T> void CInstPresetValue<T>::OnDetach()
{
    ISeqIO::Unregister();
    CInst::OnDetach();
}

template <typename T> void CInstPresetValue<T>::OnAttach()
{
    CInst::OnAttach();
    ISeqIO::Register();
}

template <typename T> void CInstPresetValue<T>::UpdateOutputs()
{
    // Load sets this flag only for a float preset below version 101; otherwise the loaded value or
    // the last trigger on input 8 stands.
    if (!m_rereadTouch)
        return;
    if (CConnectorIn* input = this->GetInput(8))
        m_touch = input->GetBoolean(this->NewPassId());
}

template <typename T> float CInstPresetValue<T>::R2L_GetFloat(int32_t passId, int index)
{
    if constexpr (std::is_same_v<T, bool>)
        return CInst::R2L_GetFloat(passId, index);
    else
        return m_liveAnswer.load(std::memory_order_relaxed);
}

template <typename T> bool CInstPresetValue<T>::R2L_GetBoolean(int32_t passId, int index)
{
    if constexpr (std::is_same_v<T, bool>)
        return m_liveAnswer.load(std::memory_order_relaxed);
    else
        return CInst::R2L_GetBoolean(passId, index);
}

template <typename T> void CInstPresetValue<T>::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 1:
    {
        if (!IsNewPass(passId, m_presetPassId) || !this->CurrentInRange())
            return;
        // Output 1 fires before the input is read, so whoever it reaches can still pull the old
        // value.
        this->FireOutput(1, passId);
        m_value = ReadInput(1);
        if (!this->m_locked)
            m_values[this->m_currentProgram] = m_value;
        // Must precede output 0, because its receivers pull the value from m_liveAnswer, which is
        // updated here.
        LiveValueChanged();
        // While m_busy is set, SetFromHost returns at once. A trigger that arrives during a host
        // change finds it set as well: it updates the value but neither fires output 0 nor records
        // on the track, so played-back automation is not recorded again.
        if (!this->m_busy)
        {
            this->m_busy = true;
            this->FireOutput(0, passId);
            if (GetRunMode() == 0)
                m_track->RecordValue(ToNumber(m_value));
            this->m_busy = false;
        }
        this->FireOutput(2, passId);
        this->ReportToHost(this->GetParamIndex(0), ToNumber(m_value));
        break;
    }
    case 2:
        this->RefreshView();
        break;
    case 8:
        m_touch = this->GetInput(8)->GetBoolean(passId);
        if (IsHostParameter())
            this->GetInput(0)->R2L_PresetFloatAutomationRecording(this->GetParamIndex(0),
                                                                  m_touch ? 1 : 0);
        this->RefreshManagers();
        break;
    case 9:
        this->m_order = this->GetInput(9)->GetFloat(passId);
        this->RefreshManagers();
        break;
    default:
        break;
    }
}

template <typename T> std::string CInstPresetValue<T>::GetParamName()
{
    return this->NameOrParam(2);
}

template <typename T> bool CInstPresetValue<T>::IsInPrograms()
{
    return this->GetFlagInput(6);
}

template <typename T> bool CInstPresetValue<T>::IsHostParameter()
{
    return this->GetFlagInput(5);
}

template <typename T> float CInstPresetValue<T>::GetHostValue(int32_t)
{
    return ToNumber(m_liveValue.load(std::memory_order_relaxed));
}

template <typename T> void CInstPresetValue<T>::LiveValueChanged()
{
    m_liveValue.store(m_value, std::memory_order_relaxed);
    m_liveAnswer.store(this->CurrentInRange() ? m_value : T{}, std::memory_order_relaxed);
}

template <typename T> std::string CInstPresetValue<T>::GetDisplayText(int32_t)
{
    return this->GetInput(3)->GetString(this->NewPassId());
}

template <typename T> std::string CInstPresetValue<T>::GetLabelText(int32_t)
{
    return this->GetInput(4)->GetString(this->NewPassId());
}

template <typename T> void CInstPresetValue<T>::SetFromHost(int32_t, float x)
{
    if (this->m_busy || m_touch)
        return;
    T value;
    // Any positive number means true, so 0.2 counts as true and 0 as false; 0.2 sent to a value
    // already true ends at the comparison below.
    if constexpr (std::is_same_v<T, bool>)
        value = x > 0.0f;
    else
        value = x;
    // A NaN never equals the live value, so it is taken.
    if (value == m_value)
        return;
    this->m_busy = true;
    {
        CHostValueScope hostValue;
        const int32_t passId = this->NewPassId();
        m_presetPassId = passId;
        this->FireOutput(1, passId);
        m_value = value;
        // The current program can lie beyond the stored values after the manager shrank them.
        if (!this->m_locked && this->CurrentInRange())
            m_values[this->m_currentProgram] = value;
        LiveValueChanged();
        this->FireOutput(0, passId);
        this->FireOutput(2, passId);
    }
    this->m_busy = false;
}

// Compares the value before and after, since SetFromHost gives no sign of a refusal through touch
// or m_busy.
template <typename T> bool CInstPresetValue<T>::SetAutomatedValue(float value)
{
    const T before = m_value;
    SetFromHost(this->GetParamIndex(0), value);
    return !(m_value == before);
}

template <typename T> void CInstPresetValue<T>::ValuesToText(std::string& text, bool currentOnly)
{
    this->CellsToText(text, currentOnly);
}

template <typename T>
void CInstPresetValue<T>::ValuesFromText(std::string_view& text, bool currentOnly)
{
    this->CellsFromText(text, currentOnly);
}

// The header declares these two instantiations extern and the template bodies live here, so a
// third value type would need its own line in both places.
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
