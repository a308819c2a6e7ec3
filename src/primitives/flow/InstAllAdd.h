#pragma once
// Adds whatever its links carry: numbers, texts (joined), points, areas (moved by a point,
// grown by a number on every side) and arrays of them, element by element.

#include "graph/InstAllMaths3.h"
#include "primitives/flow/MathsMember.h"

class CInstAllAdd final : public CMathsMember<CInstAllAdd, CInstAllMaths3>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    // A missing array element counts as 0, or as the empty text.
    float ComputeFloat(float first, float second, bool a, bool b) override;
    int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b) override;
    std::string ComputeString(const std::string& first, const std::string& second, bool a,
                              bool b) override;
    platform::RectF ComputeAreaPoint(const platform::RectF& area, platform::PointF point) override;
    platform::RectF ComputeAreaFloat(const platform::RectF& area, float value) override;
};
