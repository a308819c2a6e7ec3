/*
 * Each call of Update puts a grey copy of the frame into a ring, compares it with the oldest one
 * there and returns the regions that moved as boxes with a direction. Ring, history and ring index
 * live on between calls, so frames must come one after another with a rising time. A first frame
 * or one of another size goes through Restart.
 */
#include "media/vision/opencv/OpenCvMotionHistory.h"

#include "media/vision/opencv/ImageViews.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

namespace
{

// Regions whose width and height add up to less are never reported.
constexpr int kMinimumRegionExtent = 100;
// Nor those in which fewer than this share of the pixels moved.
constexpr double kMinimumMovingShare = 0.05;

} // namespace

// The ring index stays as it is: with all slots black, any of them can be the next to fill.
void COpenCvMotionHistory::Restart(const cv::Size& size)
{
    for (cv::Mat& slot : m_ring)
        slot = cv::Mat::zeros(size, CV_8UC1);
    m_history = cv::Mat::zeros(size, CV_32FC1);
    m_orientation.create(size, CV_32FC1);
    m_segments.create(size, CV_32FC1);
    m_mask.create(size, CV_8UC1);
}

std::vector<VisionBox> COpenCvMotionHistory::Update(const CVisionImage& frame, double now,
                                                    const Settings& settings,
                                                    CVisionImage& destination)
{
    return RunLibrary(
        [&]
        {
            const cv::Mat input = AsLibraryImage(frame);
            if (m_history.empty() || m_history.size() != input.size())
                Restart(input.size());
            // The slot still holds the silhouette of the call before, which this overwrites.
            if (input.channels() == 1)
                input.copyTo(m_ring[m_last]);
            else
                cv::cvtColor(input, m_ring[m_last], cv::COLOR_BGR2GRAY);
            const int previous = m_last;
            // Index 3 wraps to 0, the slot filled longest ago.
            m_last = (m_last + 1) % kFrameCount;
            // The oldest frame's slot becomes the silhouette.
            cv::Mat& silhouette = m_ring[m_last];
            cv::absdiff(m_ring[previous], silhouette, silhouette);
            // Moved pixels become 1, not 255, so that a plain sum later counts them.
            cv::threshold(silhouette, silhouette, settings.threshold, 1.0, cv::THRESH_BINARY);
            const double duration = settings.duration;
            cv::motempl::updateMotionHistory(silhouette, m_history, now, duration);

            // The recent motion, brightest where newest, shown in the destination's blue
            // channel.
            m_history.convertTo(m_mask, CV_8U, 255.0 / duration,
                                (duration - now) * 255.0 / duration);
            cv::Mat shown = cv::Mat::zeros(input.size(), CV_8UC4);
            cv::insertChannel(m_mask, shown, 0);

            // This overwrites the mask, so the picture must have been taken from it before.
            cv::motempl::calcMotionGradient(m_history, m_mask, m_orientation, settings.maxTimeDelta,
                                            settings.minTimeDelta, 3);
            std::vector<cv::Rect> boxes;
            cv::motempl::segmentMotion(m_history, m_segments, boxes, now, settings.maxTimeDelta);
            std::vector<VisionBox> regions;
            for (const cv::Rect& box : boxes)
            {
                if (box.width + box.height < kMinimumRegionExtent)
                    continue;
                // The subtraction reverses the sense of rotation: 90 degrees become 270.
                const double angle =
                    360.0 - cv::motempl::calcGlobalOrientation(m_orientation(box), m_mask(box),
                                                               m_history(box), now, duration);
                const double moving = cv::norm(silhouette(box), cv::NORM_L1);
                // A box of 100 by 50 needs at least 250 moved pixels.
                if (moving < double(box.width) * double(box.height) * kMinimumMovingShare)
                    continue;
                regions.push_back({float(box.x + box.width / 2), float(box.y + box.height / 2),
                                   float(box.width), float(box.height), float(angle)});
            }
            destination = FromLibraryImage(shown);
            return regions;
        });
}
