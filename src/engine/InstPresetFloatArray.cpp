/*
 * Implements a preset whose value is an array of floats, with one stored array per program and a
 * live array beside them. Graph triggers change the length, one element or the whole array,
 * SetFromHost changes single elements, and ValuesFromText fills the stored arrays. Trigger and
 * host edits of values write the live array and, unless locked, the current program's under the
 * audio mutex, and fire the value outputs only after releasing it. All program arrays share one
 * length, which GetLength takes from the first. Paints read a copy from PaintValues, while other
 * readers go through the request lock or m_answers.
 */
#include "engine/InstPresetFloatArray.h"

#include "engine/AudioEngineLock.h"
#include "engine/ComponentConnectors.h"
#include "engine/PresetTableCells.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/PaintCopy.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Numbers.h"
#include "platform/ProcessState.h"
#include "primitives/flow/ArrayValue.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

CInstPresetFloatArray::CInstPresetFloatArray(CInstCustom* parent, platform::PointF position)
    : CInstPresetPrograms(kTypeId, parent, position)
{
    if (m_inputs.empty() && m_outputs.empty())
    {
        AddComponentConnectors(*this,
                               {kCtPreset, kCtInt, kCtInt, kCtFloat, kCtString, kCtString,
                                kCtString, kCtBoolean, kCtBoolean, kCtFloat, kCtFloatArray,
                                kCtTrigger, kCtBoolean, kCtFloat},
                               {kCtFloatArray, kCtFloat, kCtInt, kCtTrigger, kCtTrigger});
    }
    RegisterForUpdateAfterLoad();
}

float CInstPresetFloatArray::GetDefault()
{
    return GetInput(9)->GetFloat(NewPassId());
}

int32_t CInstPresetFloatArray::GetLength()
{
    return m_values.empty() ? 0 : static_cast<int32_t>(m_values[0].size());
}

void CInstPresetFloatArray::UpdateSelectedIndex()
{
    const int32_t length = GetLength();
    const int32_t wanted = GetInput(2)->GetInt(NewPassId());
    // With four elements a wanted 9 becomes 3 and -2 becomes 0. The empty case is split off
    // because std::clamp needs a lower bound no greater than the upper, and length - 1 would be
    // -1.
    m_selected = length <= 0 ? 0 : std::clamp(wanted, 0, length - 1);
}

void CInstPresetFloatArray::FireValueOutputs(int32_t passId)
{
    FireOutput(0, passId);
    FireOutput(1, passId);
}

void CInstPresetFloatArray::NotifyOutputs(int32_t passId)
{
    // Only the value outputs are held back here; the callers fire the before and after outputs
    // regardless.
    if (MayTriggerOnProgramSwitch())
        FireValueOutputs(passId);
}

void CInstPresetFloatArray::ReportAll()
{
    if (!IsHostParameter() || m_busy)
        return;
    // A host that answers a report by calling SetFromHost is ignored while this is set, so the
    // loop is not disturbed by its own echoes.
    m_busy = true;
    for (size_t k = 0; k < m_value.size(); ++k)
        GetInput(0)->R2L_PresetFloatAutomation(GetParamIndex(static_cast<int32_t>(k)), m_value[k]);
    m_busy = false;
}

void CInstPresetFloatArray::Load(platform::Archive& archive, int version)
{
    const uint32_t programs = archive.Get<uint32_t>();
    const uint32_t length = archive.Get<uint32_t>();
    // Every program's array follows, and from version 72 the live array too. Without programs
    // (and before version 72) nothing stored bounds the live array: its length must still fit
    // in what remains, so a damaged length cannot ask for gigabytes.
    const uint64_t stored = uint64_t{programs} * length + (version >= 72 ? length : 0);
    archive.CheckCount(std::max<uint64_t>(stored, length), sizeof(float));
    // Empty arrays take no bytes, so the stream does not bound their count; no manager
    // gives a preset more programs than this.
    if (length == 0 && programs > static_cast<uint32_t>(kMaxPresetProgramCount))
        platform::ThrowFileCorrupted();
    // The programs and the live array together stay within what a preset may hold, as every
    // change of the length or the program count keeps them.
    if (!platform::ProductWithin(kMaxArrayElements, {int64_t{programs} + 1, int64_t{length}}))
        platform::ThrowFileCorrupted();
    // Allocation waits until the counts have passed all the checks above.
    m_values.assign(programs, FloatArray(length, 0.0f));
    for (FloatArray& values : m_values)
        for (float& value : values)
            archive >> value;
    m_locked = archive.Get<uint8_t>() != 0;
    // Streams before version 72 have no live array, so it starts as the first program's. The
    // resize covers a stream without programs, which leaves zeros.
    m_value = programs > 0 ? m_values[0] : FloatArray();
    m_value.resize(length, 0.0f);
    if (version >= 72 && length > 0)
        for (float& value : m_value)
            archive >> value;
    if (version >= 83)
        m_order = version < 147 ? static_cast<float>(archive.Get<int32_t>()) : archive.Get<float>();
    KeepOneProgram();
}

