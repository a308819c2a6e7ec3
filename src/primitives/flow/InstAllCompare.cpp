/*
 * Compares two values under one of five operators for two component classes: CInstAllCompare
 * answers a Boolean pull, and CInstAllCompareTrigger lets a trigger through when the comparison
 * holds. Both turn their type id into an operator in the constructor, and that operator then picks
 * the texts, the type table and the test. Both get their result from EvaluateComparison, which
 * reads the two inputs by the type of input 0 and tests them with the scalar, string or array
 * helpers. The enum values, the type ids and the rows of kOperatorTexts share one order and must
 * stay in step.
 */
#include "primitives/flow/InstAllCompare.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/draw/Color.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

using Legacy = CInstAllBase::LegacyTypeId;

// Older compare ids: each names an operator and presets input 0.
struct LegacyCompare
{
    // The old id with the type it gives input 0; the constructor hands this part alone to
    // ApplyLegacyTypeId.
    Legacy legacy;
    CompareOperator op;
};

// The operator cannot be worked out from these ids by offset, so each row states it. 311, for
// example, becomes kGreater and so type id 1048 + 3 = 1051; 208 and 309 are both "less" and differ
// in type alone.
constexpr LegacyCompare kLegacyCompares[] = {
    {{95, {kCtInt}}, CompareOperator::kEqual},
    {{208, {kCtFloat}}, CompareOperator::kLess},
    {{309, {kCtInt}}, CompareOperator::kLess},
    {{310, {kCtInt}}, CompareOperator::kLessOrEqual},
    {{311, {kCtInt}}, CompareOperator::kGreater},
    {{312, {kCtInt}}, CompareOperator::kGreaterOrEqual},
    {{313, {kCtFloat}}, CompareOperator::kEqual},
    {{314, {kCtString}}, CompareOperator::kEqual},
    {{315, {kCtFloat}}, CompareOperator::kLessOrEqual},
    {{316, {kCtFloat}}, CompareOperator::kGreater},
    {{317, {kCtFloat}}, CompareOperator::kGreaterOrEqual},
};

// The operator of an id of the family that starts at first; a legacy id by the table.
CompareOperator OperatorOf(int16_t typeId, int16_t first)
{
    // Ids in the family map by offset: 1050 in the family at 1048 gives 2, kLessOrEqual. The bound
    // of five has to grow with the enum.
    if (typeId >= first && typeId < first + 5)
        return static_cast<CompareOperator>(typeId - first);
    for (const LegacyCompare& entry : kLegacyCompares)
        if (entry.legacy.typeId == typeId)
            return entry.op;
    // An id found in neither place counts as "equal", so the result is one of the five operators
    // and can index kOperatorTexts.
    return CompareOperator::kEqual;
}

// Reverses the offset step in OperatorOf: kGreater in the family at 622 gives 625.
int16_t IdOf(CompareOperator op, int16_t first)
{
    return static_cast<int16_t>(first + static_cast<int>(op));
}

// Names and help texts, per operator: name id and operator help id of each form.
struct OperatorTexts
{
    // The text ids differ between the Boolean form and the trigger form, while name and help below
    // serve both.
    unsigned compareName;
    unsigned compareHelp;
    unsigned triggerName;
    unsigned triggerHelp;
    const char* name;
    const char* help;
};

// Indexed by the operator's value, so the rows follow the enum; the text ids themselves do not run
// in that order.
constexpr std::array<OperatorTexts, 5> kOperatorTexts = {{
    {20097, 20087, 20299, 20289, "Equal", "Equal:"},
    {20095, 20090, 20297, 20292, "Less", "Less than:"},
    {20093, 20088, 20295, 20290, "Less or Equal", "Less than or equal:"},
    {20096, 20091, 20298, 20293, "Greater", "Greater than:"},
    {20094, 20089, 20296, 20291, "Greater or Equal", "Greater than or equal:"},
}};

