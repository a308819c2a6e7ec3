// The serial port component over pseudo-terminals: the log lines of opening, closing and
// failing, stale connect attempts, sending and receiving as text and as digit pairs, the send
// queue, and closing while the I/O thread waits, after the closing pass.
#include "hardware/InstComPortString.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "primitives/system/SyncEventQueue.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/PtyPorts.h"
#include "support/SlowStepProbe.h"
#include "support/ThreadCount.h"
#include "support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

enum
{
    kInPort = 0,
    kInBaud = 1,
    kInOpen = 5,
    kInClose = 6,
    kInText = 7,
    kInTerminator = 8,
    kInSend = 9,
    kInHexMode = 10,
    kInLogging = 11,
    kInClearLog = 12,
    kInNoZeroByte = 13,
    kInListPorts = 14,
    kInClearQueue = 15,
};

enum
{
    kOutOpen = 0,
    kOutReceived = 1,
    kOutWritten = 2,
    kOutLog = 3,
    kOutPorts = 4,
    kOutConnecting = 5,
    kOutQueuedBytes = 6,
};

class ComPortTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    ComPortTest()
    {
        Queue().Clear();
        port = Add<CInstComPortString>();
        portNumber = Source(port, kInPort, kCtInt);
        text = Source(port, kInText, kCtString);
        terminator = Source(port, kInTerminator, kCtInt);
        hexMode = Source(port, kInHexMode, kCtBoolean);
        logging = Source(port, kInLogging, kCtBoolean);
        noZeroByte = Source(port, kInNoZeroByte, kCtBoolean);
        terminator->intValue = -1;
        logging->boolValue = true;
        watcher = Watch(port);
    }
    ~ComPortTest() override { Queue().Clear(); }

    static CSyncEventQueue& Queue() { return CSyncEventQueue::Get(); }

    void Trigger(int input) { port->L2R_TriggerId(port->NewPassId(), input); }
    std::string Log() { return port->R2L_GetString(0, kOutLog); }
    int TriggerCount(int output)
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }

    // Runs the GUI thread's work after its passes (a close) and hands the threads' events to
    // the component until the condition holds; false after a minute.
    bool DeliverUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        for (;;)
        {
            PumpGuiUntilIdle();
            Queue().DeliverAll();
            if (condition())
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            Queue().WaitForEvents(left);
        }
    }
    bool LogHas(const std::string& line)
    {
        return DeliverUntil([&] { return Log().find(line) != std::string::npos; });
    }
    // Opens the port of the number and waits for the outcome.
    void Open(int32_t number)
    {
        portNumber->intValue = number;
        Trigger(kInOpen);
        ASSERT_TRUE(DeliverUntil([&] { return !port->IsConnecting(); }));
    }
    void Send(const std::string& value)
    {
        text->stringValue = value;
        Trigger(kInSend);
    }

    PtyPorts ptys{{1, 2}};
    CInstComPortString* port = nullptr;
    RecordingInst* portNumber = nullptr;
    RecordingInst* text = nullptr;
    RecordingInst* terminator = nullptr;
    RecordingInst* hexMode = nullptr;
    RecordingInst* logging = nullptr;
    RecordingInst* noZeroByte = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(ComPortTest, OpeningAndClosingLogTheirLines)
{
    Open(1);
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(port->R2L_GetBoolean(0, kOutOpen));
    EXPECT_FALSE(port->R2L_GetBoolean(0, kOutConnecting));
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\n");
    EXPECT_EQ(TriggerCount(kOutConnecting), 2);
    EXPECT_EQ(TriggerCount(kOutOpen), 1);

    Trigger(kInClose);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(port->R2L_GetBoolean(0, kOutOpen));
    EXPECT_EQ(TriggerCount(kOutOpen), 2);
    ASSERT_TRUE(LogHas("COM1:Closed\r\n"));
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\n"
                     "Trying to close COM1\r\nCOM1:Closed\r\n");

    Trigger(kInClose);
    EXPECT_TRUE(LogHas("COM1:Closed\r\nTrying to close but No COM port open\r\n"));
}

TEST_F(ComPortTest, AnAbsentPortFailsToConnect)
{
    Open(7);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(port->R2L_GetBoolean(0, kOutConnecting));
    EXPECT_EQ(Log(), "Trying to connect to COM7\r\nConnect Failed on COM7\r\n");
    EXPECT_EQ(TriggerCount(kOutOpen), 1);
}

