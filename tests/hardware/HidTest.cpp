// The HID channel and component over a fake back end: the device lists and hardware ids,
// report texts as 65-byte reports and input reports as texts, replies handed on once, lost
// devices and positions outside the list.
#include "hardware/HidDevice.h"
#include "hardware/InstHID.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/HidDevices.h"
#include "support/ComponentFixture.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Report = std::vector<uint8_t>;

enum
{
    kInPosition = 0,
    kInConnect = 1,
    kInDisconnect = 2,
    kInReport = 3,
    kInSendNow = 4,
    kInRefresh = 5,
};

enum
{
    kOutConnected = 0,
    kOutProducts = 1,
    kOutMakers = 2,
    kOutHardwareIds = 3,
    kOutReply = 4,
};

// What one fake device sent and is to send; the reader thread and the test meet here.
struct FakeDeviceState
{
    std::mutex mutex;
    // One condition serves both directions: a new input or a failure wakes the reader in Read, and
    // a rise of waiting wakes the test in WaitIdle. Both may wait at once, so the changes are
    // announced with notify_all.
    std::condition_variable changed;
    std::deque<Report> inputs;
    std::vector<Report> written;
    bool failed = false;
    // Reads waiting for an input report now.
    int waiting = 0;

    void Send(Report report)
    {
        std::lock_guard lock(mutex);
        inputs.push_back(std::move(report));
        changed.notify_all();
    }
    void Fail()
    {
        std::lock_guard lock(mutex);
        failed = true;
        changed.notify_all();
    }
    // Waits until the reader has taken every input report and waits for the next one.
    bool WaitIdle()
    {
        std::unique_lock lock(mutex);
        // An empty queue alone would not do, as the reader may still be working on the report it
        // took. That it waits in Read again shows it is done with it. After 60 s the result is
        // false, so a stuck reader fails the test instead of hanging it.
        return changed.wait_for(lock, 60s, [&] { return inputs.empty() && waiting > 0; });
    }
    std::vector<Report> Written()
    {
        std::lock_guard lock(mutex);
        return written;
    }
};

class FakeConnection : public platform::IHidConnection
{
public:
    // Shares the state with the FakeDevice, so what was written can still be read after the
    // connection is closed and destroyed.
    explicit FakeConnection(std::shared_ptr<FakeDeviceState> state) : m_state(std::move(state)) {}

    bool Write(const uint8_t* report, size_t size) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->written.emplace_back(report, report + size);
        return true;
    }
    // Gives -1 for a failed device, 0 when the time runs out without a report, and otherwise the
    // number of bytes copied. A report longer than the buffer is cut and its rest is lost.
    int Read(uint8_t* buffer, size_t size, int timeoutMilliseconds) override
    {
        std::unique_lock lock(m_state->mutex);
        ++m_state->waiting;
        m_state->changed.notify_all();
        m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                  [&] { return m_state->failed || !m_state->inputs.empty(); });
        // The count falls and the report leaves the queue under one hold of the lock. WaitIdle
        // therefore cannot see the report gone while this read still counts as waiting.
        --m_state->waiting;
        if (m_state->failed)
            return -1;
        if (m_state->inputs.empty())
            return 0;
        Report report = std::move(m_state->inputs.front());
        m_state->inputs.pop_front();
        size_t count = std::min(size, report.size());
        std::copy_n(report.begin(), count, buffer);
        return static_cast<int>(count);
    }

private:
    std::shared_ptr<FakeDeviceState> m_state;
};

struct FakeDevice
{
    platform::HidDeviceInfo info;
    bool opens = true;
    // Copies of a FakeDevice share this state, so a connection keeps meeting the test at the same
    // queues even when the devices list is copied or changed.
    std::shared_ptr<FakeDeviceState> state = std::make_shared<FakeDeviceState>();
};

class FakeBackend : public platform::IHidBackend
{
public:
    std::vector<platform::HidDeviceInfo> Enumerate() override
    {
        std::vector<platform::HidDeviceInfo> infos;
        for (const FakeDevice& device : devices)
            infos.push_back(device.info);
        return infos;
    }
    std::unique_ptr<platform::IHidConnection> Open(const std::string& path) override
    {
        for (const FakeDevice& device : devices)
            if (device.info.path == path && device.opens)
                return std::make_unique<FakeConnection>(device.state);
        return nullptr;
    }

