// The Emacsys board and GSM components over a fake board: digital and analog values every
// tick, a lost board, messages sent in chunks and read in steps, the arbiter's time-outs, and
// device numbers that select nothing.
#include "hardware/emacsys/EmacsysDevice.h"
#include "hardware/emacsys/InstEmacsys.h"
#include "hardware/emacsys/InstEmacsysGSM.h"

#include "FakeEmacsysBoard.h"
#include "engine/Synth.h"
#include "platform/sys/DriverLibraries.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Inputs and outputs are numbered separately, so the connect input and the connected output are
// both 0. Outputs 1 to 16 are the digital lines, 17 to 24 the analog values and 25 the device
// number.
constexpr int kBoardConnect = 0;
constexpr int kBoardConnected = 0;
constexpr int kBoardDeviceNumber = 25;

// A trigger of the device number input is the component's poll. The tests drive the GSM side
// through it, while the board has its own tick.
enum
{
    kGsmDeviceNumber = 0,
    kGsmText = 1,
    kGsmNumber = 2,
    kGsmQueue = 3,
    kGsmDropOldest = 4,
    kGsmDropAll = 5,
};

// The connection reads 0 with no board selected, 1 with an unregistered modem and 2 once
// registered. The send status reads 1 while a send is under way, 0 after one that went through and
// 2 after one given up. The signal is -1 while unknown.
enum
{
    kGsmConnection = 0,
    kGsmSignal = 1,
    kGsmSendStatus = 2,
    kGsmQueued = 3,
    kGsmTexts = 4,
    kGsmNumbers = 5,
};

// The board outlives the schematic, whose board components' readers use it until they close.
struct BoardFirst
{
    FakeEmacsysBoard board;
};

// The order of the bases carries the lifetimes: they are built left to right and destroyed right
// to left, so the schematic in ComponentFixture goes before the board. A board held as a member of
// this class would be destroyed before the schematic.
class EmacsysTest : private ManualGuiLoop, protected BoardFirst, public ComponentFixture
{
protected:
    EmacsysTest()
    {
        // The library searched for, as after a first use: a step in a pass goes on at once.
        platform::LoadDriverLibrarySet(platform::DriverLibrarySet::Hidapi);
        emacsys = Add<CInstEmacsys>();
        boardWatcher = Watch(emacsys);
        gsm = Add<CInstEmacsysGSM>();
        deviceNumber = Source(gsm, kGsmDeviceNumber, kCtInt);
        text = Source(gsm, kGsmText, kCtString);
        number = Source(gsm, kGsmNumber, kCtString);
        gsmWatcher = Watch(gsm);
        // Lets the board ask whether the device still holds requests that it has not written. The
        // lambda reads emacsys at each call, so it is set after the component exists.
        board.written = [this] { return !emacsys->GetDevice().HasUnsentRequests(); };
    }

    static void Trigger(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // Counts repeats one by one, since the watcher's list was last cleared. A test that wants only
    // later triggers clears the list first.
    static int Count(const RecordingInst* watcher, int output)
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }
    // Hands the board's number to the GSM component's source but does not trigger it, so the GSM
    // component selects the board only at its next poll. The failed assertion leaves this helper,
    // not the calling test.
    void Connect()
    {
        Trigger(emacsys, kBoardConnect);
        ASSERT_TRUE(emacsys->GetDevice().IsOpen());
        deviceNumber->intValue = emacsys->R2L_GetInt(0, kBoardDeviceNumber);
    }
    // One tick of the board with its answer decoded.
    void Tick()
    {
        // The answer is decoded by the time this returns, but it may have come after the component
        // compared its values. Tests that read outputs therefore run one more tick of the
        // component.
        emacsys->Tick();
        ASSERT_TRUE(board.WaitIdle());
    }
    // Ticks of the board, each followed by a poll of the GSM component, answers decoded.
    void Polls(int count)
    {
        for (int poll = 0; poll < count; ++poll)
        {
            Tick();
            Trigger(gsm, kGsmDeviceNumber);
            ASSERT_TRUE(board.WaitIdle());
        }
    }
    // Polls until nothing is queued and no send is under way, at most the count.
    void PollUntilSent(int most)
    {
        // Running out of polls is no failure here, so callers check the queue and the status
        // themselves. The poll comes before the check, because a message just queued has not yet
        // changed the send status.
        for (int poll = 0; poll < most; ++poll)
        {
            Polls(1);
            if (Gsm(kGsmQueued) == 0 && Gsm(kGsmSendStatus) != 1)
                return;
        }
    }
    // The outputs triggered, in ascending order.
    static std::vector<int> Sorted(const RecordingInst* watcher)
    {
        // Works on a copy and keeps duplicates, so a test can still check how often an output
        // fired when the order across ticks is not fixed.
        std::vector<int> outputs = TriggeredInputs(watcher);
        std::sort(outputs.begin(), outputs.end());
        return outputs;
    }
    int32_t Gsm(int output) { return gsm->R2L_GetInt(0, output); }

