#include "VisionBench.h"

#include "graph/ModuleContent.h"
#include "media/vision/InstVideoSave.h"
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
    // Triggers the input and answers its pass id.
    int32_t Trigger(int input)
    {
        watcher->triggers.clear();
        const int32_t passId = save->NewPassId();
        TriggerOnGuiThread(save, input, passId);
        return passId;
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
    EXPECT_EQ(RecordingPassIds(), (std::vector<int32_t>{start}));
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
