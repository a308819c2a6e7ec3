// The sensor board component: its hexadecimal helpers, the decoding of replies into outputs
// that trigger on change, truncated replies, the channel batch and the P setting, opening a
// board by selector over a fake HID back end, the stall mark and its badge, the delayed
// re-send of the digital outputs, and the serial link through a pseudo-terminal.
#include "hardware/quillbox/InstQuillbox.h"

#include "FakeHidQuillbox.h"
#include "editor/schematic/MouseEventInfo.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "hardware/InstComPortString.h"
#include "hardware/quillbox/QuillboxHex.h"
#include "platform/Log.h"
#include "primitives/system/SyncEventQueue.h"
#include "registry/PrimitiveSymbol.h"
#include "support/ComponentFixture.h"
#include "support/FakeSerialQuillbox.h"
#include "support/ManualGuiLoop.h"
#include "support/PtyPorts.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace std::chrono_literals;

enum
{
    kInConnect = 0,
    kInSelector = 1,
    kInFirstDigital = 2,
    kInFirstChannel = 6,
    kInSetting = 14,
};

enum
{
    kOutConnected = 0,
    kOutStatus = 1,
    kOutFirstB = 2,
    kOutFirstValue = 6,
    kOutFirstD = 10,
    kOutDBit4 = 14,
    kOutFirstClaw = 15,
};

struct HexCase
{
    std::string got;
    std::string expected;
};

TEST(QuillboxHex, FormsAndReadsDigitPairs)
{
    const HexCase cases[] = {
        {HexByte(5), "05"},           {HexByte(0x1AB), "AB"},       {HexWord(0x12), "0012"},
        {HexWord(999), "03E7"},       {HexWord(0x12345), "12345"},  {HexWord(-1), "FFFFFFFF"},
        {HexToText("2356"), "#V"},    {TextToHex("#R"), "2352"},
    };
    for (const HexCase& c : cases)
        EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(HexToInt("00FF"), 255);
    EXPECT_EQ(HexToInt("zz"), 0);
    EXPECT_EQ(HexToInt(""), 0);
}

class QuillboxTest : private ManualGuiLoop, protected FakeHidQuillboxFirst, public ComponentFixture
{
protected:
    QuillboxTest()
    {
        CSyncEventQueue::Get().Clear();
        CInstQuillbox::ResetSharedCounters();
        board = Add<CInstQuillbox>();
        selector = Source(board, kInSelector, kCtString);
        watcher = Watch(board);
    }
    ~QuillboxTest() override { CSyncEventQueue::Get().Clear(); }

    int Count(int output) const
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }
    std::vector<int> Triggered() const
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        std::sort(outputs.begin(), outputs.end());
        return outputs;
    }
    // The trigger in a pass, then what it asked for after the pass (a USB board's listing and
    // open) and its result in a later pass.
    void Trigger(int input) { TriggerInPassUntilIdle(board, input); }
    // The serial transport towards a port that is not there, still opening (its outcome is
    // not delivered): sends wait in the board's queue.
    void UseUnopenedSerial()
    {
        selector->stringValue = "com98";
        Trigger(kInConnect);
        ASSERT_EQ(board->GetTransport(), CInstQuillbox::kSerial);
        ASSERT_TRUE(board->GetSerialPort().IsConnecting());
    }
    // The serial transport on a port whose connection failed.
    void UseFailedSerial()
    {
        UseUnopenedSerial();
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (board->GetSerialPort().IsConnecting() && std::chrono::steady_clock::now() < deadline)
        {
            CSyncEventQueue::Get().WaitForEvents(5ms);
            CSyncEventQueue::Get().DeliverAll();
        }
        ASSERT_FALSE(board->GetSerialPort().IsConnecting());
        ASSERT_FALSE(board->GetSerialPort().IsOpen());
    }
    // The texts of the serial queue, each without its end marker.
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> texts;
        for (const std::string& text : board->GetSerialQueue())
        {
            EXPECT_EQ(text.substr(text.size() - 4), "2345");
            texts.push_back(text.substr(0, text.size() - 4));
        }
        return texts;
    }
    // The report text as the board receives it: the text, then zero bytes.
    static std::string Report(const std::string& text)
    {
        return text + std::string(128 - text.size(), '0');
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    CInstQuillbox* board = nullptr;
    RecordingInst* selector = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(QuillboxTest, DigitalBitsTriggerOnlyTheOutputsThatChanged)
{
    board->OnReply("234205");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstB, kOutFirstB + 2}));
    EXPECT_TRUE(board->R2L_GetBoolean(0, kOutFirstB));
    EXPECT_FALSE(board->R2L_GetBoolean(0, kOutFirstB + 1));
    EXPECT_TRUE(board->R2L_GetBoolean(0, kOutFirstB + 2));
    watcher->triggers.clear();
    board->OnReply("234205");
    EXPECT_TRUE(watcher->triggers.empty());
    board->OnReply("234204");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstB}));
    watcher->triggers.clear();
    // Bit 4 of "D" triggers the invisible output.
    board->OnReply("234411");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstD, kOutDBit4}));
    EXPECT_TRUE(board->R2L_GetBoolean(0, kOutFirstD));
}

