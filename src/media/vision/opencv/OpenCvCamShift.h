#pragma once
// The library's CamShift tracker behind IVisionCamShift.

#include "media/vision/VisionLibrary.h"

#include <opencv2/core.hpp>

class COpenCvCamShift : public IVisionCamShift
{
public:
    static constexpr int kHistogramBins = 30;

    void Learn(const CVisionImage& frame, const VisionRect& window,
               const Settings& settings) override;
    VisionBox Track(const CVisionImage& frame, VisionRect& window,
                    const Settings& settings) override;
    bool HasHistogram() const override { return !m_histogram.empty(); }

private:
    // The hue plane of the frame and the mask of the pixels whose saturation and value pass.
    void UpdateHueImage(const cv::Mat& frame, const Settings& settings);

    // The size of the frame of the first start, which the work images keep.
    cv::Size m_workSize;
    cv::Mat m_hsv;
    cv::Mat m_hue;
    cv::Mat m_mask;
    cv::Mat m_probability;
    cv::Mat m_histogram;
};
