// The DMX output over the fake D2XX library: channel texts become frames, frames repeat whole
// at about the frame period, a second open closes and reopens, a failing configuration leaves
// nothing open, and without the library nothing opens and the message shows once.
#include "hardware/dmx/InstDMX.h"

#include "engine/TimedEventScheduler.h"
#include "hardware/DriverChecks.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/NativeThread.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"
#include "support/ShownMessageBoxes.h"
#include "support/SlowStepProbe.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{

enum
{
    kDmxInDevice = 0,
    kDmxInOpen = 1,
    kDmxInClose = 2,
    kDmxInChannels = 3,
    kDmxInSend = 4,
};

// The control functions of the fake library, loaded from the fakes' folder.
class FakeFtdi
{
public:
    FakeFtdi()
    {
        ScopedDriverLibraryFolder fakes;
        platform::LibraryHandle library = platform::LoadDriverLibrary("libftd2xx.so");
        Bind(library, m_reset, "fake_ftdi_reset");
        Bind(library, m_fail, "fake_ftdi_fail");
        Bind(library, m_openDevices, "fake_ftdi_open_devices");
        Bind(library, m_takeLog, "fake_ftdi_take_log");
        Bind(library, m_waitFrames, "fake_ftdi_wait_frames");
        Bind(library, m_frame, "fake_ftdi_frame");
        Bind(library, m_misfits, "fake_ftdi_misfits");
        Bind(library, m_closedUses, "fake_ftdi_closed_uses");
        Bind(library, m_frameScheduling, "fake_ftdi_frame_scheduling");
    }

    void Reset(int devices) { m_reset(devices); }
    void Fail(const char* name) { m_fail(name); }
    int OpenDevices() { return m_openDevices(); }
    std::string TakeLog()
    {
        std::string text(m_takeLog(nullptr, 0), '\0');
        m_takeLog(text.data(), static_cast<int>(text.size()));
        text.pop_back();
        return text;
    }
    int WaitFrames(int count) { return m_waitFrames(count); }
    bool Frame(int index, CDmxInterface::Frame& channels, double& milliseconds)
    {
        return m_frame(index, channels.data(), &milliseconds) != 0;
    }
    int Misfits() { return m_misfits(); }
    int ClosedUses() { return m_closedUses(); }
    // The scheduling policy and nice value of the thread that wrote the frame.
    bool FrameScheduling(int index, int& policy, int& nice)
    {
        return m_frameScheduling(index, &policy, &nice) != 0;
    }

private:
    template <typename F> static void Bind(platform::LibraryHandle library, F& f, const char* name)
    {
        f = reinterpret_cast<F>(platform::FindLibrarySymbol(library, name));
        ASSERT_NE(f, nullptr) << name;
    }

    void (*m_reset)(int) = nullptr;
    void (*m_fail)(const char*) = nullptr;
    int (*m_openDevices)() = nullptr;
    int (*m_takeLog)(char*, int) = nullptr;
    int (*m_waitFrames)(int) = nullptr;
    int (*m_frame)(int, uint8_t*, double*) = nullptr;
    int (*m_misfits)() = nullptr;
    int (*m_closedUses)() = nullptr;
    int (*m_frameScheduling)(int, int*, int*) = nullptr;
};

// The GUI thread runs when the test pumps it (its clock is the loop's; the line settles on the
// fixture's own).
class DmxTest : protected ManualGuiLoop, public ComponentFixture
{
protected:
    DmxTest()
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
        // The library searched for, as after a first use: a step in a pass goes on at once.
        platform::LoadDriverLibrarySet(platform::DriverLibrarySet::Dmx);
        fake.Reset(2);
        dmx = new CInstDMX(schematic.root, {0, 0}, clock);
        schematic.root->m_content->AddComponent(dmx);
        device = Source(dmx, kDmxInDevice, kCtInt);
        channels = Source(dmx, kDmxInChannels, kCtString);
        watcher = Watch(dmx);
    }
    ~DmxTest() override
    {
        dmx->OnDetach();
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }

    // A trigger in a pass of the GUI thread; an open waits for the device after the pass, and
    // its status goes out in the next.
    void Trigger(int input)
    {
        TriggerInPass(input);
        platform::GuiThread::Get().Pump();
        platform::GuiThread::Get().Pump();
    }
    void TriggerInPass(int input)
    {
        platform::GuiPassScope pass;
        dmx->L2R_TriggerId(dmx->NewPassId(), input);
    }
    void Send(const std::string& text)
    {
        channels->stringValue = text;
        Trigger(kDmxInSend);
    }
    // The channels of the first frame complete after a send.
    CDmxInterface::Frame NextFrame()
    {
        int seen = fake.WaitFrames(0);
        fake.WaitFrames(seen + 2);
        CDmxInterface::Frame frame{};
        double milliseconds = 0;
        EXPECT_TRUE(fake.Frame(seen + 1, frame, milliseconds));
        return frame;
    }

    ScopedDriverLibraryFolder fakes;
    FakeFtdi fake;
    platform::ManualClock clock;
    CInstDMX* dmx = nullptr;
    RecordingInst* device = nullptr;
    RecordingInst* channels = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST(DmxChannels, TextsBecomeChannelValues)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<size_t, uint8_t>> set;
    };
    const Case cases[] = {
        {"FF00", {{0, 255}}},
        {"ff10a", {{0, 255}, {1, 16}}},
        {"", {}},
        {"7", {}},
        {"0G2a", {{1, 0x2A}}},
        {"  01", {{1, 1}}},
    };
    for (const Case& c : cases)
    {
        CDmxInterface::Frame expected{};
        for (auto [channel, value] : c.set)
            expected[channel] = value;
        EXPECT_EQ(ParseDmxChannels(c.text), expected) << c.text;
    }
}

