#include "media/vision/opencv/OpenCvCamShift.h"

#include "media/vision/opencv/ImageViews.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>

namespace
{

// The window as a region of interest of an image of the size: the library refuses a window of
// negative size or one that lies wholly past the image's edges, and clips the rest to them.
cv::Rect RegionOfInterest(const VisionRect& window, const cv::Size& size)
{
    CV_Assert(window.width >= 0 && window.height >= 0 && window.x < size.width &&
              window.y < size.height && window.x + window.width >= int(window.width > 0) &&
              window.y + window.height >= int(window.height > 0));
    return cv::Rect(window.x, window.y, window.width, window.height) &
           cv::Rect(0, 0, size.width, size.height);
}

} // namespace

void COpenCvCamShift::UpdateHueImage(const cv::Mat& frame, const Settings& settings)
{
    // The work images keep the size of the first frame: a frame of another size is refused,
    // as converting into them would be.
    CV_Assert(frame.size() == m_workSize);
    cv::cvtColor(frame, m_hsv, cv::COLOR_BGR2HSV);
    // Upper bounds exclusive: one below them on the 8-bit scale.
    const int valueLow = std::min(settings.valueMinimum, settings.valueMaximum);
    const int valueHigh = std::max(settings.valueMinimum, settings.valueMaximum) - 1;
    cv::inRange(m_hsv, cv::Scalar(0, settings.saturationMinimum, valueLow),
                cv::Scalar(179, 255, valueHigh), m_mask);
    m_hue.create(frame.size(), CV_8UC1);
    cv::extractChannel(m_hsv, m_hue, 0);
}

void COpenCvCamShift::Learn(const CVisionImage& frame, const VisionRect& window,
                            const Settings& settings)
{
    RunLibrary(
        [&]
        {
            const cv::Mat image = AsLibraryImage(frame);
            if (m_workSize.empty())
                m_workSize = image.size();
            UpdateHueImage(image, settings);
            const cv::Rect area = RegionOfInterest(window, m_workSize);
            const cv::Mat hue = m_hue(area);
            const cv::Mat mask = m_mask(area);
            const int bins = kHistogramBins;
            const float range[] = {settings.hueMinimum, settings.hueMaximum};
            const float* ranges[] = {range};
            cv::calcHist(&hue, 1, nullptr, mask, m_histogram, 1, &bins, ranges, true, false);
            double maximum = 0;
            cv::minMaxLoc(m_histogram, nullptr, &maximum);
            m_histogram.convertTo(m_histogram, -1, maximum > 0 ? 255.0 / maximum : 0.0);
        });
}

VisionBox COpenCvCamShift::Track(const CVisionImage& frame, VisionRect& window,
                                 const Settings& settings)
{
    return RunLibrary(
        [&]
        {
            UpdateHueImage(AsLibraryImage(frame), settings);
            const float range[] = {settings.hueMinimum, settings.hueMaximum};
            const float* ranges[] = {range};
            cv::calcBackProject(&m_hue, 1, nullptr, m_histogram, m_probability, ranges);
            cv::bitwise_and(m_probability, m_mask, m_probability);
            cv::Rect search(window.x, window.y, window.width, window.height);
            const cv::RotatedRect box = cv::CamShift(
                m_probability, search,
                cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 10, 1.0));
            window = {search.x, search.y, search.width, search.height};
            return VisionBox{box.center.x, box.center.y, box.size.width, box.size.height,
                             -box.angle};
        });
}
