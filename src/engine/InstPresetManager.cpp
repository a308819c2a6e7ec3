/*
 * Keeps a program number, a program count and a name list, and passes changes in them to the
 * presets linked to output 0. Triggers arrive in L2R_TriggerId and host calls through the
 * parameter, program and chunk methods; a program change from either side ends in SelectProgram,
 * which wraps the switch in an engine batch and fires the outputs around it. Host parameter calls
 * go through a table that BuildParameterTable must fill first; until then they answer neutral
 * values. Program state and preset values change under the audio engine's mutex when a program is
 * selected or a chunk loaded, while finished chunks have a mutex of their own.
 */
#include "engine/InstPresetManager.h"

#include "engine/AudioEngineLock.h"
#include "engine/ComponentConnectors.h"
#include "engine/Helpers.h"
#include "engine/InstPresetBase.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <climits>

namespace
{
// Zero and negative counts are refused along with those above the limit, which also keeps the
// clamp to count - 1 in L2R_TriggerId from getting an upper bound below 0.
bool IsSendableProgramCount(int32_t count)
{
    return count >= 1 && count <= kMaxPresetProgramCount;
}
} // namespace

CInstPresetManager::CInstPresetManager(CInstCustom* parent, platform::PointF position)
    : CInstPresetStorage(kTypeId, parent, position)
{
    // Connectors that already exist are kept. The order of both lists is the numbering that the
    // index switches in this class rely on, so a new connector belongs at the end.
    if (m_inputs.empty() && m_outputs.empty())
        AddComponentConnectors(*this,
                               {kCtInt, kCtInt, kCtString, kCtBoolean, kCtTrigger, kCtString,
                                kCtInt, kCtInt, kCtInt, kCtTrigger, kCtTrigger},
                               {kCtPreset, kCtInt, kCtString, kCtString, kCtTrigger, kCtTrigger,
                                kCtTrigger, kCtTrigger, kCtInt});
    // The newest manager takes the parent's single slot, replacing one that was there before.
    if (m_parent != nullptr)
        m_parent->m_presetManager = this;
    if (CSynth* synth = GetSynth())
        synth->AddPresetManager(this);
    AddToModuleAttachList();
    RegisterForUpdateAfterLoad();
}

CInstPresetManager::~CInstPresetManager()
{
    // The slot is cleared only while it still points here: another manager in the same parent may
    // have taken it since. The releases of OnDetach are repeated so that a manager destroyed
    // without a detach leaves no pointer behind.
    if (m_parent != nullptr && m_parent->m_presetManager == this)
        m_parent->m_presetManager = nullptr;
    if (CSynth* synth = GetSynth())
        synth->RemovePresetManager(this);
    RemoveFromModuleAttachList();
}

std::string CInstPresetManager::GetName()
{
    return platform::LoadResourceString(22960);
}

std::string CInstPresetManager::GetHelpText()
{
    return platform::LoadResourceString(22961);
}

// Reads in the order Save writes: names, lock, program count. The last two exist only from
// versions 24 and 64 on; with an older stream the members keep the values they had.
void CInstPresetManager::Load(platform::Archive& archive, int version)
{
    m_programNames.clear();
    const uint32_t count = archive.Get<uint32_t>();
    // Every name takes at least its one-byte length prefix.
    archive.CheckCount(count, 1);
    for (uint32_t i = 0; i < count; ++i)
        m_programNames.push_back(archive.ReadString());
    if (version >= 24)
        m_locked = archive.Get<uint8_t>() != 0;
    if (version >= 64)
        m_programCount = archive.Get<int32_t>();
}

void CInstPresetManager::Save(platform::Archive& archive)
{
    // Names past the program count are not stored. A negative count is raised to 0 before the
    // cast, since as a size_t it would become huge and let the whole list through.
    const size_t count =
        std::min(m_programNames.size(), static_cast<size_t>(std::max(m_programCount, 0)));
    archive << static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i)
        archive.WriteString(m_programNames[i]);
    archive << m_locked;
    archive << m_programCount;
}