    CInstEmacsys* emacsys = nullptr;
    CInstEmacsysGSM* gsm = nullptr;
    RecordingInst* boardWatcher = nullptr;
    RecordingInst* gsmWatcher = nullptr;
    RecordingInst* deviceNumber = nullptr;
    RecordingInst* text = nullptr;
    RecordingInst* number = nullptr;
};

TEST_F(EmacsysTest, ConnectingOpensTheBoardAndWritesTheStartReport)
{
    RecordingInst* output3 = Source(emacsys, 3, kCtBoolean);
    output3->boolValue = true;
    Connect();
    EXPECT_TRUE(emacsys->R2L_GetBoolean(0, kBoardConnected));
    EXPECT_EQ(emacsys->R2L_GetInt(0, kBoardDeviceNumber), 1);
    // Input 3 is bit 2 of the mask, 1 << 2 = 0x0004. The test never triggers that input, so
    // connecting itself has to read the linked inputs.
    EXPECT_EQ(emacsys->GetOutputMask(), 0x0004);
    EXPECT_EQ(board.Commands(), std::vector<std::string>{"S"});
    std::vector<FakeEmacsysBoard::Report> start = board.Requests();
    // Byte 0 is the report number that hidapi expects in front, and the command starts at byte 1,
    // which leaves 64 bytes for the command and its parameters.
    ASSERT_EQ(start[0].size(), 65u);
    EXPECT_TRUE(std::all_of(start[0].begin(), start[0].end(),
                            [](uint8_t b) { return b == 0 || b == 'S'; }));
    // The exact list also shows that connecting does not trigger the device number output,
    // although its value has changed to 1. That output fires on ticks.
    EXPECT_EQ(TriggeredInputs(boardWatcher), std::vector<int>{kBoardConnected});
    // Connected already: nothing more.
    Trigger(emacsys, kBoardConnect);
    EXPECT_EQ(board.Commands().size(), 1u);
}

TEST_F(EmacsysTest, NoBoardLeavesItDisconnected)
{
    board.present = false;
    // Triggers the input directly, because Connect() asserts that the board opened.
    Trigger(emacsys, kBoardConnect);
    EXPECT_FALSE(emacsys->R2L_GetBoolean(0, kBoardConnected));
    EXPECT_EQ(emacsys->R2L_GetInt(0, kBoardDeviceNumber), 0);
    EXPECT_TRUE(TriggeredInputs(boardWatcher).empty());
    EXPECT_TRUE(board.Requests().empty());
}

TEST_F(EmacsysTest, DigitalAndAnalogValuesFollowTheReportsEveryTick)
{
    Connect();
    RecordingInst* line1 = Source(emacsys, 1, kCtBoolean);
    line1->boolValue = true;
    Trigger(emacsys, 1);
    RecordingInst* line16 = Source(emacsys, 16, kCtBoolean);
    line16->boolValue = true;
    Trigger(emacsys, 16);
    // Drops the triggers from connecting, so that the lists below hold only what the two ticks
    // cause.
    boardWatcher->triggers.clear();
    // Input 1 is bit 0 of the second byte, input 9 bit 0 of the first.
    board.inputsLow = 0x01;
    // Bits 0 and 7 of the high byte are inputs 9 and 16, and bit 0 of the low byte is input 1, so
    // exactly the outputs 1, 9 and 16 should be on.
    board.inputsHigh = 0x81;
    // The last value is 4660, more than ten bits can hold, so it comes through only if both of its
    // bytes are kept unmasked.
    board.analog = {1023, 0, 0, 0, 0, 0, 0, 0x1234};
    Tick();
    emacsys->Tick();
    EXPECT_EQ(board.Parameters("BB").front(), std::string("\x01\x80", 2));
    for (int line = 1; line <= 16; ++line)
        EXPECT_EQ(emacsys->R2L_GetBoolean(0, line), line == 1 || line == 9 || line == 16) << line;
    EXPECT_EQ(emacsys->R2L_GetInt(0, 17), 1023);
    EXPECT_EQ(emacsys->R2L_GetInt(0, 24), 0x1234);
    // The reader may decode the answer before the first tick compares: each change once.
    std::vector<int> expected = {1, 9, 16, 17, 24, kBoardDeviceNumber, kBoardDeviceNumber};
    EXPECT_EQ(Sorted(boardWatcher), expected);

    // Unchanged values trigger only the device number; a change triggers its output.
    boardWatcher->triggers.clear();
    // The second tick above may have left a request out. Its answer has to be in before the inputs
    // change, so that it still carries the old values.
    ASSERT_TRUE(board.WaitIdle());
    // From 0x81 to 0x01 only bit 7 falls, which is input 16. Input 9 stays on and must not
    // trigger.
    board.inputsHigh = 0x01;
    Tick();
    emacsys->Tick();
    expected = {16, kBoardDeviceNumber, kBoardDeviceNumber};
    EXPECT_EQ(Sorted(boardWatcher), expected);
}

