/*
 * Drives the ASIO host against null drivers, then checks the sample conversion on its own. Fields
 * of the shared driver state set before a call decide what the driver answers and which step
 * fails; its call list, buffers and instance count show what the host did to it. The host keeps
 * one open device with its rate, channel names and pause count between calls, so the order of
 * opening, starting, pausing and closing matters in each test. The conversion tests need no
 * device: they pass one sample through each listed type and compare the exact result.
 */
#include "DeviceHostFixture.h"

#include "streams/devices/AsioSamples.h"

#include <cstring>

namespace
{

using platform::AsioDriverStep;

class AsioHost : public DeviceHostFixture, public ::testing::Test
{
protected:
    // Device 0 with a null window; a second call with the same pair finds the device already open.
    bool OpenNull() { return OpenAsioDevice(0, nullptr); }
};

TEST_F(AsioHost, ListsInstalledDriversUnderTheirDescriptionElseTheirKey)
{
    // An entry that is not installed is left out of the list, so the drivers after it move up:
    // index 0 is "One" and the count is 2.
    platform::AsioDriverEntry missing = platform::MakeNullAsioDriverEntry("Gone", "Gone", driver);
    missing.isInstalled = []() { return false; };
    platform::SetAsioDriverEntries({missing,
                                    platform::MakeNullAsioDriverEntry("First", "One", driver),
                                    platform::MakeNullAsioDriverEntry("KeyOnly", "", driver)});
    ReloadAsioDriverList();
    std::vector<std::string> names;
    FillAsioDriverNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "KeyOnly"}));
    EXPECT_EQ(GetAsioDriverList().GetCount(), 2);
}

