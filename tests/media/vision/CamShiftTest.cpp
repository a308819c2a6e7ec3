/*
 * Drives a colour-based object tracker step by step over synthetic frames and checks the three
 * answers it gives: a box, an angle and a tracking flag. A test paints a blue square on grey,
 * usually feeds a start rectangle, then triggers a step, which learns the colour if nothing is
 * tracked yet and otherwise moves the box. The answers are read back afterwards through the
 * fixture's helpers. Error cases also read the recorded message boxes, so those tests empty that
 * record before they begin.
 */
#include "VisionBench.h"

#include "media/vision/InstCamShift.h"
#include "support/PaintReads.h"

#include <opencv2/imgproc.hpp>

#include <thread>

namespace
{

// The values count from 0 and go to Trigger and Feed as input indexes, so their order must match
// the tracker's inputs.
enum
{
    kTrackFrame,
    kTrackStart,
    kTrackStep,
    kTrackReset,
    kTrackSaturation,
    kTrackValue,
};

class CamShift : public VisionFixture
{
protected:
    void SetUp() override { tracker = AddVision<CInstCamShift>(); }
    // A grey frame with a blue square of 30 pixels at the position.
    void SetFrame(int x, int y)
    {
        // A new matrix each time, so pixels still held from an earlier frame are not painted over.
        // Equal channels give the grey a saturation of 0.
        frames->image = cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 90, 90));
        // OpenCV orders channels blue, green, red. The square must fit in the 160 x 120 frame, so
        // x may be at most 130 and y at most 90.
        frames->image(cv::Rect(x, y, 30, 30)).setTo(cv::Scalar(230, 40, 20));
    }
    // The trigger in a pass; a step runs after it and goes out in the next pass, pumped too.
    std::vector<int> Trigger(int input)
    {
        // Cleared first, so the returned list holds only what this trigger caused.
        watcher->triggers.clear();
        TriggerOnGuiThread(tracker, input);
        platform::GuiThread::Get().Pump();
        return TriggeredInputs(watcher);
    }
    platform::RectF* Box() { return tracker->R2L_GetArea(tracker->NewPassId(), 0); }
    // A step on a frame with the object at (x, y): the box follows it.
    void StepToObjectAt(int x, int y)
    {
        SetFrame(x, y);
        EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
        platform::RectF* box = Box();
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(box, nullptr);
        // The centre is half the side, 15, from the corner: an object at (28, 33) must give a
        // centre within 3 of (43, 48).
        EXPECT_NEAR(box->X + box->Width / 2, x + 15, 3.0) << x << " " << y;
        EXPECT_NEAR(box->Y + box->Height / 2, y + 15, 3.0) << x << " " << y;
        EXPECT_NEAR(box->Width, 30, 6.0) << x << " " << y;
    }
    float Angle() { return tracker->R2L_GetFloat(tracker->NewPassId(), 1); }
    bool Tracking() { return tracker->R2L_GetBoolean(tracker->NewPassId(), 2); }

    CInstCamShift* tracker = nullptr;
};

} // namespace

TEST_F(CamShift, AStepWithoutAStartRectangleTriggersTheIdleAnswers)
{
    SetFrame(20, 20);
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Angle(), 0.0f);
    EXPECT_FALSE(Tracking());
    // A frame trigger does not step.
    EXPECT_TRUE(Trigger(kTrackFrame).empty());
    EXPECT_FALSE(tracker->GetTracker().HasHistogram());
}