TEST_F(EmacsysTest, ALostBoardClosesOnTheNextRequestAndTheTickShowsIt)
{
    Connect();
    Tick();
    board.Fail();
    // The loss is noticed on the reader thread, so the test waits for the flag. A tick made
    // earlier could still find the board in order.
    while (!emacsys->GetDevice().IsLost())
        std::this_thread::yield();
    boardWatcher->triggers.clear();
    // This tick's request finds the board lost and closes the device, but the connected output
    // keeps its old value until the next tick compares it.
    emacsys->Tick();
    EXPECT_FALSE(emacsys->GetDevice().IsOpen());
    EXPECT_TRUE(emacsys->R2L_GetBoolean(0, kBoardConnected));
    emacsys->Tick();
    EXPECT_FALSE(emacsys->R2L_GetBoolean(0, kBoardConnected));
    // The first entry is from the first tick. The second tick adds the connected output and then
    // the device number, and the list is left unsorted to check that order.
    std::vector<int> expected = {kBoardDeviceNumber, kBoardConnected, kBoardDeviceNumber};
    EXPECT_EQ(TriggeredInputs(boardWatcher), expected);
}

TEST_F(EmacsysTest, DetachingClosesTheBoardAndJoinsItsReader)
{
    // Waits for a count of 0, since a reader of an earlier test may take a moment to vanish from
    // the system's thread list.
    ASSERT_EQ(ThreadCountOnceItIs(0, "vlm-emacsys"), 0);
    Connect();
    ASSERT_TRUE(board.WaitIdle());
    EXPECT_EQ(CountThreads("vlm-emacsys"), 1);
    emacsys->Detach();
    EXPECT_EQ(ThreadCountOnceItIs(0, "vlm-emacsys"), 0);
    EXPECT_FALSE(emacsys->GetDevice().IsOpen());
    EXPECT_EQ(emacsys->R2L_GetInt(0, kBoardDeviceNumber), 0);
    // The device list is shared by the whole process, so an entry left behind would shift the
    // device numbers of later tests.
    EXPECT_TRUE(EmacsysDeviceList.IsEmpty());
    // Puts the component back to attached before the fixture takes it down.
    emacsys->Attach();
}

TEST_F(EmacsysTest, RequestsAreWrittenByTheReaderThread)
{
    Connect();
    Polls(3);
    // The start report is one of the commands, so more than three means that at least three
    // requests followed it.
    EXPECT_GT(board.Commands().size(), 3u);
    EXPECT_TRUE(board.WritesOnReaderThread());
}

TEST_F(EmacsysTest, AReconnectionKeepsTheInputsSoHighLinesShowNoEdge)
{
    Connect();
    board.inputsLow = 0x01;
    board.analog = {1023, 0, 0, 0, 0, 0, 0, 7};
    Tick();
    emacsys->Tick();
    ASSERT_TRUE(emacsys->R2L_GetBoolean(0, 1));
    ASSERT_EQ(emacsys->R2L_GetInt(0, 24), 7);
    CEmacsysDevice& device = emacsys->GetDevice();
    // Closes the device without telling the component, whose connected output stays true until its
    // next tick.
    device.Close();
    // The device counts from 0 where the outputs count from 1 and 17, so these are outputs 1, 17
    // and 24. If closing zeroed them, a reconnection would show each of them falling and then
    // rising again.
    EXPECT_TRUE(device.GetDigitalInput(0));
    EXPECT_EQ(device.GetAnalogInput(0), 1023);
    EXPECT_EQ(device.GetAnalogInput(7), 7);

    // Closed under the component, which notices at the next tick and connects again.
    emacsys->Tick();
    ASSERT_FALSE(emacsys->R2L_GetBoolean(0, kBoardConnected));
    boardWatcher->triggers.clear();
    Trigger(emacsys, kBoardConnect);
    ASSERT_TRUE(device.IsOpen());
    Tick();
    emacsys->Tick();
    EXPECT_TRUE(emacsys->R2L_GetBoolean(0, 1));
    EXPECT_EQ(Count(boardWatcher, 1), 0) << "no falling and rising edge on the high line";
    EXPECT_EQ(Count(boardWatcher, 17), 0);
    EXPECT_EQ(Count(boardWatcher, 24), 0);
}

