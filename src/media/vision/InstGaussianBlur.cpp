/*
 * Turns the inputs into kernel sides and sigmas the library accepts while the pass runs, then
 * returns a closure holding those values for the blur itself.
 */
#include "media/vision/InstGaussianBlur.h"

#include "media/vision/VisionLibrary.h"
#include "primitives/gui/InputValues.h"

CInstGaussianBlur::CInstGaussianBlur(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

int CInstGaussianBlur::KernelSideOf(int32_t side, int32_t frameSide)
{
    // For a frame side of 100 the longest kernel is 201; 202 becomes 0 and then 1, which leaves
    // that axis unsmoothed. The 64-bit sum cannot overflow for large sides.
    if (side < 0 || int64_t(side) > 2 * int64_t(frameSide) + 1)
        side = 0;
    return side % 2 == 0 ? side + 1 : side;
}

double CInstGaussianBlur::SigmaOf(float sigma)
{
    return sigma < 0 ? 0.0 : double(sigma);
}

CInstOpenCVProcessor::OutsideStep CInstGaussianBlur::PrepareOutsideStep(const CVisionImage& input,
                                                                        int32_t stepPassId)
{
    // The input frame serves only for its size here; the pixels come with the closure's own frame
    // argument.
    const int kernelWidth = KernelSideOf(InputInt(*this, 1, stepPassId), input.GetWidth());
    const int kernelHeight = KernelSideOf(InputInt(*this, 2, stepPassId), input.GetHeight());
    const double sigmaX = SigmaOf(InputFloat(*this, 3, stepPassId));
    const double sigmaY = SigmaOf(InputFloat(*this, 4, stepPassId));
    return [=](const CVisionImage& frame, CVisionImage& output) -> StepResults
    {
        LoadedVisionLibrary().GaussianBlur(frame, output, kernelWidth, kernelHeight, sigmaX,
                                           sigmaY);
        return {};
    };
}
