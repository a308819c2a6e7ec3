#include "media/vision/CamShiftTracker.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>

struct CCamShiftTracker::Images
{
    cv::Mat hsv;
    cv::Mat hue;
    cv::Mat mask;
    cv::Mat probability;
    cv::Mat histogram;
};

CCamShiftTracker::CCamShiftTracker() : m_images(std::make_unique<Images>()) {}

CCamShiftTracker::~CCamShiftTracker() = default;

bool CCamShiftTracker::HasHistogram() const
{
    return !m_images->histogram.empty();
}

void CCamShiftTracker::UpdateHueImage(const cv::Mat& frame)
{
    Images& images = *m_images;
    cv::cvtColor(frame, images.hsv, cv::COLOR_BGR2HSV);
    // Upper bounds exclusive: one below them on the 8-bit scale.
    const int valueLow = std::min(m_valueMinimum, m_valueMaximum);
    const int valueHigh = std::max(m_valueMinimum, m_valueMaximum) - 1;
    cv::inRange(images.hsv, cv::Scalar(0, m_saturationMinimum, valueLow),
                cv::Scalar(179, 255, valueHigh), images.mask);
    images.hue.create(frame.size(), CV_8UC1);
    cv::extractChannel(images.hsv, images.hue, 0);
}

void CCamShiftTracker::StartTracking(const cv::Mat& frame, const Window& window)
{
    UpdateHueImage(frame);
    Images& images = *m_images;
    const cv::Rect area(window.x, window.y, window.width, window.height);
    const cv::Mat hue = images.hue(area);
    const cv::Mat mask = images.mask(area);
    const int bins = kHistogramBins;
    const float range[] = {m_hueMinimum, m_hueMaximum};
    const float* ranges[] = {range};
    cv::calcHist(&hue, 1, nullptr, mask, images.histogram, 1, &bins, ranges, true, false);
    double maximum = 0;
    cv::minMaxLoc(images.histogram, nullptr, &maximum);
    images.histogram.convertTo(images.histogram, -1, maximum > 0 ? 255.0 / maximum : 0.0);
    m_window = window;
}

CCamShiftTracker::Box CCamShiftTracker::Track(const cv::Mat& frame)
{
    UpdateHueImage(frame);
    Images& images = *m_images;
    const float range[] = {m_hueMinimum, m_hueMaximum};
    const float* ranges[] = {range};
    cv::calcBackProject(&images.hue, 1, nullptr, images.histogram, images.probability, ranges);
    cv::bitwise_and(images.probability, images.mask, images.probability);
    cv::Rect window(m_window.x, m_window.y, m_window.width, m_window.height);
    const cv::RotatedRect box =
        cv::CamShift(images.probability, window,
                     cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 10, 1.0));
    m_window = {window.x, window.y, window.width, window.height};
    return {box.center.x, box.center.y, box.size.width, box.size.height, -box.angle};
}