TEST_F(AsioHost, CopiesANameThatDoesNotFitWithDots)
{
    AsioDriverList& list = GetAsioDriverList();
    // Eight bytes hold four characters of the name, three dots and the terminating zero.
    char name[8];
    EXPECT_EQ(list.CopyDriverName(0, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "Null...");
    char wide[kAsioDriverNameBytes];
    EXPECT_EQ(list.CopyDriverName(1, wide, sizeof(wide)), 0);
    EXPECT_STREQ(wide, "Second");
    EXPECT_EQ(list.CopyDriverName(0, nullptr, 8), kAsioListMissingBuffer);
    EXPECT_EQ(list.CopyDriverName(2, wide, sizeof(wide)), kAsioListNoSuchDriver);
}

TEST_F(AsioHost, OpensEachDriverOnce)
{
    AsioDriverList& list = GetAsioDriverList();
    platform::IAsioDriver* opened = nullptr;
    EXPECT_EQ(list.OpenDriverByIndex(0, &opened), 0);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(list.OpenDriverByIndex(0, &opened), kAsioListAlreadyOpen);
    // Driver 0 is still open here, so this also fixes the order of the checks: the missing pointer
    // is reported before the open driver.
    EXPECT_EQ(list.OpenDriverByIndex(0, nullptr), kAsioListMissingBuffer);
    EXPECT_EQ(list.OpenDriverByIndex(5, &opened), kAsioListNoSuchDriver);
    // The open driver has to be handed back by its index; the count of live driver instances then
    // falls to 0.
    EXPECT_EQ(list.ReleaseDriver(0), 0);
    EXPECT_EQ(driver->drivers, 0);
}

TEST_F(AsioHost, ClampsTheChannelsToThirtyTwo)
{
    // 40 inputs are cut to 32, and with the 2 outputs that makes 34 buffers. The counts must be
    // set before opening, which is when the host reads them.
    driver->inputs = 40;
    driver->outputs = 2;
    ASSERT_TRUE(OpenNull());
    EXPECT_EQ(GetAsioInputCount(), 32);
    EXPECT_EQ(GetAsioOutputCount(), 2);
    ASSERT_EQ(driver->buffers.size(), 34u);
    for (const platform::AsioBufferInfo& info : driver->buffers)
        EXPECT_LT(info.channelNumber, 32);
    EXPECT_EQ(GetAsioInputName(0), "Null In 1");
    EXPECT_EQ(GetAsioOutputName(1), "Null Out 2");
    EXPECT_EQ(GetAsioInputName(40), "");
    CloseAsioDevice();
    EXPECT_EQ(GetAsioInputCount(), 0);
    EXPECT_EQ(GetAsioInputName(0), "");
}

TEST_F(AsioHost, ReportsTheDriversBufferSizesWhileOpen)
{
    EXPECT_EQ(GetAsioPreferredBufferSize(), 0);
    ASSERT_TRUE(OpenNull());
    EXPECT_EQ(GetAsioMinBufferSize(), 64);
    EXPECT_EQ(GetAsioMaxBufferSize(), 2048);
    EXPECT_EQ(GetAsioPreferredBufferSize(), 256);
    EXPECT_EQ(GetAsioBufferGranularity(), -1);
    // The buffers are created at the driver's preferred size, not at its smallest or largest.
    EXPECT_EQ(driver->bufferSize, 256);
    EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
}

TEST_F(AsioHost, OpeningTheOpenDriverForTheSameWindowTouchesNothing)
{
    ASSERT_TRUE(OpenNull());
    // Taken after the first open, so that any further call to the driver, even a harmless query,
    // makes the comparison fail.
    const size_t calls = driver->calls.size();
    EXPECT_TRUE(OpenNull());
    EXPECT_EQ(driver->calls.size(), calls);
    // Another driver closes this one first.
    EXPECT_TRUE(OpenAsioDevice(1, nullptr));
    // This state belongs to the first driver; its count is 0 although the second driver is now
    // open.
    EXPECT_EQ(driver->drivers, 0);
    EXPECT_EQ(GetAsioDriverIndex(), 1);
}

// Fails one opening step after another. Whichever step it is, the open must undo the earlier ones:
// no device, index -1, no driver instance left and exactly one message. A failed getChannelInfo
// shares the message of the buffer step.
TEST_F(AsioHost, AFailedStepClosesTheDriverWithItsMessage)
{
    const struct
    {
        AsioDriverStep step;
        const char* message;
    } cases[] = {
        {AsioDriverStep::kInit, "ASIO Error: Couldn't initialise driver"},
        {AsioDriverStep::kGetChannels, "ASIO Error: getChannels call failed"},
        {AsioDriverStep::kGetBufferSize, "ASIO Error: getBufferSize call failed"},
        {AsioDriverStep::kGetSampleRate, "ASIO Error: getSampleRate call failed"},
        {AsioDriverStep::kCreateBuffers, "ASIO Error: Failed to create buffers"},
        {AsioDriverStep::kGetChannelInfo, "ASIO Error: Failed to create buffers"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.message);
        // Replaces the step of the round before, so one step fails at a time.
        driver->failing = {test.step};
        EXPECT_FALSE(OpenNull());
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{test.message});
        EXPECT_FALSE(IsAsioDeviceOpen());
        EXPECT_EQ(GetAsioDriverIndex(), -1);
        EXPECT_EQ(driver->drivers, 0);
    }
    // No driver has index 7, so the open ends before it reaches any driver step and gives a
    // message of its own.
    EXPECT_FALSE(OpenAsioDevice(7, nullptr));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"ASIO Error: Couldn't open driver"});
}

// Unlike a failed opening step, a failed start leaves the device open, and closing it remains up
// to the caller. With nothing open, a start just returns false.
TEST_F(AsioHost, AFailedStartKeepsTheDriverOpen)
{
    driver->failing = {AsioDriverStep::kStart};
    ASSERT_TRUE(OpenNull());
    EXPECT_FALSE(StartAsioStream());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"ASIO Error : Couldn't start audio stream"});
    EXPECT_TRUE(IsAsioDeviceOpen());
    CloseAsioDevice();
    EXPECT_FALSE(StartAsioStream());
}

