#include "VisionBench.h"

#include "engine/CentralTicker.h"
#include "engine/TimedEventScheduler.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "media/vision/InstOpenCVProcessor.h"
#include "media/vision/VisionLibrary.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"

#include <atomic>
#include <thread>

namespace
{

// A processor that copies its frame, or fails with a library error, and triggers output 1
// with its results.
class ProbeProcessor : public CInstOpenCVProcessor
{
public:
    ProbeProcessor(CInstCustom* parent, platform::PointF position)
        : CInstOpenCVProcessor(0, parent, position)
    {
        for (int i = 0; i < 2; ++i)
        {
            m_inputs.push_back(new CConnectorIn(this, i, -1, int16_t(2 * i + 1)));
            m_inputs.back()->SetType(i == 0 ? kCtBitmap : kCtInt);
            m_outputs.push_back(new CConnectorOut(this, i, 5, int16_t(2 * i + 1)));
            m_outputs.back()->SetType(i == 0 ? kCtBitmap : kCtInt);
        }
    }
    bool Apply(const CVisionImage& input, CVisionImage& output, int32_t stepPassId) override
    {
        ++applied;
        appliedOn = std::this_thread::get_id();
        lastInput = &input;
        lastStepPassId = stepPassId;
        if (fail)
            throw CVisionError("probe failure");
        if (copy)
            output = input.Clone();
        return true;
    }
    void TriggerResults(int32_t stepPassId) override { TriggerOutput(*this, 1, stepPassId); }

    int applied = 0;
    std::thread::id appliedOn;
    const CVisionImage* lastInput = nullptr;
    int32_t lastStepPassId = -1;
    bool fail = false;
    bool copy = true;
};

class OpenCVProcessor : public VisionFixture
{
protected:
    void SetUp() override
    {
        platform::TakeRecordedMessageBoxes();
        ResetOpenCvErrorReport();
        probe = AddVision<ProbeProcessor>();
        frames->bitmap = SolidBitmap(6, 4, 0xFF102030);
    }
    void TearDown() override { ResetOpenCvErrorReport(); }

    ProbeProcessor* probe = nullptr;
};

} // namespace

TEST_F(OpenCVProcessor, AFrameTriggerRunsAStepThenTriggersOutputZeroWithItsPassId)
{
    const int32_t passId = probe->NewPassId();
    TriggerOnGuiThread(probe, 0, passId);
    EXPECT_EQ(probe->applied, 1);
    ASSERT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 0}));
    // The results go out under the step's fresh pass id, the frame under the trigger's.
    EXPECT_EQ(watcher->triggers[0].passId, probe->lastStepPassId);
    EXPECT_NE(watcher->triggers[0].passId, passId);
    EXPECT_EQ(watcher->triggers[1].passId, passId);
    ASSERT_NE(probe->GetOutputImage(), nullptr);
    EXPECT_EQ(AsLibraryImage(*probe->GetOutputImage()).at<cv::Vec3b>(3, 5),
              cv::Vec3b(0x30, 0x20, 0x10));
    ASSERT_NE(probe->GetOutputBitmap(), nullptr);
    EXPECT_EQ(probe->GetOutputBitmap()->GetPixel(5, 3), 0xFF102030u);
    EXPECT_EQ(probe->GetRequiredDllGroups(), kDllGroupImageProcessing);
}

