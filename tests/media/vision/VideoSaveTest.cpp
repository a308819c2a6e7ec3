#include "VisionBench.h"

#include "graph/ModuleContent.h"
#include "media/vision/InstVideoSave.h"
#include "platform/sys/GuiPass.h"
#include "support/CapturedLog.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <opencv2/videoio.hpp>

#include <filesystem>

namespace
{

enum
{
    kSaveFrame,
    kSavePath,
    kSaveCodec,
    kSaveRate,
    kSaveStart,
    kSaveStop,
};

class VideoSave : public VisionFixture
{
protected:
    void SetUp() override
    {
        save = AddVision<CInstVideoSave>();
        path = Feed(save, kSavePath, S(temp / "clip"));
        codec = Feed(save, kSaveCodec, S(""));
        Feed(save, kSaveRate, I(0));
    }
    // Triggers the input and answers its pass id; the file's steps run after the pass, and a
    // start's result goes out in a later one.
    int32_t Trigger(int input)
    {
        watcher->triggers.clear();
        const int32_t passId = save->NewPassId();
        TriggerOnGuiThread(save, input, passId);
        PumpGuiUntilIdle();
        return passId;
    }
    // The frames from the first number on, each triggered in turn, all in one pass after a
    // start.
    void RecordInOnePass(int frames)
    {
        watcher->triggers.clear();
        OnGuiThread(
            [&]
            {
                platform::GuiPassScope pass;
                SetFrame(0);
                save->L2R_TriggerId(save->NewPassId(), kSaveStart);
                for (int frame = 1; frame < frames; ++frame)
                {
                    SetFrame(frame % 10);
                    save->L2R_TriggerId(save->NewPassId(), kSaveFrame);
                }
                save->L2R_TriggerId(save->NewPassId(), kSaveStop);
            });
    }
    // The pass ids output 0 was triggered with.
    std::vector<int32_t> RecordingPassIds()
    {
        std::vector<int32_t> ids;
        for (const auto& delivery : watcher->triggers)
            ids.push_back(delivery.passId);
        return ids;
    }
    void SetFrame(int number)
    {
        frames->image = cv::Mat(48, 64, CV_8UC3, cv::Scalar(number * 20, 40, 200 - number * 20));
    }
    bool Recording() { return save->R2L_GetBoolean(save->NewPassId(), 0); }

    TempFolder temp;
    CInstVideoSave* save = nullptr;
    ValueSource* path = nullptr;
    ValueSource* codec = nullptr;
};

int32_t Code(const char* text)
{
    return cv::VideoWriter::fourcc(text[0], text[1], text[2], text[3]);
}

// The frame count and size of a video file as the library reads it back.
struct ReadBack
{
    int frames = 0;
    cv::Size size;
};

ReadBack ReadVideo(const std::string& file)
{
    ReadBack result;
    cv::VideoCapture capture(file);
    cv::Mat frame;
    while (capture.read(frame))
    {
        ++result.frames;
        result.size = frame.size();
    }
    return result;
}

} // namespace

TEST(VideoSaveRules, TheCodecTextGivesTheFourCharacterCode)
{
    EXPECT_EQ(CInstVideoSave::FourCharacterCode(""), Code("IYUV"));
    EXPECT_EQ(CInstVideoSave::FourCharacterCode("MJPGextra"), Code("MJPG"));
    EXPECT_EQ(CInstVideoSave::FourCharacterCode("XV"), Code("IYUV"));
    EXPECT_EQ(CInstVideoSave::FourCharacterCode("-1"), -1);
}

TEST(VideoSaveRules, OnlyNoExtensionOrAviRecords)
{
    EXPECT_EQ(CInstVideoSave::RecordingPath("/tmp/clip"), "/tmp/clip.avi");
    EXPECT_EQ(CInstVideoSave::RecordingPath("/tmp/clip.avi"), "/tmp/clip.avi");
    EXPECT_EQ(CInstVideoSave::RecordingPath("/tmp/clip.AVI"), "");
    EXPECT_EQ(CInstVideoSave::RecordingPath("/tmp/clip.mp4"), "");
    EXPECT_EQ(CInstVideoSave::RecordingPath(""), "");
}

