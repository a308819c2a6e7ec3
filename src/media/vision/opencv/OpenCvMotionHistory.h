#pragma once
// The library's motion templates behind IVisionMotionHistory: the difference between each frame
// and the one three frames older, thresholded into a silhouette, builds a history of when each
// pixel last moved; the history's gradient gives the directions, and its segmentation the
// moving regions.

#include "media/vision/VisionLibrary.h"

#include <opencv2/core.hpp>

#include <array>

class COpenCvMotionHistory : public IVisionMotionHistory
{
public:
    // Frames in the ring: the silhouette compares a frame with the one this many minus one
    // steps older.
    static constexpr int kFrameCount = 4;

    std::vector<VisionBox> Update(const CVisionImage& frame, double now, const Settings& settings,
                                  CVisionImage& destination) override;

private:
    void Restart(const cv::Size& size);

    std::array<cv::Mat, kFrameCount> m_ring;
    cv::Mat m_history;     // 32-bit float: when each pixel last moved
    cv::Mat m_orientation; // 32-bit float: direction of the history's gradient, in degrees
    cv::Mat m_mask;        // 8-bit: where the orientation is valid
    cv::Mat m_segments;    // 32-bit float: the region of each pixel
    int m_last = 0;
};
