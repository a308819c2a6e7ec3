#include "media/vision/InstCannyEdge.h"

#include "primitives/gui/InputValues.h"

#include <opencv2/imgproc.hpp>

CInstCannyEdge::CInstCannyEdge(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

int CInstCannyEdge::ApertureOf(int32_t selector)
{
    if (selector <= 0)
        return 3;
    return selector == 1 ? 5 : 7;
}

bool CInstCannyEdge::Apply(const cv::Mat& input, cv::Mat& output, int32_t stepPassId)
{
    const float first = InputFloat(*this, 1, stepPassId);
    const float second = InputFloat(*this, 2, stepPassId);
    const int aperture = ApertureOf(InputInt(*this, 3, stepPassId));
    cv::Mat grey;
    if (input.channels() > 1)
        cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
    else
        grey = input;
    cv::Canny(grey, output, first, second, aperture, false);
    return true;
}
