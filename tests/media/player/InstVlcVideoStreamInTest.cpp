// The media video input with videos made by ffmpeg: frame buffers, bitmap and image of the
// size rule with the video's pixels, one frame per request in on-request mode, the size probe
// once per path, the end of the media, and a stop from inside a sync-event delivery.

#include "media/player/InstVlcVideoStreamIn.h"

#include "PlayerTestSupport.h"
#include "media/player/VlcPlayer.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "registry/ConnectorTypes.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/ThreadCpuTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using namespace player_test;

class VideoInput : public ManualGuiLoop, public ComponentFixture
{
protected:
    VideoInput()
    {
        video = Add<CInstVlcVideoStreamIn>();
        path = Source(video, 0, kCtString);
        onRequest = Source(video, 7, kCtBoolean);
        mute = Source(video, 9, kCtBoolean);
        mute->boolValue = true;
        watcher = Watch(video);
    }

    // As the GUI thread triggers; a load runs the GUI passes that probe and play it.
    void Trigger(int input)
    {
        TriggerAsGuiThread(video, input);
        for (int pass = 0; pass < 3 && video->IsLoadWaiting(); ++pass)
            platform::GuiThread::Get().Pump();
    }
    int FramesOut() const
    {
        int frames = 0;
        for (const RecordingInst::Delivery& delivery : watcher->triggers)
            frames += delivery.index == 0 ? 1 : 0;
        return frames;
    }

    TempFolder folder;
    CInstVlcVideoStreamIn* video = nullptr;
    RecordingInst* path = nullptr;
    RecordingInst* onRequest = nullptr;
    RecordingInst* mute = nullptr;
    RecordingInst* watcher = nullptr;
};

// Channel distance between a pixel and a colour, in blue, green, red order.
int Distance(const uint8_t* bgr, int blue, int green, int red)
{
    return std::abs(bgr[0] - blue) + std::abs(bgr[1] - green) + std::abs(bgr[2] - red);
}

struct SizeCase
{
    int width, height;
    int expectedWidth, expectedHeight;
};

class VideoSize : public VideoInput, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(VideoSize, BuffersBitmapAndImageFollowTheSizeRuleWithTheVideosPixels)
{
    const SizeCase& c = GetParam();
    const std::string file = folder / "red.avi";
    // Red, green, blue, red, green, blue, a second each.
    ASSERT_TRUE(MakeVideo(file, c.width, c.height, 6));
    path->stringValue = file;
    Trigger(3);
    ASSERT_TRUE(video->IsPlaying());
    EXPECT_EQ(video->GetVideoWidth(), c.width);
    EXPECT_EQ(video->GetVideoHeight(), c.height);
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 2; }));
    CInstVlcVideoStreamIn::FrameBuffers* buffers = video->GetFrameBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->width, c.expectedWidth);
    EXPECT_EQ(buffers->height, c.expectedHeight);
    EXPECT_EQ(buffers->front.size(), size_t(c.expectedWidth) * size_t(c.expectedHeight) * 4);
    platform::Bitmap* bitmap = video->R2L_GetBitmap(0, 0);
    auto* image = static_cast<CVisionImage*>(video->R2L_GetImage(0, 0));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), c.expectedWidth);
    EXPECT_EQ(bitmap->GetHeight(), c.expectedHeight);
    EXPECT_EQ(image->GetWidth(), c.expectedWidth);
    EXPECT_EQ(image->GetHeight(), c.expectedHeight);
    EXPECT_EQ(image->GetChannels(), 4);
    // The picture is one of the video's colours, the same in the image as in the bitmap, at
    // the middle and the corners. Which one depends on how late a loaded machine looks: the
    // library plays in real time and drops frames it decodes late.
    constexpr int kColours[3][3] = {{0, 0, 255}, {0, 128, 0}, {255, 0, 0}}; // BGR: red, green, blue
    const uint8_t* middle = image->GetRow(c.expectedHeight / 2) + 4 * (c.expectedWidth / 2);
    int shown = 0;
    for (int colour = 1; colour < 3; ++colour)
        if (Distance(middle, kColours[colour][0], kColours[colour][1], kColours[colour][2]) <
            Distance(middle, kColours[shown][0], kColours[shown][1], kColours[shown][2]))
            shown = colour;
    const int blue = kColours[shown][0], green = kColours[shown][1], red = kColours[shown][2];
    for (const auto& [x, y] :
         {std::pair{c.expectedWidth / 2, c.expectedHeight / 2}, std::pair{1, 1},
          std::pair{c.expectedWidth - 2, c.expectedHeight - 2}})
    {
        EXPECT_LE(Distance(image->GetRow(y) + 4 * x, blue, green, red), 40) << x << "," << y;
        const uint32_t pixel = bitmap->GetPixel(x, y);
        const uint8_t bgr[3] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)};
        EXPECT_LE(Distance(bgr, blue, green, red), 40) << x << "," << y;
        EXPECT_EQ(pixel >> 24, 0xFFu);
    }
    // Then the next second's colour replaces it.
    ASSERT_TRUE(
        DeliverUntil([&] { return Distance(image->GetRow(10) + 4 * 10, blue, green, red) > 40; }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VideoSize,
                         ::testing::Values(SizeCase{320, 240, 320, 240},
                                           SizeCase{1920, 1080, 1600, 1080},
                                           SizeCase{640, 1300, 640, 1200}));

// A frame held downstream (a video save's waiting frame) keeps its pixels: the next frame goes
// into pixels of its own.
TEST_F(VideoInput, AFrameHeldDownstreamKeepsItsPixels)
{
    const std::string file = folder / "red.avi";
    ASSERT_TRUE(MakeVideo(file, 320, 240, 6));
    path->stringValue = file;
    Trigger(3);
    ASSERT_TRUE(video->IsPlaying());
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 1; }));
    const CVisionImage held = *static_cast<CVisionImage*>(video->R2L_GetImage(0, 0));
    EXPECT_TRUE(held.SharesPixels());
    const int frames = FramesOut();
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() > frames; }));
    const auto* next = static_cast<CVisionImage*>(video->R2L_GetImage(0, 0));
    EXPECT_NE(next->GetData(), held.GetData());
    EXPECT_FALSE(next->SharesPixels());
}