// Applies the operator directly, so a float NaN on either side makes all five operators false. For
// Booleans, false orders before true.
template <typename T> bool Holds(CompareOperator op, const T& a, const T& b)
{
    switch (op)
    {
    case CompareOperator::kEqual:
        return a == b;
    case CompareOperator::kLess:
        return a < b;
    case CompareOperator::kLessOrEqual:
        return a <= b;
    case CompareOperator::kGreater:
        return a > b;
    case CompareOperator::kGreaterOrEqual:
        return a >= b;
    }
    // Reached only by a value outside the enum.
    return false;
}

// Strings compare as bytes, case-sensitively; the operator is applied to the result against 0.
int CompareBytes(const std::string& a, const std::string& b)
{
    // Only the shared length is compared, and bytes count as unsigned: "Z" (90) comes before "a"
    // (97).
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (order != 0)
        return order;
    // When the shared part is equal the shorter string comes first: "ab" against "abc" gives -1,
    // and two empty strings give 0.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Overload resolution prefers this non-template form for strings, so the elements of string arrays
// in ArraysHold go through CompareBytes as well.
bool HoldsFor(CompareOperator op, const std::string& a, const std::string& b)
{
    return Holds(op, CompareBytes(a, b), 0);
}
template <typename T> bool HoldsFor(CompareOperator op, const T& a, const T& b)
{
    return Holds(op, a, b);
}

// Arrays: none missing, the same length, and every element pair passes; an element pair
// fails "less" where the left is greater than or equal, so a NaN fails only "equal".
template <typename T>
bool ArraysHold(CompareOperator op, const std::vector<T>* a, const std::vector<T>* b)
{
    // A missing array fails even against another missing one, while two empty arrays skip the loop
    // and so hold for every operator, "less" included.
    if (a == nullptr || b == nullptr || a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i)
    {
        const T& left = (*a)[i];
        const T& right = (*b)[i];
        bool fails = false;
        // The ordering cases test the opposite, with the sides swapped for the two "greater"
        // operators. {1, 2} is less than {2, 3}, but {1, 5} is not, because 5 >= 3 fails the
        // second pair. With a NaN the opposite test is false and the pair passes, unlike a NaN in
        // the plain float comparison.
        switch (op)
        {
        case CompareOperator::kEqual:
            fails = !HoldsFor(op, left, right);
            break;
        case CompareOperator::kLess:
            fails = HoldsFor(CompareOperator::kGreaterOrEqual, left, right);
            break;
        case CompareOperator::kLessOrEqual:
            fails = HoldsFor(CompareOperator::kGreater, left, right);
            break;
        case CompareOperator::kGreater:
            fails = HoldsFor(CompareOperator::kGreaterOrEqual, right, left);
            break;
        case CompareOperator::kGreaterOrEqual:
            fails = HoldsFor(CompareOperator::kGreater, right, left);
            break;
        }
        if (fails)
            return false;
    }
    return true;
}

bool SamePoint(platform::PointF a, platform::PointF b)
{
    return a.X == b.X && a.Y == b.Y;
}

// A null colour counts as opaque black, so it equals an input that delivers that colour.
uint32_t ColourOf(CConnectorIn& input, int32_t passId)
{
    platform::Color* colour = input.GetColor(passId);
    return colour != nullptr ? colour->GetValue() : 0xFF000000u;
}

// Returns a copy, so the caller can hold both rectangles side by side; null becomes a default
// rectangle.
platform::RectF AreaOf(CConnectorIn& input, int32_t passId)
{
    platform::RectF* area = input.GetArea(passId);
    return area != nullptr ? *area : platform::RectF();
}

// Lists the types that have an order. Colours, areas, points and point arrays are left out because
// EvaluateComparison answers false for them under any operator but equal.
const CInstAllBase::TypeTable& OrderingTable(int32_t output)
{
    // Function statics: each table is built once, on the first call, and lives on, so the returned
    // reference stays valid.
    static const CInstAllBase::TypeTable boolean =
        UniformTypeRows({kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtFloatArray,
                         kCtIntArray, kCtStringArray},
                        2, {kCtBoolean});
    static const CInstAllBase::TypeTable trigger =
        UniformTypeRows({kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtFloatArray,
                         kCtIntArray, kCtStringArray},
                        2, {kCtTrigger});
    return output == kCtBoolean ? boolean : trigger;
}

// The ordering types plus the four that can only be tested for equality. A type added here also
// needs a case in EvaluateComparison, or it compares as false.
const CInstAllBase::TypeTable& EqualityTable(int32_t output)
{
    static const CInstAllBase::TypeTable boolean =
        UniformTypeRows({kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtFloatArray,
                         kCtIntArray, kCtStringArray, kCtColour, kCtArea, kCtPoint, kCtPointArray},
                        2, {kCtBoolean});
    static const CInstAllBase::TypeTable trigger =
        UniformTypeRows({kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtFloatArray,
                         kCtIntArray, kCtStringArray, kCtColour, kCtArea, kCtPoint, kCtPointArray},
                        2, {kCtTrigger});
    return output == kCtBoolean ? boolean : trigger;
}

const CInstAllBase::TypeTable& TableFor(CompareOperator op, int32_t output)
{
    return op == CompareOperator::kEqual ? EqualityTable(output) : OrderingTable(output);
}

} // namespace