TEST_F(EmacsysTest, ALongMessageGoesOutInChunksTheLastWithItsLengthAndZeroByte)
{
    Connect();
    std::string message;
    // The alphabet repeats every 26 characters and the chunks start every 50, so each chunk starts
    // with a different letter and one taken from the wrong offset would not match.
    for (int i = 0; i < 120; ++i)
        message += static_cast<char>('a' + i % 26);
    text->stringValue = message;
    number->stringValue = "+441234";
    // Queued once a poll has selected the board.
    Trigger(gsm, kGsmQueue);
    EXPECT_EQ(Gsm(kGsmQueued), 0);
    Polls(1);
    Trigger(gsm, kGsmQueue);
    EXPECT_EQ(Gsm(kGsmQueued), 1);
    // The status poll makes the modem registered; then the send runs.
    PollUntilSent(200);
    EXPECT_EQ(Gsm(kGsmSendStatus), 0);
    EXPECT_EQ(Gsm(kGsmQueued), 0);
    EXPECT_EQ(board.Parameters("KT"), std::vector<std::string>{"+441234"});
    std::vector<std::string> chunks = board.Parameters("KM");
    // The parameters are offset, length and text. The last chunk holds 120 - 100 = 20 characters
    // and counts its 0 byte too, which makes 21.
    const std::vector<std::string> expected = {"0,50," + message.substr(0, 50),
                                               "50,50," + message.substr(50, 50),
                                               "100,21," + message.substr(100)};
    EXPECT_EQ(chunks, expected);
    // The last chunk's text ends with a 0 byte inside the report.
    FakeEmacsysBoard::Report last;
    for (const FakeEmacsysBoard::Report& request : board.Requests())
        if (request[1] == 'K' && request[2] == 'M')
            last = request;
    // The parameters start at byte 3, after the report number and the two command letters. With 7
    // characters of "100,21," and 20 of text, the 0 byte is at 3 + 27 = 30.
    size_t end = 3 + expected[2].size();
    EXPECT_EQ(last[end], 0);
    std::vector<std::string> commands = board.Commands();
    // Gives the first place of a command, so the first of the three text chunks is the one
    // compared. The order to keep is KD, the recipient with KT, the chunks with KM, then KS.
    auto position = [&](const std::string& command)
    { return std::find(commands.begin(), commands.end(), command) - commands.begin(); };
    EXPECT_LT(position("KD"), position("KT"));
    EXPECT_LT(position("KT"), position("KM"));
    EXPECT_LT(position("KM"), position("KS"));
}

// A source that queues faster than the modem sends has the newest refused past the bound, and
// the count stays at it.
TEST_F(EmacsysTest, TheMessageQueueRefusesTheNewestPastItsBound)
{
    Connect();
    // One poll selects the board, without which nothing can be queued. No poll follows, so no
    // message leaves the queue while it fills.
    Polls(1);
    text->stringValue = std::string(1000, 'x');
    number->stringValue = "1";
    const size_t bound = CInstEmacsysGSM::kMaxQueuedMessages;
    for (size_t i = 0; i < bound + 10; ++i)
        Trigger(gsm, kGsmQueue);
    EXPECT_EQ(Gsm(kGsmQueued), int32_t(bound));
    // A refused message must not trigger the count output either: of the bound + 10 attempts, only
    // the first bound ones do.
    EXPECT_EQ(Count(gsmWatcher, kGsmQueued), int32_t(bound));
}

// While the device takes no writes, the board's I/O requests that the arbiter gives up on
// wait only up to the bound: when it takes writes again it gets the newest, and the values
// follow it again.
TEST_F(EmacsysTest, ADeviceThatTakesNoWritesGetsOnlyTheNewestRequests)
{
    Connect();
    Tick();
    // Leaves only the requests made from the stall onwards to be counted below.
    board.ClearRequests();
    board.Stall(true);
    emacsys->Tick();
    ASSERT_TRUE(board.WaitForWrite());
    // The arbiter gives an I/O request up after its polls and makes another.
    const int ticks = 20 * (CEmacsysDevice::kIoPolls + 2) * int(CEmacsysDevice::kMaxQueuedRequests);
    for (int tick = 0; tick < ticks; ++tick)
        emacsys->Tick();
    board.inputsLow = 0x01;
    board.Stall(false);
    ASSERT_TRUE(board.WaitIdle());
    const std::vector<std::string> commands = board.Commands();
    // The one above the bound is the request that was already being written when the board stalled
    // and so no longer waited in the queue.
    EXPECT_LE(std::count(commands.begin(), commands.end(), "BB"),
              int(CEmacsysDevice::kMaxQueuedRequests) + 1);
    for (int tick = 0; tick < 2 * CEmacsysDevice::kIoPolls && !emacsys->R2L_GetBoolean(0, 1);
         ++tick)
        Tick();
    EXPECT_TRUE(emacsys->R2L_GetBoolean(0, 1));
}