TEST_F(ComPortTest, AnOpenPortRefusesAnotherOpen)
{
    Open(1);
    Trigger(kInOpen);
    portNumber->intValue = 2;
    Trigger(kInOpen);
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\nCOM1 already open\r\n"
                     "Close COM1 before opening COM2\r\n");
}

TEST_F(ComPortTest, AConnectDuringAnotherIsRefused)
{
    portNumber->intValue = 1;
    Trigger(kInOpen);
    Trigger(kInOpen);
    ASSERT_TRUE(DeliverUntil([&] { return !port->IsConnecting(); }));
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\n"
                     "Cannot connect to COM1 while connecting to another port\r\n"
                     "COM1:Open\r\n");
}

// A close while the attempt runs makes it stale: its outcome is logged as ignored and the
// port it may have opened is closed again. The attempt runs on a thread of its own, which on a
// loaded machine may also end just before the close: the close then takes the port the
// attempt opened (the set-up finds it gone) and closes it after the pass, or finds none after
// a failed attempt, whose failure is logged.
TEST_F(ComPortTest, AStaleConnectIsIgnoredAndNeverOpened)
{
    struct Case
    {
        int32_t number;
        const char* ignored;
        const char* endedFirst;
    };
    for (const Case& entry :
         {Case{1, "Ignored: connect success COM1\r\n",
               "Trying to close COM1\r\nClosed before completeCOM1:Closed\r\n"},
          Case{7, "Ignored: connect failed COM7\r\n",
               "Trying to close but No COM port open\r\nConnect Failed on COM7\r\n"}})
    {
        Trigger(kInClearLog);
        portNumber->intValue = entry.number;
        Trigger(kInOpen);
        Trigger(kInClose);
        ASSERT_TRUE(DeliverUntil([&] { return !port->IsConnecting(); }));
        const std::string connect =
            "Trying to connect to COM" + std::to_string(entry.number) + "\r\n";
        EXPECT_THAT(Log(), testing::AnyOf(connect + "Trying to close but No COM port open\r\n" +
                                              entry.ignored,
                                          connect + entry.endedFirst));
        EXPECT_FALSE(port->IsOpen());
    }
    // The stale port was closed: the first port opens again at once.
    Open(1);
    EXPECT_TRUE(port->IsOpen());
}

struct SendCase
{
    bool hex;
    bool noZeroByte;
    const char* text;
    std::vector<uint8_t> bytes;
    const char* logLine;
};

const SendCase kSendCases[] = {
    {false, false, "hello", {'h', 'e', 'l', 'l', 'o', 0}, "Sent 5 bytes : \"hello\"\r\n"},
    {false, true, "hello", {'h', 'e', 'l', 'l', 'o'}, "Sent 5 bytes : \"hello\"\r\n"},
    {false, false, "", {0}, "Sent 0 bytes : \"\"\r\n"},
    {true, false, "0AFF", {0x0A, 0xFF}, "Sent 2 bytes of hex : \"0AFF\"\r\n"},
    {true, true, "0aff", {0x0A, 0xFF}, "Sent 2 bytes of hex : \"0aff\"\r\n"},
    {true, false, "0AF", {0x0A}, "Sent 1 bytes of hex : \"0AF\"\r\n"},
    {true, false, "ZZ41G1", {0x00, 0x41, 0x00}, "Sent 3 bytes of hex : \"ZZ41G1\"\r\n"},
};

TEST_F(ComPortTest, TextsAndDigitPairsAreWrittenAsTheirBytes)
{
    Open(1);
    for (const SendCase& entry : kSendCases)
    {
        SCOPED_TRACE(entry.text);
        hexMode->boolValue = entry.hex;
        noZeroByte->boolValue = entry.noZeroByte;
        Trigger(kInHexMode);
        Trigger(kInNoZeroByte);
        Trigger(kInClearLog);
        int written = TriggerCount(kOutWritten);
        Send(entry.text);
        EXPECT_EQ(ptys.Read(0, entry.bytes.size()), entry.bytes);
        ASSERT_TRUE(LogHas(entry.logLine));
        EXPECT_EQ(Log(), entry.logLine);
        EXPECT_EQ(TriggerCount(kOutWritten), written + 1);
        EXPECT_FALSE(ptys.HasPending(0));
    }
}

