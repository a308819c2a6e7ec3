/*
 * Forwards value requests from the output to input 0 and treats triggers separately. The shared
 * base class answers its value getters through Source and keeps no copy: the pass id goes upstream
 * unchanged, and a returned pointer is whatever the input supplied. The blocker and the switch add
 * their type tables and presets, and the switch also a handler that tests its Boolean input on
 * each trigger at input 0. RegisterTriggerGates makes both creatable from the same id tables that
 * their constructors read.
 */
#include "primitives/flow/InstAllTriggerGate.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

namespace
{

// The types preset input 0 for a component created under an older id: 561, for example, starts as
// String. The constructor and RegisterTriggerGates both use this list, so a new entry takes effect
// in both places.
constexpr CInstAllBase::LegacyTypeId kBlockerLegacyIds[] = {
    {67, {kCtFloat}}, {561, {kCtString}}, {562, {kCtInt}}, {563, {kCtBoolean}}};
// Id 259 selects the Trigger row, which the switch's table has and the blocker's does not.
constexpr CInstAllBase::LegacyTypeId kSwitchLegacyIds[] = {{259, {kCtTrigger}}};

// The value types both pass, in table order after Template.
constexpr int32_t kGateValueTypes[] = {kCtFloat,    kCtInt,          kCtString,    kCtBoolean,
                                       kCtPoint,    kCtArea,         kCtColour,    kCtPaintTool,
                                       kCtFont,     kCtStringFormat, kCtBitmap,    kCtFloatArray,
                                       kCtIntArray, kCtStringArray,  kCtPointArray};

} // namespace

// The common guard of the getters. A request for a type other than the output's stops here, before
// anything upstream is asked, and the callers turn the null into the empty value of their own
// type.
CConnectorIn* CInstAllTriggerGate::Source(int index, int type)
{
    return Serves(index, type) ? GetInput(0) : nullptr;
}

bool CInstAllTriggerGate::CanChangeOutputType(int)
{
    return true;
}

bool CInstAllTriggerGate::R2L_GetBoolean(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtBoolean);
    return input != nullptr && input->GetBoolean(passId);
}

int32_t CInstAllTriggerGate::R2L_GetInt(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtInt);
    return input != nullptr ? input->GetInt(passId) : 0;
}

float CInstAllTriggerGate::R2L_GetFloat(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtFloat);
    return input != nullptr ? input->GetFloat(passId) : 0.0f;
}

std::string CInstAllTriggerGate::R2L_GetString(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtString);
    return input != nullptr ? input->GetString(passId) : std::string();
}

// Null means that nothing is served. Otherwise the pointer is passed on as received; the gate
// neither copies nor owns the object, and the same holds for the other getters that return
// pointers.
platform::RectF* CInstAllTriggerGate::R2L_GetArea(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtArea);
    return input != nullptr ? input->GetArea(passId) : nullptr;
}

platform::StringFormat* CInstAllTriggerGate::R2L_GetStringFormat(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtStringFormat);
    return input != nullptr ? input->R2L_GetStringFormat(passId) : nullptr;
}

// Returned by value, so a refused request gives a default-constructed point and the caller can't
// tell it from a real one.
platform::PointF CInstAllTriggerGate::R2L_GetPoint(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtPoint);
    return input != nullptr ? input->GetPoint(passId) : platform::PointF();
}

CInst::PointArray* CInstAllTriggerGate::R2L_GetPointArray(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtPointArray);
    return input != nullptr ? input->GetPointArray(passId) : nullptr;
}

platform::Color* CInstAllTriggerGate::R2L_GetColor(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtColour);
    return input != nullptr ? input->GetColor(passId) : nullptr;
}

CPaintTool* CInstAllTriggerGate::R2L_GetPaintTool(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtPaintTool);
    return input != nullptr ? input->R2L_GetPaintTool(passId) : nullptr;
}

platform::Font* CInstAllTriggerGate::R2L_GetFont(int32_t passId, float zoom, int index)
{
    CConnectorIn* input = Source(index, kCtFont);
    return input != nullptr ? input->R2L_GetFont(passId, zoom) : nullptr;
}

platform::Bitmap* CInstAllTriggerGate::R2L_GetBitmap(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtBitmap);
    return input != nullptr ? input->GetBitmap(passId) : nullptr;
}

