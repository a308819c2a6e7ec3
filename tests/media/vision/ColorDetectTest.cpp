/*
 * Draws red or hue-tinted squares into small frames, steps the colour detector on them and reads
 * back the count, the box, its centre and the black-and-white mask. The fixture feeds a lower
 * bound, an upper bound and a minimum area once; a test then changes a source's value in place,
 * and the next step picks it up. Results are read only after a step, through fresh pass ids. Later
 * tests cover what stays and what is emptied when a step cannot finish, and what another thread or
 * a paint still holds after the results change.
 */
#include "VisionBench.h"

#include "media/vision/InstColorDetect.h"
#include "support/PaintReads.h"

#include <opencv2/imgproc.hpp>

#include <thread>

namespace
{

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class ColorDetect : public VisionFixture
{
protected:
    void SetUp() override
    {
        detect = AddVision<CInstColorDetect>();
        frames->bitmap = SolidBitmap(80, 60, kBlack);
        // Bounds are hue in degrees, then saturation and value up to 255. Hue 0 to 20 takes in
        // pure red at 0, and both ends count.
        lower = Feed(detect, 1, FA({0, 100, 100}));
        upper = Feed(detect, 2, FA({20, 255, 255}));
        minimumArea = Feed(detect, 3, I(100));
    }
    int32_t Int(int output) { return detect->R2L_GetInt(detect->NewPassId(), output); }

    CInstColorDetect* detect = nullptr;
    ValueSource* lower = nullptr;
    ValueSource* upper = nullptr;
    ValueSource* minimumArea = nullptr;
};

// A frame of the hue (library half degrees) at full saturation and value, in blue, green, red.
cv::Vec3b BgrOfHue(int hue)
{
    // The library does the conversion on a one-pixel image, so the colour matches what its own
    // reverse conversion will read. Eight-bit hue holds half degrees: 10 here means 20 degrees.
    cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(hue, 255, 255)), bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    return bgr.at<cv::Vec3b>(0, 0);
}

} // namespace

TEST_F(ColorDetect, AColouredSquareGivesItsBoxCentreAndCount)
{
    FillRect(*frames->bitmap, 20, 10, 30, 20, kRed);
    // Output 0 is triggered last, after the four result outputs.
    EXPECT_EQ(Step(detect), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(Int(2), 1);
    platform::RectF* box = detect->R2L_GetArea(detect->NewPassId(), 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->X, 20);
    EXPECT_EQ(box->Y, 10);
    // The sides are the last covered pixel minus the first: columns 20 to 49 give 29, rows 10 to
    // 29 give 19, each one less than the drawn side.
    EXPECT_EQ(box->Width, 29);
    EXPECT_EQ(box->Height, 19);
    // The centre drops its fraction: 20 + 29 / 2 = 34.5 reads 34, and 10 + 19 / 2 = 19.5 reads 19.
    EXPECT_EQ(Int(3), 34);
    EXPECT_EQ(Int(4), 19);
    EXPECT_EQ(Int(0), 0);
    const platform::Bitmap* mask = detect->GetOutputBitmap();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetPixelFormat(), platform::kPixelFormat32bppRgb);
    EXPECT_EQ(mask->GetPixel(35, 20), kWhite);
    EXPECT_EQ(mask->GetPixel(5, 5), kBlack);
    EXPECT_EQ(mask->GetPixel(60, 20), kBlack);
}

TEST_F(ColorDetect, AFrameWithoutTheColourGivesTheEmptyAnswers)
{
    // Green has hue 120 degrees, far outside 0 to 20. The step still triggers every output, so
    // what follows is told about the empty result too.
    FillRect(*frames->bitmap, 20, 10, 30, 20, 0xFF00FF00);
    EXPECT_EQ(Step(detect), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(Int(2), 0);
    EXPECT_EQ(Int(3), 0);
    EXPECT_EQ(Int(4), 0);
    EXPECT_EQ(detect->R2L_GetArea(detect->NewPassId(), 1), nullptr);
    ASSERT_NE(detect->GetOutputImage(), nullptr);
    // countNonZero takes one channel only, so the mask is reshaped to put its colour bytes side by
    // side before counting.
    EXPECT_EQ(cv::countNonZero(AsLibraryImage(*detect->GetOutputImage()).reshape(1)), 0);
}

TEST_F(ColorDetect, RegionsBelowTheMinimumAreaNeitherCountNorShow)
{
    FillRect(*frames->bitmap, 10, 30, 30, 20, kRed);
    // At most 256 pixels, under the minimum of 300 set below; the 30 by 20 square stays above it
    // even when measured between its edge pixels, 29 * 19 = 551.
    FillRect(*frames->bitmap, 50, 5, 16, 16, kRed);
    minimumArea->value.i = 300;
    Step(detect);
    EXPECT_EQ(Int(2), 1);
    EXPECT_EQ(detect->R2L_GetArea(detect->NewPassId(), 1)->X, 10);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(58, 13), kBlack);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(25, 40), kWhite);

    minimumArea->value.i = 0;
    Step(detect);
    EXPECT_EQ(Int(2), 2);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(58, 13), kWhite);
    // The box is the largest region's.
    EXPECT_EQ(detect->R2L_GetArea(detect->NewPassId(), 1)->X, 10);
}