void CInstPresetFloatArray::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    const uint32_t length = static_cast<uint32_t>(GetLength());
    const float fallback = GetDefault();
    archive << static_cast<uint32_t>(m_values.size()) << length;
    // Load expects exactly length elements per array, so a shorter one is padded with the default
    // rather than written short.
    for (const FloatArray& values : m_values)
        for (uint32_t k = 0; k < length; ++k)
            archive << (k < values.size() ? values[k] : fallback);
    archive << m_locked;
    for (uint32_t k = 0; k < length; ++k)
        archive << (k < m_value.size() ? m_value[k] : fallback);
    archive << m_order;
}

void CInstPresetFloatArray::UpdateOutputs()
{
    if (GetSynth() == nullptr)
        return;
    m_touch = GetInput(12)->GetBoolean(NewPassId());
    UpdateSelectedIndex();
    // Claiming the pass first makes triggers that return to the edit inputs in this pass count as
    // old.
    m_presetPassId = NewPassId();
    NotifyOutputs(m_presetPassId);
}

int32_t CInstPresetFloatArray::R2L_GetInt(int32_t, int index)
{
    if (index != 2)
        return 0;
    if (IsPaintingFor(GetSynth()))
        return PaintValues().selected;
    CRequestLock lock(GetSynth());
    return m_selected;
}

float CInstPresetFloatArray::R2L_GetFloat(int32_t, int index)
{
    if (index != 1)
        return 0.0f;
    if (IsPaintingFor(GetSynth()))
    {
        const PaintedValues& painted = PaintValues();
        return painted.selected >= 0 &&
                       painted.selected < static_cast<int32_t>(painted.array.size())
                   ? painted.array[painted.selected]
                   : 0.0f;
    }
    CRequestLock lock(GetSynth());
    // The index is refreshed by its own input and by UpdateOutputs, not by a change of length, so
    // it can point past the end; the element then reads as 0.
    if (m_selected >= 0 && m_selected < static_cast<int32_t>(m_value.size()))
        return m_value[m_selected];
    return 0.0f;
}

CInst::FloatArray* CInstPresetFloatArray::R2L_GetFloatArray(int32_t, int)
{
    if (IsPaintingFor(GetSynth()))
        return &PaintValues().array;
    return m_answers.Answer(GetSynth(), m_value);
}

CInstPresetFloatArray::PaintedValues& CInstPresetFloatArray::PaintValues()
{
    // Host program switches, chunks and parameters change the live array under the audio mutex
    // on the host's threads, beside the GUI thread's paints.
    return PaintCopy(GetSynth(), m_painted,
                     [this](PaintedValues& kept)
                     {
                         // Array and index are copied together, so a paint does not pair a new
                         // index with an old array.
                         kept.array = m_value;
                         kept.selected = m_selected;
                     });
}