TEST_F(CamShift, TheBoxFollowsAMovingObjectUntilAReset)
{
    SetFrame(20, 30);
    Feed(tracker, kTrackStart, A(20, 30, 30, 30));
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(Tracking());
    EXPECT_EQ(Box()->X, 20);
    EXPECT_EQ(Angle(), 0.0f);
    // Each move of 8 and 3 leaves the square largely inside the previous box, where the search
    // begins. The last position is (100, 60), still within the frame.
    for (int step = 1; step <= 10; ++step)
        StepToObjectAt(20 + 8 * step, 30 + 3 * step);
    EXPECT_EQ(Trigger(kTrackReset), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(Tracking());
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(CamShift, TheMinimumsAreReadOnEveryStep)
{
    SetFrame(20, 30);
    EXPECT_EQ(tracker->GetTracker().m_saturationMinimum, 55);
    EXPECT_EQ(tracker->GetTracker().m_valueMinimum, 65);
    Trigger(kTrackStep);
    // Unlinked: 0, so every pixel passes the mask.
    EXPECT_EQ(tracker->GetTracker().m_saturationMinimum, 0);
    EXPECT_EQ(tracker->GetTracker().m_valueMinimum, 0);
    // The returned sources stay linked, so changing their values below reaches the tracker without
    // another Feed.
    ValueSource* saturation = Feed(tracker, kTrackSaturation, I(40));
    ValueSource* value = Feed(tracker, kTrackValue, I(70));
    Trigger(kTrackStep);
    EXPECT_EQ(tracker->GetTracker().m_saturationMinimum, 40);
    EXPECT_EQ(tracker->GetTracker().m_valueMinimum, 70);
    saturation->value.i = 10;
    value->value.i = 20;
    Trigger(kTrackStep);
    EXPECT_EQ(tracker->GetTracker().m_saturationMinimum, 10);
    EXPECT_EQ(tracker->GetTracker().m_valueMinimum, 20);
}

TEST_F(CamShift, AStartRectangleWhollyOutsideTheFrameIsReportedAndChangesNothing)
{
    platform::TakeRecordedMessageBoxes();
    ResetOpenCvErrorReport();
    SetFrame(20, 30);
    // The left edge, 170, is past the frame's width of 160, so nothing remains after clipping.
    Feed(tracker, kTrackStart, A(170, 100, 40, 40));
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(Tracking());
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 tests the prefix only; the rest of the message may vary.
    EXPECT_EQ(boxes[0].text.rfind("OpenCV Error: ", 0), 0u);
    ResetOpenCvErrorReport();
}

TEST_F(CamShift, AStartRectangleAcrossTheFrameEdgeIsClippedAndTracked)
{
    platform::TakeRecordedMessageBoxes();
    // The object sits in the frame's corner; the start rectangle runs past both edges. The grey
    // background stays out of the histogram by its saturation.
    SetFrame(130, 90);
    Feed(tracker, kTrackSaturation, I(40));
    // The rectangle would end at (185, 145); clipped to the frame it is 35 x 35 at (125, 85),
    // which still holds the whole square.
    Feed(tracker, kTrackStart, A(125, 85, 60, 60));
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(Tracking());
    EXPECT_EQ(Box()->X, 125);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    for (int step = 1; step <= 4; ++step)
        StepToObjectAt(130 - 10 * step, 90 - 8 * step);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST_F(CamShift, AFrameOfAnotherSizeIsReportedAndTheOutputsStillFire)
{
    platform::TakeRecordedMessageBoxes();
    ResetOpenCvErrorReport();
    SetFrame(20, 30);
    Feed(tracker, kTrackStart, A(20, 30, 30, 30));
    Trigger(kTrackStep);
    ASSERT_TRUE(Tracking());
    // Copied by value, to compare with the box after the failing step.
    const platform::RectF before = *Box();
    // Twice the size, the object moved: the work images keep the first frame's size.
    frames->image = cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
    frames->image(cv::Rect(100, 100, 30, 30)).setTo(cv::Scalar(230, 40, 20));
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Tracking());
    // The failed step leaves the last good box and the tracking flag in place.
    EXPECT_EQ(Box()->X, before.X);
    EXPECT_EQ(Box()->Y, before.Y);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("OpenCV Error: ", 0), 0u);
    // A reset and a new start learn again at the first size only.
    Trigger(kTrackReset);
    EXPECT_EQ(Trigger(kTrackStep), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(Tracking());
    // Back at 160 x 120. The start rectangle still linked, (20, 30) to (50, 60), overlaps this
    // square by 10 x 20 pixels, enough to learn from.
    SetFrame(40, 40);
    Trigger(kTrackStep);
    EXPECT_TRUE(Tracking());
    ResetOpenCvErrorReport();
}

TEST_F(CamShift, AnotherThreadKeepsTheBoxItWasAnsweredWhileTheGuiThreadStepsOn)
{
    // A script's thread reads the box; the GUI thread's next step moves it.
    SetFrame(20, 30);
    Feed(tracker, kTrackStart, A(20, 30, 30, 30));
    Trigger(kTrackStep);
    platform::RectF* read = nullptr;
    // Joined at once, so the read is over before the next step; only the returned pointer outlives
    // the thread.
    std::thread([&] { read = Box(); }).join();
    ASSERT_NE(read, nullptr);
    const platform::RectF answered = *read;
    StepToObjectAt(28, 33);
    EXPECT_EQ(read->X, answered.X);
    EXPECT_EQ(read->Y, answered.Y);
    EXPECT_NE(Box()->X, answered.X);
}

TEST_F(CamShift, APaintKeepsItsCopyOfTheResultsWhileTheAudioMutexIsBusy)
{
    SetFrame(20, 30);
    Feed(tracker, kTrackStart, A(20, 30, 30, 30));
    Trigger(kTrackStep);
    StepToObjectAt(40, 40);
    ASSERT_TRUE(Tracking());
    // The first lambda puts all three answers into one text; the second is the change, a reset
    // that clears the flag and the box.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this] {
                              return std::to_string(Tracking()) + " " + std::to_string(Angle()) +
                                     " " + BoxText(Box());
                          },
                          [this] { Trigger(kTrackReset); }});
}