TEST_F(ColorDetect, HueBoundsHalveWithBothEndsIncluded)
{
    // Hue is halved and halves round up at both ends: 15 gives 7.5 and so 8, 21 gives 10.5 and so
    // 11. The other channels are rounded without halving, 0.5 to 1 and 254.5 to 255. A lower bound
    // of 300 becomes 256, one past the largest byte, so that range matches nothing.
    const struct
    {
        int channel;
        float lower, upper;
        int first, last;
    } cases[] = {
        {0, 0, 20, 0, 10},     {0, 15, 15, 8, 8},       {0, 21, 21, 11, 11},
        {0, 0, 360, 0, 180},   {1, 100, 255, 100, 255}, {2, 0.5f, 254.5f, 1, 255},
        {1, 300, 20, 256, 20},
    };
    for (const auto& c : cases)
    {
        CInstColorDetect::ChannelRange range =
            CInstColorDetect::RangeOf(c.channel, c.lower, c.upper);
        EXPECT_EQ(range.first, c.first) << c.channel << " " << c.lower;
        EXPECT_EQ(range.last, c.last) << c.channel << " " << c.upper;
    }

    // Squares of hue 10, 11 and 0 (half degrees): bounds 0 to 20 degrees take 0 and 10.
    frames->image = cv::Mat(60, 90, CV_8UC3, cv::Scalar::all(0));
    // Gaps of six columns keep the squares apart, so each matching one counts as its own region.
    frames->image(cv::Rect(2, 10, 24, 24)).setTo(BgrOfHue(10));
    frames->image(cv::Rect(32, 10, 24, 24)).setTo(BgrOfHue(11));
    frames->image(cv::Rect(62, 10, 24, 24)).setTo(BgrOfHue(0));
    minimumArea->value.i = 0;
    Step(detect);
    EXPECT_EQ(Int(2), 2);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(14, 22), kWhite);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(44, 22), kBlack);
    EXPECT_EQ(detect->GetOutputBitmap()->GetPixel(74, 22), kWhite);
}

TEST_F(ColorDetect, MissingOrShortBoundsEndTheStepWithoutResults)
{
    FillRect(*frames->bitmap, 20, 10, 30, 20, kRed);
    Step(detect);
    // Kept to compare addresses: an abandoned step must leave this very image in place, not an
    // equal new one.
    const CVisionImage* image = detect->GetOutputImage();
    // Two numbers where three channels need a bound. Only output 0 is triggered, and the count and
    // centre fall to 0 while the mask image stays.
    upper->value.fa = {20, 255};
    EXPECT_EQ(Step(detect), (std::vector<int>{0}));
    EXPECT_EQ(detect->GetOutputImage(), image);
    EXPECT_EQ(Int(2), 0);
    EXPECT_EQ(Int(3), 0);
    upper->value.missing = true;
    EXPECT_EQ(Step(detect), (std::vector<int>{0}));
    EXPECT_EQ(detect->GetOutputImage(), image);
}

TEST_F(ColorDetect, AFrameTheLibraryCannotConvertLeavesTheResultsAsTheyWere)
{
    FillRect(*frames->bitmap, 20, 10, 30, 20, kRed);
    Step(detect);
    ASSERT_EQ(Int(2), 1);
    const CVisionImage* image = detect->GetOutputImage();
    // A grey frame has no hue: the conversion throws and the step is abandoned.
    frames->image = cv::Mat(60, 80, CV_8UC1, cv::Scalar(0));
    // Not even output 0 is triggered, unlike with short bounds, and the earlier count, centre and
    // box all stay readable.
    EXPECT_TRUE(Step(detect).empty());
    platform::TakeRecordedMessageBoxes();
    ResetOpenCvErrorReport();
    EXPECT_EQ(detect->GetOutputImage(), image);
    EXPECT_EQ(Int(2), 1);
    EXPECT_EQ(Int(3), 34);
    EXPECT_EQ(Int(4), 19);
    ASSERT_NE(detect->R2L_GetArea(detect->NewPassId(), 1), nullptr);
    EXPECT_EQ(detect->R2L_GetArea(detect->NewPassId(), 1)->X, 20);
}

TEST_F(ColorDetect, AnotherThreadKeepsTheBoxItWasAnsweredWhileTheGuiThreadStepsOn)
{
    // A script's thread reads the box; the GUI thread's next step finds the square elsewhere.
    FillRect(*frames->bitmap, 20, 10, 30, 20, kRed);
    Step(detect);
    platform::RectF* read = nullptr;
    // Joined at once, so the reads below race with nothing. The box must outlive both the thread
    // that asked for it and the next step.
    std::thread([&] { read = detect->R2L_GetArea(detect->NewPassId(), 1); }).join();
    ASSERT_NE(read, nullptr);
    frames->bitmap = SolidBitmap(80, 60, kBlack);
    FillRect(*frames->bitmap, 40, 30, 30, 20, kRed);
    Step(detect);
    // Read through the old pointer: had the step written into the same box, this would be 40.
    EXPECT_EQ(read->X, 20);
    EXPECT_EQ(read->Y, 10);
    EXPECT_EQ(detect->R2L_GetArea(detect->NewPassId(), 1)->X, 40);
}

TEST_F(ColorDetect, APaintKeepsItsCopyOfTheResultsWhileTheAudioMutexIsBusy)
{
    FillRect(*frames->bitmap, 20, 10, 30, 20, kRed);
    Step(detect);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this]
                          {
                              // Every result goes into one text, so a paint that mixed old and new
                              // values would show as a difference.
                              return std::to_string(Int(2)) + " " + std::to_string(Int(3)) + " " +
                                     std::to_string(Int(4)) + " " +
                                     BoxText(detect->R2L_GetArea(detect->NewPassId(), 1));
                          },
                          [this]
                          {
                              frames->bitmap = SolidBitmap(80, 60, kBlack);
                              FillRect(*frames->bitmap, 40, 30, 30, 20, kRed);
                              // The second square is large enough to count, at least 11 * 11 = 121
                              // against a minimum of 100. The count thus changes along with the
                              // centre and the box.
                              FillRect(*frames->bitmap, 5, 5, 12, 12, kRed);
                              Step(detect);
                          }});
}