TEST_F(QuillboxTest, AnalogWordsReachTheirOutputsAndTheFifthIsAnIntegerRequest)
{
    board->OnReply("2341" "0001" "0002" "FFFF" "0000" "1234");
    EXPECT_EQ(Triggered(), (std::vector<int>{6, 7, 8, 10}));
    EXPECT_EQ(board->R2L_GetInt(0, kOutFirstValue + 2), 0xFFFF);
    EXPECT_EQ(board->R2L_GetInt(0, kOutFirstValue + 4), 0x1234);
}

TEST_F(QuillboxTest, ClawMessagesCarryTheirTypesDataAndTheNextMessageFollows)
{
    // Claw 3, accelerometer: three data bytes, then a "B" message.
    board->OnReply("2343" "0307" "102030" "234201");
    EXPECT_EQ(board->GetClawData(2), "102030");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstB, kOutFirstClaw + 2}));
    watcher->triggers.clear();
    board->OnReply("2343" "0307" "102030");
    EXPECT_EQ(Count(kOutFirstClaw + 2), 0);
    // A speech module's claw triggers on every reply that carries it.
    for (int reply = 0; reply < 2; ++reply)
        board->OnReply("2343" "0109" "0005");
    EXPECT_EQ(Count(kOutFirstClaw), 2);
    // A type above 13 carries no data; the next message is read at once.
    watcher->triggers.clear();
    board->OnReply("2343" "020E" "234202");
    EXPECT_EQ(board->GetClawData(1), "");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstB, kOutFirstB + 1}));
}

TEST_F(QuillboxTest, TheExtensionClawAndTheRevisionTriggerTheStatus)
{
    board->OnReply("2343" "0508" "07");
    EXPECT_EQ(Count(kOutStatus), 1);
    EXPECT_EQ(board->GetClawData(4), "07");
    board->OnReply("2348" "01");
    board->OnReply("2348" "01");
    EXPECT_EQ(Count(kOutStatus), 2);
    EXPECT_EQ(board->GetHardwareRevision(), 1);
}

TEST_F(QuillboxTest, StrayBytesAndUnknownLettersAreSkipped)
{
    board->OnReply("00FF" "2351" "234203");
    EXPECT_EQ(Triggered(), (std::vector<int>{kOutFirstB, kOutFirstB + 1}));
}

// A message that the reply ends inside ends the parse: nothing is read beyond the text.
TEST_F(QuillboxTest, ARepliesEndingInsideAMessageEndsTheParse)
{
    const std::string cut[] = {
        "2342",           "23420",         "2341" "0001" "0002", "2343" "0307" "1020",
        "2343" "03",      "235A" "01",     "2356" "010204",      "23",
        "2",
    };
    for (const std::string& reply : cut)
    {
        board->OnReply("234201" + reply);
        EXPECT_EQ(board->GetClawData(2), "") << reply;
        EXPECT_EQ(board->R2L_GetInt(0, kOutFirstValue), 0) << reply;
    }
    EXPECT_EQ(Count(kOutFirstB), 1);
}