void CInstPresetManager::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstPresetManager::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstPresetManager::OnDetach()
{
    // The manager's own registrations are released before the base class detaches; OnAttach goes
    // the other way round, base class first.
    if (m_parent != nullptr && m_parent->m_presetManager == this)
        m_parent->m_presetManager = nullptr;
    if (CSynth* synth = GetSynth())
        synth->RemovePresetManager(this);
    CInst::OnDetach();
}

void CInstPresetManager::OnAttach()
{
    CInst::OnAttach();
    if (m_parent != nullptr)
        m_parent->m_presetManager = this;
    if (CSynth* synth = GetSynth())
        synth->AddPresetManager(this);
}

// As a refresh this does not force the program, so a preset already on it keeps its live value,
// including edits not yet stored.
void CInstPresetManager::UpdateOutputs()
{
    ReapplyPrograms(true);
}

// The index of the output that lost a link is not looked at: whenever output 0 still has links,
// its presets are sent the count and the lock again.
void CInstPresetManager::OnOutputUnlinked(int index)
{
    CInst::OnOutputUnlinked(index);
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr || !output->HasLinks())
        return;
    SendProgramCount(m_programCount, false);
    output->L2R_SetLock(m_locked);
}

// The reset triggers 9 and 10 report no link even when one is attached. Link checks inside this
// class call CInst::IsInputLinked directly and so pass by this answer.
bool CInstPresetManager::IsInputLinked(int index)
{
    if (index == 9 || index == 10)
        return false;
    return CInst::IsInputLinked(index);
}

// The array has one entry per output, 0 to 8, so its size is also the range check. IntOutput runs
// only when the kept entry asks for a value through the callback.
int32_t CInstPresetManager::R2L_GetInt(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_paintedInts.size())
        return 0;
    return m_paintedInts[size_t(index)].Read(GetSynth(), [&] { return IntOutput(index); });
}

// Only outputs 0 to 3 have a kept text; higher indices answer an empty string without reaching
// StringOutput.
std::string CInstPresetManager::R2L_GetString(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_paintedStrings.size())
        return {};
    return m_paintedStrings[size_t(index)].Read(GetSynth(), [&] { return StringOutput(index); });
}

int32_t CInstPresetManager::IntOutput(int index)
{
    switch (index)
    {
    case 0:
    case 1:
        return m_currentProgram;
    case 8:
        return m_lastChunkVersion;
    default:
        return 0;
    }
}

std::string CInstPresetManager::StringOutput(int index)
{
    switch (index)
    {
    case 0:
        if (m_programCount < 1)
            return "PRESET no programs";
        // Programs count from 0 here, so the last one is the count less one: program 2 of 8 reads
        // "PRESET prog=2/7 total=8".
        return platform::Format("PRESET prog=%d/%d total=%d", m_currentProgram, m_programCount - 1,
                                m_programCount);
    case 2:
        return GetCurrentProgramName();
    case 3:
    {
        // Counts beyond what presets can hold are not listed name by name.
        const int32_t count = std::min(m_programCount, kMaxPresetProgramCount);
        std::string names;
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                names += "\r\n";
            names += GetProgramName(i);
        }
        return names;
    }
    default:
        return {};
    }
}

// The way from a preset to the host: a value changed in the schematic is reported as automation,
// but only for an index the host knows as a parameter.
void CInstPresetManager::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int)
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsParameterIndex(parameterIndex))
        synth->SetParameterAutomated(parameterIndex, value);
}

void CInstPresetManager::R2L_PresetFloatAutomationRecording(int32_t parameterIndex,
                                                            int32_t recording, int)
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsParameterIndex(parameterIndex))
        synth->EditParameter(parameterIndex, recording != 0);
}

// Three conditions, because the table also holds presets that are not host parameters. With 10
// entries of which 6 are the host's, index 7 is refused though it has an entry. Before the table
// is built the count is -1 and no index passes.
bool CInstPresetManager::IsParameterIndex(int32_t index) const
{
    return index >= 0 && index < m_parameterCount &&
           static_cast<size_t>(index) < m_parameterTable.size() &&
           m_parameterTable[index] != nullptr;
}

