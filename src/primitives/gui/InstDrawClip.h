#pragma once
// A view-chain component that limits the drawing of the components after it to an area,
// combined with the clip in force by a mode; the earlier clip is back once they have drawn,
// and drawing never leaves it.

#include "platform/draw/DrawEnums.h"
#include "primitives/gui/InstViewBase.h"

class CInstDrawClip : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 428;
    CInstDrawClip(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawClip(CInstCustom* parent, platform::PointF position)
        : CInstDrawClip(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 area (none: no clipping), 2 combine mode.
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
};

// The combine mode of the mode input: 0 or less intersect, 1 union, 2 complement, 3 exclude,
// 4 or more xor.
platform::CombineMode ClipCombineMode(int32_t mode);
