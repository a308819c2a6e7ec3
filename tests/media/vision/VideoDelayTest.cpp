/*
 * Checks the video delay, which queues copies of its frames and puts out the oldest one. Every
 * test frame is filled with its own number, so the value of one output pixel tells which frame
 * came out. The queue length is fed through input 1 and changed between steps to test filling,
 * trimming, bypassing and the upper limit.
 */
#include "VisionBench.h"

#include "media/vision/InstVideoDelay.h"

namespace
{

class VideoDelay : public VisionFixture
{
protected:
    void SetUp() override
    {
        delay = AddVision<CInstVideoDelay>();
        length = Feed(delay, 1, I(3));
    }
    // Steps with a frame whose pixels hold the number; answers the number of the output.
    int StepFrame(int number)
    {
        // The number must fit an 8-bit channel, so long runs have to wrap it. An answer of -1
        // means that there was no output image.
        frames->image = cv::Mat(4, 6, CV_8UC3, cv::Scalar::all(number));
        EXPECT_EQ(Step(delay), (std::vector<int>{0}));
        const CVisionImage* output = delay->GetOutputImage();
        return output != nullptr ? AsLibraryImage(*output).at<cv::Vec3b>(2, 3)[0] : -1;
    }

    CInstVideoDelay* delay = nullptr;
    ValueSource* length = nullptr;
};

} // namespace

TEST_F(VideoDelay, AFullQueueLagsOneFrameLessThanItsLength)
{
    std::vector<int> outputs;
    for (int frame = 1; frame <= 6; ++frame)
        outputs.push_back(StepFrame(frame));
    // With length 3 the first frame repeats until the queue is full; from then on the lag is two
    // frames, so frame 6 brings out frame 4.
    EXPECT_EQ(outputs, (std::vector<int>{1, 1, 1, 2, 3, 4}));
    EXPECT_EQ(delay->GetQueueLength(), 3u);
    // The queue holds copies: the frame source may change its pixels.
    frames->image.setTo(cv::Scalar::all(99));
    EXPECT_EQ(AsLibraryImage(*delay->GetOutputImage()).at<cv::Vec3b>(0, 0)[0], 4);
    EXPECT_EQ(delay->GetOutputBitmap()->GetPixel(0, 0), 0xFF040404u);
}

TEST_F(VideoDelay, AShorterQueueIsTrimmedBeforeTheNextFrameJoins)
{
    length->value.i = 5;
    for (int frame = 1; frame <= 5; ++frame)
        StepFrame(frame);
    EXPECT_EQ(delay->GetQueueLength(), 5u);
    length->value.i = 2;
    // Trimming leaves only frame 5, then frame 6 joins, so 5 is the oldest of the two.
    EXPECT_EQ(StepFrame(6), 5);
    EXPECT_EQ(delay->GetQueueLength(), 2u);
    EXPECT_EQ(StepFrame(7), 6);
    length->value.i = 1;
    EXPECT_EQ(StepFrame(8), 8);
}

TEST_F(VideoDelay, NoLengthAnswersTheFrameItselfAndKeepsTheQueue)
{
    StepFrame(1);
    StepFrame(2);
    length->value.i = 0;
    EXPECT_EQ(StepFrame(3), 3);
    // The bypassed frame 3 did not join: frames 1 and 2 are still queued.
    EXPECT_EQ(delay->GetQueueLength(), 2u);
    length->value.i = -4;
    EXPECT_EQ(StepFrame(4), 4);
}

TEST_F(VideoDelay, TheQueueKeepsAtMostItsLargestLength)
{
    length->value.i = 1 << 30;
    const int32_t largest = CInstVideoDelay::kMaxQueueLength;
    for (int frame = 0; frame < largest + 5; ++frame)
        StepFrame(frame % 200);
    EXPECT_EQ(delay->GetQueueLength(), size_t(largest));
    // The oldest kept frame is the sixth.
    EXPECT_EQ(AsLibraryImage(*delay->GetOutputImage()).at<cv::Vec3b>(0, 0)[0], 5);
}

TEST_F(VideoDelay, ValueRequestsDoNotStep)
{
    frames->image = cv::Mat(4, 6, CV_8UC3, cv::Scalar::all(7));
    // A frame is ready at the source, so the null answers come from the missing step. If requests
    // stepped, each would push a frame and shift the delay.
    EXPECT_EQ(delay->R2L_GetBitmap(delay->NewPassId(), 0), nullptr);
    EXPECT_EQ(delay->R2L_GetImage(delay->NewPassId(), 0), nullptr);
    EXPECT_EQ(delay->GetQueueLength(), 0u);
}