// Input 1 is read as the type of input 0, whatever its own type is. A missing input or a type
// without a case gives false.
bool EvaluateComparison(CInst& component, CompareOperator op, int32_t passId)
{
    CConnectorIn* left = component.GetInput(0);
    CConnectorIn* right = component.GetInput(1);
    if (left == nullptr || right == nullptr)
        return false;
    const bool equal = op == CompareOperator::kEqual;
    switch (left->GetType())
    {
    case kCtInt:
        return Holds(op, left->GetInt(passId), right->GetInt(passId));
    case kCtFloat:
        return Holds(op, left->GetFloat(passId), right->GetFloat(passId));
    case kCtBoolean:
        return Holds(op, left->GetBoolean(passId), right->GetBoolean(passId));
    case kCtString:
        return HoldsFor(op, left->GetString(passId), right->GetString(passId));
    case kCtIntArray:
        return ArraysHold(op, left->GetIntArray(passId), right->GetIntArray(passId));
    case kCtFloatArray:
        return ArraysHold(op, left->GetFloatArray(passId), right->GetFloatArray(passId));
    case kCtStringArray:
        return ArraysHold(op, left->GetStringArray(passId), right->GetStringArray(passId));
    case kCtColour:
        // The operator is tested first, so an ordering operator returns false without reading the
        // colours.
        return equal && ColourOf(*left, passId) == ColourOf(*right, passId);
    case kCtArea:
    {
        if (!equal)
            return false;
        const platform::RectF a = AreaOf(*left, passId);
        const platform::RectF b = AreaOf(*right, passId);
        // Exact comparison of all four fields, with no tolerance.
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
    }
    case kCtPoint:
        return equal && SamePoint(left->GetPoint(passId), right->GetPoint(passId));
    case kCtPointArray:
    {
        if (!equal)
            return false;
        const CInst::PointArray* a = left->GetPointArray(passId);
        const CInst::PointArray* b = right->GetPointArray(passId);
        // The four-iterator form of std::equal also compares the lengths, so 2 points never equal
        // 3. As in ArraysHold, two missing arrays are not equal.
        return a != nullptr && b != nullptr &&
               std::equal(a->begin(), a->end(), b->begin(), b->end(), SamePoint);
    }
    default:
        return false;
    }
}

// CInstAllCompare ------------------------------------------------------------------------------