TEST_F(ComPortTest, TheZeroByteStaysWhileItsInputIsUnlinked)
{
    noZeroByte->boolValue = true;
    CLink* link = port->GetInput(kInNoZeroByte)->GetLinks().at(0);
    link->Disconnect(true);
    link->Delete();
    Open(1);
    Trigger(kInNoZeroByte);
    Send("ab");
    EXPECT_EQ(ptys.Read(0, 3), (std::vector<uint8_t>{'a', 'b', 0}));
}

TEST_F(ComPortTest, SendingWhileClosedQueuesNothing)
{
    Send("hello");
    EXPECT_EQ(Log(), "Cannot send data as port is not open\r\n");
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), 0);
    EXPECT_EQ(TriggerCount(kOutQueuedBytes), 0);
}

TEST_F(ComPortTest, TheQueueCountsItsBytes)
{
    port->QueueText("abc");
    port->QueueText("de");
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), 5);
    EXPECT_EQ(TriggerCount(kOutQueuedBytes), 2);
    Trigger(kInClearQueue);
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), 0);
    EXPECT_EQ(TriggerCount(kOutQueuedBytes), 3);

    // The I/O thread takes each text off and the count follows.
    Open(1);
    noZeroByte->boolValue = true;
    Trigger(kInNoZeroByte);
    int before = TriggerCount(kOutQueuedBytes);
    Send("xyz");
    EXPECT_EQ(ptys.Read(0, 3), (std::vector<uint8_t>{'x', 'y', 'z'}));
    ASSERT_TRUE(LogHas("Sent 3 bytes"));
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), 0);
    EXPECT_EQ(TriggerCount(kOutQueuedBytes), before + 2);
}

TEST_F(ComPortTest, TheQueueRefusesATextPastItsBoundAndSaysSo)
{
    // Sixteen texts of a mebibyte fill the queue to its bound; the next is refused, with
    // nothing queued or counted, and the count never wraps.
    const std::string text(size_t(1) << 20, 'x');
    for (int i = 0; i < 16; ++i)
        port->QueueText(text);
    ASSERT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), CInstComPortString::kMaxQueuedBytes);
    EXPECT_EQ(Log(), "");
    port->QueueText(text);
    port->QueueText("a");
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), CInstComPortString::kMaxQueuedBytes);
    EXPECT_EQ(TriggerCount(kOutQueuedBytes), 16);
    EXPECT_EQ(Log(), "Cannot send data as the send queue is full\r\n"
                     "Cannot send data as the send queue is full\r\n");
    Trigger(kInClearQueue);
    port->QueueText("a");
    EXPECT_EQ(port->R2L_GetInt(0, kOutQueuedBytes), 1);
}

// A log that a device fills for hours keeps its newest whole lines within its bound.
TEST_F(ComPortTest, TheLogKeepsItsNewestLinesWithinItsBound)
{
    const std::string line = "Cannot send data as port is not open\r\n";
    const std::string last = "Trying to close but No COM port open\r\n";
    const size_t bound = CInstComPortString::kMaxLogBytes;
    for (size_t i = 0; i < 2 * bound / line.size(); ++i)
        Trigger(kInSend);
    Trigger(kInClose);
    const std::string log = Log();
    EXPECT_LE(log.size(), bound);
    EXPECT_GE(log.size(), bound / 2);
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
    EXPECT_EQ(log.substr(0, line.size()), line);
    EXPECT_EQ((log.size() - last.size()) % line.size(), 0u) << "whole lines only";
}

struct ReceiveCase
{
    int32_t terminator;
    bool hex;
    std::vector<uint8_t> bytes;
    std::vector<std::string> texts;
    const char* log;
};

const ReceiveCase kReceiveCases[] = {
    {10, false, {'a', 'b', '\n'}, {"ab"}, "Received 2 bytes : \"ab\"\r\n"},
    {-1,
     false,
     {'a', 'b', '\n'},
     {"a", "b", "\n"},
     "Received 1 byte : \"a\"\r\nReceived 1 byte : \"b\"\r\nReceived 1 byte : \"\n\"\r\n"},
    {-1, true, {0x0A}, {"0A"}, "Received 1 byte of hex : \"0A\"\r\n"},
    {0xFF, true, {0x0A, 0x1B, 0xFF}, {"0A1B"}, "Received 2 bytes of hex : \"0A1B\"\r\n"},
    {0, false, {0}, {""}, "Received 0 bytes : \"\"\r\n"},
};