TEST_F(QuillboxTest, ChannelInputsOfOnePassMakeOneBatchWithTheSetting)
{
    UseUnopenedSerial();
    std::vector<RecordingInst*> channels;
    for (int channel = 0; channel < 8; ++channel)
    {
        channels.push_back(Source(board, kInFirstChannel + channel, kCtInt));
        channels.back()->intValue = channel * 100;
    }
    channels[1]->intValue = 1200;
    channels[2]->intValue = -5;
    const int32_t passId = board->NewPassId();
    for (int channel = 0; channel < 8; ++channel)
        board->L2R_TriggerId(passId, kInFirstChannel + channel);
    std::string expected = "2350" "0063";
    const char* words[] = {"0000", "03E7", "0000", "012C", "0190", "01F4", "0258", "02BC"};
    for (int channel = 0; channel < 8; ++channel)
        expected += "2353" + HexByte(channel) + words[channel];
    EXPECT_EQ(Queued(), (std::vector<std::string>{expected}));
    // A second pass replaces the batch still queued.
    board->L2R_TriggerId(board->NewPassId(), kInFirstChannel);
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(QuillboxTest, TheSettingIs99UnlinkedAndClampedWhenLinked)
{
    UseUnopenedSerial();
    Trigger(kInSetting);
    RecordingInst* setting = Source(board, kInSetting, kCtInt);
    setting->intValue = 150;
    Trigger(kInSetting);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"23500064"}));
    setting->intValue = 42;
    Trigger(kInSetting);
    // Only the newest setting waits for the link.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"2350002A"}));
}

// A link that does not open keeps, past any flood: one of each request and board setting,
// each module's newest setting, each module's newest one-shot texts up to its own bound (a
// flood from one module drops only its own), and every announcement.
TEST_F(QuillboxTest, AClosedSerialLinkKeepsEachSettingsNewestTextAndEveryAnnouncement)
{
    ASSERT_NO_FATAL_FAILURE(UseFailedSerial());
    ASSERT_TRUE(board->QueueSend("2356"));
    Trigger(kInFirstDigital);
    // Another module's one-shot text and an announcement, queued before the flood.
    ASSERT_TRUE(board->QueueSend("234302070102"));
    ASSERT_TRUE(board->QueueSend("23580206"));
    const int32_t flood = 2 * int32_t(CInstQuillbox::kMaxSerialQueue);
    for (int32_t i = 0; i < flood; ++i)
    {
        ASSERT_TRUE(board->QueueSend("23430307" + HexWord(i)));
        ASSERT_TRUE(board->QueueClawSetting("23430406" + HexByte(i & 3)));
    }
    ASSERT_TRUE(board->QueueSend("23580307"));
    ASSERT_TRUE(board->QueueSend("2356"));
    const std::vector<std::string> queued = Queued();
    EXPECT_LE(queued.size(), CInstQuillbox::kMaxSerialQueue);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "2356"), 1);
    EXPECT_EQ(queued.back(), "2356");
    for (const char* kept : {"234C00", "234302070102", "23580206", "23580307"})
        EXPECT_TRUE(Has(queued, kept)) << kept;
    const auto startingWith = [&](const std::string& head)
    {
        std::vector<std::string> texts;
        std::copy_if(queued.begin(), queued.end(), std::back_inserter(texts),
                     [&](const std::string& text) { return text.starts_with(head); });
        return texts;
    };
    EXPECT_EQ(startingWith("23430406"),
              (std::vector<std::string>{"23430406" + HexByte((flood - 1) & 3)}));
    const std::vector<std::string> oneShots = startingWith("23430307");
    ASSERT_EQ(oneShots.size(), CInstQuillbox::kMaxModuleOneShots);
    for (size_t k = 0; k < oneShots.size(); ++k)
        EXPECT_EQ(oneShots[k], "23430307" + HexWord(flood - int32_t(oneShots.size()) + int32_t(k)));
}

