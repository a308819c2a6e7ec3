#pragma once
// A view-chain component that draws a text in an area with a colour, a font (scaled by the
// zoom; without one "Arial Black" one grid unit high) and a string format (without one
// centred both ways).

#include "primitives/gui/InstViewBase.h"

class CInstDrawText : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 96;
    CInstDrawText(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawText(CInstCustom* parent, platform::PointF position)
        : CInstDrawText(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 area, 2 colour (without area or colour nothing is drawn), 3 text, 4 font,
    // 5 string format.
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
};