TEST_F(EmacsysTest, AMessageIsCutTo160Characters)
{
    Connect();
    text->stringValue = std::string(200, 'x');
    number->stringValue = "1";
    Polls(1);
    Trigger(gsm, kGsmQueue);
    PollUntilSent(200);
    std::vector<std::string> chunks = board.Parameters("KM");
    ASSERT_EQ(chunks.size(), 4u);
    // The 160 characters go out as 50, 50, 50 and 10. The fourth chunk starts at 150 and its
    // length is 10 plus the 0 byte, 11.
    EXPECT_EQ(chunks[3], "150,11," + std::string(10, 'x'));
}

TEST_F(EmacsysTest, AWaitingMessageIsReadInChunksOfForty)
{
    Connect();
    board.messageWaiting = true;
    for (int i = 0; i < 95; ++i)
        board.message += static_cast<char>('A' + i % 26);
    Polls(80);
    std::vector<std::string> reads = board.Parameters("KN");
    // The 95 characters come as 40, 40 and 15. Each read asks for 40, as the length is not known
    // beforehand, and the short third answer ends the text.
    EXPECT_EQ(reads, (std::vector<std::string>{"0,40,", "40,40,", "80,40,"}));
    EXPECT_EQ(board.Parameters("KP").size(), 1u);
    // The delete goes out once, after the text and the sender have been read, and takes the
    // message off the board.
    EXPECT_EQ(board.Parameters("KC"), std::vector<std::string>{"1"});
    EXPECT_EQ(*gsm->R2L_GetStringArray(0, kGsmTexts), CInst::StringArray{board.message});
    EXPECT_EQ(*gsm->R2L_GetStringArray(0, kGsmNumbers), CInst::StringArray{board.sender});
    EXPECT_FALSE(board.messageWaiting);

    // Dropping the oldest, then all.
    gsmWatcher->triggers.clear();
    Trigger(gsm, kGsmDropAll);
    EXPECT_TRUE(gsm->R2L_GetStringArray(0, kGsmTexts)->empty());
    EXPECT_EQ(TriggeredInputs(gsmWatcher), (std::vector<int>{kGsmTexts, kGsmNumbers}));
    // The list is empty by now, so dropping the oldest changes nothing and the trigger count stays
    // at 2.
    Trigger(gsm, kGsmDropOldest);
    EXPECT_EQ(TriggeredInputs(gsmWatcher).size(), 2u);
}

// Messages that the schematic never drops keep the newest within the bound.
TEST_F(EmacsysTest, ReceivedMessagesKeepTheNewestPastTheirBound)
{
    Connect();
    const size_t bound = CInstEmacsysGSM::kMaxReceivedMessages;
    for (size_t i = 0; i < bound + 2; ++i)
    {
        // The text is in place before the flag announces it, because the board answers on another
        // thread.
        board.message = "m" + std::to_string(i);
        board.messageWaiting = true;
        // Read, kept, then deleted from the modem.
        for (int poll = 0; poll < 200 && board.messageWaiting; ++poll)
            Polls(1);
        ASSERT_FALSE(board.messageWaiting) << i;
        // One more poll lets the component take in the answer to the delete before the next
        // message arrives.
        Polls(1);
    }
    const CInst::StringArray& texts = *gsm->R2L_GetStringArray(0, kGsmTexts);
    ASSERT_EQ(texts.size(), bound);
    // The messages run from m0 to m(bound + 1), two more than fit, so m0 and m1 are gone.
    EXPECT_EQ(texts.front(), "m2");
    EXPECT_EQ(texts.back(), "m" + std::to_string(bound + 1));
    EXPECT_EQ(gsm->R2L_GetStringArray(0, kGsmNumbers)->size(), bound);
}

TEST_F(EmacsysTest, AFailedReadBecomesAnErrorEntry)
{
    Connect();
    board.messageWaiting = true;
    board.message = "short";
    // The text is read before the sender, so when the sender's request fails the entry keeps its
    // text behind the error mark, while the number has nothing but the mark.
    board.failing = {"KP"};
    Polls(40);
    const CInst::StringArray& texts = *gsm->R2L_GetStringArray(0, kGsmTexts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "ERROR:short");
    EXPECT_EQ(gsm->R2L_GetStringArray(0, kGsmNumbers)->at(0), "ERROR:");
}

TEST_F(EmacsysTest, NoModemRequestIsMadeWhileUnregistered)
{
    Connect();
    board.registered = false;
    board.messageWaiting = true;
    board.message = "hello";
    text->stringValue = "hi";
    number->stringValue = "1";
    Polls(1);
    Trigger(gsm, kGsmQueue);
    // More polls than the 230 in which a registered modem is asked for its signal, so a request
    // that ignored the registration would have had time to show.
    Polls(250);
    for (const std::string& command : board.Commands())
        EXPECT_TRUE(command == "S" || command == "BB" || command == "KB") << command;
    EXPECT_FALSE(board.Parameters("KB").empty());
    EXPECT_EQ(Gsm(kGsmConnection), 1);
    EXPECT_EQ(Gsm(kGsmSignal), -1);
    // The message is neither sent nor dropped: it waits in the queue for the modem to register.
    EXPECT_EQ(Gsm(kGsmQueued), 1);
}