void CInstPresetManager::SendProgramCount(int32_t count, bool clear)
{
    if (!IsSendableProgramCount(count))
        return;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_SetNProgs(count, clear);
}

void CInstPresetManager::FireOutput(int index, int32_t passId)
{
    if (CConnectorOut* output = GetOutput(index))
        output->L2R_TriggerId(passId);
}

// Storing the new id as the last pass id matters for feedback: L2R_TriggerId compares incoming
// passes with it.
void CInstPresetManager::FireOutputFresh(int index)
{
    m_presetPassId = NewPassId();
    FireOutput(index, m_presetPassId);
}

// Pulls the value under a pass id of its own, apart from the trigger being handled. A missing
// connector reads as 0, which for the batch options means no bit set.
int32_t CInstPresetManager::ReadIntInput(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetInt(NewPassId()) : 0;
}

std::string CInstPresetManager::ReadStringInput(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetString(NewPassId()) : std::string();
}

void CInstPresetManager::L2R_TriggerId(int32_t passId, int index)
{
    // The store input has its own last pass id, so one pass can both change a program input and
    // store; with a shared id the second of the two would be dropped.
    if (index == 4)
    {
        if (!IsNewPass(passId, m_storePassId))
            return;
    }
    else if (!IsNewPass(passId, m_presetPassId))
    {
        return;
    }
    CConnectorOut* presets = GetOutput(0);
    switch (index)
    {
    case 0:
    {
        if (!CInst::IsInputLinked(0))
            return;
        const int32_t previous = m_programCount;
        const int32_t count = GetInput(0)->GetInt(passId);
        // The count is kept even when the presets cannot take it. They are told nothing in that
        // case, and the current program stays.
        m_programCount = count;
        if (!IsSendableProgramCount(count) || count == previous)
            return;
        // Pulls the current program into the new range: with program 7 and a new count of 4 it
        // becomes 3, and -1 (no program) becomes 0.
        const int32_t current = std::clamp(m_currentProgram, 0, count - 1);
        const bool changed = current != m_currentProgram;
        m_currentProgram = current;
        // The presets are resized before the selection because they ignore a program beyond their
        // stored values. If the current program was 7 and the count goes from 4 to 6, program 5
        // can only be selected once six values exist.
        SendProgramCount(count, false);
        if (changed)
            SelectProgram(current, true, true);
        FireOutputFresh(1);
        FireOutputFresh(2);
        FireOutputFresh(3);
        break;
    }
    case 1:
    {
        if (!CInst::IsInputLinked(1))
            return;
        const int32_t program = GetInput(1)->GetInt(passId);
        // Out-of-range numbers are ignored here, not limited as in SelectProgram, and the program
        // already current is not loaded again.
        if (program >= 0 && program < m_programCount && program != m_currentProgram)
            SelectProgram(program, true, true);
        break;
    }
    case 2:
    {
        if (!CInst::IsInputLinked(2))
            return;
        const std::string name = GetInput(2)->GetString(passId).substr(0, kMaxProgramNameInput);
        if (m_currentProgram == -1)
            return;
        // Taken before the new name is stored, so that the outputs fire only on a real change. An
        // unnamed program compares by its "Program n" text.
        const std::string previous = GetCurrentProgramName();
        SetCurrentProgramName(name, false);
        if (name != previous)
        {
            FireOutputFresh(2);
            FireOutputFresh(3);
        }
        break;
    }
    case 3:
    {
        const bool locked = GetInput(3)->GetBoolean(passId);
        // Only the step from locked to unlocked stores: the presets copy their live values into
        // the current program before they are told that the lock is gone. Locking, or repeating
        // the same state, just passes the flag on.
        if (!locked && m_locked)
        {
            if (presets != nullptr)
                presets->L2R_SaveCurrentProg();
            if (CInst::IsInputLinked(2))
            {
                SetCurrentProgramName(ReadStringInput(2), false);
                FireOutputFresh(2);
                FireOutputFresh(3);
            }
        }
        if (presets != nullptr)
            presets->L2R_SetLock(locked);
        m_locked = locked;
        break;
    }
    // Copies the live values into the current program, then takes the name from input 2 if that is
    // linked; the name outputs fire only when the name differs.
    case 4:
        if (presets != nullptr)
            presets->L2R_SaveCurrentProg();
        if (CInst::IsInputLinked(2))
        {
            const std::string name = ReadStringInput(2);
            if (name != GetCurrentProgramName())
                SetCurrentProgramName(name, true);
        }
        break;
    case 5:
        if (!CInst::IsInputLinked(5))
            return;
        // The list is replaced as a whole. Programs it does not reach fall back to their "Program
        // n" names, and the program count is not touched.
        m_programNames.clear();
        SplitString(GetInput(5)->GetString(passId), m_programNames, ",", true, true);
        FireOutputFresh(2);
        FireOutputFresh(3);
        break;
    case 9:
        ResetCurrentProgram();
        break;
    case 10:
        // With the clear flag the presets drop their stored values and refill them with defaults.
        // That leaves the live values alone, so the forced selection that follows is what brings
        // the defaults into effect.
        SendProgramCount(m_programCount, true);
        SelectProgram(m_currentProgram, true, true);
        break;
    default:
        break;
    }
}