// Pauses are counted: the first stops the driver, the second only raises the count to 2. A start
// in between succeeds without reaching the driver. The resumes go from 2 to 1, still stopped, and
// from 1 to 0, where the driver is started once.
TEST_F(AsioHost, PausesNestAndAStartWhilePausedWaitsForTheLastResume)
{
    ASSERT_TRUE(OpenNull());
    ASSERT_TRUE(StartAsioStream());
    EXPECT_TRUE(driver->running);
    PauseAsio();
    EXPECT_FALSE(driver->running);
    PauseAsio();
    EXPECT_EQ(driver->CountCalls("stop"), 1);
    const int32_t starts = driver->CountCalls("start");
    EXPECT_TRUE(StartAsioStream());
    EXPECT_EQ(driver->CountCalls("start"), starts);
    ResumeAsio();
    EXPECT_FALSE(driver->running);
    ResumeAsio();
    EXPECT_TRUE(driver->running);
    EXPECT_EQ(driver->CountCalls("start"), starts + 1);
    // A resume at 0 does nothing.
    ResumeAsio();
    EXPECT_EQ(GetAsioPauseCount(), 0);
    EXPECT_EQ(driver->CountCalls("start"), starts + 1);
}

TEST_F(AsioHost, AnswersTheDriversMessages)
{
    const struct
    {
        // For selector 1 the answer depends on the value: 2, 3, 5 and 6 give 1, while 4, 7 and 8
        // give 0. These are the same selectors that answer non-zero and zero in their own rows, so
        // the two groups have to change together.
        int32_t selector;
        int32_t value;
        int32_t answer;
    } cases[] = {
        {1, 2, 1}, {1, 3, 1}, {1, 5, 1}, {1, 6, 1}, {1, 4, 0}, {1, 7, 0}, {1, 8, 0},  {2, 0, 2},
        {3, 0, 1}, {4, 0, 0}, {5, 0, 1}, {6, 0, 1}, {7, 0, 0}, {8, 0, 0}, {99, 0, 0},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.selector << "/" << test.value);
        EXPECT_EQ(AsioMessageCallback(test.selector, test.value, nullptr, nullptr), test.answer);
    }
}

TEST_F(AsioHost, SetsTheRateThroughTheDriverAndReadsItBack)
{
    // With no device open the rate is simply kept; opening then replaces it with the driver's own
    // 44100.
    EXPECT_TRUE(SetAsioSampleRate(48000));
    EXPECT_EQ(GetAsioSampleRate(), 48000.0f);
    ASSERT_TRUE(OpenNull());
    EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
    EXPECT_TRUE(SetAsioSampleRate(96000));
    EXPECT_EQ(GetAsioSampleRate(), 96000.0f);
    // A rate the driver refuses must leave the last accepted one, 96000, in place.
    driver->failing = {AsioDriverStep::kSetSampleRate};
    EXPECT_FALSE(SetAsioSampleRate(22050));
    EXPECT_EQ(GetAsioSampleRate(), 96000.0f);
}

TEST_F(AsioHost, TheControlPanelNeedsAnOpenDriverAndRereadsTheRate)
{
    ShowAsioControlPanel();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"ASIO Error: No driver open"});
    ASSERT_TRUE(OpenNull());
    // The rate the null driver switches to when its panel is shown; the host has to ask again to
    // see it.
    driver->panelRate = 88200.0;
    ShowAsioControlPanel();
    EXPECT_EQ(driver->CountCalls("controlPanel"), 1);
    EXPECT_EQ(GetAsioSampleRate(), 88200.0f);
}

TEST_F(AsioHost, ABufferSwitchWithoutAnOwnerPlaysSilence)
{
    // Set before opening so that the buffers hold 16-bit samples, as the cast below assumes.
    driver->outputTypes = {platform::kAsioInt16Lsb, platform::kAsioInt16Lsb};
    ASSERT_TRUE(OpenNull());
    auto* left = static_cast<int16_t*>(driver->Buffer(false, 0, 1));
    // Non-zero samples in the half that the switch below hands over, so silence has to be written
    // and cannot be left over. 256 is the buffer size in frames.
    std::fill(left, left + 256, int16_t(77));
    driver->RunBufferSwitch(1);
    EXPECT_TRUE(std::all_of(left, left + 256, [](int16_t sample) { return sample == 0; }));
    EXPECT_EQ(driver->CountCalls("outputReady"), 1);
}

