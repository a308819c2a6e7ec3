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

    bool Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId) override;

    // A kernel side of the input: negative counts as 0, an even one grows by 1.
    static int KernelSideOf(int32_t side);
    // A sigma of the input: negative counts as 0 (the library derives it from the kernel).
    static double SigmaOf(float sigma);
};