CInstAllCompare::CInstAllCompare(int16_t createdAs, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(IdOf(OperatorOf(createdAs, kFirstTypeId), kFirstTypeId), parent, position),
      m_operator(OperatorOf(createdAs, kFirstTypeId))
{
    // The base was built with the operator's id, so the id the component was created with is
    // passed on separately: for 310 the base gets 1050, and the table row supplies the integer
    // type. m_operator is not set until the base exists, which is why OperatorOf runs for the base
    // argument too.
    std::array<Legacy, std::size(kLegacyCompares)> legacyIds;
    for (size_t i = 0; i < legacyIds.size(); ++i)
        legacyIds[i] = kLegacyCompares[i].legacy;
    ApplyLegacyTypeId(createdAs, legacyIds);
}

// Registers the ids from 1048 to 1052 and then each old id, so that a request for an old id still
// reaches the constructor that converts it.
void CInstAllCompare::Register(CFactoryTable& table)
{
    table.RegisterRange<CInstAllCompare>(kFirstTypeId, kFirstTypeId + 4);
    for (const LegacyCompare& entry : kLegacyCompares)
        table.Register<CInstAllCompare>(entry.legacy.typeId);
}

std::string CInstAllCompare::GetName()
{
    const OperatorTexts& texts = kOperatorTexts[size_t(m_operator)];
    return ComponentText(texts.compareName, texts.name);
}

std::string CInstAllCompare::GetHelpText()
{
    const OperatorTexts& texts = kOperatorTexts[size_t(m_operator)];
    return ComponentText(texts.compareHelp, texts.help) + " " +
           ComponentText(20092, "true when the comparison of the two inputs holds.");
}

void CInstAllCompare::Load(platform::Archive& archive, int version)
{
    // 150 is passed on as 147, while 152 goes through unchanged. Only the number the base sees is
    // altered, to make it read the older layout.
    CInstAllBase::Load(archive, version >= 148 && version <= 151 ? 147 : version);
}

bool CInstAllCompare::CanChangeInputType(int)
{
    return true;
}

bool CInstAllCompare::R2L_GetBoolean(int32_t passId, int index)
{
    // A pull that the output does not serve as a Boolean gets false before the inputs are read.
    if (!Serves(index, kCtBoolean))
        return false;
    return EvaluateComparison(*this, m_operator, passId);
}

void CInstAllCompare::L2R_TriggerId(int32_t passId, int)
{
    // A second trigger with the same pass id is dropped. A receiver that wants the result pulls it
    // through R2L_GetBoolean.
    if (IsNewPass(passId, m_lastPassId))
        TriggerFirstOutput(passId);
}

const CInstAllBase::TypeTable& CInstAllCompare::BuildTypeTable()
{
    // The operator decides which input types are on offer: "equal" has four more than the others.
    return TableFor(m_operator, kCtBoolean);
}

// CInstAllCompareTrigger -----------------------------------------------------------------------

CInstAllCompareTrigger::CInstAllCompareTrigger(int16_t typeCode, CInstCustom* parent,
                                               platform::PointF position)
    : CInstAllBase(IdOf(OperatorOf(typeCode, kFirstTypeId), kFirstTypeId), parent, position),
      m_operator(OperatorOf(typeCode, kFirstTypeId))
{
}

std::string CInstAllCompareTrigger::GetName()
{
    const OperatorTexts& texts = kOperatorTexts[size_t(m_operator)];
    return ComponentText(texts.triggerName, texts.name);
}

std::string CInstAllCompareTrigger::GetHelpText()
{
    const OperatorTexts& texts = kOperatorTexts[size_t(m_operator)];
    return ComponentText(texts.triggerHelp, texts.help) + " " +
           ComponentText(20294, "fires when a trigger arrives and the comparison holds.");
}

bool CInstAllCompareTrigger::CanChangeInputType(int)
{
    return true;
}

void CInstAllCompareTrigger::L2R_TriggerId(int32_t passId, int)
{
    // The pass test stands first, so a repeated pass id is dropped before the inputs are read. A
    // comparison that fails sends nothing.
    if (IsNewPass(passId, m_lastPassId) && EvaluateComparison(*this, m_operator, passId))
        TriggerFirstOutput(passId);
}

const CInstAllBase::TypeTable& CInstAllCompareTrigger::BuildTypeTable()
{
    // Same input types as the Boolean form, with a trigger as the output.
    return TableFor(m_operator, kCtTrigger);
}
