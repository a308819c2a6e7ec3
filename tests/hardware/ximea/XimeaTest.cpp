// The Ximea camera over the fake camera library: grabs need an open camera, linked parameters
// apply on open and again on a format change, parameter values map to the library's, frames
// become bitmaps of their own, and a close while a frame is shown first tells the consumers.
#include "hardware/ximea/InstXimea.h"

#include "hardware/DriverChecks.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiPass.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/ShownMessageBoxes.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

enum
{
    kInIndex = 0,
    kInOpen = 1,
    kInClose = 2,
    kInGrab = 3,
    kInWidth = 4,
    kInHeight = 5,
    kInFormat = 6,
    kInFrameRate = 7,
    kInExposure = 8,
    kInGain = 9,
    kInDownsampling = 10,
};

// The control functions of the fake library, loaded from the fakes' folder.
class FakeM3api
{
public:
    FakeM3api()
    {
        ScopedDriverLibraryFolder fakes;
        platform::LibraryHandle library = platform::LoadDriverLibrary("libm3api.so.2");
        Bind(library, m_reset, "fake_ximea_reset");
        Bind(library, m_frames, "fake_ximea_frames");
        Bind(library, m_failGrabs, "fake_ximea_fail_grabs");
        Bind(library, m_openCameras, "fake_ximea_open_cameras");
        Bind(library, m_takeLog, "fake_ximea_take_log");
    }

    void Reset(int cameras) { m_reset(cameras); }
    void Frames(int32_t format, uint32_t width, uint32_t height)
    {
        m_frames(format, width, height);
    }
    void FailGrabs(bool fail) { m_failGrabs(fail ? 1 : 0); }
    int OpenCameras() { return m_openCameras(); }
    std::string TakeLog()
    {
        std::string text(m_takeLog(nullptr, 0), '\0');
        m_takeLog(text.data(), static_cast<int>(text.size()));
        text.pop_back();
        return text;
    }

private:
    template <typename F> static void Bind(platform::LibraryHandle library, F& f, const char* name)
    {
        f = reinterpret_cast<F>(platform::FindLibrarySymbol(library, name));
        ASSERT_NE(f, nullptr) << name;
    }

    void (*m_reset)(int) = nullptr;
    void (*m_frames)(int32_t, uint32_t, uint32_t) = nullptr;
    void (*m_failGrabs)(int) = nullptr;
    int (*m_openCameras)() = nullptr;
    int (*m_takeLog)(char*, int) = nullptr;
};

// The GUI thread runs when the test pumps it: the camera's calls run after their pass.
class XimeaTest : protected ManualGuiLoop, public ComponentFixture
{
protected:
    XimeaTest()
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
        fake.Reset(1);
        camera = Add<CInstXimea>();
        watcher = Watch(camera);
        watcher->onTrigger = [this](int32_t, int)
        {
            framesSeen.push_back(camera->R2L_GetBitmap(0, 0) != nullptr);
            openCamerasSeen.push_back(fake.OpenCameras());
        };
    }
    ~XimeaTest() override
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }

    // The trigger on the GUI thread, the library calls after its pass and their frame in a
    // later one.
    void Trigger(int input) { TriggerInPassUntilIdle(camera, input); }
    RecordingInst* Link(int input, int type) { return Source(camera, input, type); }

    ScopedDriverLibraryFolder fakes;
    FakeM3api fake;
    CInstXimea* camera = nullptr;
    RecordingInst* watcher = nullptr;
    std::vector<bool> framesSeen;
    std::vector<int> openCamerasSeen;
};

TEST(XimeaValues, DownsamplingAndFormatMapToTheLibrarysValues)
{
    const std::pair<int32_t, int32_t> downsampling[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2},
                                                        {3, 2},  {4, 4}, {9, 4}};
    for (auto [value, expected] : downsampling)
        EXPECT_EQ(XimeaDownsampling(value), expected) << value;
    const std::pair<int32_t, int32_t> formats[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {7, 3}};
    for (auto [value, expected] : formats)
        EXPECT_EQ(XimeaImageFormat(value), expected) << value;
}

TEST(XimeaFrames, EveryFormatBecomesOpaquePixels)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> bytes;
        uint32_t expected;
        platform::PixelFormat pixelFormat;
    };
    const Case cases[] = {
        {0, {0x40}, 0xFF404040, platform::kPixelFormat8bppIndexed},
        {1, {0x1F, 0x7C}, 0xFFFF00FF, platform::kPixelFormat16bppRgb565},
        {2, {1, 2, 3}, 0xFF030201, platform::kPixelFormat24bppRgb},
        {3, {1, 2, 3, 4}, 0xFF030201, platform::kPixelFormat32bppRgb},
        {9, {1, 2, 3, 4}, 0xFF030201, platform::kPixelFormat32bppRgb},
    };
    for (const Case& c : cases)
    {
        // Three pixels in a row, the middle one the case's.
        std::vector<uint8_t> buffer(c.bytes.size() * 3, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + c.bytes.size());
        ximea::Image image;
        image.buffer = buffer.data();
        image.bufferSize = static_cast<uint32_t>(buffer.size());
        image.format = c.format;
        image.width = 3;
        image.height = 1;
        std::unique_ptr<platform::Bitmap> bitmap = BitmapOfXimeaImage(image);
        ASSERT_NE(bitmap, nullptr) << c.format;
        EXPECT_EQ(bitmap->GetPixel(1, 0), c.expected) << c.format;
        EXPECT_EQ(bitmap->GetPixel(0, 0), 0xFF000000u) << c.format;
        EXPECT_EQ(bitmap->GetPixelFormat(), c.pixelFormat) << c.format;
    }
}