    std::vector<FakeDevice> devices;
};

// A report of 64 bytes that begins with the bytes given.
Report InputReport(std::initializer_list<uint8_t> start)
{
    Report report(64, 0);
    std::copy(start.begin(), start.end(), report.begin());
    return report;
}

// The 65 bytes written for a report whose bytes after the id begin with those given.
Report OutputReport(const std::vector<uint8_t>& start)
{
    // Byte 0 is the report id, 0 here, so the start goes in from byte 1 and may have at most 64
    // bytes: {0x23, 0x56} gives 00 23 56 and then 62 zeros.
    Report report(65, 0);
    std::copy(start.begin(), start.end(), report.begin() + 1);
    return report;
}

class HidTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    HidTest()
    {
        backend.devices = {
            {{"/dev/fake0", "Pad", "Acme", "vid_046d&pid_c52b&rev_1201"}},
            {{"/dev/fake1", "Closed", "Nobody", "vid_0001&pid_0002&rev_0003"}, false},
            {{"/dev/fake2", "Board", "Maker", "HID\\VID_1234&PID_ABCD&REV_0100&MI_00"}},
            {{"/dev/fake3", "Plain", "Other", "USB\\Custom"}},
            {{"/dev/fake4", "Unnamed", "None", ""}},
        };
        platform::SetHidBackend(&backend);
        hid = Add<CInstHID>();
        position = Source(hid, kInPosition, kCtInt);
        report = Source(hid, kInReport, kCtString);
        watcher = Watch(hid);
    }
    ~HidTest() override
    {
        // The members go before the base classes, so backend is destroyed while the schematic of
        // the fixture still stands. The channel has to be closed and the back end uninstalled
        // first, or the installed pointer would dangle.
        hid->GetDevice().Close();
        platform::SetHidBackend(nullptr);
    }

    // The trigger, then the device calls after its pass and their results in a later one.
    void Trigger(int input) { TriggerInPassUntilIdle(hid, input); }
    int TriggerCount(int output)
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }
    // Lists the devices and connects to the one at the position.
    void Connect(int32_t at)
    {
        // The refresh comes first because the position is looked up in the list it puts in place,
        // which leaves out devices that cannot be opened.
        Trigger(kInRefresh);
        position->intValue = at;
        Trigger(kInConnect);
    }
    // Takes the index in backend.devices, not the position in the component's list: Connect(1)
    // reaches Device(2), because device 1 is not listed.
    FakeDeviceState& Device(size_t index) { return *backend.devices.at(index).state; }

    FakeBackend backend;
    CInstHID* hid = nullptr;
    RecordingInst* position = nullptr;
    RecordingInst* report = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(HidTest, TheListsHoldTheDevicesThatOpen)
{
    Trigger(kInRefresh);
    // Three of the five are left: Closed does not open, and Unnamed has an empty hardware id.
    // Positions 0, 1 and 2 therefore mean devices 0, 2 and 3.
    EXPECT_EQ(*hid->R2L_GetStringArray(0, kOutProducts),
              (CInst::StringArray{"Pad", "Board", "Plain"}));
    EXPECT_EQ(*hid->R2L_GetStringArray(0, kOutMakers),
              (CInst::StringArray{"Acme", "Maker", "Other"}));
    // Ids come out in lower case, and the third device's also loses what stands before its vid:
    // "HID\VID_1234..." begins with "vid_1234", while "USB\Custom" keeps its "usb\".
    EXPECT_EQ(*hid->R2L_GetStringArray(0, kOutHardwareIds),
              (CInst::StringArray{"vid_046d&pid_c52b&rev_1201", "vid_1234&pid_abcd&rev_0100&mi_00",
                                  "usb\\custom"}));
    EXPECT_EQ(hid->R2L_GetStringArray(0, kOutConnected), nullptr);
    EXPECT_EQ(hid->R2L_GetStringArray(0, kOutReply), nullptr);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(hid->GetDevice().GetDeviceCount(), 3u);
}