// Driver samples to floats, by sample type.
TEST(AsioSamples, ConvertToFloat)
{
    const struct
    {
        const char* name;
        int32_t type;
        std::vector<uint8_t> bytes;
        // Integers are divided by the size of the negative limit: 0xFF, 0x7F is read low byte
        // first as 32767 and gives 32767 / 32768, just under 1, while the smallest value gives
        // exactly -1.
        float expected;
    } cases[] = {
        {"Int16 largest", platform::kAsioInt16Lsb, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {"Int16 smallest", platform::kAsioInt16Lsb, {0x00, 0x80}, -1.0f},
        {"Int24 smallest", platform::kAsioInt24Lsb, {0x00, 0x00, 0x80}, -1.0f},
        {"Int24 half", platform::kAsioInt24Lsb, {0x00, 0x00, 0x40}, 0.5f},
        {"Int32 half", platform::kAsioInt32Lsb, {0x00, 0x00, 0x00, 0x40}, 0.5f},
        {"Float32", platform::kAsioFloat32Lsb, {0x00, 0x00, 0x40, 0x3F}, 0.75f},
        {"Float64 is silent", platform::kAsioFloat64Lsb, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 0.0f},
        {"Int16 big-endian is silent", platform::kAsioInt16Msb, {0x7F, 0xFF}, 0.0f},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A value no case expects, so the silent types must really write 0.
        float sample = 99.0f;
        ConvertAsioToFloat(test.type, test.bytes.data(), &sample, 1);
        EXPECT_EQ(sample, test.expected);
    }
}

// Floats to driver samples, by sample type; the bytes past the sample stay as they were.
TEST(AsioSamples, ConvertFromFloat)
{
    const struct
    {
        const char* name;
        int32_t type;
        float sample;
        // Floats are scaled by the positive limit, so -1 becomes -32767 (0x8001) and not -32768.
        // For 24 bits, -0.5 * 8388607 is -4194303.5, cut toward zero to -4194303 (0xC00001). The
        // trailing 0xAA lies past the sample and must survive.
        std::vector<uint8_t> expected;
    } cases[] = {
        {"Int16 of 1", platform::kAsioInt16Lsb, 1.0f, {0xFF, 0x7F, 0xAA}},
        {"Int16 of -1", platform::kAsioInt16Lsb, -1.0f, {0x01, 0x80, 0xAA}},
        {"Int24 of 1", platform::kAsioInt24Lsb, 1.0f, {0xFF, 0xFF, 0x7F, 0xAA}},
        {"Int24 of -0.5", platform::kAsioInt24Lsb, -0.5f, {0x01, 0x00, 0xC0, 0xAA}},
        {"Int32 of 1", platform::kAsioInt32Lsb, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F, 0xAA}},
        {"Int32 beyond 1 is limited",
         platform::kAsioInt32Lsb,
         3.0f,
         {0xFF, 0xFF, 0xFF, 0x7F, 0xAA}},
        {"Float32", platform::kAsioFloat32Lsb, 0.75f, {0x00, 0x00, 0x40, 0x3F, 0xAA}},
        {"Int16 big-endian silent", platform::kAsioInt16Msb, 0.5f, {0, 0, 0xAA}},
        {"Int24 big-endian silent", platform::kAsioInt24Msb, 0.5f, {0, 0, 0, 0xAA}},
        {"Int32 big-endian silent", platform::kAsioInt32Msb, 0.5f, {0, 0, 0, 0, 0xAA}},
        {"Float32 big-endian silent", platform::kAsioFloat32Msb, 0.5f, {0, 0, 0, 0, 0xAA}},
        {"Float64 big-endian silent",
         platform::kAsioFloat64Msb,
         0.5f,
         {0, 0, 0, 0, 0, 0, 0, 0, 0xAA}},
        {"Float64 silent", platform::kAsioFloat64Lsb, 0.5f, {0, 0, 0, 0, 0, 0, 0, 0, 0xAA}},
        {"type 8 silent", 8, 0.5f, {0, 0, 0, 0, 0xAA}},
        {"type 27 silent", 27, 0.5f, {0, 0, 0, 0, 0xAA}},
        {"unknown type untouched", 5, 0.5f, {0xAA, 0xAA}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Longer than the sample by at least one byte, so a write that runs on is seen. For type 5
        // both bytes keep the filler, whereas the silent types overwrite theirs with zeroes.
        std::vector<uint8_t> bytes(test.expected.size(), 0xAA);
        ConvertFloatToAsio(test.type, &test.sample, bytes.data(), 1);
        EXPECT_EQ(bytes, test.expected);
    }
}

} // namespace