TEST(XimeaFrames, RecordsWithoutUsablePixelsGiveNoBitmap)
{
    std::vector<uint8_t> buffer(5);
    ximea::Image image;
    image.width = 3;
    image.height = 1;
    image.format = 2;
    EXPECT_EQ(BitmapOfXimeaImage(image), nullptr);
    image.buffer = buffer.data();
    image.bufferSize = 5;
    EXPECT_EQ(BitmapOfXimeaImage(image), nullptr);
    image.bufferSize = 9;
    image.width = 0;
    EXPECT_EQ(BitmapOfXimeaImage(image), nullptr);
}

TEST_F(XimeaTest, AGrabBeforeOpenDoesNothing)
{
    Trigger(kInGrab);
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(fake.TakeLog(), "");
    EXPECT_EQ(camera->R2L_GetBitmap(0, 0), nullptr);
}

// Before any search for the library has answered, the open's pass searches for none: the open
// after the pass searches, and the camera opens.
TEST_F(XimeaTest, AnOpenBeforeTheLibrarySearchAnsweredSearchesAfterThePass)
{
    const ScopedDriverLibraryFolder sameFakes(std::string(VELMORANT_FAKE_DRIVER_FOLDER) + "/.");
    ASSERT_FALSE(platform::IsDriverLibrarySetAnswered(platform::DriverLibrarySet::Ximea));
    const uint64_t searches = platform::CountDriverLibrarySetSearches();
    {
        platform::GuiPassScope pass;
        camera->L2R_TriggerId(camera->NewPassId(), kInOpen);
    }
    EXPECT_EQ(platform::CountDriverLibrarySetSearches(), searches);
    PumpGuiUntilIdle();
    EXPECT_GT(platform::CountDriverLibrarySetSearches(), searches);
    EXPECT_TRUE(camera->IsOpen());
}

TEST_F(XimeaTest, OpeningSetsTheLinkedParametersOnly)
{
    Link(kInWidth, kCtInt)->intValue = 640;
    Trigger(kInOpen);
    EXPECT_TRUE(camera->IsOpen());
    EXPECT_EQ(fake.TakeLog(), "xiOpenDevice 0\nxiSetParam width 640\n");
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(XimeaTest, LinkedParametersApplyOnOpenAndOnTheirOwnTrigger)
{
    Link(kInWidth, kCtInt)->intValue = 320;
    Link(kInHeight, kCtInt)->intValue = 240;
    Link(kInFormat, kCtInt)->intValue = 7;
    Link(kInFrameRate, kCtInt)->intValue = 30;
    Link(kInExposure, kCtInt)->intValue = 1000;
    Link(kInGain, kCtFloat)->floatValue = 1.5f;
    RecordingInst* downsampling = Link(kInDownsampling, kCtInt);
    downsampling->intValue = 3;
    const std::string all = "xiSetParam width 320\nxiSetParam height 240\n"
                            "xiSetParam imgdataformat 3\nxiSetParam framerate 30\n"
                            "xiSetParam exposure 1000\nxiSetParam gain 1.5\n"
                            "xiSetParam downsampling 2\n";
    Trigger(kInOpen);
    EXPECT_EQ(fake.TakeLog(), "xiOpenDevice 0\n" + all);

    downsampling->intValue = 9;
    Trigger(kInDownsampling);
    EXPECT_EQ(fake.TakeLog(), "xiSetParam downsampling 4\n");
    Trigger(kInGain);
    EXPECT_EQ(fake.TakeLog(), "xiSetParam gain 1.5\n");

    // A format change opens the camera afresh and sets everything again.
    downsampling->intValue = 9;
    Trigger(kInFormat);
    EXPECT_EQ(fake.TakeLog(),
              "xiCloseDevice\nxiOpenDevice 0\n" +
                  std::string(all).replace(all.find("downsampling 2"), 14, "downsampling 4"));
    EXPECT_EQ(fake.OpenCameras(), 1);
}

TEST_F(XimeaTest, ParametersWaitForAnOpenCamera)
{
    Link(kInWidth, kCtInt)->intValue = 640;
    Trigger(kInWidth);
    Trigger(kInFormat);
    Trigger(kInClose);
    EXPECT_EQ(fake.TakeLog(), "");
}

TEST_F(XimeaTest, AGrabAnswersTheFrameAsABitmapOfItsOwn)
{
    fake.Frames(0, 4, 2);
    Trigger(kInOpen);
    Trigger(kInGrab);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    platform::Bitmap* frame = camera->R2L_GetBitmap(0, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 4);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetPixel(1, 1), 0xFF505050u);

    // The library reuses its buffer at the next grab and frees it on close: the bitmap keeps
    // its pixels.
    fake.FailGrabs(true);
    Trigger(kInGrab);
    EXPECT_EQ(watcher->triggers.size(), 2u);
    EXPECT_EQ(camera->R2L_GetBitmap(0, 0), frame);
    EXPECT_EQ(frame->GetPixel(1, 1), 0xFF505050u);
    EXPECT_EQ(fake.TakeLog(), "xiOpenDevice 0\nxiGetImage 1000\nxiGetImage 1000\n");
}