// While the plug-in is made the devices are listed at once, before every output fires; after
// that, outside every pass with the audio mutex free, and the lists' outputs fire again in the
// later pass that puts them in place.
TEST_F(HidTest, LoadingListsTheDevicesAndTriggersEveryOutput)
{
    {
        const CAfterLoadFiring firing(&schematic.synth);
        hid->UpdateOutputs();
    }
    EXPECT_EQ(hid->R2L_GetStringArray(0, kOutProducts)->size(), 3u);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4}));

    watcher->triggers.clear();
    // Takes away Unnamed, which was not listed, and Plain, which was: the list is to go from three
    // entries to two, and a size of 3 below means the old list still stands.
    backend.devices.pop_back();
    backend.devices.pop_back();
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        hid->UpdateOutputs();
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(hid->R2L_GetStringArray(0, kOutProducts)->size(), 3u);
    PumpGuiUntilIdle();
    EXPECT_TRUE(probe.RanOutsideTheMutex("hid list"));
    EXPECT_EQ(*hid->R2L_GetStringArray(0, kOutProducts), (CInst::StringArray{"Pad", "Board"}));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3}));
}

struct WriteCase
{
    std::string text;
    std::vector<uint8_t> bytes;
};

TEST_F(HidTest, AReportTextBecomesOne65ByteReport)
{
    std::vector<uint8_t> longBytes(64, 0x5A);
    // A report carries 64 bytes, which is 128 digits. The last text has 132, so its final FF and
    // two of the fives are dropped. "A" holds no whole pair, yet a report of zeros is still
    // written.
    const WriteCase cases[] = {
        {"2356", {0x23, 0x56}},
        {"ab1", {0xAB}},
        {"A", {}},
        {"zz12", {0x00, 0x12}},
        {std::string(130, '5') + "FF", longBytes},
    };
    longBytes.assign(64, 0x55);
    Connect(0);
    ASSERT_TRUE(hid->IsConnected());
    size_t writes = 0;
    for (const WriteCase& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        report->stringValue = entry.text;
        Trigger(kInSendNow);
        std::vector<Report> written = Device(0).Written();
        ASSERT_EQ(written.size(), ++writes);
        EXPECT_EQ(written.back(), OutputReport(entry.text.size() > 128 ? longBytes : entry.bytes));
        // The device answers, so the next write is not refused.
        Device(0).Send(InputReport({}));
        ASSERT_TRUE(Device(0).WaitIdle());
    }
}

TEST_F(HidTest, AWriteWhileAReplyIsAwaitedIsRefused)
{
    Connect(0);
    CHidDevice& device = hid->GetDevice();
    EXPECT_TRUE(device.WriteReport("01"));
    EXPECT_TRUE(device.IsAwaitingReply());
    EXPECT_FALSE(device.WriteReport("02"));
    Device(0).Send(InputReport({0x01}));
    ASSERT_TRUE(Device(0).WaitIdle());
    EXPECT_FALSE(device.IsAwaitingReply());
    EXPECT_TRUE(device.WriteReport("03"));
    std::vector<Report> written = Device(0).Written();
    // Two, not three: the refused "02" was dropped, not kept for later.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], OutputReport({0x03}));
}

TEST_F(HidTest, AnInputReportBecomesItsText)
{
    // The device that does not open is not listed: the board is at position 1.
    Connect(1);
    Device(2).Send(InputReport({0x23, 0x0A}));
    ASSERT_TRUE(Device(2).WaitIdle());
    hid->Tick();
    // 64 bytes make 128 digits: the four of 23 0A and 124 zeros.
    EXPECT_EQ(hid->R2L_GetString(0, kOutReply), "230A" + std::string(124, '0'));
    EXPECT_EQ(TriggerCount(kOutReply), 1);
    // A shorter report gives a shorter text.
    Device(2).Send({0xFF, 0x01, 0xB2});
    ASSERT_TRUE(Device(2).WaitIdle());
    hid->Tick();
    EXPECT_EQ(hid->R2L_GetString(0, kOutReply), "FF01B2");
    EXPECT_EQ(hid->GetDevice().GetLoopCount(), 2);
}

