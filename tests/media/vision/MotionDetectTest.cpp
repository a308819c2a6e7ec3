/*
 * Drives the motion detector with synthetic frames of a white square on black and checks the flag,
 * the region lists and the history image it puts out. The fixture owns a manual clock that moves
 * 100 ms with each frame, so the history ages by frame count and not by real time. Output 1 tells
 * whether motion was found, outputs 2 to 5 list the centres and sizes of the regions, and output 6
 * lists their directions. The last two tests read these results while the audio mutex is
 * contended, once from a second thread and once through a paint.
 */
#include "VisionBench.h"

#include "engine/AudioEngineLock.h"
#include "media/vision/InstMotionDetect.h"
#include "support/PaintReads.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

constexpr uint32_t kFrameMilliseconds = 100;

// SetUp hands the component a reference to the fixture's clock, so time stands still for it unless
// StepWithSquare advances it.
class MotionDetect : public VisionFixture
{
protected:
    void SetUp() override
    {
        clock.Set(5000);
        motion = AddVision<CInstMotionDetect>(static_cast<const platform::IClock&>(clock));
    }
    // A black frame with a white square at the position; the clock moves on one frame.
    std::vector<int> StepWithSquare(int x, int y, cv::Size size = {160, 120})
    {
        frames->image = cv::Mat(size, CV_8UC3, cv::Scalar::all(0));
        // The 40 by 40 square must lie fully inside the frame, or OpenCV throws. In the default
        // size that limits x to 120 and y to 80.
        frames->image(cv::Rect(x, y, 40, 40)).setTo(cv::Scalar::all(255));
        clock.Advance(kFrameMilliseconds);
        return Step(motion);
    }
    // The result is dereferenced unchecked, so this is for outputs 2 to 6 only; output 1 answers
    // null when asked for a list.
    const CInst::FloatArray& List(int output)
    {
        return *motion->R2L_GetFloatArray(motion->NewPassId(), output);
    }
    bool Found() { return motion->R2L_GetBoolean(motion->NewPassId(), 1); }

    platform::ManualClock clock;
    CInstMotionDetect* motion = nullptr;
};

// The angle between two directions in degrees, 0 to 180.
double AngleBetween(double a, double b)
{
    double difference = std::fmod(std::fabs(a - b), 360.0);
    return difference > 180.0 ? 360.0 - difference : difference;
}

} // namespace

TEST_F(MotionDetect, TheFirstFramesAndAStillSceneReportNothing)
{
    // The square already moves here, at x 10, 16 and 22, yet three frames must not report motion.
    // All outputs are triggered all the same, the frame output 0 last.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(StepWithSquare(10 + 6 * frame, 40), (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
        EXPECT_FALSE(Found()) << frame;
        EXPECT_TRUE(List(2).empty());
    }
    // Twelve steps cover 1.2 seconds, longer than the default history duration of one second, so
    // the traces of the earlier movement have run out.
    for (int frame = 0; frame < 12; ++frame)
        StepWithSquare(60, 40);
    EXPECT_FALSE(Found());
    for (int output = 2; output <= 6; ++output)
        EXPECT_TRUE(List(output).empty()) << output;
    // Asking an output for the wrong type gives the neutral answer: no list from the flag output,
    // false from a list output.
    EXPECT_EQ(motion->R2L_GetFloatArray(motion->NewPassId(), 1), nullptr);
    EXPECT_FALSE(motion->R2L_GetBoolean(motion->NewPassId(), 2));
}

TEST_F(MotionDetect, AMovingSquareGivesItsRegionAndDirection)
{
    struct MoveCase
    {
        int dx, dy;
        double angle;
    };
    // Angles count counter-clockwise on the screen: right 0, up 90, left 180, down 270.
    const MoveCase cases[] = {{6, 0, 0}, {0, 5, 270}, {-6, 0, 180}, {0, -5, 90}};
    for (const MoveCase& c : cases)
    {
        // Running the set-up again gives each case a new component and resets the clock, so no
        // history carries over from the previous direction.
        SetUp();
        // Squares that move left or up start far enough in to stay inside the frame for all twelve
        // steps: 110 - 11 * 6 = 44 and 70 - 11 * 5 = 15.
        int x = c.dx < 0 ? 110 : 10, y = c.dy < 0 ? 70 : 10;
        bool seen = false;
        for (int frame = 0; frame < 12; ++frame, x += c.dx, y += c.dy)
        {
            StepWithSquare(x, y);
            // Steps before the motion shows are skipped; the check of seen after the loop keeps a
            // case from passing without one region tested.
            if (!Found())
                continue;
            seen = true;
            // The lists run in parallel: one index names the same region in all five, so their
            // lengths must agree.
            ASSERT_EQ(List(2).size(), List(6).size());
            for (int output = 3; output <= 5; ++output)
                EXPECT_EQ(List(output).size(), List(2).size());
            // The region holds the square's newest place.
            const float centreX = List(2)[0], centreY = List(3)[0];
            const float width = List(4)[0], height = List(5)[0];
            // The square alone would give 40 + 40 = 80, so reaching 100 requires the region to
            // take in some of the trail as well.
            EXPECT_GE(width + height, 100.0f);
            // The edges are the centre less or plus half the size. The square's last pixel is at x
            // + 39, and one pixel of slack is allowed on each side.
            EXPECT_LE(centreX - width / 2, float(x) + 1);
            EXPECT_GE(centreX + width / 2, float(x + 39) - 1);
            EXPECT_LE(centreY - height / 2, float(y) + 1);
            EXPECT_GE(centreY + height / 2, float(y + 39) - 1);
            // Comparing around the circle matters for movement to the right, where 355 is only 5
            // degrees off the expected 0.
            EXPECT_LT(AngleBetween(List(6)[0], c.angle), 30.0)
                << c.dx << " " << c.dy << ": " << List(6)[0];
        }
        EXPECT_TRUE(seen) << c.dx << " " << c.dy;
        ASSERT_NE(motion->GetOutputImage(), nullptr);
        const cv::Mat history = AsLibraryImage(*motion->GetOutputImage());
        EXPECT_EQ(history.type(), CV_8UC4);
        std::vector<cv::Mat> channels;
        cv::split(history, channels);
        // The history is drawn in the first channel only, which is blue; the other three, alpha
        // included, stay zero.
        EXPECT_GT(cv::countNonZero(channels[0]), 0);
        EXPECT_EQ(cv::countNonZero(channels[1]) + cv::countNonZero(channels[2]) +
                      cv::countNonZero(channels[3]),
                  0);
    }
}