// Past the queue's bound, many modules' one-shot texts go oldest first; announcements stay.
TEST_F(QuillboxTest, ManyModulesPastTheQueuesBoundDropOnlyTheirOldestOneShotTexts)
{
    ASSERT_NO_FATAL_FAILURE(UseFailedSerial());
    ASSERT_TRUE(board->QueueSend("23580101"));
    const int32_t modules =
        2 * int32_t(CInstQuillbox::kMaxSerialQueue / CInstQuillbox::kMaxModuleOneShots);
    for (int32_t module = 0; module < modules; ++module)
        for (size_t i = 0; i < CInstQuillbox::kMaxModuleOneShots; ++i)
            ASSERT_TRUE(board->QueueSend("2343" + HexByte(module / 14 + 1) + HexByte(module % 14) +
                                         HexByte(int32_t(i))));
    const std::vector<std::string> queued = Queued();
    ASSERT_EQ(queued.size(), CInstQuillbox::kMaxSerialQueue);
    EXPECT_EQ(queued.front(), "23580101");
    EXPECT_EQ(queued.back(), "2343" + HexByte((modules - 1) / 14 + 1) +
                                 HexByte((modules - 1) % 14) +
                                 HexByte(int32_t(CInstQuillbox::kMaxModuleOneShots) - 1));
}

TEST_F(QuillboxTest, ReceivedSerialTextIsCappedAndDroppedOnDisconnect)
{
    UseUnopenedSerial();
    board->OnSerialData("2348");
    board->OnDisconnected();
    board->OnSerialData("2356" "2345");
    EXPECT_EQ(board->GetReply(), "2356");
    // Text without an end marker goes once it passes the cap.
    board->OnSerialData(std::string(600, '0'));
    board->OnSerialData("2348" "2345");
    EXPECT_EQ(board->GetReply(), "2348");
    // Past the cap, only what follows the last complete reply stays...
    board->OnSerialData("2352" "2345" + std::string(506, '0') + "2356");
    board->OnSerialData("2345");
    EXPECT_EQ(board->GetReply(), std::string(506, '0') + "2356");
    // ...and a reply that has just ended stays whole.
    board->OnSerialData(std::string(510, '0'));
    board->OnSerialData("2352" "2345");
    EXPECT_EQ(board->GetReply(), std::string(510, '0') + "2352");
}

TEST_F(QuillboxTest, DisconnectingAUsbBoardTriggersItsOutputsOnce)
{
    selector->stringValue = "Alpha";
    Trigger(kInConnect);
    ASSERT_TRUE(board->IsConnected());
    const int status = Count(kOutStatus);
    const int claw = Count(kOutFirstClaw);
    board->DisconnectBoard();
    EXPECT_FALSE(board->IsConnected());
    EXPECT_EQ(Count(kOutStatus) - status, 1);
    EXPECT_EQ(Count(kOutFirstClaw) - claw, 1);
}

// A USB connect lists the devices and opens the board outside every pass, with the audio mutex
// free; the board is connected, named and listed in a later pass. A connect of an open board
// closes it there too, and the close is taken (the board leaves the list) in that later pass.
TEST_F(QuillboxTest, AUsbConnectRunsOutsideEveryPassAndTheBoardComesInALaterOne)
{
    selector->stringValue = "Beta";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const int connected = Count(kOutConnected);
        ScopedSlowStepProbe probe;
        {
            platform::GuiPassScope pass;
            board->L2R_TriggerId(board->NewPassId(), kInConnect);
        }
        EXPECT_TRUE(probe.Steps().empty());
        EXPECT_EQ(board->IsConnected(), round == 1);
        EXPECT_EQ(board->IsOpen(), round == 1);
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("hid connect"));
        EXPECT_TRUE(board->IsOpen());
        EXPECT_EQ(board->IsConnected(), round == 1);
        EXPECT_EQ(Count(kOutConnected), connected);
        PumpGuiUntilIdle();
        EXPECT_TRUE(board->IsConnected());
        EXPECT_EQ(board->GetBoardName(), "Beta");
        EXPECT_EQ(board->GetBoardNumber(), 1);
        EXPECT_EQ(CInstQuillbox::FindBoard(1), board);
        // A reconnect's close, then the open.
        EXPECT_EQ(Count(kOutConnected) - connected, round == 1 ? 2 : 1);
    }
}

