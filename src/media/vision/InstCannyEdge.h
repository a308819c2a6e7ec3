#pragma once
// The edge map of a frame (one channel, 8-bit).
//
// Inputs: 0 Bitmap frame, 1 Float first threshold, 2 Float second threshold, 3 Int aperture
// selector (0 or less: 3, 1: 5, 2 or more: 7). Outputs: 0 Bitmap edge map.

#include "media/vision/InstOpenCVProcessor.h"

class CInstCannyEdge : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 650;
    CInstCannyEdge(CInstCustom* parent, platform::PointF position);

    // The edge search runs outside every pass.
    OutsideStep PrepareOutsideStep(const CVisionImage& input, int32_t stepPassId) override;

    // The aperture of the selector.
    static int ApertureOf(int32_t selector);
};
