#pragma once
// Paints one pixel of a bitmap in place on a trigger of input 4; nothing is triggered.

#include "graph/Inst.h"

class CInstSetPixel final : public CInst
{
public:
    static constexpr int16_t kTypeId = 376;
    CInstSetPixel(CInstCustom* parent, platform::PointF position);

    // Sets the pixel at x (input 1), y (input 2) of the bitmap (input 0) to the colour
    // (input 3); nothing outside the bitmap, without a bitmap or without a colour.
    void L2R_TriggerId(int32_t passId, int index) override;
};
