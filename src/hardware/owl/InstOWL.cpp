/*
 * Drives an energy monitor through a bridge whose methods are called by name. A start trigger
 * calls "init"; a read trigger calls "available", then "query", and splits the answered text into
 * ids and values. The results stay in fields that the output getters answer from, and the outputs
 * are triggered after the fields are set. A failed call drops the bridge, and the next call makes
 * a new one.
 */
#include "hardware/owl/InstOWL.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "primitives/gui/InputValues.h"

#include <cstdlib>
#include <vector>

namespace
{

constexpr unsigned kBridgeMissingTextId = 19235;

} // namespace

CInstOWL::CInstOWL(CInstCustom* parent, platform::PointF position)
    : CInstIOComponentBase(kTypeId, parent, position)
{
}

std::string CInstOWL::GetName()
{
    return ComponentText(0, "OWL");
}

std::string CInstOWL::GetHelpText()
{
    return ComponentText(0, "Reads the sensors of an OWL energy monitor.");
}

void CInstOWL::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, int(m_outputs.size()) - 1);
}

uint32_t CInstOWL::GetRequiredDllGroups()
{
    return kDllGroupOwl;
}

void CInstOWL::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index == kInStart)
    {
        // A failed driver check leaves the state as it was and triggers no output.
        if (!GetOwlSystem().CheckLibraries(true, true))
            return;
        Start();
        TriggerOutputs(true);
        return;
    }
    if (index == kInRead || index == kInSelected)
    {
        // Taken before ReadData, which overwrites the flag. The started output is triggered along
        // with the others just when the connection changed.
        const bool connected = m_connected;
        ReadData(passId);
        TriggerOutputs(m_connected != connected);
    }
}

bool CInstOWL::R2L_GetBoolean(int32_t, int index)
{
    return index == kOutStarted && m_paintedStarted.Read(GetSynth(), [this] { return m_started; });
}

std::string CInstOWL::R2L_GetString(int32_t, int index)
{
    if (index != kOutStatus)
        return {};
    return m_paintedStatus.Read(GetSynth(), [this] { return m_status; });
}

CInst::IntArray* CInstOWL::R2L_GetIntArray(int32_t, int index)
{
    return index == kOutIds ? m_idsAnswers.Answer(GetSynth(), m_ids) : nullptr;
}

CInst::FloatArray* CInstOWL::R2L_GetFloatArray(int32_t, int index)
{
    return index == kOutValues ? m_valuesAnswers.Answer(GetSynth(), m_values) : nullptr;
}

float CInstOWL::R2L_GetFloat(int32_t, int index)
{
    if (index != kOutSelected)
        return 0.0f;
    return m_paintedSelected.Read(GetSynth(), [this] { return m_selectedValue; });
}

// Returns nonzero whenever no answer was obtained, so callers may use the result on 0 alone.
int32_t CInstOWL::CallBridge(const std::string& method, OwlValue& result)
{
    if (m_bridge == nullptr)
    {
        const int32_t code = GetOwlSystem().CreateBridge(m_bridge);
        // Here the runtime is present but the object could not be made, which is worth a message
        // to the user. Other creation failures leave the status text as it was.
        if (code == kOwlBridgeNotCreated)
        {
            m_status = platform::LoadResourceStringOr(kBridgeMissingTextId, "OWL DLLs Missing");
            platform::MessageBox(m_status, "", platform::kMbOk);
        }
        // Success without a bridge counts as a failure too: it is reported as kOwlNoRuntime, since
        // returning its 0 would pass for an answered call.
        if (code != 0 || m_bridge == nullptr)
        {
            m_bridge.reset();
            return code != 0 ? code : kOwlNoRuntime;
        }
    }
    const int32_t code = m_bridge->Invoke(method, result);
    if (code != 0)
    {
        m_status = m_started ? "Not Connected" : "Not Started";
        m_bridge.reset();
    }
    return code;
}

// Everything is cleared before the call, so a failed start leaves no readings or flags of an
// earlier session.
void CInstOWL::Start()
{
    m_ids.clear();
    m_values.clear();
    m_selectedValue = 0;
    m_started = false;
    m_connected = false;
    OwlValue result;
    // A failed call keeps the status it set.
    if (CallBridge("init", result) != 0)
        return;
    m_started = result.number == 1;
    m_status = m_started ? "Started" : "Not Started";
}

bool CInstOWL::IsAvailable()
{
    // A monitor that was not started is not asked, so a read trigger before the start makes no
    // bridge.
    if (!m_started)
    {
        m_connected = false;
        m_status = "Not Connected";
        return false;
    }
    OwlValue result;
    if (CallBridge("available", result) != 0)
        return m_connected;
    m_connected = result.number == 1;
    m_status = m_connected ? "Connected" : "Not Connected";
    return m_connected;
}

void CInstOWL::ReadData(int32_t passId)
{
    // Cleared first, so that each early return below shows empty lists and 0 rather than old
    // readings.
    m_ids.clear();
    m_values.clear();
    m_selectedValue = 0;
    if (!IsAvailable())
        return;
    OwlValue result;
    if (CallBridge("query", result) != 0)
        return;
    // An answer without readings is no failure: the monitor is connected but has sent nothing yet.
    // TakeReadings then adds no pair.
    const bool waiting = result.text.empty() || result.text == "0";
    m_status = waiting ? "Connected - Waiting for OWL data" : "Connected - Data read successfully";
    TakeReadings(result.text, InputInt(*this, kInSelected, passId));
}

// The text "2,11,1.5,12,2.5" gives the ids 11 and 12 and the values 1.5 and 2.5; with 12 selected
// the selected value is 2.5, with 0 selected it is 1.5, that of the first pair. An id that does
// not occur leaves the 0 set by ReadData.
void CInstOWL::TakeReadings(const std::string& text, int32_t selected)
{
    std::vector<std::string> fields;
    SplitString(text, fields, ",", false, false);
    if (fields.empty())
        return;
    const long count = std::atol(fields[0].c_str());
    // Only complete pairs count, however many the text announces.
    for (long i = 0; i < count; ++i)
    {
        const size_t idField = size_t(2 * i + 1);
        // For "3,11,1.5,12" the second pair has its id in field 3 but would need field 4 of a list
        // of four, so the loop ends with one pair.
        if (idField + 1 >= fields.size())
            break;
        const auto id = static_cast<int32_t>(std::atol(fields[idField].c_str()));
        const auto value = static_cast<float>(std::strtod(fields[idField + 1].c_str(), nullptr));
        m_ids.push_back(id);
        m_values.push_back(value);
        // No break here: when the selected id occurs twice, the later value wins.
        if (id == selected || (selected == 0 && i == 0))
            m_selectedValue = value;
    }
}

void CInstOWL::TriggerOutputs(bool includingStarted)
{
    TriggerOutputsFresh(*this, includingStarted ? kOutStarted : kOutStatus,
                        int(m_outputs.size()) - 1);
}