// A switch of a USB board to the serial link takes the board as closed in its pass (the board
// leaves the list, its outputs go out) and closes the USB device after the pass, with the audio
// mutex free.
TEST_F(QuillboxTest, ASwitchFromUsbToSerialClosesTheUsbDeviceAfterThePass)
{
    selector->stringValue = "Alpha";
    Trigger(kInConnect);
    ASSERT_TRUE(board->IsConnected());
    ASSERT_EQ(CInstQuillbox::FindBoard(1), board);
    selector->stringValue = "com98";
    const int connected = Count(kOutConnected);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        board->L2R_TriggerId(board->NewPassId(), kInConnect);
    }
    EXPECT_TRUE(probe.Steps("hid close").empty());
    EXPECT_FALSE(board->IsConnected());
    EXPECT_EQ(board->GetTransport(), CInstQuillbox::kSerial);
    EXPECT_EQ(CInstQuillbox::FindBoard(1), nullptr);
    EXPECT_EQ(Count(kOutConnected) - connected, 1);
    PumpGuiUntilIdle();
    EXPECT_TRUE(probe.RanOutsideTheMutex("hid close"));
    EXPECT_FALSE(board->IsConnected());
    EXPECT_EQ(Count(kOutConnected) - connected, 1);
}

TEST_F(QuillboxTest, DigitalInputsSendTheMaskReplacingTheQueuedOne)
{
    UseUnopenedSerial();
    RecordingInst* first = Source(board, kInFirstDigital, kCtBoolean);
    RecordingInst* third = Source(board, kInFirstDigital + 2, kCtBoolean);
    first->boolValue = true;
    Trigger(kInFirstDigital);
    third->boolValue = true;
    Trigger(kInFirstDigital + 2);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"234C05"}));
}

struct SelectorCase
{
    const char* selector;
    const char* path;
    const char* name;
};

TEST_F(QuillboxTest, TheSelectorChoosesABoardByCountOrName)
{
    const SelectorCase cases[] = {
        {"", "/dev/alpha", "Alpha"},
        {"0", "/dev/alpha", "Alpha"},
        {"1", "/dev/beta", "Beta"},
        {"Beta", "/dev/beta", "Beta"},
        {"Gamma", nullptr, ""},
        {"2", nullptr, ""},
    };
    for (const SelectorCase& c : cases)
    {
        selector->stringValue = c.selector;
        Trigger(kInConnect);
        EXPECT_EQ(board->IsConnected(), c.path != nullptr) << c.selector;
        EXPECT_EQ(board->GetBoardName(), c.name) << c.selector;
        if (c.path == nullptr)
            continue;
        EXPECT_EQ(GetPreferences().m_quillbox, c.name);
        EXPECT_EQ(board->GetBoardNumber(), 1);
        EXPECT_EQ(board->R2L_GetInt(0, kOutFirstClaw + 1), 0x02000001);
        EXPECT_EQ(CInstQuillbox::FindBoard(1), board);
        // Version and revision first, then the outputs.
        EXPECT_TRUE(boards.WaitWritten(c.path, [](const std::vector<std::string>& written)
                                       { return Has(written, Report("234C00")); }));
        std::vector<std::string> written = boards.Written(c.path);
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written[0], Report("2356"));
        EXPECT_EQ(written[1], Report("2352"));
        EXPECT_TRUE(Has(written, Report("234C00")));
        board->Tick();
    }
    EXPECT_EQ(CInstQuillbox::FindBoard(1), nullptr);
}

TEST_F(QuillboxTest, TheStatusTextShowsTheVersionOnceTheBoardAnswered)
{
    selector->stringValue = "Beta";
    Trigger(kInConnect);
    // The version answer is handed on by a tick, which asks for the revision; its answer is
    // handed on by another.
    for (int tick = 0; tick < 1000 && board->GetHardwareRevision() != 1; ++tick)
    {
        board->Tick();
        ASSERT_TRUE(boards.WaitReports("/dev/beta", 1));
    }
    EXPECT_EQ(board->R2L_GetString(0, kOutStatus),
              "Beta, version 1.2 rev 1, 4 claws supported, extid 83886081");
}