TEST_F(MotionDetect, AFrameOfAnotherSizeMidStreamStartsTheHistoryAgain)
{
    for (int frame = 0; frame < 8; ++frame)
        StepWithSquare(10 + 6 * frame, 40);
    EXPECT_TRUE(Found());
    // The smaller frame must clear the result in this very step, and the output image and bitmap
    // take its size. The frames after it test growing as well.
    StepWithSquare(20, 20, {100, 80});
    EXPECT_FALSE(Found());
    ASSERT_NE(motion->GetOutputImage(), nullptr);
    EXPECT_EQ(AsLibraryImage(*motion->GetOutputImage()).size(), cv::Size(100, 80));
    EXPECT_EQ(motion->GetOutputBitmap()->GetWidth(), 100);
    for (int frame = 0; frame < 4; ++frame)
        StepWithSquare(10 + 6 * frame, 30, {240, 200});
    EXPECT_EQ(AsLibraryImage(*motion->GetOutputImage()).size(), cv::Size(240, 200));
}

TEST_F(MotionDetect, UnlinkedParametersTakeTheirDefaults)
{
    StepWithSquare(10, 10);
    const CMotionHistoryTracker& tracker = motion->GetTracker();
    EXPECT_DOUBLE_EQ(tracker.m_duration, 1.0);
    // The parameter passes through a float, and 0.05f widened to double differs from the literal
    // 0.05. Values such as 0.5 and 2.5 are exact in both types and need no cast.
    EXPECT_DOUBLE_EQ(tracker.m_minTimeDelta, double(0.05f));
    EXPECT_DOUBLE_EQ(tracker.m_maxTimeDelta, 0.5);
    Feed(motion, 2, F(2.5f));
    Feed(motion, 3, F(0.1f));
    Feed(motion, 4, F(0.7f));
    // The tracker takes over the newly fed values during a step, so they can be checked only after
    // this one.
    StepWithSquare(16, 10);
    EXPECT_DOUBLE_EQ(tracker.m_duration, 2.5);
    EXPECT_DOUBLE_EQ(tracker.m_minTimeDelta, double(0.1f));
    EXPECT_DOUBLE_EQ(tracker.m_maxTimeDelta, double(0.7f));
}

TEST_F(MotionDetect, TheAudioThreadReadsTheListsOfOneStepWhileTheGuiThreadStepsOn)
{
    // The audio thread reads the five lists in its blocks, holding the audio mutex as a host's
    // block does; they always come from one step, so they have one length.
    std::atomic<bool> stepping{true};
    std::atomic<int> blocksReadingTwoSteps{0};
    std::thread audio(
        [&]()
        {
            while (stepping)
            {
                {
                    // The guard spans all five reads. Taking it anew for each list would let a
                    // step replace the results between two of them.
                    AudioEngineGuard block;
                    const size_t regions = motion->R2L_GetFloatArray(1, 2)->size();
                    for (int output = 3; output <= 6; ++output)
                        if (motion->R2L_GetFloatArray(1, output)->size() != regions)
                            ++blocksReadingTwoSteps;
                }
                std::this_thread::yield();
            }
        });
    // A square that moves on, then stands still while its motion fades, and again.
    int x = 10;
    // Each round of 30 frames moves for 12 and rests for 18, or 1.8 seconds, which outlasts the
    // default duration, so the lists keep changing length. The position wraps within the frame:
    // after 106 comes 10 + 102 % 100 = 12.
    for (int frame = 0; frame < 300; ++frame)
    {
        if (frame % 30 < 12)
            x = 10 + (x + 6 - 10) % 100;
        StepWithSquare(x, 40);
    }
    // The reader loops until this flag drops, so it must be cleared before the join, or the join
    // would never return.
    stepping = false;
    audio.join();
    EXPECT_EQ(blocksReadingTwoSteps, 0);
}

TEST_F(MotionDetect, APaintKeepsItsCopyOfTheResultsWhileTheAudioMutexIsBusy)
{
    for (int frame = 0; frame < 3; ++frame)
        StepWithSquare(60, 40);
    ASSERT_FALSE(Found());
    // The first function renders the results as text and the second changes them. The text starts
    // with the flag, 0 before and 1 after, so the two states can't read the same.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this]
                          {
                              const CInst::FloatArray* centres =
                                  motion->R2L_GetFloatArray(motion->NewPassId(), 2);
                              return std::to_string(Found()) + " " + ArrayText(centres);
                          },
                          [this]
                          {
                              // A square that moves until the motion shows.
                              for (int frame = 0, x = 10; frame < 12 && !Found(); ++frame, x += 6)
                                  StepWithSquare(x, 40);
                              ASSERT_TRUE(Found());
                          }});
}
