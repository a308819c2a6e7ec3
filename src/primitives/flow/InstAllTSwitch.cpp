/*
 * Samples an input on demand: a trigger leads L2R_TriggerId to Reevaluate, which takes the value
 * into the held cell, renews the pass id and then fires the output. What the cell contains follows
 * the type of input 0, so loading, saving and sampling ask that connector for its type. The base
 * part of a stream therefore has to be read before the held value.
 */
#include "primitives/flow/InstAllTSwitch.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr int kValueInput = 0;
constexpr int kTriggerInput = 1;
// Streams before this version hold no area.
constexpr int kFirstHeldAreaVersion = 128;

} // namespace

CInstAllTSwitch::CInstAllTSwitch(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAllHeldValue(kTypeId, parent, position)
{
    ApplyLegacyTypeId(typeCode, kLegacyTypeIds);
}

std::string CInstAllTSwitch::GetName()
{
    return ComponentText(20176, "Switch");
}

std::string CInstAllTSwitch::GetHelpText()
{
    return ComponentText(20175, "Holds the value of its input from the moment its trigger "
                                "fired.");
}

void CInstAllTSwitch::Load(platform::Archive& archive, int version)
{
    CInstAllBase::Load(archive, version >= 148 && version <= 150 ? 147 : version);
    const int type = GetInput(kValueInput)->GetType();
    // The cell starts empty for the restored type and stays so for an area from format 127 or
    // older, where a read would consume bytes that belong to whatever follows.
    m_cell = EmptyCellFor(type);
    if (type != kCtArea || version >= kFirstHeldAreaVersion)
        ReadCell(archive, m_cell, version);
}

void CInstAllTSwitch::Save(platform::Archive& archive)
{
    CInstAllBase::Save(archive);
    WriteCell(archive, m_cell, GetInput(kValueInput)->GetType());
}

bool CInstAllTSwitch::CanChangeInputType(int index)
{
    return index == kValueInput;
}

const CInstAllBase::TypeTable& CInstAllTSwitch::BuildTypeTable()
{
    static const TypeTable table = []
    {
        TypeTable rows;
        for (int32_t type : kSwitchedTypes)
            rows.push_back({type, kCtTrigger, type});
        return rows;
    }();
    return table;
}

void CInstAllTSwitch::L2R_TriggerId(int32_t passId, int index)
{
    if (index == kTriggerInput)
        Reevaluate(passId);
}

void CInstAllTSwitch::Reevaluate(int32_t passId)
{
    CConnectorIn* input = GetInput(kValueInput);
    const int type = input->GetType();
    if (type == kCtStringFormat)
    {
        // The component keeps its own format and takes the input's layout into it.
        if (!std::holds_alternative<HeldStringFormat>(m_cell))
        {
            // Needed only while the cell holds some other kind of value; later triggers keep this
            // format object and copy the layout into it again.
            Cell cell = HeldStringFormat();
            Hold(cell);
        }
        std::get<HeldStringFormat>(m_cell).CopyLayout(input->R2L_GetStringFormat(passId));
    }
    else
        TakeInput(kValueInput, passId);
    // The value is in place before the output fires, so a receiver that pulls during the trigger
    // gets the new one.
    RenewPassId(passId);
    TriggerOutput(*this, 0, passId);
}