// A refused array request gives null, not an empty array, so a consumer has to test the pointer
// before using it.
CInst::IntArray* CInstAllTriggerGate::R2L_GetIntArray(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtIntArray);
    return input != nullptr ? input->GetIntArray(passId) : nullptr;
}

CInst::FloatArray* CInstAllTriggerGate::R2L_GetFloatArray(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtFloatArray);
    return input != nullptr ? input->GetFloatArray(passId) : nullptr;
}

CInst::StringArray* CInstAllTriggerGate::R2L_GetStringArray(int32_t passId, int index)
{
    CConnectorIn* input = Source(index, kCtStringArray);
    return input != nullptr ? input->GetStringArray(passId) : nullptr;
}

// CInstAllTriggerBlocker -----------------------------------------------------------------------

CInstAllTriggerBlocker::CInstAllTriggerBlocker(int16_t createdAs, CInstCustom* parent,
                                               platform::PointF position)
    : CInstAllTriggerGate(kTypeId, parent, position)
{
    // The base was given kTypeId whatever id was asked for, so the older id matters only here,
    // where it picks the preset type.
    ApplyLegacyTypeId(createdAs, kBlockerLegacyIds);
}

std::string CInstAllTriggerBlocker::GetName()
{
    return ComponentText(20172, "Trigger Blocker");
}

std::string CInstAllTriggerBlocker::GetHelpText()
{
    return ComponentText(20171, "Passes its value on but never a trigger.");
}

bool CInstAllTriggerBlocker::CanChangeInputType(int)
{
    return true;
}

const CInstAllBase::TypeTable& CInstAllTriggerBlocker::BuildTypeTable()
{
    static const TypeTable table = []
    {
        // Template comes first, then one row for each value type with equal input and output.
        // There is no Trigger row, as such a connection would have no value to pass on.
        TypeTable rows = {{kCtTemplate, kCtTemplate}};
        for (int32_t type : kGateValueTypes)
            rows.push_back({type, type});
        return rows;
    }();
    return table;
}

// CInstAllTriggerSwitch ------------------------------------------------------------------------

CInstAllTriggerSwitch::CInstAllTriggerSwitch(int16_t createdAs, CInstCustom* parent,
                                             platform::PointF position)
    : CInstAllTriggerGate(kTypeId, parent, position)
{
    ApplyLegacyTypeId(createdAs, kSwitchLegacyIds);
}

std::string CInstAllTriggerSwitch::GetName()
{
    return ComponentText(20174, "Trigger Switch");
}

std::string CInstAllTriggerSwitch::GetHelpText()
{
    return ComponentText(20173, "Passes triggers from its value input only while its Boolean "
                                "input is true; the value passes always.");
}

bool CInstAllTriggerSwitch::CanChangeInputType(int index)
{
    return index == 0;
}

// A trigger at the Boolean input sends nothing on, and a trigger refused at input 0 is not stored,
// so turning the gate on later releases nothing. The gate is read with the trigger's own pass id
// at the moment of arrival, and a missing connector counts as false.
void CInstAllTriggerSwitch::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* gate = GetInput(1);
    if (index == 0 && gate != nullptr && gate->GetBoolean(passId))
        TriggerFirstOutput(passId);
}

const CInstAllBase::TypeTable& CInstAllTriggerSwitch::BuildTypeTable()
{
    static const TypeTable table = []
    {
        // The second column is Boolean in every row because that input's type is fixed; a choice
        // at input 0 moves the output's type along with it.
        TypeTable rows = {{kCtTemplate, kCtBoolean, kCtTemplate},
                          {kCtTrigger, kCtBoolean, kCtTrigger}};
        for (int32_t type : kGateValueTypes)
            rows.push_back({type, kCtBoolean, type});
        return rows;
    }();
    return table;
}

void RegisterTriggerGates(CFactoryTable& table)
{
    table.Register<CInstAllTriggerBlocker>(CInstAllTriggerBlocker::kTypeId);
    // The older ids lead to the same class, whose constructor then receives the id and applies its
    // preset.
    for (const CInstAllBase::LegacyTypeId& legacy : kBlockerLegacyIds)
        table.Register<CInstAllTriggerBlocker>(legacy.typeId);
    table.Register<CInstAllTriggerSwitch>(CInstAllTriggerSwitch::kTypeId);
    for (const CInstAllBase::LegacyTypeId& legacy : kSwitchLegacyIds)
        table.Register<CInstAllTriggerSwitch>(legacy.typeId);
}
