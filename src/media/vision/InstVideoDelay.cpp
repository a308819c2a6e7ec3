/*
 * Delays a stream of frames by a queue that Apply fills and reads, one frame for each step. The
 * queue lives as long as the component.
 */
#include "media/vision/InstVideoDelay.h"

#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <deque>

// Deep copies of the frames, oldest first.
struct CInstVideoDelay::Queue
{
    std::deque<CVisionImage> frames;
};

CInstVideoDelay::CInstVideoDelay(CInstCustom* parent, platform::PointF position)
    : CInstOpenCVProcessor(kTypeId, parent, position), m_queue(std::make_unique<Queue>())
{
}

size_t CInstVideoDelay::GetQueueLength() const
{
    return m_queue->frames.size();
}

// Defined here, where Queue is complete, as the unique_ptr needs to delete it.
CInstVideoDelay::~CInstVideoDelay() = default;

bool CInstVideoDelay::ProcessOnDemand()
{
    // A step on demand would queue an extra frame and so shift the delay.
    return false;
}

bool CInstVideoDelay::Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId)
{
    const int32_t length = InputInt(*this, 1, stepPassId);
    if (length <= 0)
    {
        // Shared: the pixels live as long as any image holds them.
        output = input;
        return true;
    }
    CVisionImage copy = input.Clone();
    std::deque<CVisionImage>& frames = m_queue->frames;
    // At least 1 here, so the loop below stops before it pops an empty queue. With a length of 3,
    // frames A, B, C, D answer A, A, A, B: once full, the delay is two frames, and a length of 1
    // answers the current frame. A smaller length drops the surplus oldest frames at once.
    const size_t kept = size_t(std::min(length, kMaxQueueLength));
    while (frames.size() >= kept)
        frames.pop_front();
    frames.push_back(std::move(copy));
    output = frames.front();
    return true;
}