void CInstPresetFloatArray::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 2)
    {
        // Selection has its own pass id, so one pass can both choose an element and edit it. The
        // inputs below share m_presetPassId: if a pass reaches both 3 and 10, only the first to
        // arrive acts.
        if (IsNewPass(passId, m_selectPassId))
        {
            UpdateSelectedIndex();
            FireOutput(2, passId);
        }
        return;
    }
    if (!IsNewPass(passId, m_presetPassId))
        return;
    const bool editable = CurrentInRange() && GetLength() > 0;
    switch (index)
    {
    case 1:
    {
        const int mode = GetRunMode();
        if (mode >= 1 && mode <= 3)
            return;
        FireOutput(3, passId);
        const int32_t length = std::max(GetInput(1)->GetInt(passId), 0);
        // Every program keeps an array of the length, and the live one too: a length whose
        // whole table passes the arrays' cap is refused and changes nothing.
        if (int64_t(length) * int64_t(m_values.size() + 1) > kMaxArrayElements)
            return;
        const float fallback = GetDefault();
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // Programs and live array change under one hold of the mutex, even when the preset is
            // locked, so no reader under it sees mixed lengths. Going from 4 to 6 adds two
            // defaults; going back to 4 drops them for good.
            for (FloatArray& values : m_values)
                values.resize(static_cast<size_t>(length), fallback);
            m_value.resize(static_cast<size_t>(length), fallback);
        }
        NotifyOutputs(passId);
        FireOutput(4, passId);
        break;
    }
    case 3:
    {
        // The selected index can lie beyond a length shortened since it was chosen.
        if (!editable || m_selected < 0 || m_selected >= GetLength())
            return;
        FireOutput(3, passId);
        const float value = GetInput(3)->GetFloat(passId);
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            m_value[m_selected] = value;
            if (!m_locked)
                m_values[m_currentProgram][m_selected] = value;
        }
        // When the edit arises while a host value or a report is under way, m_busy is already set
        // and the value outputs stay quiet; the after output still fires.
        if (!m_busy)
        {
            m_busy = true;
            NotifyOutputs(passId);
            m_busy = false;
        }
        FireOutput(4, passId);
        ReportToHost(GetParamIndex(m_selected), value);
        break;
    }
    case 10:
    {
        if (!editable)
            return;
        FireOutput(3, passId);
        FloatArray* incoming = GetInput(10)->GetFloatArray(passId);
        if (incoming == nullptr || incoming->empty())
            return;
        // Resizing a copy leaves the sender's array alone. With a length of 5, three incoming
        // values are followed by two defaults, and of eight the first five are kept.
        FloatArray copy = *incoming;
        copy.resize(static_cast<size_t>(GetLength()), GetDefault());
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // The live array must be filled before the swap, after which copy holds the program's
            // old array. That one is freed only when copy goes, after the mutex is released.
            m_value = copy;
            if (!m_locked)
                m_values[m_currentProgram].swap(copy);
        }
        NotifyOutputs(passId);
        FireOutput(4, passId);
        ReportAll();
        break;
    }
    case 11:
    {
        if (!editable)
            return;
        FireOutput(3, passId);
        const float fallback = GetDefault();
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            std::fill(m_value.begin(), m_value.end(), fallback);
            if (!m_locked)
                m_values[m_currentProgram] = m_value;
        }
        NotifyOutputs(passId);
        FireOutput(4, passId);
        ReportAll();
        break;
    }
    case 12:
        m_touch = GetInput(12)->GetBoolean(passId);
        // The host is told about the selected element only, though m_touch makes SetFromHost
        // refuse values for every element.
        if (IsHostParameter())
            GetInput(0)->R2L_PresetFloatAutomationRecording(GetParamIndex(m_selected),
                                                            m_touch ? 1 : 0);
        RefreshManagers();
        break;
    case 13:
        m_order = GetInput(13)->GetFloat(passId);
        RefreshManagers();
        break;
    default:
        break;
    }
}

int32_t CInstPresetFloatArray::GetParamCount()
{
    return GetLength();
}

std::string CInstPresetFloatArray::GetParamName()
{
    return GetInput(4)->GetString(NewPassId());
}

bool CInstPresetFloatArray::IsInPrograms()
{
    return GetFlagInput(8);
}

bool CInstPresetFloatArray::IsHostParameter()
{
    return GetFlagInput(7);
}

float CInstPresetFloatArray::GetHostValue(int32_t parameterIndex)
{
    // Program switches and chunks replace the live array under the audio mutex, which the read
    // takes too; a block's read only tries it (it holds it already in its processing call).
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
    // Without a synth no lock is taken. The audio thread must not wait, so when the mutex is busy
    // it answers 0 for this read. The unique_lock releases on each return path.
    if (GetSynth() != nullptr)
    {
        if (platform::IsAudioThread())
        {
            if (!lock.try_lock())
                return 0.0f;
        }
        else
            lock.lock();
    }
    const int32_t k = GetElementIndex(parameterIndex);
    if (k < 0 || k >= static_cast<int32_t>(m_value.size()))
        return GetDefault();
    return m_value[k];
}