TEST_F(OpenCVProcessor, AValueRequestOnAProcessorThatNeverRanProcessesOncePerPassId)
{
    // Requests of the GUI thread, which owns the steps.
    OnGuiThread(
        [&]
        {
            platform::Bitmap* first = probe->R2L_GetBitmap(500, 0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(probe->applied, 1);
            EXPECT_EQ(probe->R2L_GetBitmap(500, 0), first);
            EXPECT_EQ(probe->R2L_GetImage(501, 0), probe->GetOutputImage());
            EXPECT_EQ(probe->applied, 1);
        });
    // The step's results go out; the frame output is left to the requester.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1}));

    // Without a frame every new pass id asks again, a repeated one does not.
    frames->bitmap.reset();
    TriggerOnGuiThread(probe, 0);
    const int asked = frames->bitmapRequests;
    OnGuiThread(
        [&]
        {
            EXPECT_EQ(probe->R2L_GetBitmap(600, 0), nullptr);
            EXPECT_EQ(probe->R2L_GetBitmap(600, 0), nullptr);
            EXPECT_EQ(frames->bitmapRequests, asked + 1);
            EXPECT_EQ(probe->R2L_GetImage(601, 0), nullptr);
            EXPECT_EQ(frames->bitmapRequests, asked + 2);
        });
}

TEST_F(OpenCVProcessor, NoFrameDropsTheOutputsAndStillTriggersOutputZero)
{
    Step(probe);
    ASSERT_NE(probe->GetOutputImage(), nullptr);
    frames->bitmap.reset();
    EXPECT_EQ(Step(probe), (std::vector<int>{0}));
    EXPECT_EQ(probe->GetOutputImage(), nullptr);
    EXPECT_EQ(probe->GetOutputBitmap(), nullptr);
    EXPECT_EQ(probe->applied, 1);

    // An unlinked frame input.
    auto* lone = Add<ProbeProcessor>();
    RecordingInst* loneWatcher = Watch(lone);
    TriggerOnGuiThread(lone, 0);
    EXPECT_EQ(TriggeredInputs(loneWatcher), (std::vector<int>{0}));
    EXPECT_EQ(lone->GetOutputImage(), nullptr);
    EXPECT_EQ(lone->R2L_GetBitmap(lone->NewPassId(), 0), nullptr);
    EXPECT_EQ(lone->applied, 0);
}

TEST_F(OpenCVProcessor, TriggersOnOtherInputsDoNothing)
{
    TriggerOnGuiThread(probe, 1);
    EXPECT_EQ(probe->applied, 0);
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(probe->GetOutputImage(), nullptr);
}

TEST_F(OpenCVProcessor, AnUpstreamImageIsUsedWithoutACopy)
{
    frames->image = cv::Mat(5, 7, CV_8UC3, cv::Scalar(1, 2, 3));
    Step(probe);
    EXPECT_EQ(probe->lastInput, &frames->visionImage);
    EXPECT_EQ(frames->bitmapRequests, 0);
    EXPECT_EQ(frames->image.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

TEST_F(OpenCVProcessor, AFrameOfAnotherSizeOrTypeGetsAnOutputImageOfItsOwn)
{
    probe->copy = false;
    Step(probe);
    ASSERT_NE(probe->GetOutputImage(), nullptr);
    EXPECT_EQ(AsLibraryImage(*probe->GetOutputImage()).size(), cv::Size(6, 4));
    EXPECT_EQ(probe->GetOutputImage()->GetChannels(), 4);
    frames->bitmap = SolidBitmap(33, 17, 0xFF000000);
    Step(probe);
    EXPECT_EQ(AsLibraryImage(*probe->GetOutputImage()).size(), cv::Size(33, 17));
    EXPECT_EQ(probe->GetOutputBitmap()->GetWidth(), 33);
    probe->copy = true;
    frames->image = cv::Mat(3, 2, CV_8UC1, cv::Scalar(9));
    Step(probe);
    EXPECT_EQ(probe->GetOutputImage()->GetChannels(), 1);
    EXPECT_EQ(probe->GetOutputBitmap()->GetPixelFormat(), platform::kPixelFormat8bppIndexed);
}

TEST_F(OpenCVProcessor, ALibraryErrorAbandonsTheStepAndTheFirstIsShownOnce)
{
    Step(probe);
    const CVisionImage* image = probe->GetOutputImage();
    const platform::Bitmap* bitmap = probe->GetOutputBitmap();
    probe->fail = true;
    frames->bitmap = SolidBitmap(8, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Step(probe).empty());
    EXPECT_TRUE(Step(probe).empty());
    EXPECT_EQ(probe->GetOutputImage(), image);
    EXPECT_EQ(probe->GetOutputBitmap(), bitmap);
    EXPECT_EQ(probe->GetOutputBitmap()->GetPixel(0, 0), 0xFF102030u);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "OpenCV Error: probe failure");

    // The component goes on working once the library does.
    probe->fail = false;
    EXPECT_EQ(Step(probe), (std::vector<int>{1, 0}));
    EXPECT_EQ(probe->GetOutputBitmap()->GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(OpenCVProcessor, AFrameTriggerOnTheAudioThreadRunsOnTheGuiThread)
{
    CTimedEventScheduler& scheduler = *schematic.synth.m_scheduler;
    auto& ticker = CentralTicker<IWindowsTicker<10>>::Get();
    EXPECT_EQ(ticker.CountRegistrations(probe), 1u);
    {
        platform::AudioThreadScope audio;
        probe->L2R_TriggerId(probe->NewPassId(), 0);
        probe->L2R_TriggerId(probe->NewPassId(), 0);
        // A request there answers nothing and does not work.
        EXPECT_EQ(probe->R2L_GetBitmap(probe->NewPassId(), 0), nullptr);
    }
    EXPECT_EQ(probe->applied, 0);
    EXPECT_TRUE(watcher->triggers.empty());
    // The audio thread only marks the input: nothing is queued.
    EXPECT_EQ(scheduler.GetGuiQueueSize(), 0u);
    // The GUI thread's tick delivers the two triggers as one.
    TickGuiThread();
    EXPECT_EQ(probe->applied, 1);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 0}));
    TickGuiThread();
    EXPECT_EQ(probe->applied, 1);
    // The output the GUI thread may replace at any step is not handed to the audio thread.
    ASSERT_NE(probe->GetOutputImage(), nullptr);
    {
        platform::AudioThreadScope audio;
        EXPECT_EQ(probe->R2L_GetBitmap(probe->NewPassId(), 0), nullptr);
        EXPECT_EQ(probe->R2L_GetImage(probe->NewPassId(), 0), nullptr);
    }
    EXPECT_EQ(probe->R2L_GetBitmap(probe->NewPassId(), 0), probe->GetOutputBitmap());

    // A component deleted with a frame waiting leaves the ticker and takes the frame with it.
    auto* loose = new ProbeProcessor(schematic.root, {0, 0});
    {
        platform::AudioThreadScope audio;
        loose->L2R_TriggerId(loose->NewPassId(), 0);
    }
    EXPECT_EQ(ticker.CountRegistrations(loose), 1u);
    delete loose;
    EXPECT_EQ(ticker.CountRegistrations(loose), 0u);
}

TEST_F(OpenCVProcessor, AnotherThreadWalksTheOutputItWasAnsweredWhileTheGuiThreadStepsOn)
{
    // A script's thread reads the bitmap and the image; the GUI thread's steps replace them with
    // frames of another size and colour.
    constexpr int kSteps = 300;
    const auto frameOf = [](int step)
    { return step % 2 == 0 ? SolidBitmap(6, 4, 0xFF102030) : SolidBitmap(64, 48, 0xFF405060); };
    Step(probe);
    std::atomic<bool> stepsDone{false};
    std::atomic<int> torn{0};
    std::thread reader(
        [&]
        {
            for (int32_t read = 0; read < kSteps || !stepsDone; ++read)
            {
                // Each answer is walked before the next request.
                const platform::Bitmap* bitmap = probe->R2L_GetBitmap(1000000 + read, 0);
                bool whole =
                    bitmap != nullptr && (bitmap->GetWidth() == 6 || bitmap->GetWidth() == 64);
                for (int32_t y = 0; whole && y < bitmap->GetHeight(); ++y)
                    for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
                        whole = whole && bitmap->GetPixel(x, y) == bitmap->GetPixel(0, 0);
                const auto* image =
                    static_cast<const CVisionImage*>(probe->R2L_GetImage(2000000 + read, 0));
                whole = whole && image != nullptr && !image->IsEmpty();
                const size_t channels = whole ? size_t(image->GetChannels()) : 0;
                for (size_t at = 0; whole && at < image->GetByteCount(); ++at)
                    whole = image->GetData()[at] == image->GetData()[at % channels];
                torn += whole ? 0 : 1;
            }
        });
    for (int step = 0; step < kSteps; ++step)
    {
        frames->bitmap = frameOf(step);
        Step(probe);
    }
    stepsDone = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(OpenCVProcessor, ARequestOfAnotherThreadLeavesTheStepOnDemandToTheGuiThread)
{
    // A script's thread asks a processor that never ran: it gets nothing yet, and the step runs
    // on the GUI thread's next tick, whose output the next request gets.
    const platform::Bitmap* answered = frames->bitmap.get();
    std::thread([&] { answered = probe->R2L_GetBitmap(probe->NewPassId(), 0); }).join();
    EXPECT_EQ(answered, nullptr);
    EXPECT_EQ(probe->applied, 0);
    TickGuiThread();
    EXPECT_EQ(probe->applied, 1);
    EXPECT_EQ(probe->appliedOn, std::this_thread::get_id());
    std::thread([&] { answered = probe->R2L_GetBitmap(probe->NewPassId(), 0); }).join();
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered, probe->GetOutputBitmap());
    TickGuiThread();
    EXPECT_EQ(probe->applied, 1);
}