TEST_F(QuillboxTest, AStalledBoardIsMarkedAndClosedAndItsBadgeExplains)
{
    selector->stringValue = "";
    Trigger(kInConnect);
    ASSERT_TRUE(board->IsConnected());
    boards.SetStalled("/dev/alpha", true);
    // Past the last report the reader's count stands still.
    ASSERT_TRUE(boards.WaitStalledRead("/dev/alpha"));
    board->Tick();
    for (int poll = 0; poll <= CInstQuillbox::kUsbStallPolls; ++poll)
    {
        EXPECT_FALSE(board->IsStalled()) << poll;
        board->Tick();
    }
    EXPECT_TRUE(board->IsStalled());
    EXPECT_TRUE(board->HasError());
    watcher->triggers.clear();
    board->Tick();
    EXPECT_FALSE(board->IsConnected());
    EXPECT_EQ(Count(kOutConnected), 1);
    EXPECT_EQ(board->GetBoardNumber(), 0);

    const float height = board->GetSymbol()->GetBody().Height;
    EXPECT_NE(board->GetMouseTarget({1, height - 1}), nullptr);
    EXPECT_EQ(board->GetMouseTarget({6, height - 1}), nullptr);
    EXPECT_EQ(board->GetMouseTarget({1, height - 3}), nullptr);
    platform::TakeRecordedMessageBoxes();
    CMouseEventInfo click(kMouseLeftDown, {1, height - 1}, 1);
    board->OnMouse(click);
    std::vector<platform::RecordedMessageBox> shown = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("The connected Quillbox stopped responding.", 0), 0u);

    // A new connection clears the mark.
    boards.SetStalled("/dev/alpha", false);
    Trigger(kInConnect);
    EXPECT_FALSE(board->HasError());
}

TEST_F(QuillboxTest, TheDigitalOutputsAreSentAgainTwiceAfterTheStartUpPolls)
{
    RecordingInst* first = Source(board, kInFirstDigital, kCtBoolean);
    first->boolValue = true;
    Trigger(kInConnect);
    ASSERT_TRUE(board->IsConnected());
    auto count = [&]
    {
        std::vector<std::string> written = boards.Written("/dev/alpha");
        return std::count(written.begin(), written.end(), Report("234C01"));
    };
    ASSERT_TRUE(boards.WaitWritten("/dev/alpha", [](const std::vector<std::string>& written)
                                   { return Has(written, Report("234C01")); }));
    const auto before = count();
    // Each poll sees a new report, so the board never counts as stalled.
    for (int poll = 0; poll < CInstQuillbox::kStartupPolls + 1; ++poll)
    {
        ASSERT_TRUE(boards.WaitReports("/dev/alpha", 1));
        board->Tick();
    }
    ASSERT_TRUE(boards.WaitWritten("/dev/alpha",
                                   [&](const std::vector<std::string>& written)
                                   {
                                       return std::count(written.begin(), written.end(),
                                                         Report("234C01")) == before + 2;
                                   }));
    EXPECT_FALSE(board->IsStalled());
}

TEST_F(QuillboxTest, TwoBoardsKeepTheirNumbersWhenTheFirstLeaves)
{
    auto* second = Add<CInstQuillbox>();
    RecordingInst* secondSelector = Source(second, kInSelector, kCtString);
    selector->stringValue = "Alpha";
    secondSelector->stringValue = "Beta";
    Trigger(kInConnect);
    TriggerInPassUntilIdle(second, kInConnect);
    ASSERT_EQ(second->GetBoardNumber(), 2);
    board->DisconnectBoard();
    EXPECT_EQ(CInstQuillbox::FindBoard(2), second);
    EXPECT_EQ(CInstQuillbox::FindBoard(1), nullptr);
    // Reconnected, the first board takes a number no other board holds.
    Trigger(kInConnect);
    EXPECT_EQ(board->GetBoardNumber(), 3);
    EXPECT_EQ(CInstQuillbox::FindBoard(2), second);
}

class QuillboxSerialTest : public QuillboxTest
{
protected:
    // Ticks, with the serial threads' events delivered and the GUI thread's work after its
    // passes run (a close of the link), until the condition holds.
    bool TickUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline)
        {
            PumpGuiUntilIdle();
            CSyncEventQueue::Get().DeliverAll();
            board->Tick();
            if (condition())
                return true;
            CSyncEventQueue::Get().WaitForEvents(2ms);
        }
        return false;
    }

    PtyPorts ptys{{7}};
    FakeSerialQuillbox fake{ptys.Master(0)};
};