TEST_F(ComPortTest, BytesArriveAsTextsJoinedUpToTheTerminator)
{
    for (const ReceiveCase& entry : kReceiveCases)
    {
        SCOPED_TRACE(entry.log);
        terminator->intValue = entry.terminator;
        hexMode->boolValue = entry.hex;
        Trigger(kInHexMode);
        Open(1);
        Trigger(kInClearLog);
        std::vector<std::string> texts;
        watcher->onTrigger = [&](int32_t passId, int index)
        {
            if (index == kOutReceived)
                texts.push_back(port->R2L_GetString(passId, kOutReceived));
        };
        ptys.Write(0, entry.bytes);
        ASSERT_TRUE(DeliverUntil([&] { return texts.size() >= entry.texts.size(); }));
        EXPECT_EQ(texts, entry.texts);
        EXPECT_EQ(Log(), entry.log);
        watcher->onTrigger = nullptr;
        Trigger(kInClose);
    }
}

TEST_F(ComPortTest, OnlyMinusOneMeansNoTerminator)
{
    // Any other number is a terminator that no byte matches: the bytes gather.
    terminator->intValue = -2;
    Open(1);
    std::vector<std::string> texts;
    watcher->onTrigger = [&](int32_t passId, int index)
    {
        if (index == kOutReceived)
            texts.push_back(port->R2L_GetString(passId, kOutReceived));
    };
    ptys.Write(0, {'a', 'b'});
    // The bytes post no event: the thread's count tells that it has read them.
    ASSERT_TRUE(WaitFor([&] { return port->GetBytesRead() == 2; }));
    terminator->intValue = '\n';
    Trigger(kInTerminator);
    ptys.Write(0, {'\n'});
    ASSERT_TRUE(DeliverUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{"ab"});
    watcher->onTrigger = nullptr;
    Trigger(kInClose);
}

// A terminator that never comes (0, as the unlinked input reads, from a device that sends no
// zero byte) does not hold the text without end: it arrives in pieces of the bound.
TEST_F(ComPortTest, TextWithoutItsTerminatorArrivesInPiecesOfTheBound)
{
    terminator->intValue = 0;
    Open(1);
    std::vector<std::string> texts;
    watcher->onTrigger = [&](int32_t passId, int index)
    {
        if (index == kOutReceived)
            texts.push_back(port->R2L_GetString(passId, kOutReceived));
    };
    const size_t bound = CInstComPortString::kMaxPendingText;
    ptys.Write(0, std::vector<uint8_t>(bound + 5, 'a'));
    ASSERT_TRUE(DeliverUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{std::string(bound, 'a')});
    ptys.Write(0, {0});
    ASSERT_TRUE(DeliverUntil([&] { return texts.size() >= 2; }));
    EXPECT_EQ(texts[1], "aaaaa");
    watcher->onTrigger = nullptr;
    Trigger(kInClose);
}

// A device that sends without a terminator posts each byte; while nothing delivers, the bytes
// waiting for the component stay within the queue's bound, and those delivered are the newest.
TEST_F(ComPortTest, BytesNobodyDeliversKeepTheNewestWithinTheQueuesBound)
{
    Open(1);
    std::vector<std::string> texts;
    watcher->onTrigger = [&](int32_t passId, int index)
    {
        if (index == kOutReceived)
            texts.push_back(port->R2L_GetString(passId, kOutReceived));
    };
    const size_t bound = CSyncEventQueue::kMaxWaitingPerComponent;
    std::string sent;
    for (size_t i = 0; i < 2 * bound; ++i)
        sent += char('a' + i % 26);
    constexpr size_t kPiece = 4096;
    for (size_t start = 0; start < sent.size(); start += kPiece)
        ptys.Write(0, std::vector<uint8_t>(sent.begin() + start,
                                           sent.begin() + std::min(sent.size(), start + kPiece)));
    // An empty line discipline does not tell: the pty may still hold bytes on their way to it.
    ASSERT_TRUE(WaitFor([&] { return port->GetBytesRead() == int64_t(sent.size()); }));
    const size_t waiting = Queue().GetCount();
    EXPECT_LE(waiting, bound);
    EXPECT_GE(waiting, bound / 2);
    Queue().DeliverAll();
    ASSERT_EQ(texts.size(), waiting);
    std::string received;
    for (const std::string& text : texts)
        received += text;
    EXPECT_EQ(received, sent.substr(sent.size() - waiting));
    watcher->onTrigger = nullptr;
    Trigger(kInClose);
}

