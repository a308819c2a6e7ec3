#include "media/vision/InstGaussianBlur.h"

#include "primitives/gui/InputValues.h"

#include <opencv2/imgproc.hpp>

CInstGaussianBlur::CInstGaussianBlur(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position)
{
}

int CInstGaussianBlur::KernelSideOf(int32_t side)
{
    if (side < 0)
        side = 0;
    return side % 2 == 0 ? side + 1 : side;
}

double CInstGaussianBlur::SigmaOf(float sigma)
{
    return sigma < 0 ? 0.0 : double(sigma);
}

bool CInstGaussianBlur::Apply(const cv::Mat& input, cv::Mat& output, int32_t stepPassId)
{
    const cv::Size kernel(KernelSideOf(InputInt(*this, 1, stepPassId)),
                          KernelSideOf(InputInt(*this, 2, stepPassId)));
    const double sigmaX = SigmaOf(InputFloat(*this, 3, stepPassId));
    const double sigmaY = SigmaOf(InputFloat(*this, 4, stepPassId));
    cv::GaussianBlur(input, output, kernel, sigmaX, sigmaY, cv::BORDER_REFLECT_101);
    return true;
}
