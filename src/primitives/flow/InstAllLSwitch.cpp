/*
 * Answers value requests from a copy taken when a trigger arrived, not from the inputs as they are
 * now. A trigger records its input index, copies that input's value and only then fires the
 * output, so whatever asks during the firing already gets the new value. Save writes the index but
 * not the value, so PrepareAnswer fetches it again when the cell is empty.
 */
#include "primitives/flow/InstAllLSwitch.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

CInstAllLSwitch::CInstAllLSwitch(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAllHeldValue(kTypeId, parent, position)
{
    ApplyLegacyTypeId(typeCode, kLegacyTypeIds);
}

std::string CInstAllLSwitch::GetName()
{
    return ComponentText(20145, "Last");
}

std::string CInstAllLSwitch::GetHelpText()
{
    return ComponentText(20144, "Passes the value of the input that was triggered last.");
}

void CInstAllLSwitch::Load(platform::Archive& archive, int version)
{
    CInstAllBase::Load(archive, version);
    m_lastInput = archive.Get<uint8_t>();
}

void CInstAllLSwitch::Save(platform::Archive& archive)
{
    CInstAllBase::Save(archive);
    archive << m_lastInput;
}

bool CInstAllLSwitch::CanChangeInputType(int)
{
    return true;
}

const CInstAllBase::TypeTable& CInstAllLSwitch::BuildTypeTable()
{
    static const TypeTable table = []
    {
        TypeTable rows;
        for (int32_t type : kSwitchedTypes)
            rows.push_back({type, type, type});
        return rows;
    }();
    return table;
}

void CInstAllLSwitch::PrepareAnswer(int32_t passId)
{
    // Index 0 is the empty alternative. Once something is held, a request does not refresh it
    // here.
    if (m_cell.index() == 0)
        TakeInput(m_lastInput, passId);
}

void CInstAllLSwitch::L2R_TriggerId(int32_t passId, int index)
{
    const bool newPass = IsNewPass(passId, m_lastTriggerPassId);
    // Returning before m_lastInput changes keeps a looped-back trigger from switching to the other
    // input.
    if ((!newPass && index == m_lastInput) || m_reentry != 0)
        return;
    m_lastInput = static_cast<uint8_t>(index);
    if (index == 0 || index == 1)
        TakeInput(index, passId);
    RenewPassId(passId);
    // In the high trigger-limit mode loops are the user's to bound.
    const bool guarded = IsNormalTriggerLimit();
    if (guarded)
        ++m_reentry;
    TriggerOutput(*this, 0, passId);
    if (guarded)
        --m_reentry;
}