TEST(DmxChannels, PairsBeyondTheLastChannelAreIgnored)
{
    // 513 pairs: the last channel is 0xAB, the extra pair 0xCD.
    std::vector<char> text(1026, '0');
    const char tail[] = "ABCD";
    std::copy(tail, tail + 4, text.end() - 4);
    CDmxInterface::Frame expected{};
    expected[511] = 0xAB;
    EXPECT_EQ(ParseDmxChannels(std::string(text.begin(), text.end())), expected);
}

TEST_F(DmxTest, OpeningConfiguresTheChipForDmx)
{
    Trigger(kDmxInOpen);
    EXPECT_TRUE(dmx->IsOpen());
    EXPECT_EQ(dmx->GetStatus(), "Connected");
    EXPECT_EQ(fake.TakeLog(), "FT_Open 0\nFT_ResetDevice\nFT_SetDivisor 12\n"
                              "FT_SetDataCharacteristics 8 2 0\nFT_SetFlowControl 0 0 0\n"
                              "FT_ClrRts\nFT_Purge 3\n");
    EXPECT_EQ(clock.GetMilliseconds(), CDmxInterface::kSettleMilliseconds);
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
    EXPECT_EQ(dmx->R2L_GetString(0, 0), "Connected");
    EXPECT_EQ(dmx->R2L_GetString(0, 1), "");
}

// The open (the device, its configuration and the line's second to settle) runs after the pass,
// with the audio mutex free, and the status goes out in a later pass; an open or close of the
// audio thread is handed to the GUI thread.
TEST_F(DmxTest, TheOpenWaitsOutsideEveryPassAndTheAudioThreadHandsItsTriggersOver)
{
    ScopedSlowStepProbe probe;
    TriggerInPass(kDmxInOpen);
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(clock.GetMilliseconds(), 0u);
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("dmx open"));
    EXPECT_TRUE(dmx->IsOpen());
    EXPECT_EQ(clock.GetMilliseconds(), CDmxInterface::kSettleMilliseconds);
    EXPECT_EQ(dmx->GetStatus(), "Not Connected");
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(dmx->GetStatus(), "Connected");
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});

    std::thread audio(
        [this]
        {
            platform::AudioThreadScope audioThread;
            dmx->L2R_TriggerId(dmx->NewPassId(), kDmxInClose);
        });
    audio.join();
    EXPECT_TRUE(dmx->IsOpen());
    {
        platform::GuiPassScope pass;
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(dmx->GetStatus(), "Not Connected");
}

// A close while an open waits cancels it: nothing stays open and the status stays closed.
TEST_F(DmxTest, ACloseBeforeTheOpenRunsCancelsIt)
{
    TriggerInPass(kDmxInOpen);
    TriggerInPass(kDmxInClose);
    platform::GuiThread::Get().Pump();
    platform::GuiThread::Get().Pump();
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(fake.OpenDevices(), 0);
    EXPECT_EQ(dmx->GetStatus(), "Not Connected");
}

TEST_F(DmxTest, TheChannelTextSetsEveryChannelOfTheFrames)
{
    Trigger(kDmxInOpen);
    Send("FF00");
    CDmxInterface::Frame expected{};
    expected[0] = 255;
    EXPECT_EQ(NextFrame(), expected);

    Send("0102037");
    expected = {};
    expected[0] = 1;
    expected[1] = 2;
    expected[2] = 3;
    EXPECT_EQ(NextFrame(), expected);

    // A shorter text zeroes the rest.
    Send("09");
    expected = {};
    expected[0] = 9;
    EXPECT_EQ(NextFrame(), expected);
    EXPECT_EQ(fake.Misfits(), 0);
}

TEST_F(DmxTest, FramesRepeatWholeAtAboutTheFramePeriod)
{
    Trigger(kDmxInOpen);
    constexpr int kFrames = 6;
    ASSERT_GE(fake.WaitFrames(kFrames), kFrames);
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i)
    {
        CDmxInterface::Frame frame{};
        double milliseconds = 0;
        ASSERT_TRUE(fake.Frame(i, frame, milliseconds));
        times.push_back(milliseconds);
    }
    for (int i = 1; i < kFrames; ++i)
        EXPECT_GE(times[i] - times[i - 1], CDmxInterface::kFramePauseMilliseconds - 1.0);
    // Loose above: a loaded machine delays threads.
    const double mean = (times.back() - times.front()) / (kFrames - 1);
    EXPECT_LT(mean, 4.0 * CDmxInterface::kFramePauseMilliseconds);
    EXPECT_EQ(fake.Misfits(), 0);
}

