/*
 * Picks a text from a list of results by testing a value against a parallel list of conditions.
 * Each request reads all the settings from the inputs, turns the operator text into a comparison,
 * and compares as integers, floating-point numbers or text, depending on the type name. No result
 * is kept between requests; a trigger only passes on to the output, once per pass.
 */
#include "primitives/flow/InstIfThenElse.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Format.h"

#include <algorithm>

namespace
{

enum class Comparison
{
    kEqual,
    kLess,
    kLessOrEqual,
    kGreaterOrEqual,
    kGreater,
};

struct OperatorName
{
    const char* text;
    Comparison comparison;
};

// Any other text, the empty one included, tests equality.
constexpr OperatorName kOperators[] = {
    {"<", Comparison::kLess},
    {"<=", Comparison::kLessOrEqual},
    {">=", Comparison::kGreaterOrEqual},
    {">", Comparison::kGreater},
};

// The text must match exactly: "<" with a space beside it is not found and tests equality.
Comparison ComparisonOf(const std::string& text)
{
    for (const OperatorName& name : kOperators)
        if (text == name.text)
            return name.comparison;
    return Comparison::kEqual;
}

// The value stands on the left, so "<" with value 3 and condition 5 holds.
template <typename T> bool Holds(Comparison comparison, const T& value, const T& condition)
{
    switch (comparison)
    {
    case Comparison::kLess:
        return value < condition;
    case Comparison::kLessOrEqual:
        return value <= condition;
    case Comparison::kGreaterOrEqual:
        return value >= condition;
    case Comparison::kGreater:
        return value > condition;
    case Comparison::kEqual:
        break;
    }
    // kEqual leaves the switch to end here, so every path returns a result.
    return value == condition;
}

// The index of the first condition that holds for the value, each condition read by parse;
// -1 when none does.
template <typename T, typename Parse>
int FirstHolding(Comparison comparison, const T& value, const CInst::StringArray& conditions,
                 size_t count, Parse parse)
{
    // Order decides when several conditions hold: value 7 with ">=" and conditions 10, 5, 1 gives
    // index 1. Conditions after the first that holds are not parsed.
    for (size_t i = 0; i < count; ++i)
        if (Holds<T>(comparison, value, parse(conditions[i])))
            return static_cast<int>(i);
    return -1;
}

} // namespace

CInstIfThenElse::CInstIfThenElse(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstIfThenElse::GetName()
{
    return ComponentText(22542, "If Then Else");
}

std::string CInstIfThenElse::GetHelpText()
{
    return ComponentText(22541,
                         "Answers the result beside the first condition that the value meets, "
                         "or the default when it meets none.");
}

std::string CInstIfThenElse::R2L_GetString(int32_t passId, int)
{
    // Lowered, so that "Int" and "INT" also choose the integer comparison.
    const std::string typeName = LowerAscii(GetInput(0)->GetString(passId));
    const Comparison comparison = ComparisonOf(GetInput(2)->GetString(passId));
    const StringArray* conditions = GetInput(3)->GetStringArray(passId);
    const StringArray* results = GetInput(4)->GetStringArray(passId);
    const std::string defaultResult = GetInput(5)->GetString(passId);
    if (conditions == nullptr || results == nullptr)
        return defaultResult;
    // The shorter list sets the limit, so an index found among the conditions exists among the
    // results too. With 5 conditions and 3 results, only the first 3 are tested.
    const size_t count = std::min(conditions->size(), results->size());

    int holding = -1;
    // Any type name but int and float compares as text, character by character: there "10" is less
    // than "9".
    if (typeName == "int")
        holding = FirstHolding<int32_t>(comparison, GetInput(1)->GetInt(passId), *conditions, count,
                                        [](const std::string& c) { return platform::ToInt(c); });
    else if (typeName == "float")
        holding =
            FirstHolding<double>(comparison, GetInput(1)->GetFloat(passId), *conditions, count,
                                 [](const std::string& c) { return platform::ToDouble(c); });
    else
        holding = FirstHolding<std::string>(comparison, GetInput(1)->GetString(passId), *conditions,
                                            count, [](const std::string& c) { return c; });
    // A negative index means that no condition held, which includes the case of an empty list.
    return holding < 0 ? defaultResult : (*results)[static_cast<size_t>(holding)];
}

void CInstIfThenElse::L2R_TriggerId(int32_t passId, int)
{
    if (IsNewPass(passId, m_lastPassId))
        TriggerOutput(*this, 0, passId);
}