TEST_F(VideoInput, OnRequestLetsExactlyOneFrameThroughPerRequest)
{
    const std::string file = folder / "video.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 10));
    path->stringValue = file;
    onRequest->boolValue = true;
    Trigger(3);
    ASSERT_TRUE(video->IsPlaying());
    ASSERT_TRUE(DeliverUntil([&] { return video->GetState() == 1; }));
    // Frames decode all the while; none goes out without a request.
    DeliverUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(FramesOut(), 0);
    Trigger(8);
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 1; }));
    DeliverUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(FramesOut(), 1);
    Trigger(8);
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 2; }));
    DeliverUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(FramesOut(), 2);
    // After a stop a request does nothing.
    Trigger(6);
    Trigger(8);
    DeliverUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(FramesOut(), 2);
}

TEST_F(VideoInput, StepsWhilePausedOutputEachFrame)
{
    const std::string file = folder / "video.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 10));
    path->stringValue = file;
    Trigger(3);
    ASSERT_TRUE(DeliverUntil([&] { return video->GetState() == 1; }));
    Trigger(5);
    ASSERT_TRUE(DeliverUntil([&] { return video->GetState() == 2; }));
    DeliverUntil([] { return false; }, std::chrono::milliseconds(300));
    watcher->triggers.clear();
    for (int step = 1; step <= 2; ++step)
    {
        Trigger(4);
        ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= step; })) << step;
        EXPECT_EQ(video->GetState(), 2);
    }
}

TEST_F(VideoInput, SizeProbeRunsOncePerPath)
{
    const std::string first = folder / "first.avi";
    const std::string second = folder / "second.avi";
    ASSERT_TRUE(MakeVideo(first, 160, 120, 1));
    ASSERT_TRUE(MakeVideo(second, 200, 100, 1));
    path->stringValue = first;
    Trigger(3);
    Trigger(3);
    EXPECT_EQ(video->GetProbeCount(), 1);
    EXPECT_TRUE(video->IsPlaying());
    path->stringValue = second;
    Trigger(3);
    EXPECT_EQ(video->GetProbeCount(), 2);
    EXPECT_EQ(video->GetVideoWidth(), 200);
    EXPECT_EQ(video->GetFrameBuffers()->width, 200);
}

// Loads and size probes after the first share its library instance, whose making holds the
// GUI thread's pass for much of a second: reloads by a fast timer cost one making in all.
TEST_F(VideoInput, RepeatedLoadsMakeOneInstanceOfTheLibrary)
{
    const std::string first = folder / "first.avi";
    const std::string second = folder / "second.avi";
    ASSERT_TRUE(MakeVideo(first, 160, 120, 5));
    ASSERT_TRUE(MakeVideo(second, 200, 100, 5));
    const uint64_t before = CVlcPlayer::InstancesMade();
    path->stringValue = first;
    for (int load = 0; load < 3; ++load)
    {
        Trigger(3);
        ASSERT_TRUE(video->IsPlaying()) << load;
    }
    path->stringValue = second;
    Trigger(3);
    EXPECT_EQ(video->GetProbeCount(), 2);
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 1u);
    // The second media plays into buffers of its own size.
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 1; }));
    EXPECT_EQ(video->GetFrameBuffers()->width, 200);
    EXPECT_EQ(video->R2L_GetBitmap(0, 0)->GetWidth(), 200);
}