// The sender thread takes time-critical priority where the system grants it (real-time
// scheduling as root, for one) and sends at the priority it started with where it does not;
// the thread that opened the device keeps its own.
TEST_F(DmxTest, TheSenderRunsAtTimeCriticalPriorityWhereTheSystemAllowsIt)
{
    const ThreadScheduling opener = CurrentThreadScheduling();
    ThreadScheduling granted;
    bool allowed = false;
    std::thread(
        [&]
        {
            allowed = platform::SetCurrentThreadPriority(platform::ThreadPriority::TimeCritical);
            granted = CurrentThreadScheduling();
        })
        .join();
    Trigger(kDmxInOpen);
    ASSERT_GE(fake.WaitFrames(1), 1);
    ThreadScheduling sender;
    ASSERT_TRUE(fake.FrameScheduling(0, sender.policy, sender.nice));
    EXPECT_EQ(sender, allowed ? granted : opener);
    if (allowed)
        EXPECT_TRUE(sender.policy == SCHED_FIFO || sender.nice < opener.nice);
    EXPECT_EQ(CurrentThreadScheduling(), opener);
}

TEST_F(DmxTest, ChannelsStayAcrossCloseAndOpen)
{
    Trigger(kDmxInOpen);
    Send("40");
    Trigger(kDmxInClose);
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(dmx->GetStatus(), "Not Connected");
    EXPECT_EQ(fake.OpenDevices(), 0);
    Trigger(kDmxInOpen);
    CDmxInterface::Frame expected{};
    expected[0] = 0x40;
    EXPECT_EQ(NextFrame(), expected);
}

TEST_F(DmxTest, ASecondOpenClosesAndReopens)
{
    Trigger(kDmxInOpen);
    fake.TakeLog();
    Trigger(kDmxInOpen);
    EXPECT_EQ(dmx->GetStatus(), "Connected");
    EXPECT_EQ(fake.OpenDevices(), 1);
    const std::string log = fake.TakeLog();
    EXPECT_EQ(log.substr(0, log.find('\n', log.find("FT_Open")) + 1), "FT_Close\nFT_Open 0\n");
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 0}));
    EXPECT_EQ(fake.ClosedUses(), 0);
}

TEST_F(DmxTest, ADeviceNotFoundOrInUseLeavesTheOutputClosed)
{
    device->intValue = 5;
    Trigger(kDmxInOpen);
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(dmx->GetStatus(), "Not found or In Use");
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
}

TEST_F(DmxTest, AFailingConfigurationLeavesNoDeviceOpen)
{
    for (const char* step :
         {"FT_ResetDevice", "FT_SetDivisor", "FT_SetDataCharacteristics", "FT_SetFlowControl"})
    {
        fake.Reset(1);
        fake.Fail(step);
        Trigger(kDmxInOpen);
        EXPECT_FALSE(dmx->IsOpen()) << step;
        EXPECT_EQ(dmx->GetStatus(), "Not found or In Use") << step;
        EXPECT_EQ(fake.OpenDevices(), 0) << step;
        const std::string log = fake.TakeLog();
        EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), "FT_Close\n") << step;
    }
    // The device opens again once configuration works.
    fake.Reset(1);
    Trigger(kDmxInOpen);
    EXPECT_TRUE(dmx->IsOpen());
}

TEST_F(DmxTest, DetachingAndDestroyingClose)
{
    Trigger(kDmxInOpen);
    dmx->OnDetach();
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(fake.OpenDevices(), 0);
    {
        CDmxInterface line(clock);
        EXPECT_EQ(line.Open(1), 1);
        EXPECT_EQ(line.Open(1), 1);
        EXPECT_EQ(fake.OpenDevices(), 1);
    }
    EXPECT_EQ(fake.OpenDevices(), 0);
    EXPECT_EQ(fake.ClosedUses(), 0);
}

TEST_F(DmxTest, WithoutTheLibraryNothingOpensAndTheMessageShowsOnce)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    ScopedHiddenSystemDriverLibraries hidden;
    Trigger(kDmxInOpen);
    Trigger(kDmxInOpen);
    Send("FF");
    EXPECT_FALSE(dmx->IsOpen());
    EXPECT_EQ(dmx->GetStatus(), "Not Connected");
    EXPECT_TRUE(TriggeredInputs(watcher).empty());
    EXPECT_EQ(fake.OpenDevices(), 0);
    std::vector<platform::RecordedMessageBox> boxes = TakeShownMessageBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetDriverCheckMessage(DriverCheck::Dmx));
}

TEST_F(DmxTest, TheComponentNeedsTheDmxGroupAndNoInputCountsAsLinked)
{
    EXPECT_EQ(dmx->GetRequiredDllGroups(), 0x100u);
    for (int input = 0; input < 5; ++input)
        EXPECT_FALSE(dmx->IsInputLinked(input));
}

} // namespace