TEST_F(HidTest, AnIdenticalReplyTriggersOnceAndAgainAfterADisconnect)
{
    Connect(0);
    for (int round = 0; round < 2; ++round)
    {
        Device(0).Send(InputReport({0x42}));
        ASSERT_TRUE(Device(0).WaitIdle());
        hid->Tick();
        // The second Tick finds no new report and the second round brings the same one, so four
        // ticks give one trigger.
        hid->Tick();
    }
    EXPECT_EQ(TriggerCount(kOutReply), 1);

    Trigger(kInDisconnect);
    EXPECT_FALSE(hid->IsConnected());
    EXPECT_EQ(hid->R2L_GetString(0, kOutReply), "");
    // The disconnect empties the reply and fires it, which makes two. It also forgets the last
    // report, so the same 0x42 counts as new after the reconnect and makes three.
    EXPECT_EQ(TriggerCount(kOutReply), 2);
    Trigger(kInConnect);
    ASSERT_TRUE(hid->IsConnected());
    Device(0).Send(InputReport({0x42}));
    ASSERT_TRUE(Device(0).WaitIdle());
    hid->Tick();
    EXPECT_EQ(TriggerCount(kOutReply), 3);
    EXPECT_EQ(hid->R2L_GetString(0, kOutReply), "42" + std::string(126, '0'));
}

TEST_F(HidTest, ALostDeviceClosesOnTheNextTick)
{
    Connect(0);
    ASSERT_TRUE(hid->IsConnected());
    EXPECT_TRUE(hid->R2L_GetBoolean(0, kOutConnected));
    int connectedTriggers = TriggerCount(kOutConnected);
    Device(0).Fail();
    // The failed read ends the reader thread, which marks the channel lost.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // WaitIdle is no use here: after a failed read the reader does not come back to Read. The flag
    // is polled instead, with a deadline so that a missing mark fails the test.
    while (!hid->GetDevice().IsLost() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(hid->GetDevice().IsLost());
    // Being lost does not disconnect the component by itself. The next Tick closes the channel,
    // clears the mark and fires the output once; the Tick after it has nothing left to do.
    EXPECT_TRUE(hid->IsConnected());
    hid->Tick();
    EXPECT_FALSE(hid->IsConnected());
    EXPECT_FALSE(hid->IsOpen());
    EXPECT_FALSE(hid->GetDevice().IsLost());
    EXPECT_EQ(TriggerCount(kOutConnected), connectedTriggers + 1);
    hid->Tick();
    EXPECT_EQ(TriggerCount(kOutConnected), connectedTriggers + 1);
}

TEST_F(HidTest, PositionsOutsideTheListStayDisconnected)
{
    for (int32_t at : {-1, 3, 100})
    {
        SCOPED_TRACE(at);
        Connect(at);
        EXPECT_FALSE(hid->IsConnected());
        EXPECT_FALSE(hid->IsOpen());
        EXPECT_FALSE(hid->ConnectByIndex(at < 0 ? -5 : at));
    }
    EXPECT_EQ(TriggerCount(kOutConnected), 0);
    EXPECT_FALSE(hid->GetDevice().Open(3));
    // The last valid position opens, so the refusals above came from the positions and not from an
    // empty list.
    EXPECT_TRUE(hid->ConnectByIndex(2));
}

// Listing, connecting and sending wait for the devices outside every pass, with the audio mutex
// free, in the order asked; the lists and the connection go in place and the outputs fire in a
// later pass. A trigger on the audio thread is handed to the GUI thread first; a disconnect
// after a connect in the same pass ends disconnected.
TEST_F(HidTest, DeviceCallsRunOutsideEveryPassInOrderAndTheirResultsComeInALaterOne)
{
    position->intValue = 0;
    report->stringValue = "2356";
    ScopedSlowStepProbe probe;
    TriggerOnAudioThreadThenHandOver(schematic.synth, hid, {kInRefresh, kInConnect, kInSendNow});
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    for (const char* step : {"hid list", "hid connect", "hid write"})
        EXPECT_TRUE(probe.RanOutsideTheMutex(step)) << step;
    // One Pump has run the device calls, so the channel is open and has even written the report.
    // The component's own state and lists wait for the next pass, which is why IsConnected is
    // still false and the product list empty.
    EXPECT_TRUE(hid->IsOpen());
    EXPECT_FALSE(hid->IsConnected());
    EXPECT_EQ(Device(0).Written(), (std::vector<Report>{OutputReport({0x23, 0x56})}));
    EXPECT_TRUE(hid->R2L_GetStringArray(0, kOutProducts)->empty());
    EXPECT_TRUE(watcher->triggers.empty());
    PumpGuiUntilIdle();
    EXPECT_TRUE(hid->IsConnected());
    EXPECT_EQ(hid->R2L_GetStringArray(0, kOutProducts)->size(), 3u);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 2, 3, kOutConnected}));

    watcher->triggers.clear();
    {
        platform::GuiPassScope pass;
        // The connect's result arrives after the disconnect has been asked for, and must not bring
        // the connection back.
        hid->L2R_TriggerId(hid->NewPassId(), kInConnect);
        hid->L2R_TriggerId(hid->NewPassId(), kInDisconnect);
    }
    PumpGuiUntilIdle();
    EXPECT_FALSE(hid->IsConnected());
    EXPECT_FALSE(hid->IsOpen());
}