// Follows the sequence of SelectProgram, outputs 4 and 5 around the change, but puts defaults into
// the current program and leaves the program number alone.
void CInstPresetManager::ResetCurrentProgram()
{
    CSynth* synth = GetSynth();
    const int32_t options = ReadIntInput(6);
    if (synth != nullptr)
        synth->BeginBatchUpdate(true, (options & kBatchKeepAudioRunning) == 0,
                                (options & kBatchKeepVoices) == 0);
    FireOutputFresh(4);
    if (CConnectorOut* presets = GetOutput(0))
        presets->L2R_ClearCurrentProg(true);
    FireAfterChange(synth);
    if (synth != nullptr)
    {
        // The outputs fired above may have changed input 6, so the relink bit is read afresh. The
        // audio bit still comes from the first reading, so that the end of the batch matches its
        // beginning.
        const int32_t optionsAfter = ReadIntInput(6);
        synth->EndBatchUpdate(true, (options & kBatchKeepAudioRunning) == 0, true,
                              (optionsAfter & kBatchRelinkOnly) == 0);
    }
}

// SelectProgram calls this while it already holds the audio mutex, so the lock has to allow
// nesting on one thread.
void CInstPresetManager::FireAfterChange(CSynth* synth)
{
    // Compiling resumes and the after-change output fires under the audio mutex.
    OptionalAudioEngineGuard lock(synth != nullptr);
    if (synth != nullptr)
        synth->m_compileSuspended = false;
    FireOutputFresh(5);
}

// Gives each preset a run of consecutive indices. Presets with 1, 4 and 2 elements start at 0, 1
// and 5, and the table gets 7 entries, with indices 1 to 4 all pointing to the second preset.
void CInstPresetManager::BuildParameterTable()
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetsForParameters(presets);
    // Marks the table as not built while it is being refilled, so that lookups by index are
    // refused.
    m_parameterCount = -1;
    m_bypassPreset = nullptr;
    m_parameterTable.clear();
    int32_t running = 0;
    int32_t hostCount = 0;
    for (CInstPresetBase* preset : presets)
    {
        preset->m_firstParamIndex = running;
        // A negative element count is taken as 0; otherwise it would move the running index back
        // and turn into a huge number in the insert below.
        const int32_t count = std::max(preset->GetParamCount(), 0);
        running += count;
        if (preset->IsHostParameter())
            hostCount += count;
        if (m_bypassPreset == nullptr && preset->GetPresetType() == kPresetTypeBypass)
            m_bypassPreset = preset;
        m_parameterTable.insert(m_parameterTable.end(), static_cast<size_t>(count), preset);
    }
    // Only the host's share is counted. As a limit for indices this works because the collected
    // list puts host parameters first; another order would cut some of them off.
    m_parameterCount = hostCount;
}

