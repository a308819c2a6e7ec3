#include "media/vision/InstVideoDelay.h"

#include "primitives/gui/InputValues.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <deque>

// Deep copies of the frames, oldest first.
struct CInstVideoDelay::Queue
{
    std::deque<cv::Mat> frames;
};

CInstVideoDelay::CInstVideoDelay(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position), m_queue(std::make_unique<Queue>())
{
}

size_t CInstVideoDelay::GetQueueLength() const
{
    return m_queue->frames.size();
}

CInstVideoDelay::~CInstVideoDelay() = default;

bool CInstVideoDelay::ProcessOnDemand()
{
    return false;
}

bool CInstVideoDelay::Apply(const cv::Mat& input, cv::Mat& output, int32_t stepPassId)
{
    const int32_t length = InputInt(*this, 1, stepPassId);
    if (length <= 0)
    {
        // Shared when the library owns the pixels; a frame over someone else's memory is
        // copied, so that the answer never outlives it.
        output = input.u != nullptr ? input : input.clone();
        return true;
    }
    cv::Mat copy = input.clone();
    std::deque<cv::Mat>& frames = m_queue->frames;
    const size_t kept = size_t(std::min(length, kMaxQueueLength));
    while (frames.size() >= kept)
        frames.pop_front();
    frames.push_back(std::move(copy));
    output = frames.front();
    return true;
}