TEST_F(HidTest, DisconnectingTriggersTheReplyEvenWhenNothingWasOpen)
{
    Trigger(kInDisconnect);
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kOutReply});
}

TEST_F(HidTest, QueuedReportsGoOutInTurnsWithTheDevicesReplies)
{
    EXPECT_FALSE(hid->QueueSend("01"));
    Connect(0);
    // The reader has to be waiting in Read before texts are queued, or it could take one before
    // the cancel.
    ASSERT_TRUE(Device(0).WaitIdle());
    EXPECT_TRUE(hid->QueueSend(""));
    EXPECT_TRUE(hid->QueueSend("AA01"));
    EXPECT_TRUE(hid->QueueSend("BB02"));
    EXPECT_TRUE(hid->QueueSend("AA03"));
    hid->CancelQueued("BB");
    // Each reply lets the reader thread take the next queued text: the empty one is not
    // written, then the first and the third go out.
    for (int reply = 0; reply < 2; ++reply)
    {
        Device(0).Send(InputReport({static_cast<uint8_t>(reply)}));
        ASSERT_TRUE(Device(0).WaitIdle());
    }
    std::vector<Report> written = Device(0).Written();
    // Two replies but one write: the first reply was used up by the empty text, which QueueSend
    // accepts though no report comes of it. BB02 was cancelled, so the third reply brings out
    // AA03.
    EXPECT_EQ(written, (std::vector<Report>{OutputReport({0xAA, 0x01})}));
    Device(0).Send(InputReport({}));
    ASSERT_TRUE(Device(0).WaitIdle());
    written = Device(0).Written();
    EXPECT_EQ(written,
              (std::vector<Report>{OutputReport({0xAA, 0x01}), OutputReport({0xAA, 0x03})}));
}

TEST_F(HidTest, AQueueOfASlowDeviceKeepsItsNewestReportsAndTheirSentPart)
{
    Connect(0);
    ASSERT_TRUE(Device(0).WaitIdle());
    // Far more texts than the queue holds, each of 64 KiB, while the device is
    // silent: the oldest go, and each keeps the part that a report carries.
    constexpr int kQueued = int(CHidDevice::kMaxQueuedReports) + 100;
    for (int i = 0; i < kQueued; ++i)
    {
        // Each text starts with its own number, so the reports tell which texts survived: number
        // 100 is 0064 in hex and goes out as the bytes 00 64 and then EE to the end.
        std::string text(size_t(1) << 16, 'E');
        text.replace(0, 4, platform::Format("%04X", i));
        EXPECT_TRUE(hid->QueueSend(text));
    }
    // One reply more than the queue holds, so a queue that kept too many would show as an extra
    // write.
    for (size_t reply = 0; reply <= CHidDevice::kMaxQueuedReports; ++reply)
    {
        Device(0).Send(InputReport({}));
        ASSERT_TRUE(Device(0).WaitIdle());
    }
    const std::vector<Report> written = Device(0).Written();
    ASSERT_EQ(written.size(), CHidDevice::kMaxQueuedReports);
    for (size_t i = 0; i < written.size(); ++i)
    {
        // The oldest 100 were dropped, so the first report is text 100, with the bytes 00 64 after
        // the id, and the rest follow in order.
        const int sent = kQueued - int(CHidDevice::kMaxQueuedReports) + int(i);
        Report expected(65, 0xEE);
        expected[0] = 0;
        expected[1] = uint8_t(sent >> 8);
        expected[2] = uint8_t(sent);
        ASSERT_EQ(written[i], expected) << i;
    }
}