std::string CInstPresetFloatArray::GetHostParamName(int32_t parameterIndex)
{
    const int32_t k = GetElementIndex(parameterIndex);
    if (k == -1)
        return GetParamName();
    // Names count from 1: element 0 of a preset named Gain becomes Gain-1.
    return platform::Format("%s-%d", GetParamName().c_str(), k + 1);
}

std::string CInstPresetFloatArray::GetDisplayText(int32_t)
{
    return GetInput(5)->GetString(NewPassId());
}

std::string CInstPresetFloatArray::GetLabelText(int32_t)
{
    return GetInput(6)->GetString(NewPassId());
}

void CInstPresetFloatArray::SetFromHost(int32_t parameterIndex, float value)
{
    if (m_busy || m_touch)
        return;
    const int32_t k = GetElementIndex(parameterIndex);
    if (k == -1 || k >= static_cast<int32_t>(m_value.size()) || m_value[k] == value)
        return;
    m_busy = true;
    {
        CHostValueScope hostValue;
        const int32_t passId = NewPassId();
        m_presetPassId = passId;
        FireOutput(3, passId);
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            m_value[k] = value;
            // The current program can lie beyond the stored arrays after the manager shrank
            // them.
            if (!m_locked && CurrentInRange() &&
                k < static_cast<int32_t>(m_values[m_currentProgram].size()))
                m_values[m_currentProgram][k] = value;
        }
        NotifyOutputs(passId);
        FireOutput(4, passId);
    }
    m_busy = false;
}

// Writes the length in brackets, then one row per element. Two tabs precede the first value, so
// element 0 with values a and b in two programs gives 1, two tabs, a, tab, b. With currentOnly the
// single column is the live array, not the stored program.
void CInstPresetFloatArray::ValuesToText(std::string& text, bool currentOnly)
{
    const int32_t length = GetLength();
    const float fallback = GetDefault();
    text += platform::Format("(%d)", length);
    for (int32_t k = 0; k < length; ++k)
    {
        if (currentOnly)
        {
            text += platform::Format("\r\n%d\t\t", k + 1);
            AppendFloatText(text, k < static_cast<int32_t>(m_value.size()) ? m_value[k] : fallback);
            continue;
        }
        text += platform::Format("\r\n%d\t", k + 1);
        for (const FloatArray& values : m_values)
        {
            text += '\t';
            AppendFloatText(text, k < static_cast<int32_t>(values.size()) ? values[k] : fallback);
        }
    }
}

// Keeps the preset's own length whatever count the text gives. For a length of 5, text with three
// rows sets the last two elements to the default, and of eight rows the last three stay unread in
// text. The live array is not written and no output fires here.
void CInstPresetFloatArray::ValuesFromText(std::string_view& text, bool currentOnly)
{
    const size_t start = text.find_first_not_of(" \t");
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    if (text.empty() || text[0] != '(')
        throw kPresetReadFailure;
    text.remove_prefix(1);
    int count = ParseIntCell(text, 0);
    if (text.empty() || text[0] != ')')
        throw kPresetReadFailure;
    text.remove_prefix(1);
    // Checked before the loop, as the current program indexes m_values there without a further
    // test.
    if (currentOnly && !CurrentInRange())
        throw kPresetReadFailure;
    const float fallback = GetDefault();
    const size_t length = static_cast<size_t>(GetLength());
    for (size_t k = 0; k < length; ++k)
    {
        if (count <= 0)
        {
            if (currentOnly)
                m_values[m_currentProgram][k] = fallback;
            else
                for (FloatArray& values : m_values)
                    values[k] = fallback;
            continue;
        }
        SkipWhiteSpace(text);
        ParseFloatCell(text, 0.0f); // the row number
        --count;
        if (currentOnly)
            m_values[m_currentProgram][k] = ParseFloatCell(text, fallback);
        else
            for (FloatArray& values : m_values)
                values[k] = ParseFloatCell(text, fallback);
        // Columns beyond the preset's programs are dropped with the rest of the line.
        TakeRestOfLine(text);
    }
}