TEST_F(XimeaTest, ACloseWhileAFrameIsShownFirstTellsTheConsumers)
{
    Trigger(kInOpen);
    Trigger(kInGrab);
    framesSeen.clear();
    openCamerasSeen.clear();
    Trigger(kInClose);
    EXPECT_EQ(framesSeen, std::vector<bool>{false});
    EXPECT_EQ(openCamerasSeen, std::vector<int>{1});
    EXPECT_FALSE(camera->IsOpen());
    EXPECT_EQ(fake.OpenCameras(), 0);
    EXPECT_EQ(camera->R2L_GetBitmap(0, 0), nullptr);

    // Reopening drops a frame the same way.
    Trigger(kInOpen);
    Trigger(kInGrab);
    framesSeen.clear();
    Trigger(kInOpen);
    EXPECT_EQ(framesSeen, std::vector<bool>{false});
}

TEST_F(XimeaTest, AFailedOpenLeavesTheCameraClosed)
{
    Link(kInIndex, kCtInt)->intValue = 3;
    Trigger(kInOpen);
    EXPECT_FALSE(camera->IsOpen());
    Trigger(kInGrab);
    EXPECT_EQ(fake.TakeLog(), "xiOpenDevice 3\n");
}

TEST_F(XimeaTest, WithoutTheLibraryNothingOpensAndTheMessageShowsOnce)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    ScopedHiddenSystemDriverLibraries hidden;
    // The first open comes before any search for the library has answered: its pass leaves
    // the search to the open after it, which shows the message in a later pass.
    ASSERT_FALSE(platform::IsDriverLibrarySetAnswered(platform::DriverLibrarySet::Ximea));
    Trigger(kInOpen);
    std::vector<platform::RecordedMessageBox> boxes = TakeShownMessageBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetDriverCheckMessage(DriverCheck::Ximea));
    Trigger(kInOpen);
    Trigger(kInGrab);
    EXPECT_FALSE(camera->IsOpen());
    PumpGuiUntilIdle();
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    EXPECT_EQ(camera->GetRequiredDllGroups(), 0x020u);
    EXPECT_FALSE(camera->IsInputLinked(kInGrab));
}

// The open and the grab wait for the camera outside every pass, with the audio mutex free; the
// frame goes in place and output 0 fires in a later pass. A trigger on the audio thread is
// handed to the GUI thread first. A close after a grab in the same pass ends closed, without a
// frame.
TEST_F(XimeaTest, OpenAndGrabRunOutsideEveryPassAndTheFrameComesInALaterOne)
{
    fake.Frames(0, 4, 2);
    for (bool onAudioThread : {false, true})
    {
        SCOPED_TRACE(onAudioThread);
        watcher->triggers.clear();
        ScopedSlowStepProbe probe;
        if (onAudioThread)
            TriggerOnAudioThreadThenHandOver(schematic.synth, camera, {kInOpen, kInGrab});
        else
        {
            platform::GuiPassScope pass;
            camera->L2R_TriggerId(camera->NewPassId(), kInOpen);
            camera->L2R_TriggerId(camera->NewPassId(), kInGrab);
        }
        EXPECT_EQ(fake.TakeLog(), "");
        EXPECT_TRUE(probe.Steps().empty());
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("ximea open"));
        EXPECT_TRUE(probe.RanOutsideTheMutex("ximea grab"));
        EXPECT_EQ(fake.TakeLog(), "xiOpenDevice 0\nxiGetImage 1000\n");
        EXPECT_TRUE(watcher->triggers.empty());
        EXPECT_EQ(camera->R2L_GetBitmap(0, 0), nullptr);
        PumpGuiUntilIdle();
        EXPECT_EQ(watcher->triggers.size(), 1u);
        EXPECT_NE(camera->R2L_GetBitmap(0, 0), nullptr);
        EXPECT_TRUE(camera->IsOpen());

        {
            platform::GuiPassScope pass;
            camera->L2R_TriggerId(camera->NewPassId(), kInGrab);
            camera->L2R_TriggerId(camera->NewPassId(), kInClose);
        }
        PumpGuiUntilIdle();
        EXPECT_EQ(fake.TakeLog(), "xiGetImage 1000\nxiCloseDevice\n");
        EXPECT_FALSE(camera->IsOpen());
        EXPECT_EQ(fake.OpenCameras(), 0);
        EXPECT_EQ(camera->R2L_GetBitmap(0, 0), nullptr);
    }
}

} // namespace
