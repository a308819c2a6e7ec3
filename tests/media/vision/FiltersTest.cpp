/*
 * Runs the edge search and the blur on small drawn frames and compares each output, byte for byte,
 * with the same library call made directly. Static mapping functions turn raw inputs into
 * arguments the library accepts, and are checked both alone and through whole steps. One component
 * serves all the cases of a table, its sources being changed between steps. The last test follows
 * the order of a step: the trigger inside a pass, the work after it, the output in a later pass.
 */
#include "VisionBench.h"

#include "media/vision/InstCannyEdge.h"
#include "media/vision/InstGaussianBlur.h"
#include "platform/sys/GuiPass.h"
#include "support/SlowStepProbe.h"

#include <opencv2/imgproc.hpp>

namespace
{

// A grey frame with a bright square, as a library image.
cv::Mat SquareFrame()
{
    cv::Mat frame(40, 48, CV_8UC3, cv::Scalar(20, 30, 40));
    cv::rectangle(frame, cv::Rect(12, 9, 20, 17), cv::Scalar(200, 220, 240), cv::FILLED);
    // The disc overlaps the square's lower right corner, which gives the edge search curved and
    // crossing outlines besides straight ones.
    cv::circle(frame, cv::Point(30, 28), 6, cv::Scalar(90, 10, 160), cv::FILLED);
    return frame;
}

bool SameImage(const CVisionImage& image, const cv::Mat& y)
{
    // Size and type are compared first because cv::norm throws on images that differ in either. A
    // largest difference of 0 means that no byte differs.
    const cv::Mat x = AsLibraryImage(image);
    return x.size() == y.size() && x.type() == y.type() && cv::norm(x, y, cv::NORM_INF) == 0;
}

struct ApertureCase
{
    int32_t selector;
    int aperture;
};

using CannyEdge = VisionFixture;
using GaussianBlur = VisionFixture;

} // namespace

TEST_F(CannyEdge, ApertureSelectorsMapAndReachTheLibrary)
{
    // Selectors 0, 1 and 2 give 3, 5 and 7, the odd apertures Canny accepts; values outside are
    // held to the nearest end, so -1 gives 3 and 9 gives 7.
    const ApertureCase cases[] = {{-1, 3}, {0, 3}, {1, 5}, {2, 7}, {9, 7}};
    auto* canny = AddVision<CInstCannyEdge>();
    frames->image = SquareFrame();
    Feed(canny, 1, F(50));
    Feed(canny, 2, F(150));
    ValueSource* selector = Feed(canny, 3, I(0));
    cv::Mat grey;
    cv::cvtColor(frames->image, grey, cv::COLOR_BGR2GRAY);
    for (const ApertureCase& c : cases)
    {
        EXPECT_EQ(CInstCannyEdge::ApertureOf(c.selector), c.aperture) << c.selector;
        selector->value.i = c.selector;
        EXPECT_EQ(Step(canny), (std::vector<int>{0}));
        cv::Mat expected;
        // The final false picks the plain sum of the gradients' absolute values; the other measure
        // could keep different edges at the same thresholds.
        cv::Canny(grey, expected, 50, 150, c.aperture, false);
        ASSERT_NE(canny->GetOutputImage(), nullptr);
        EXPECT_TRUE(SameImage(*canny->GetOutputImage(), expected)) << c.selector;
        // Guards the comparison above: two blank edge maps would be equal as well.
        EXPECT_GT(cv::countNonZero(expected), 0);
    }
    // An edge map is one channel, shown through an indexed bitmap.
    EXPECT_EQ(canny->GetOutputImage()->GetChannels(), 1);
    EXPECT_EQ(canny->GetOutputBitmap()->GetPixelFormat(), platform::kPixelFormat8bppIndexed);
}

TEST_F(CannyEdge, AOneChannelFrameIsUsedAsItIs)
{
    auto* canny = AddVision<CInstCannyEdge>();
    // The library's conversion from colour to grey refuses a one-channel image, so the component
    // has to skip it here. Input 3 is not fed, and the aperture is then 3.
    cv::cvtColor(SquareFrame(), frames->image, cv::COLOR_BGR2GRAY);
    Feed(canny, 1, F(10));
    Feed(canny, 2, F(30));
    Step(canny);
    cv::Mat expected;
    cv::Canny(frames->image, expected, 10, 30, 3, false);
    EXPECT_TRUE(SameImage(*canny->GetOutputImage(), expected));
}

TEST_F(GaussianBlur, KernelSidesAndSigmasMapAsTheInputsSay)
{
    // Sides past twice the frame side of 20 and one are refused as negative ones are.
    const std::pair<int32_t, int> sides[] = {{4, 5},  {0, 1},      {3, 3},        {-2, 1},
                                             {-1, 1}, {6, 7},      {40, 41},      {41, 41},
                                             {42, 1}, {100000, 1}, {INT32_MAX, 1}};
    // Even sides go up to the next odd one, as the library needs an odd kernel: 4 gives 5. With a
    // frame side of 20 the limit is 2 * 20 + 1 = 41, so 40 still gives 41 while 42 falls back to
    // 1.
    for (auto [side, kernel] : sides)
        EXPECT_EQ(CInstGaussianBlur::KernelSideOf(side, 20), kernel) << side;
    // A negative sigma becomes 0, which the library reads as a request to work the sigma out
    // itself.
    EXPECT_EQ(CInstGaussianBlur::SigmaOf(-3.0f), 0.0);
    EXPECT_EQ(CInstGaussianBlur::SigmaOf(1.5f), 1.5);
}