int32_t CInstPresetManager::GetParameterCount()
{
    // Before the table is built the host can already ask for the count, which is then worked out
    // directly. Values and names still answer 0.0 and empty at that stage.
    return m_parameterCount >= 0 ? m_parameterCount : CountHostParameters();
}

// The preset is handed the index within the whole table, not within its own run; the start of the
// run is in its m_firstParamIndex.
float CInstPresetManager::GetParameter(int32_t index)
{
    return IsParameterIndex(index) ? m_parameterTable[index]->GetHostValue(index) : 0.0f;
}

void CInstPresetManager::SetParameter(int32_t index, float value)
{
    if (IsParameterIndex(index))
        m_parameterTable[index]->SetFromHost(index, value);
}

std::string CInstPresetManager::GetParameterName(int32_t index)
{
    return IsParameterIndex(index) ? m_parameterTable[index]->GetHostParamName(index)
                                   : std::string();
}

std::string CInstPresetManager::GetParameterLabel(int32_t index)
{
    return IsParameterIndex(index) ? m_parameterTable[index]->GetLabelText(index) : std::string();
}

std::string CInstPresetManager::GetParameterDisplay(int32_t index)
{
    return IsParameterIndex(index) ? m_parameterTable[index]->GetDisplayText(index) : std::string();
}

int32_t CInstPresetManager::GetParameterType(int32_t index)
{
    return IsParameterIndex(index) ? m_parameterTable[index]->GetPresetType() : 0;
}

void CInstPresetManager::SelectProgram(int32_t index, bool trigger, bool redraw)
{
    if (m_programCount <= 0)
        return;
    // Only the top is limited: a negative index (no current program, as a reset of all programs
    // or a one-program chunk passes it on) leaves every preset on its program.
    index = std::min(index, m_programCount - 1);
    // Read once before the batch begins, so that both ends of the batch act on the same bits
    // whatever the outputs trigger in between.
    const int32_t options = ReadIntInput(6);
    CSynth* synth = GetSynth();
    bool programChanging = false;
    if (synth != nullptr)
    {
        // The former flag is put back at the end instead of false, so a selection triggered from
        // within another one does not end the outer one's changing state.
        programChanging = synth->m_settings->m_programChanging;
        synth->m_settings->m_programChanging = true;
        synth->BeginBatchUpdate(trigger, (options & kBatchKeepAudioRunning) == 0,
                                (options & kBatchKeepVoices) == 0);
    }
    {
        // The values reach the sound processes that the audio thread runs; the rebuild at the
        // end of the batch takes the mutex itself, and only briefly.
        AudioEngineGuard lock;
        // Set before output 4 fires: whatever reacts to the "before" trigger already reads the new
        // program number, while the presets still hold the old values.
        m_currentProgram = index;
        if (trigger)
            FireOutputFresh(4);
        // Forced, so selecting the current program again reloads its stored values into the live
        // ones. Live edits that were not stored are lost by this.
        if (CConnectorOut* presets = GetOutput(0))
            presets->L2R_SetCurrentProg(index, true);
        if (trigger)
        {
            FireOutputFresh(1);
            FireOutputFresh(2);
            FireAfterChange(synth);
        }
    }
    if (synth != nullptr)
    {
        synth->EndBatchUpdate(trigger, (options & kBatchKeepAudioRunning) == 0, redraw,
                              (options & kBatchRelinkOnly) == 0);
        synth->m_settings->m_programChanging = programChanging;
    }
}

std::string CInstPresetManager::GetProgramName(int32_t index)
{
    // The name list may be shorter than the program count or hold blanks; both lead to the
    // numbered name. With no current program (-1) the text is "Program 0".
    if (index >= 0 && static_cast<size_t>(index) < m_programNames.size() &&
        !m_programNames[index].empty())
        return m_programNames[index];
    return platform::Format("Program %d", index + 1);
}

