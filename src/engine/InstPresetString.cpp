/*
 * Keeps one string per program plus a live string, and replaces the live one when the value input
 * fires. A trigger on input 1 announces the change, reads the new text, stores it and then fires
 * the live-value and after-change outputs. Storing and saving take the audio mutex when there is
 * an engine. Load and Save must handle the same fields in the same order, because the archive is
 * read in sequence.
 */
#include "engine/InstPresetString.h"

#include "engine/AudioEngineLock.h"
#include "engine/ComponentConnectors.h"
#include "graph/ConnectorIn.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

CInstPresetString::CInstPresetString(CInstCustom* parent, platform::PointF position)
    : CInstPresetPrograms(kTypeId, parent, position)
{
    // Connectors are added only when the base constructor left both lists empty, so existing ones
    // are not doubled.
    if (m_inputs.empty() && m_outputs.empty())
    {
        AddComponentConnectors(*this,
                               {kCtPreset, kCtString, kCtString, kCtString, kCtFloat, kCtBoolean},
                               {kCtString, kCtTrigger, kCtTrigger});
    }
}

std::string CInstPresetString::GetDefault()
{
    return GetInput(3)->GetString(NewPassId());
}

void CInstPresetString::Load(platform::Archive& archive, int version)
{
    LoadProgramList(archive);
    m_locked = archive.Get<uint8_t>() != 0;
    m_value = ReadValue(archive);
    // Archives before version 147 hold the order as an integer: a stored 3 becomes 3.0f, whereas
    // its bytes read as a float would give another number.
    m_order = version < 147 ? static_cast<float>(archive.Get<int32_t>()) : archive.Get<float>();
    KeepOneProgram();
}

void CInstPresetString::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    SaveProgramList(archive);
    archive << m_locked;
    WriteValue(archive, m_value);
    archive << m_order;
}

std::string CInstPresetString::R2L_GetString(int32_t, int)
{
    // Host program switches and chunks replace the live value under the audio mutex on the
    // host's threads, beside the GUI thread's paints.
    return m_painted.Read(GetSynth(),
                          [this] { return CurrentInRange() ? m_value : std::string(); });
}

void CInstPresetString::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
    {
        // The range check also protects the index into m_values below.
        if (!IsNewPass(passId, m_presetPassId) || !CurrentInRange())
            return;
        // Fires while m_value still holds the old text, so whoever reads output 0 now gets the
        // value from before the change.
        FireOutput(1, passId);
        // Read before the lock is taken, so the graph behind the input is not evaluated under the
        // audio mutex.
        std::string value = GetInput(1)->GetString(passId);
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // The swap leaves the old text in the local, which is freed after the lock is
            // released.
            m_value.swap(value);
            // A locked preset changes only its live value; the program's own cell keeps its text.
            if (!m_locked)
                m_values[m_currentProgram] = m_value;
        }
        FireOutput(0, passId);
        FireOutput(2, passId);
    }
    else if (index == 4)
    {
        m_order = GetInput(4)->GetFloat(passId);
        RefreshManagers();
    }
}

std::string CInstPresetString::GetParamName()
{
    return GetInput(2)->GetString(NewPassId());
}

bool CInstPresetString::IsInPrograms()
{
    return GetFlagInput(5);
}

void CInstPresetString::ValuesToText(std::string& text, bool currentOnly)
{
    CellsToText(text, currentOnly);
}

void CInstPresetString::ValuesFromText(std::string_view& text, bool currentOnly)
{
    CellsFromText(text, currentOnly);
}
