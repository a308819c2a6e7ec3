/*
 * Reads the thresholds and the aperture during the pass and hands back a closure that runs the
 * Canny search later.
 */
#include "media/vision/InstCannyEdge.h"

#include "media/vision/VisionLibrary.h"
#include "primitives/gui/InputValues.h"

CInstCannyEdge::CInstCannyEdge(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

// Whatever the selector, the result is 3, 5 or 7, the Sobel aperture sizes that OpenCV's Canny
// accepts.
int CInstCannyEdge::ApertureOf(int32_t selector)
{
    if (selector <= 0)
        return 3;
    return selector == 1 ? 5 : 7;
}

CInstOpenCVProcessor::OutsideStep CInstCannyEdge::PrepareOutsideStep(const CVisionImage&,
                                                                     int32_t stepPassId)
{
    const float first = InputFloat(*this, 1, stepPassId);
    const float second = InputFloat(*this, 2, stepPassId);
    const int aperture = ApertureOf(InputInt(*this, 3, stepPassId));
    // Captured by value, because the inputs must not be read again outside the pass.
    return [=](const CVisionImage& frame, CVisionImage& output) -> StepResults
    {
        LoadedVisionLibrary().Canny(frame, output, first, second, aperture);
        return {};
    };
}