std::string CInstPresetManager::GetCurrentProgramName()
{
    return GetProgramName(m_currentProgram);
}

void CInstPresetManager::SetCurrentProgramName(const std::string& name, bool trigger)
{
    if (m_currentProgram < 0)
        return;
    SetProgramName(m_currentProgram, name);
    if (trigger)
    {
        FireOutputFresh(2);
        FireOutputFresh(3);
    }
}

void CInstPresetManager::SetProgramName(int32_t index, const std::string& name)
{
    if (index < 0)
        return;
    const int32_t position = std::min(index, m_programCount);
    // No program lies beyond the presets' limit, so neither does a name.
    if (position < 0 || position >= kMaxPresetProgramCount)
        return;
    // The list grows only as far as needed. Naming program 5 in a list of two makes six entries,
    // and the blanks at 2 to 4 keep reading as "Program 3" to "Program 5".
    if (m_programNames.size() <= static_cast<size_t>(position))
        m_programNames.resize(static_cast<size_t>(position) + 1);
    m_programNames[position] = name;
}

void CInstPresetManager::ReapplyPrograms(bool fromRefresh)
{
    if (GetSynth() == nullptr)
        return;
    const int32_t count = ReadIntInput(0);
    // Anything below 2, including the 0 of a missing connector, means one program. A count above
    // the limit is still stored, but the presets are not told.
    m_programCount = count < 2 ? 1 : count;
    if (m_programCount >= kMaxPresetProgramCount + 1)
        return;
    CConnectorOut* presets = GetOutput(0);
    if (presets == nullptr)
        return;
    presets->L2R_SetNProgs(m_programCount, false);
    // Taken as it comes, even out of range; the presets then stay on the program they had. No
    // output fires and no batch is opened here.
    m_currentProgram = ReadIntInput(1);
    if (m_currentProgram >= 0 && m_currentProgram < m_programCount)
        presets->L2R_SetCurrentProg(m_currentProgram, !fromRefresh);
}

// An answer of 0 has an effect in SetChunk: a chunk whose header carries version 0 is then
// accepted whatever the range inputs say.
int32_t CInstPresetManager::GetOwnChunkVersion()
{
    const int mode = GetRunMode();
    if (mode != 2 && mode != 3)
        return 0;
    CSynth* synth = GetSynth();
    if (synth == nullptr || synth->m_plugin == nullptr)
        return 0;
    return std::max(synth->m_plugin->GetVendorVersion(), 0);
}

void CInstPresetManager::SetBypass(bool on)
{
    if (m_bypassPreset != nullptr)
        m_bypassPreset->SetFromHost(0, on ? 1.0f : 0.0f);
}

// The audio mutex is released before the chunk mutex is taken, so the two are not held together
// here.
int32_t CInstPresetManager::GetChunk(void** data, bool oneProgram)
{
    platform::MemFile file;
    {
        // Triggers of any thread change the presets' values and the program names under the
        // audio mutex: the chunk is written under it, as a chunk is read.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        platform::Archive archive(file, platform::Archive::kStore);
        WriteChunkHeader(archive, GetOwnChunkVersion());
        std::vector<std::string> names;
        if (oneProgram)
        {
            names.push_back(GetCurrentProgramName());
        }
        else
        {
            // Names come from GetProgramName, so unnamed programs go into the chunk with their
            // numbered names and are loaded back as real ones.
            const int32_t count = std::min(m_programCount, kMaxPresetProgramCount);
            for (int32_t i = 0; i < count; ++i)
                names.push_back(GetProgramName(i));
        }
        WritePresetChunk(archive, names, oneProgram, true);
    }
    // The host reads the chunk after the call: each asking thread keeps its own until it asks
    // again, so an autosave beside a save never frees the other's. Its address and size are
    // read under the lock: past it, the calls of other threads may drop the record.
    std::vector<uint8_t> chunk = file.Detach();
    std::lock_guard lock(m_chunksMutex);
    std::vector<uint8_t>& mine = RecordOfThisThread(m_chunks, kMostChunkThreads);
    // The thread's previous chunk moves into the local vector and is freed on return, which ends
    // the life of the address given out by its last call.
    mine.swap(chunk);
    if (data != nullptr)
        *data = mine.data();
    return static_cast<int32_t>(mine.size());
}