TEST_F(ComPortTest, ADataSinkTakesTheTextsInsteadOfTheOutput)
{
    std::vector<std::string> taken;
    port->m_dataSink = [&](const std::string& value) { taken.push_back(value); };
    Open(1);
    ptys.Write(0, {'q'});
    ASSERT_TRUE(DeliverUntil([&] { return !taken.empty(); }));
    EXPECT_EQ(taken, std::vector<std::string>{"q"});
    EXPECT_EQ(port->R2L_GetString(0, kOutReceived), "q");
    EXPECT_EQ(TriggerCount(kOutReceived), 0);
}

TEST_F(ComPortTest, OutputsFireWithLoggingOff)
{
    logging->boolValue = false;
    Trigger(kInLogging);
    Open(1);
    noZeroByte->boolValue = true;
    Trigger(kInNoZeroByte);
    Send("ok");
    EXPECT_EQ(ptys.Read(0, 2), (std::vector<uint8_t>{'o', 'k'}));
    ASSERT_TRUE(DeliverUntil([&] { return TriggerCount(kOutWritten) == 1; }));
    EXPECT_TRUE(DeliverUntil([&] { return TriggerCount(kOutQueuedBytes) >= 4; }));
    ptys.Write(0, {'r'});
    EXPECT_TRUE(DeliverUntil([&] { return TriggerCount(kOutReceived) == 1; }));
    Trigger(kInClose);
    EXPECT_EQ(Log(), "");
}

TEST_F(ComPortTest, AnUnsupportedSettingLeavesThePortClosed)
{
    RecordingInst* baud = Source(port, kInBaud, kCtInt);
    baud->intValue = 12345;
    Open(1);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nFailed to set configuration for port\r\n");
}

// A close takes the port as closed in its pass and wakes the I/O thread, which waits in its
// reads; the thread is waited for and the port closed after the pass, with the audio mutex
// free, and the outcome's line comes in a later pass.
TEST_F(ComPortTest, ClosingWaitsForTheIoThreadAndClosesThePortAfterThePass)
{
    ASSERT_EQ(ThreadCountOnceItIs(0, "vlm-com-io"), 0);
    Open(1);
    EXPECT_EQ(CountThreads("vlm-com-io"), 1);
    const int32_t passes = port->GetLoopCount();
    ASSERT_TRUE(WaitFor([&] { return port->GetLoopCount() >= passes + 2; }));
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        Trigger(kInClose);
    }
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(TriggerCount(kOutOpen), 2);
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\nTrying to close COM1\r\n");
    EXPECT_TRUE(probe.Steps("serial close").empty());
    ASSERT_TRUE(LogHas("COM1:Closed\r\n"));
    EXPECT_TRUE(probe.RanOutsideTheMutex("serial close"));
    EXPECT_EQ(ThreadCountOnceItIs(0, "vlm-com-io"), 0);
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\nTrying to close COM1\r\n"
                     "COM1:Closed\r\n");
}

// An open asked for in the pass that closed the port opens it once the close has run: the
// device's calls and the log keep their order, and the port reopened reads and writes.
TEST_F(ComPortTest, AnOpenInTheClosingPassOpensThePortAfterTheClose)
{
    Open(1);
    {
        platform::GuiPassScope pass;
        Trigger(kInClose);
        Trigger(kInOpen);
    }
    ASSERT_TRUE(DeliverUntil([&] { return !port->IsConnecting(); }));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(Log(), "Trying to connect to COM1\r\nCOM1:Open\r\nTrying to close COM1\r\n"
                     "Trying to connect to COM1\r\nCOM1:Closed\r\nCOM1:Open\r\n");
    EXPECT_EQ(CountThreads("vlm-com-io"), 1);
    Send("ok");
    EXPECT_EQ(ptys.Read(0, 3), (std::vector<uint8_t>{'o', 'k', 0}));
    ptys.Write(0, {'r'});
    EXPECT_TRUE(DeliverUntil([&] { return TriggerCount(kOutReceived) == 1; }));
    EXPECT_EQ(port->R2L_GetString(0, kOutReceived), "r");
}