// The making of the library's instance and the size probe, which can take seconds, run on the
// GUI thread after the pass that asked for the load, holding no lock; the load plays in a pass
// of its own once they are done.
TEST_F(VideoInput, ALoadProbesAfterItsPassAndPlaysInAPassOfItsOwn)
{
    const std::string file = folder / "video.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 5));
    const uint64_t before = CVlcPlayer::InstancesMade();
    path->stringValue = file;
    TriggerAsGuiThread(video, 3);
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 0u);
    EXPECT_EQ(video->GetProbeCount(), 0);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(video->IsLoadWaiting());
    for (int pass = 0; pass < 3 && video->IsLoadWaiting(); ++pass)
        platform::GuiThread::Get().Pump();
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 1u);
    EXPECT_EQ(video->GetProbeCount(), 1);
    EXPECT_TRUE(video->IsPlaying());
    ASSERT_TRUE(DeliverUntil([&] { return FramesOut() >= 1; }));
}

// A load with nothing to play leaves the library alone, before any media and after one.
TEST_F(VideoInput, AnEmptyPathMakesNoPlayer)
{
    // The first load also binds the library, once for the process.
    Trigger(3);
    const double start = ThreadCpuSeconds();
    Trigger(3);
    EXPECT_LT(ThreadCpuSeconds() - start, 0.05);
    const std::string file = folder / "video.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 1));
    path->stringValue = file;
    Trigger(3);
    ASSERT_TRUE(video->IsPlaying());
    path->stringValue = " ";
    Trigger(3);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetProbeCount(), 1);
}

TEST_F(VideoInput, FileWithoutVideoIsNotLoaded)
{
    const std::string file = folder / "text.avi";
    {
        std::FILE* stream = std::fopen(file.c_str(), "w");
        std::fputs("not a video", stream);
        std::fclose(stream);
    }
    path->stringValue = file;
    // The probe gives up at once when the library cannot open the file.
    Trigger(3);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->R2L_GetBitmap(0, 0), nullptr);
}

TEST_F(VideoInput, FailedProbeKeepsTheSizeOfTheMediaLoadedBefore)
{
    const std::string video160 = folder / "video.avi";
    const std::string text = folder / "text.avi";
    ASSERT_TRUE(MakeVideo(video160, 160, 120, 1));
    {
        std::FILE* stream = std::fopen(text.c_str(), "w");
        std::fputs("not a video", stream);
        std::fclose(stream);
    }
    path->stringValue = video160;
    Trigger(3);
    path->stringValue = text;
    Trigger(3);
    EXPECT_FALSE(video->IsPlaying());
    // Loading the first file again skips its probe and still plays into the frame buffers.
    path->stringValue = video160;
    Trigger(3);
    EXPECT_EQ(video->GetProbeCount(), 2);
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_EQ(video->GetVideoWidth(), 160);
    ASSERT_NE(video->GetFrameBuffers(), nullptr);
    EXPECT_EQ(video->GetFrameBuffers()->width, 160);
}

TEST_F(VideoInput, EndOfMediaShowsStoppedAtOneHundredPercent)
{
    const std::string file = folder / "short.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 1));
    path->stringValue = file;
    Trigger(3);
    ASSERT_TRUE(DeliverUntil([&] { return video->GetState() == 1; }));
    ASSERT_TRUE(
        DeliverUntil([&] { return video->GetState() == 0 && video->GetPosition() == 100.0f; }));
    EXPECT_EQ(video->R2L_GetInt(0, 1), 0);
    EXPECT_EQ(video->R2L_GetFloat(0, 2), 100.0f);
}

TEST_F(VideoInput, StopFromInsideASyncEventDeliveryReturns)
{
    const std::string file = folder / "video.avi";
    ASSERT_TRUE(MakeVideo(file, 160, 120, 10));
    path->stringValue = file;
    Trigger(3);
    bool stopped = false;
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 0 && !stopped)
        {
            Trigger(6);
            stopped = true;
        }
    };
    ASSERT_TRUE(DeliverUntil([&] { return stopped; }));
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_EQ(video->GetState(), 0);
}

} // namespace