TEST_F(GaussianBlur, TheBlurOfTheLibraryWithTheMappedKernel)
{
    struct BlurCase
    {
        int32_t width, height;
        float sigmaX, sigmaY;
        cv::Size kernel;
        double expectedSigmaX, expectedSigmaY;
    };
    // The frame is 31 by 23, so the longest kernel sides are 63 and 47; the last row sits exactly
    // on both. Each side is judged alone: a refused width of 100000 leaves the height of 7 in
    // force.
    const BlurCase cases[] = {
        {4, 0, -1.0f, -1.0f, {5, 1}, 0, 0},
        {3, 7, 2.0f, 0.5f, {3, 7}, 2.0, 0.5},
        {0, 0, 1.5f, 0.0f, {1, 1}, 1.5, 0},
        // A kernel longer than twice the frame's side and one: refused, the sigma decides.
        {100000, 7, 2.0f, 0.5f, {1, 7}, 2.0, 0.5},
        {5, INT32_MAX, 1.0f, 1.5f, {5, 1}, 1.0, 1.5},
        {63, 47, 1.0f, 1.5f, {63, 47}, 1.0, 1.5},
    };
    auto* blur = AddVision<CInstGaussianBlur>();
    frames->bitmap = SolidBitmap(31, 23, 0xFF204060);
    FillRect(*frames->bitmap, 8, 5, 9, 11, 0xFFE0C0A0);
    ValueSource* width = Feed(blur, 1, I(0));
    ValueSource* height = Feed(blur, 2, I(0));
    ValueSource* sigmaX = Feed(blur, 3, F(0));
    ValueSource* sigmaY = Feed(blur, 4, F(0));
    const std::unique_ptr<CVisionImage> frameImage = BitmapToImage(*frames->bitmap);
    const cv::Mat frame = AsLibraryImage(*frameImage);
    for (const BlurCase& c : cases)
    {
        width->value.i = c.width;
        height->value.i = c.height;
        sigmaX->value.f = c.sigmaX;
        sigmaY->value.f = c.sigmaY;
        Step(blur);
        cv::Mat expected;
        // The border rule has to match the component's, since a kernel this large against the
        // frame draws border pixels into much of the result.
        cv::GaussianBlur(frame, expected, c.kernel, c.expectedSigmaX, c.expectedSigmaY,
                         cv::BORDER_REFLECT_101);
        ASSERT_NE(blur->GetOutputImage(), nullptr);
        EXPECT_TRUE(SameImage(*blur->GetOutputImage(), expected)) << c.width << " " << c.height;
    }
    EXPECT_EQ(blur->GetOutputBitmap()->GetPixelFormat(), platform::kPixelFormat24bppRgb);
}

// The blur runs after the pass that triggered it, with the audio mutex free, and its output goes
// out in a later pass: a large kernel holds no pass. So does the edge search.
TEST_F(GaussianBlur, TheStepRunsOutsideThePassAndItsOutputGoesOutInALaterOne)
{
    for (int16_t typeId : {CInstGaussianBlur::kTypeId, CInstCannyEdge::kTypeId})
    {
        // Both branches are cast to the base class because the conditional operator needs one
        // common type.
        CInst* component = typeId == CInstGaussianBlur::kTypeId
                               ? static_cast<CInst*>(AddVision<CInstGaussianBlur>())
                               : static_cast<CInst*>(AddVision<CInstCannyEdge>());
        frames->bitmap = SolidBitmap(64, 48, 0xFF204060);
        // The same inputs mean kernel sides for the blur and thresholds for the edge search. Sides
        // of 121 and 91 stay within the limits of 129 and 97 for a 64 by 48 frame, so the large
        // kernel is really used.
        Feed(component, 1, typeId == CInstGaussianBlur::kTypeId ? I(121) : F(10));
        Feed(component, 2, typeId == CInstGaussianBlur::kTypeId ? I(91) : F(30));
        auto* processor = static_cast<CInstOpenCVProcessor*>(component);
        ScopedSlowStepProbe probe;
        // In a pass, as the GUI thread's tick runs it, holding the audio mutex.
        OnGuiThread(
            [component]
            {
                // The pass ends with this scope, and only then may the step run.
                platform::GuiPassScope pass;
                component->L2R_TriggerId(component->NewPassId(), 0);
            });
        EXPECT_TRUE(probe.RanOutsideTheMutex("vision step")) << typeId;
        // The work is already done here, yet neither the image nor a trigger is visible until the
        // pump below runs the later pass.
        EXPECT_EQ(processor->GetOutputImage(), nullptr) << typeId;
        EXPECT_TRUE(watcher->triggers.empty()) << typeId;
        platform::GuiThread::Get().Pump();
        ASSERT_NE(processor->GetOutputImage(), nullptr) << typeId;
        EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0}) << typeId;
        EXPECT_EQ(probe.Steps("vision step").size(), 1u) << typeId;
    }
}