TEST_F(VideoSave, TheFramesOfARecordingReadBackWithTheirCountAndSize)
{
    SetFrame(0);
    const int32_t start = Trigger(kSaveStart);
    EXPECT_TRUE(Recording());
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    // The recording state goes out once the file is open, in a later pass.
    EXPECT_NE(RecordingPassIds(), (std::vector<int32_t>{start}));
    for (int frame = 1; frame < 5; ++frame)
    {
        SetFrame(frame);
        Trigger(kSaveFrame);
    }
    const int32_t stop = Trigger(kSaveStop);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    EXPECT_EQ(RecordingPassIds(), (std::vector<int32_t>{stop}));
    ReadBack back = ReadVideo(temp / "clip.avi");
    EXPECT_EQ(back.frames, 5);
    EXPECT_EQ(back.size, cv::Size(64, 48));
}

TEST_F(VideoSave, AnAviPathKeepsOneExtensionAndTheEndOfTheComponentClosesTheFile)
{
    path->value.s = temp / "second.avi";
    SetFrame(1);
    Trigger(kSaveStart);
    Trigger(kSaveFrame);
    ASSERT_TRUE(Recording());
    schematic.root->m_content->RemoveComponent(save);
    DeleteComponent(save);
    PumpGuiUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(temp / "second.avi.avi"));
    ReadBack back = ReadVideo(temp / "second.avi");
    // Taking the component out may deliver its frame input once more.
    EXPECT_GE(back.frames, 2);
    EXPECT_EQ(back.size, cv::Size(64, 48));
}

TEST_F(VideoSave, AnotherExtensionRecordsNothing)
{
    path->value.s = temp / "clip.mp4";
    SetFrame(1);
    Trigger(kSaveStart);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    EXPECT_FALSE(Recording());
    Trigger(kSaveFrame);
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST_F(VideoSave, NoFrameAtTheStartRecordsNothing)
{
    Trigger(kSaveStart);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    // Triggers on the path, codec and rate inputs are not looked at.
    Trigger(kSavePath);
    EXPECT_TRUE(watcher->triggers.empty());
}

// The file is opened, written and closed after the pass, with the audio mutex free, every frame
// in the order triggered; the start's recording state goes out in a later pass.
TEST_F(VideoSave, TheFileIsWrittenOutsideEveryPassEveryFrameInOrder)
{
    ScopedSlowStepProbe probe;
    RecordInOnePass(5);
    EXPECT_TRUE(probe.RanOutsideTheMutex("video open"));
    EXPECT_TRUE(probe.RanOutsideTheMutex("video frame"));
    EXPECT_TRUE(probe.RanOutsideTheMutex("video close"));
    EXPECT_EQ(probe.Steps("video frame").size(), 4u);
    // The stop's own output went out in the pass.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    PumpGuiUntilIdle();
    EXPECT_FALSE(Recording());
    cv::VideoCapture capture(temp / "clip.avi");
    cv::Mat frame;
    int previous = -1;
    int frames = 0;
    while (capture.read(frame))
    {
        const int blue = frame.at<cv::Vec3b>(24, 32)[0];
        EXPECT_GT(blue, previous) << frames;
        previous = blue;
        ++frames;
    }
    EXPECT_EQ(frames, 5);
}

// A frame of an image input goes to the file's worker sharing the upstream image's pixels: the
// pass copies none, and the pixels are let go once the frame is written.
TEST_F(VideoSave, AnImageFrameIsHandedOverSharingItsPixels)
{
    SetFrame(1);
    Trigger(kSaveStart);
    ASSERT_TRUE(Recording());
    SetFrame(2);
    {
        platform::GuiPassScope pass;
        save->L2R_TriggerId(save->NewPassId(), kSaveFrame);
    }
    EXPECT_TRUE(frames->visionImage.SharesPixels());
    PumpGuiUntilIdle();
    EXPECT_FALSE(frames->visionImage.SharesPixels());
    Trigger(kSaveStop);
    EXPECT_EQ(ReadVideo(temp / "clip.avi").frames, 2);
}

// Frames that come faster than the file is written wait in a bounded queue: those past it are
// dropped, with a log line, and the file holds the first ones.
TEST_F(VideoSave, FramesPastTheWaitingBoundAreDroppedAndLogged)
{
    CapturedLog log;
    const int asked = int(CInstVideoSave::kMostWaitingFrames) + 20;
    RecordInOnePass(asked);
    PumpGuiUntilIdle();
    EXPECT_EQ(ReadVideo(temp / "clip.avi").frames, int(CInstVideoSave::kMostWaitingFrames));
    EXPECT_EQ(log.Count("Video save: 20 frames dropped"), 1u)
        << ::testing::PrintToString(log.lines);
}