TEST_F(EmacsysTest, TheSignalLevelIsAskedForAndShown)
{
    Connect();
    Polls(230);
    // The signal is asked for rarely: 230 polls hold exactly one request.
    EXPECT_EQ(board.Parameters("KA").size(), 1u);
    EXPECT_EQ(Gsm(kGsmSignal), 17);
    EXPECT_EQ(Gsm(kGsmConnection), 2);
    EXPECT_GE(Count(gsmWatcher, kGsmSignal), 1);
}

TEST_F(EmacsysTest, DeviceNumbersOutsideTheListDoNothing)
{
    Connect();
    board.ClearRequests();
    // Device numbers start at 1 and one board is listed, so 0, 2 and -1 lie just outside the list
    // or below it.
    for (int32_t selected : {0, 2, -1})
    {
        SCOPED_TRACE(selected);
        deviceNumber->intValue = selected;
        // Triggers the GSM component alone. Polls() would tick the board too, and its I/O requests
        // would fill the list that has to stay empty.
        for (int poll = 0; poll < 30; ++poll)
            Trigger(gsm, kGsmDeviceNumber);
        EXPECT_EQ(Gsm(kGsmConnection), 0);
        text->stringValue = "text";
        number->stringValue = "1";
        Trigger(gsm, kGsmQueue);
        EXPECT_EQ(Gsm(kGsmQueued), 0);
    }
    EXPECT_TRUE(board.Requests().empty());
    EXPECT_TRUE(TriggeredInputs(gsmWatcher).empty());
}

// Drives a device without components, so nothing but the test asks the arbiter and the polls can
// be counted exactly. The board is a base and the device a member, so the device is destroyed
// first.
class EmacsysArbiterTest : public ::testing::Test, protected BoardFirst
{
protected:
    EmacsysArbiterTest()
    {
        board.written = [this] { return !device.HasUnsentRequests(); };
        EXPECT_TRUE(device.Start());
    }

    CEmacsysDevice device;
};

// One kind of request with the polls it may stay unanswered, and the device's methods that make it
// and tell whether it is pending.
struct TimeOutCase
{
    const char* command;
    EmacsysRequest kind;
    int polls;
    bool (CEmacsysDevice::*pending)() const;
    void (CEmacsysDevice::*request)();
};

TEST_F(EmacsysArbiterTest, PendingRequestsAreGivenUpAfterTheirPolls)
{
    const TimeOutCase cases[] = {
        {"KB", EmacsysRequest::Status, CEmacsysDevice::kStatusPolls,
         &CEmacsysDevice::IsStatusPending, &CEmacsysDevice::RequestStatus},
        {"KA", EmacsysRequest::Signal, CEmacsysDevice::kSignalPolls,
         &CEmacsysDevice::IsSignalPending, &CEmacsysDevice::RequestSignal},
    };
    // The modem registers first.
    ASSERT_TRUE(device.MayRequest(EmacsysRequest::Status));
    device.RequestStatus();
    ASSERT_TRUE(board.WaitIdle());
    ASSERT_TRUE(device.IsRegistered());
    for (const TimeOutCase& entry : cases)
    {
        SCOPED_TRACE(entry.command);
        // The board takes this command but does not answer it, so only the arbiter can end the
        // wait.
        board.silent = {entry.command};
        ASSERT_TRUE(device.MayRequest(entry.kind));
        (device.*entry.request)();
        ASSERT_TRUE(board.WaitIdle());
        // With a limit of n, the first n polls are refused and leave the request pending. Poll n +
        // 1 gives it up but is still refused, and only the one after that may ask.
        for (int poll = 0; poll < entry.polls; ++poll)
            EXPECT_FALSE(device.MayRequest(entry.kind));
        EXPECT_TRUE((device.*entry.pending)());
        EXPECT_FALSE(device.MayRequest(entry.kind));
        EXPECT_FALSE((device.*entry.pending)());
        EXPECT_TRUE(device.MayRequest(entry.kind));
    }
    // Another kind asking counts the polls too, and two kinds asking in each poll count each
    // poll once.
    board.silent = {"BB"};
    device.RequestIo(0);
    // Each round asks twice. If every question counted as a poll, the I/O would be given up about
    // halfway through and IsIoPending() would be false after the loop.
    for (int poll = 0; poll < CEmacsysDevice::kIoPolls; ++poll)
    {
        EXPECT_FALSE(device.MayRequest(EmacsysRequest::Status));
        EXPECT_FALSE(device.MayRequest(EmacsysRequest::Signal));
    }
    EXPECT_TRUE(device.IsIoPending());
    EXPECT_FALSE(device.MayRequest(EmacsysRequest::Status));
    EXPECT_FALSE(device.IsIoPending());
}

