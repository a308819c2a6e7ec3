#include "media/vision/MotionHistoryTracker.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <array>

namespace
{

// Regions whose width and height add up to less are never reported.
constexpr int kMinimumRegionExtent = 100;
// Nor those in which fewer than this share of the pixels moved.
constexpr double kMinimumMovingShare = 0.05;

class ProcessClock : public platform::IClock
{
public:
    uint32_t GetMilliseconds() const override
    {
        return platform::GetSystemClock().GetMilliseconds() - m_start;
    }

private:
    const uint32_t m_start = platform::GetSystemClock().GetMilliseconds();
};

// Made when the library loads, so its time counts from then.
[[maybe_unused]] const platform::IClock& g_processClock = GetProcessClock();

} // namespace

const platform::IClock& GetProcessClock()
{
    static ProcessClock& clock = *new ProcessClock;
    return clock;
}

struct CMotionHistoryTracker::Images
{
    std::array<cv::Mat, kFrameCount> ring;
    cv::Mat history;     // 32-bit float: when each pixel last moved
    cv::Mat orientation; // 32-bit float: direction of the history's gradient, in degrees
    cv::Mat mask;        // 8-bit: where the orientation is valid
    cv::Mat segments;    // 32-bit float: the region of each pixel
};

CMotionHistoryTracker::CMotionHistoryTracker(const platform::IClock& clock) : m_clock(clock) {}

CMotionHistoryTracker::~CMotionHistoryTracker() = default;

void CMotionHistoryTracker::Restart(const cv::Mat& frame)
{
    if (!m_images)
        m_images = std::make_unique<Images>();
    for (cv::Mat& slot : m_images->ring)
        slot = cv::Mat::zeros(frame.size(), CV_8UC1);
    m_images->history = cv::Mat::zeros(frame.size(), CV_32FC1);
    m_images->orientation.create(frame.size(), CV_32FC1);
    m_images->segments.create(frame.size(), CV_32FC1);
    m_images->mask.create(frame.size(), CV_8UC1);
}

void CMotionHistoryTracker::Update(const cv::Mat& frame, cv::Mat& destination, int threshold)
{
    const double now = double(m_clock.GetMilliseconds()) / 1000.0;
    if (!m_images || m_images->history.size() != frame.size())
        Restart(frame);
    Images& images = *m_images;

    if (frame.channels() == 1)
        frame.copyTo(images.ring[m_last]);
    else
        cv::cvtColor(frame, images.ring[m_last], cv::COLOR_BGR2GRAY);
    const int previous = m_last;
    m_last = (m_last + 1) % kFrameCount;
    // The oldest frame's slot becomes the silhouette.
    cv::Mat& silhouette = images.ring[m_last];
    cv::absdiff(images.ring[previous], silhouette, silhouette);
    cv::threshold(silhouette, silhouette, threshold, 1.0, cv::THRESH_BINARY);
    cv::motempl::updateMotionHistory(silhouette, images.history, now, m_duration);

    // The recent motion, brightest where newest, shown in the destination's blue channel.
    images.history.convertTo(images.mask, CV_8U, 255.0 / m_duration,
                             (m_duration - now) * 255.0 / m_duration);
    destination = cv::Mat::zeros(frame.size(), CV_8UC4);
    cv::insertChannel(images.mask, destination, 0);

    cv::motempl::calcMotionGradient(images.history, images.mask, images.orientation, m_maxTimeDelta,
                                    m_minTimeDelta, 3);
    std::vector<cv::Rect> regions;
    cv::motempl::segmentMotion(images.history, images.segments, regions, now, m_maxTimeDelta);
    // The lists change only once nothing more can fail.
    std::vector<float> centresX, centresY, widths, heights, angles;
    for (const cv::Rect& region : regions)
    {
        if (region.width + region.height < kMinimumRegionExtent)
            continue;
        const double angle = 360.0 - cv::motempl::calcGlobalOrientation(
                                         images.orientation(region), images.mask(region),
                                         images.history(region), now, m_duration);
        const double moving = cv::norm(silhouette(region), cv::NORM_L1);
        if (moving < double(region.width) * double(region.height) * kMinimumMovingShare)
            continue;
        angles.push_back(float(angle));
        centresX.push_back(float(region.x + region.width / 2));
        centresY.push_back(float(region.y + region.height / 2));
        widths.push_back(float(region.width));
        heights.push_back(float(region.height));
    }
    m_centresX = std::move(centresX);
    m_centresY = std::move(centresY);
    m_widths = std::move(widths);
    m_heights = std::move(heights);
    m_angles = std::move(angles);
}
