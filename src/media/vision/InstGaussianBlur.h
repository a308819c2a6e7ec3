#pragma once
// A frame smoothed with a Gaussian kernel; the output keeps the frame's size and type.
//
// Inputs: 0 Bitmap frame, 1 Int kernel width, 2 Int kernel height, 3 Float sigma x, 4 Float
// sigma y. Outputs: 0 Bitmap blurred frame.

#include "media/vision/InstOpenCVProcessor.h"

class CInstGaussianBlur : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 595;
    CInstGaussianBlur(CInstCustom* parent, platform::PointF position);

    // The blur runs outside every pass: a kernel within the limits may take seconds.
    OutsideStep PrepareOutsideStep(const CVisionImage& input, int32_t stepPassId) override;

    // A kernel side of the input for a frame side: negative counts as 0, an even one grows by
    // 1. A kernel that would reach past the whole frame on both sides of a pixel (longer than
    // twice the frame side and one) adds only reflections at a cost that grows with it: it is
    // refused as a negative side is.
    static int KernelSideOf(int32_t side, int32_t frameSide);
    // A sigma of the input: negative counts as 0 (the library derives it from the kernel).
    static double SigmaOf(float sigma);
};