TEST_F(HidTest, DisconnectingJoinsTheReaderThread)
{
    // Starting from 0 makes sure that the one thread counted later belongs to this connection.
    ASSERT_EQ(ThreadCountOnceItIs(0, "vlm-hid"), 0);
    Connect(0);
    ASSERT_TRUE(Device(0).WaitIdle());
    EXPECT_EQ(CountThreads("vlm-hid"), 1);
    Trigger(kInDisconnect);
    EXPECT_EQ(ThreadCountOnceItIs(0, "vlm-hid"), 0);
    EXPECT_FALSE(hid->IsOpen());
}

TEST_F(HidTest, DetachingClosesWithoutTriggering)
{
    CSynth& synth = schematic.synth;
    int count = synth.m_hardwareComponentCount;
    Connect(0);
    Device(0).Send(InputReport({0x07}));
    ASSERT_TRUE(Device(0).WaitIdle());
    hid->Tick();
    watcher->triggers.clear();
    hid->Detach();
    EXPECT_EQ(synth.m_hardwareComponentCount, count - 1);
    EXPECT_FALSE(hid->IsOpen());
    EXPECT_FALSE(hid->IsConnected());
    EXPECT_EQ(hid->R2L_GetString(0, kOutReply), "");
    EXPECT_TRUE(watcher->triggers.empty());
    hid->Attach();
    EXPECT_EQ(synth.m_hardwareComponentCount, count);
}

TEST(HidBackend, TheLibrarysOwnBackEndIsInstalledUnlessATestReplacesIt)
{
    platform::IHidBackend& own = platform::GetHidBackend();
    FakeBackend fake;
    platform::SetHidBackend(&fake);
    EXPECT_EQ(&platform::GetHidBackend(), &fake);
    platform::SetHidBackend(nullptr);
    EXPECT_EQ(&platform::GetHidBackend(), &own);
    for (const platform::HidDeviceInfo& device : own.Enumerate())
        EXPECT_EQ(device.hardwareId.rfind("vid_", 0), 0u);
    EXPECT_EQ(own.Open("/nonexistent/hidraw"), nullptr);
}

} // namespace

TEST_F(HidTest, TheAudioThreadReadsWholeListsWhileAnotherThreadRefreshesThem)
{
    // A refresh of another thread (a timer, the load) finds one device, then many, in turn.
    const std::vector<FakeDevice> few = {backend.devices[0]};
    std::vector<FakeDevice> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({{"/dev/many" + std::to_string(i), "Pad", "Acme", "vid_0001&pid_0001"}});
    constexpr int kRounds = 300;
    std::atomic<bool> refreshesDone{false};
    std::atomic<int> torn{0};
    std::thread audio(
        [&]
        {
            // Runs at least kRounds times and on until the refreshes end, so reads go on for as
            // long as lists are being replaced.
            for (int block = 0; block < kRounds || !refreshesDone; ++block)
            {
                platform::AudioThreadScope scope;
                AudioEngineGuard lock;
                const CInst::StringArray* products = hid->R2L_GetStringArray(block, kOutProducts);
                // A whole list is the empty one from before the first refresh, the one device, or
                // all 200; other sizes would be a mixture. Each product is "Pad", so a
                // half-written string shows up as well.
                bool whole = products != nullptr && (products->empty() || products->size() == 1 ||
                                                     products->size() == 200);
                for (size_t i = 0; whole && i < products->size(); ++i)
                    whole = (*products)[i] == "Pad";
                torn += whole ? 0 : 1;
            }
        });
    for (int round = 0; round < kRounds; ++round)
    {
        // The devices can be changed here without a lock because Trigger runs the loop until it is
        // idle, so no listing is still reading them.
        backend.devices = round % 2 == 0 ? few : many;
        Trigger(kInRefresh);
    }
    refreshesDone = true;
    audio.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(HidTest, AnotherThreadKeepsTheListItWasAnsweredAcrossARefresh)
{
    Trigger(kInRefresh);
    const CInst::StringArray* products = hid->R2L_GetStringArray(1, kOutProducts);
    backend.devices.clear();
    Trigger(kInRefresh);
    // The pointer from before the refresh must still give the old entries: a refresh puts a new
    // list in place and may not change or free one already handed out.
    EXPECT_EQ(*products, (CInst::StringArray{"Pad", "Board", "Plain"}));
    EXPECT_TRUE(hid->R2L_GetStringArray(2, kOutProducts)->empty());
}