TEST_F(ComPortTest, ListingThePortsTriggersTheirNumbers)
{
    Trigger(kInListPorts);
    EXPECT_EQ(TriggerCount(kOutPorts), 1);
    CInst::IntArray* numbers = port->R2L_GetIntArray(0, kOutPorts);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(*numbers, (CInst::IntArray{1, 2}));
}

TEST_F(ComPortTest, LoadingClearsTheLogAndTriggersAllButTheWrittenOutput)
{
    logging->boolValue = false;
    port->AppendLog("old\r\n");
    watcher->triggers.clear();
    port->UpdateOutputs();
    EXPECT_EQ(Log(), "");
    std::vector<int> outputs = TriggeredInputs(watcher);
    std::sort(outputs.begin(), outputs.end());
    outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
    EXPECT_EQ(outputs, (std::vector<int>{0, 1, 3, 4, 5, 6}));
    port->AppendLog("not kept\r\n");
    EXPECT_EQ(Log(), "");
}

TEST_F(ComPortTest, TheLinkedInputsAreThoseOfTheTerminatorHexModeAndLogging)
{
    for (int input = 0; input < 16; ++input)
        EXPECT_EQ(port->IsInputLinked(input),
                  input == kInTerminator || input == kInHexMode || input == kInLogging)
            << input;
    EXPECT_TRUE(port->IsComPort());
    EXPECT_TRUE(port->IsIOComponent());
}

TEST_F(ComPortTest, SerialPortsCountWhileAttached)
{
    CSynth& synth = schematic.synth;
    int hardware = synth.m_hardwareComponentCount;
    EXPECT_EQ(synth.m_serialPortCount, 1);
    Open(1);
    port->Detach();
    EXPECT_EQ(synth.m_serialPortCount, 0);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(LogHas("COM1:Closed\r\n"));
    port->Attach();
    EXPECT_EQ(synth.m_serialPortCount, 1);
    EXPECT_EQ(synth.m_hardwareComponentCount, hardware);
}

TEST_F(ComPortTest, DestroyingAnOpenPortClosesIt)
{
    ASSERT_EQ(ThreadCountOnceItIs(0, "vlm-com-io"), 0);
    Open(1);
    ASSERT_EQ(CountThreads("vlm-com-io"), 1);
    schematic.root->m_content->m_components.erase(
        std::find(schematic.root->m_content->m_components.begin(),
                  schematic.root->m_content->m_components.end(), port));
    delete port;
    port = nullptr;
    PumpGuiUntilIdle();
    EXPECT_EQ(ThreadCountOnceItIs(0, "vlm-com-io"), 0);
    Queue().DeliverAll();
    // The other end sees the port closed.
    EXPECT_TRUE(ptys.Read(0, 1, 100ms).empty());
}

// The log and the received text belong to the holder of the audio mutex: a paint that meets the
// mutex busy answers its earlier copy, and a trigger on the audio thread changes them there.
TEST_F(ComPortTest, APaintReadsTheTextsWholeWhileTheAudioThreadChangesThem)
{
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[&] { return port->R2L_GetString(0, kOutLog); },
                          [&]
                          {
                              platform::AudioThreadScope block;
                              AudioEngineGuard hold;
                              Trigger(kInClose);
                          }});
}

} // namespace

TEST_F(ComPortTest, EachThreadKeepsThePortListItWasAnsweredAndTheAudioThreadListsNothing)
{
    // A script's thread lists the ports; one goes; its list stays whole until it asks again,
    // while this thread's request lists them afresh.
    const CInst::IntArray* listed = nullptr;
    std::thread([&] { listed = port->R2L_GetIntArray(1, kOutPorts); }).join();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(*listed, (CInst::IntArray{1, 2}));
    std::filesystem::remove(ptys.Folder() / "COM2");
    EXPECT_EQ(*port->R2L_GetIntArray(2, kOutPorts), (CInst::IntArray{1}));
    EXPECT_EQ(*listed, (CInst::IntArray{1, 2}));
    // The audio thread reads no folder: it answers the list made last.
    std::filesystem::remove(ptys.Folder() / "COM1");
    platform::AudioThreadScope audio;
    AudioEngineGuard lock;
    EXPECT_EQ(*port->R2L_GetIntArray(3, kOutPorts), (CInst::IntArray{1}));
}