// A send whose reply is lost, with no further message queued, is given up after its polls:
// the board's own I/O, which asks every poll, counts them, and the I/O goes on afterwards.
TEST_F(EmacsysTest, ASendWhoseReplyIsLostIsGivenUp)
{
    Connect();
    board.silent = {"KT"};
    text->stringValue = "hi";
    number->stringValue = "1";
    Polls(1);
    Trigger(gsm, kGsmQueue);
    ASSERT_EQ(Gsm(kGsmQueued), 1);
    // Leaves room for the modem to register and for the send to begin before its phase runs
    // through kPhasePolls without an answer.
    PollUntilSent(2 * CEmacsysDevice::kPhasePolls + 100);
    // The recipient was asked for once: a lost reply ends the message and it is not sent again.
    EXPECT_EQ(board.Parameters("KT"), std::vector<std::string>{"1"});
    EXPECT_EQ(Gsm(kGsmSendStatus), 2);
    EXPECT_EQ(Gsm(kGsmQueued), 0);
    const auto ioRequests = [&]
    {
        const std::vector<std::string> commands = board.Commands();
        return std::count(commands.begin(), commands.end(), "BB");
    };
    const auto before = ioRequests();
    Polls(5);
    // One of the five polls may pass without an I/O request, so four new ones are enough.
    EXPECT_GE(ioRequests(), before + 4);
}

TEST_F(EmacsysArbiterTest, ActivePhasesAreGivenUpAfterAHundredPolls)
{
    ASSERT_TRUE(device.MayRequest(EmacsysRequest::Io));
    // Both phases are active at once, to show that the same poll ends both of them, the send as
    // timed out and the receive as failed.
    device.SetSendPhase(kSendBegun);
    device.SetReceivePhase(kReceiveChunk);
    for (int poll = 0; poll < CEmacsysDevice::kPhasePolls; ++poll)
        EXPECT_FALSE(device.MayRequest(EmacsysRequest::Io));
    EXPECT_EQ(device.GetSendPhase(), kSendBegun);
    EXPECT_FALSE(device.MayRequest(EmacsysRequest::Io));
    EXPECT_EQ(device.GetSendPhase(), kSendTimedOut);
    EXPECT_EQ(device.GetReceivePhase(), kReceiveFailed);
}

TEST_F(EmacsysArbiterTest, RequestsOnAClosedChannelFailTheirPhase)
{
    device.Close();
    // On a closed device the phase fails inside the call, so nobody has to wait for the arbiter's
    // time-out.
    device.SendRecipient("1");
    EXPECT_EQ(device.GetSendPhase(), kSendFailed);
    device.ReadChunk();
    EXPECT_EQ(device.GetReceivePhase(), kReceiveFailed);
    device.RequestSignal();
    EXPECT_FALSE(device.IsSignalPending());
    EXPECT_FALSE(device.MayRequest(EmacsysRequest::Io));
    EXPECT_EQ(device.GetSignalLevel(), CEmacsysDevice::kUnknownSignal);
}

TEST_F(EmacsysArbiterTest, ARefusedRequestFailsAsAnErrorAnswerWould)
{
    // Pairs the call that makes a request with the check that it has ended: a pending flag cleared
    // for I/O, signal and status, a failed phase for sends and reads.
    struct RefusalCase
    {
        const char* command;
        void (*request)(CEmacsysDevice&);
        bool (*settled)(const CEmacsysDevice&);
    };
    const RefusalCase cases[] = {
        {"BB", [](CEmacsysDevice& d) { d.RequestIo(0); },
         [](const CEmacsysDevice& d) { return !d.IsIoPending(); }},
        {"KA", [](CEmacsysDevice& d) { d.RequestSignal(); },
         [](const CEmacsysDevice& d) { return !d.IsSignalPending(); }},
        {"KB", [](CEmacsysDevice& d) { d.RequestStatus(); },
         [](const CEmacsysDevice& d) { return !d.IsStatusPending(); }},
        {"KT", [](CEmacsysDevice& d) { d.SendRecipient("1"); },
         [](const CEmacsysDevice& d) { return d.GetSendPhase() == kSendFailed; }},
        {"KM", [](CEmacsysDevice& d) { d.SendNextChunk(); },
         [](const CEmacsysDevice& d) { return d.GetSendPhase() == kSendFailed; }},
        {"KN", [](CEmacsysDevice& d) { d.ReadChunk(); },
         [](const CEmacsysDevice& d) { return d.GetReceivePhase() == kReceiveFailed; }},
        {"KP", [](CEmacsysDevice& d) { d.ReadSender(); },
         [](const CEmacsysDevice& d) { return d.GetReceivePhase() == kReceiveFailed; }},
    };
    for (const RefusalCase& entry : cases)
    {
        SCOPED_TRACE(entry.command);
        // Without the reset, KM would pass on the failed phase that KT left behind, and KP on the
        // one from KN.
        device.SetSendPhase(kSendIdle);
        device.SetReceivePhase(kReceiveIdle);
        board.refused = {entry.command};
        board.ClearRequests();
        entry.request(device);
        ASSERT_TRUE(board.WaitIdle());
        // The refused request appears once, so the device does not try it again.
        EXPECT_EQ(board.Commands(), std::vector<std::string>{entry.command});
        EXPECT_TRUE(entry.settled(device));
    }
}

