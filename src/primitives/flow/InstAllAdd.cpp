/*
 * Combines single pairs of operands and keeps no state; the two presence flags are ignored, so an
 * absent operand simply contributes whatever value is passed for it.
 */
#include "primitives/flow/InstAllAdd.h"

#include "primitives/flow/MathsTypeTables.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr CInstAllBase::LegacyTypeId kAddLegacyIds[] = {
    {59, {kCtFloat, kCtFloat}},
    {127, {}},
    {128, {kCtString, kCtString}, false},
    {292, {kCtInt, kCtInt}},
    {359, {kCtFloatArray, kCtFloat}, false},
    {360, {kCtFloatArray, kCtFloatArray}},
};

} // namespace

const MathsMember CInstAllAdd::kMember = {
    1042,
    20058,
    "Add",
    20057,
    "Adds two values: numbers, texts (joined), points, areas and arrays of them element by "
    "element.",
    kAddLegacyIds,
    0,
    &AddTypeTable};

float CInstAllAdd::ComputeFloat(float first, float second, bool, bool)
{
    return first + second;
}

int32_t CInstAllAdd::ComputeInt(int32_t first, int32_t second, bool, bool)
{
    // Summed as unsigned, because signed overflow is undefined: INT32_MAX + 1 wraps to INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(second));
}

std::string CInstAllAdd::ComputeString(const std::string& first, const std::string& second, bool,
                                       bool)
{
    return first + second;
}

platform::RectF CInstAllAdd::ComputeAreaPoint(const platform::RectF& area, platform::PointF point)
{
    // Only the corner moves: area (10, 20, 30, 40) plus point (5, -5) gives (15, 15, 30, 40).
    return {area.X + point.X, area.Y + point.Y, area.Width, area.Height};
}

platform::RectF CInstAllAdd::ComputeAreaFloat(const platform::RectF& area, float value)
{
    return InflateRectF(area, value);
}