TEST_F(QuillboxSerialTest, TheLinkSendsMessagesWithEndMarkersAndDecodesReplies)
{
    selector->stringValue = "COM7";
    Trigger(kInConnect);
    EXPECT_EQ(board->GetTransport(), CInstQuillbox::kSerial);
    EXPECT_EQ(board->R2L_GetString(0, kOutStatus), "Bluetooth connecting...");
    ASSERT_TRUE(TickUntil([&] { return board->IsConnected(); }));
    EXPECT_EQ(board->R2L_GetString(0, kOutStatus),
              "Bluetooth Acquired (no other version info available when using Bluetooth)");
    EXPECT_EQ(board->GetBoardNumber(), 1);
    fake.inputs = 0x03;
    ASSERT_TRUE(TickUntil([&] { return board->R2L_GetBoolean(0, kOutFirstB + 1); }));
    ASSERT_TRUE(TickUntil([&] { return board->GetSerialQueue().empty(); }));
    ASSERT_TRUE(fake.WaitFor([](const std::vector<std::string>& messages)
                             { return messages.size() >= 4; }));
    std::vector<std::string> messages = fake.Messages();
    EXPECT_EQ(messages[0], "2356");
    EXPECT_EQ(messages[1], "2352");
    EXPECT_EQ(messages[2], "234C00");
    // The version reply is answered with "#H".
    ASSERT_TRUE(TickUntil([&] { return Has(fake.Messages(), "2348"); }));
    // The embedded port keeps no log of the traffic: nothing could read or clear it.
    EXPECT_EQ(board->GetSerialPort().R2L_GetString(0, 3), "");
}

// A reconnection finds the queue full of claw data that waited for the link: "#V", "#R" and
// the settings re-sent after them are queued all the same.
TEST_F(QuillboxSerialTest, AFullQueueTakesTheReconnectionMessages)
{
    selector->stringValue = "COM7";
    Trigger(kInConnect);
    for (size_t i = 0; i < 2 * CInstQuillbox::kMaxSerialQueue; ++i)
        ASSERT_TRUE(board->QueueSend("23430307" + HexWord(int32_t(i))));
    ASSERT_TRUE(TickUntil([&] { return board->IsConnected(); }));
    const std::vector<std::string> queued = Queued();
    EXPECT_LE(queued.size(), CInstQuillbox::kMaxSerialQueue);
    for (const std::string& message : {"2356", "2352", "234C00", "23500063"})
        EXPECT_TRUE(Has(queued, message)) << message;
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(),
                            [](const std::string& text)
                            { return text.starts_with("235000632353"); }));
}

// A setting that changes faster than the link sends keeps the queue short, and the board gets
// its newest value.
TEST_F(QuillboxSerialTest, AFastSettingSendsItsNewestValue)
{
    selector->stringValue = "COM7";
    Trigger(kInConnect);
    ASSERT_TRUE(TickUntil([&] { return board->IsConnected(); }));
    RecordingInst* setting = Source(board, kInSetting, kCtInt);
    for (int32_t value = 0; value <= 2 * int32_t(CInstQuillbox::kMaxSerialQueue); ++value)
    {
        setting->intValue = value % 100;
        Trigger(kInSetting);
        if (value % 8 == 0)
            board->Tick();
        ASSERT_LE(Queued().size(), 8u);
    }
    setting->intValue = 77;
    Trigger(kInSetting);
    ASSERT_TRUE(TickUntil([&] { return board->GetSerialQueue().empty(); }));
    // The last P setting the board got.
    auto lastSetting = [](const std::vector<std::string>& messages)
    {
        auto it = std::find_if(messages.rbegin(), messages.rend(),
                               [](const std::string& text)
                               { return text.size() == 8 && text.starts_with("2350"); });
        return it != messages.rend() ? *it : std::string();
    };
    ASSERT_TRUE(fake.WaitFor([&](const std::vector<std::string>& messages)
                             { return lastSetting(messages) == "2350004D"; }));
}

TEST_F(QuillboxSerialTest, ASilentLinkIsReconnected)
{
    selector->stringValue = "COM7";
    Trigger(kInConnect);
    ASSERT_TRUE(TickUntil([&] { return board->IsConnected(); }));
    ASSERT_TRUE(TickUntil([&] { return !fake.Messages().empty(); }));
    fake.stalled = true;
    // The reconnected link says "#V" again.
    ASSERT_TRUE(TickUntil(
        [&]
        {
            std::vector<std::string> messages = fake.Messages();
            return std::count(messages.begin(), messages.end(), "2356") >= 2;
        }));
}

} // namespace