TEST(EmacsysStart, ARefusedStartReportLeavesTheBoardClosed)
{
    FakeEmacsysBoard board;
    board.refused = {"S"};
    CEmacsysDevice device;
    EXPECT_FALSE(device.Start());
    EXPECT_FALSE(device.IsOpen());
    board.refused.clear();
    // The same device object starts again, so a refused start must leave nothing behind that
    // blocks the next one.
    EXPECT_TRUE(device.Start());
    EXPECT_TRUE(device.IsOpen());
    device.Close();
}

struct ReplyCase
{
    const char* name;
    // A std::string and not a plain pointer, because one reply holds a 0 byte and would otherwise
    // end after its first letter.
    std::string reply;
    int32_t sendPhase;
    int32_t receivePhase;
};

// The receive phase a reply leaves as it was.
constexpr int32_t kKept = kReceiveChunk;

TEST(EmacsysReplies, EachReplySetsItsPhase)
{
    // R marks a success and E an error, and the third letter names the command answered. In the
    // rows for receive replies the send phase 0 is that of a new device. A text of 5 characters,
    // fewer than the 40 asked for, ends the message, while a full 40 asks for the next chunk.
    const ReplyCase cases[] = {
        {"R K D", "RKD", kSendReady, kKept},
        {"R 0 D", std::string("R\0D", 3), kSendReady, kKept},
        {"R K T", "RKT", kSendTextReady, kKept},
        {"R K M", "RKM", kSendTextReady, kKept},
        {"R K S", "RKS", kSendSent, kKept},
        {"E K D", "EKD", kSendFailed, kKept},
        {"E K T", "EKT", kSendFailed, kKept},
        {"E K M", "EKM", kSendFailed, kKept},
        {"E K S", "EKS", kSendFailed, kKept},
        {"R K C", "RKC", 0, kReceiveIdle},
        {"R K P", "RKP+1", 0, kReceiveDone},
        {"E K C", "EKC", 0, kReceiveFailed},
        {"E K N", "EKN", 0, kReceiveFailed},
        {"E K P", "EKP", 0, kReceiveFailed},
        {"R K N short", "RKN0,5,hello", 0, kReceiveText},
        {"R K N full", "RKN0,40," + std::string(40, 'x'), 0, kReceiveNext},
    };
    for (const ReplyCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        CEmacsysDevice device;
        // Starts from a phase that a send reply has no reason to set, so a reply that wrongly
        // touched the receive side would show.
        device.SetReceivePhase(kReceiveChunk);
        std::array<uint8_t, CEmacsysDevice::kReportSize> report{};
        // Byte 0 stays free for the report number, as in a report read from the board.
        std::copy(entry.reply.begin(), entry.reply.end(), report.begin() + 1);
        device.DecodeReply(report.data());
        EXPECT_EQ(device.GetSendPhase(), entry.sendPhase);
        EXPECT_EQ(device.GetReceivePhase(), entry.receivePhase);
    }
}

TEST(EmacsysReplies, TheFourthChunkEndsTheText)
{
    CEmacsysDevice device;
    std::array<uint8_t, CEmacsysDevice::kReportSize> report{};
    // Carries 45 characters but declares 40, so the declared length decides how much is taken and
    // the other 5 are left out.
    const std::string reply = "RKN120,40," + std::string(45, 'y');
    std::copy(reply.begin(), reply.end(), report.begin() + 1);
    // Decodes the same reply four times, offset 120 included. A full chunk would normally ask for
    // another, but the fourth makes 4 * 40 = 160 characters, the longest text, and ends it.
    for (int chunk = 0; chunk < 4; ++chunk)
        device.DecodeReply(report.data());
    EXPECT_EQ(device.GetReceivePhase(), kReceiveText);
    EXPECT_EQ(device.GetReceivedText(), std::string(160, 'y'));
}

} // namespace