bool CInstPresetManager::SetChunk(const void* data, int32_t size, bool oneProgram)
{
    CSynth* synth = GetSynth();
    // The raised count spans the load and the selection below, so the batch of SelectProgram runs
    // inside it. It is lowered near the end, and a return in between would leave it raised.
    if (synth != nullptr)
        synth->RaiseBatchCount();
    const int32_t ownVersion = GetOwnChunkVersion();
    const int32_t lowest = std::max(ReadIntInput(7), 0);
    // Without a link on input 8 there is no upper limit. A limit below the lowest version is
    // raised to it: with 3 on input 7 and 1 on input 8, only version 3 lies in the range.
    const int32_t highest = CInst::IsInputLinked(8) ? std::max(lowest, ReadIntInput(8)) : INT_MAX;
    const int32_t remembered = m_currentProgram;
    m_lastChunkVersion = 0;

    bool success = false;
    int32_t select = remembered;
    // Locked by hand, not by a guard, so the code up to the unlock must not return early. The
    // catch-all below keeps exceptions from skipping the unlock.
    if (synth != nullptr)
        LockAudioEngine();
    try
    {
        // A null address or a size of 0 or less gives an empty file, so a negative size is not
        // cast to a huge one.
        platform::MemFile file(data, size > 0 && data != nullptr ? static_cast<size_t>(size) : 0);
        platform::Archive archive(file, platform::Archive::kLoad);
        int32_t version = 0;
        const bool hasHeader = ReadChunkHeader(archive, version);
        if (!hasHeader)
            version = 0;
        // Three ways in: no header at all, a version within the limits, or the plug-in's own
        // version even outside them. With limits 1 to 3 and own version 5, versions 1, 2, 3 and 5
        // load and 4 is refused.
        if (!hasHeader || (version >= lowest && version <= highest) || version == ownVersion)
        {
            std::vector<std::string> names;
            const int32_t program = ReadPresetChunk(archive, names, oneProgram);
            if (program >= 0)
            {
                if (oneProgram && !names.empty())
                    SetProgramName(m_currentProgram, names.front());
                else if (!oneProgram)
                    for (size_t i = 0; i < names.size(); ++i)
                        SetProgramName(static_cast<int32_t>(i), names[i]);
                // A single program is loaded into the current slot, so the number stays; a chunk
                // of all programs brings its own current program.
                select = oneProgram ? remembered : program;
                m_lastChunkVersion = version;
                success = true;
            }
        }
    }
    catch (...)
    {
        // Failed reads arrive here as exceptions, such as the one a preset throws when it has no
        // current program to load into. None of them reaches the host.
        success = false;
    }
    if (!success)
    {
        select = remembered;
        m_lastChunkVersion = 0;
    }
    if (synth != nullptr)
        UnlockAudioEngine();

    // Needed after success too: loading a single program fills only the stored values, and the
    // forced selection copies them into the live ones. The mutex is released first because
    // SelectProgram opens its batch before locking.
    SelectProgram(select, true, true);
    {
        AudioEngineGuard lock;
        FireOutputFresh(3);
        // Both outputs share one pass id, and the version goes out before the "loaded" trigger, so
        // whatever reacts to that trigger finds the version already announced.
        const int32_t passId = NewPassId();
        m_presetPassId = passId;
        if (success)
            FireOutput(8, passId);
        FireOutput(success ? 6 : 7, passId);
    }
    if (synth != nullptr)
    {
        synth->LowerBatchCount();
        synth->RequestRedraw(nullptr, nullptr, false);
    }
    return success;
}
