#pragma once
// A delay line of frames: with a queue length N above 0 each frame is copied into the queue,
// which keeps the newest N, and the oldest is answered; with N of 0 or less the frame itself is.
// N is capped at kMaxQueueLength, so that a large length cannot take all memory.
// Only a frame trigger steps: value requests do not.
//
// Inputs: 0 Bitmap frame, 1 Int queue length in frames. Outputs: 0 Bitmap delayed frame.

#include "media/vision/InstOpenCVProcessor.h"

class CInstVideoDelay : public CInstOpenCVProcessor
{
public:
    static constexpr int16_t kTypeId = 602;
    // The most frames the queue keeps.
    static constexpr int32_t kMaxQueueLength = 1000;
    CInstVideoDelay(CInstCustom* parent, platform::PointF position);
    ~CInstVideoDelay() override;

    bool ProcessOnDemand() override;
    bool Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId) override;

    size_t GetQueueLength() const;

private:
    struct Queue;

    std::unique_ptr<Queue> m_queue;
};
