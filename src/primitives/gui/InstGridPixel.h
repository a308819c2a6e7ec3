#pragma once
// Grid units to pixels (times 8) and back, for floats, points, areas and their arrays. Made
// under an older id, the input keeps the type that id fixed: Float for 422 and 424, Area for
// 423 and 425.

#include "graph/InstAllMaths2.h"
#include "primitives/flow/MathsMember.h"

class CInstGridToPixel final : public CMathsMember<CInstGridToPixel, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstPixelToGrid final : public CMathsMember<CInstPixelToGrid, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};
