/*
 * Routes one of two inputs to the output along two separate paths. A value request reaches
 * PrepareAnswer, which takes the chosen input into the held value, while L2R_TriggerId only
 * decides whether an arriving trigger goes on. Each path keeps its own state: m_lastRefreshPassId
 * belongs to requests, m_lastSelector to triggers at the selector input and to the saved stream.
 */
#include "primitives/flow/InstAllSelect.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr int kSelectorInput = 2;

} // namespace

CInstAllSelect::CInstAllSelect(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAllHeldValue(kTypeId, parent, position)
{
    ApplyLegacyTypeId(typeCode, kLegacyTypeIds);
}

std::string CInstAllSelect::GetName()
{
    return ComponentText(20168, "Select");
}

std::string CInstAllSelect::GetHelpText()
{
    return ComponentText(20167, "Passes the first value while the selector is false and the "
                                "second while it is true.");
}

void CInstAllSelect::Load(platform::Archive& archive, int version)
{
    CInstAllBase::Load(archive, version == 148 ? 147 : version);
    m_lastSelector = archive.Get<uint8_t>() != 0;
}

void CInstAllSelect::Save(platform::Archive& archive)
{
    CInstAllBase::Save(archive);
    archive << uint8_t(m_lastSelector ? 1 : 0);
}

bool CInstAllSelect::CanChangeInputType(int index)
{
    return index == 0 || index == 1;
}

const CInstAllBase::TypeTable& CInstAllSelect::BuildTypeTable()
{
    static const TypeTable table = []
    {
        TypeTable rows;
        // A row lists both value inputs, the selector and the output, so the two values and the
        // output share one type.
        for (int32_t type :
             {kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtPoint, kCtColour, kCtArea,
              kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray})
            rows.push_back({type, type, kCtBoolean, type});
        return rows;
    }();
    return table;
}

void CInstAllSelect::PrepareAnswer(int32_t passId)
{
    if (passId == m_lastRefreshPassId)
        return;
    // Noted before the inputs are read, so a request that comes back here with the same pass id
    // during the read returns at once.
    m_lastRefreshPassId = passId;
    TakeInput(GetInput(kSelectorInput)->GetBoolean(passId) ? 1 : 0, passId);
}

void CInstAllSelect::L2R_TriggerId(int32_t passId, int index)
{
    const bool selector = GetInput(kSelectorInput)->GetBoolean(passId);
    bool fire = false;
    switch (index)
    {
    case 0:
        fire = !selector;
        break;
    case 1:
        fire = selector;
        break;
    case kSelectorInput:
        // Compared with the state at the last selector trigger, not at the last value request:
        // with false stored, triggers that find true, true, false fire, stay silent and fire.
        fire = selector != m_lastSelector;
        m_lastSelector = selector;
        break;
    default:
        break;
    }
    if (fire)
        TriggerOutput(*this, 0, passId);
}
