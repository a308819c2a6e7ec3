// The module components on a board reached over a pseudo-terminal: binding through the claw
// handle, the announcement, the C messages of the output modules, the readings of the sensor
// modules, the claw rules (I2C sides, the buzzer's revision and uniqueness) with the badge's
// explanations, and unbinding.
#include "hardware/quillbox/InstQbxModules.h"
#include "hardware/quillbox/InstQuillbox.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "hardware/quillbox/QuillboxHex.h"
#include "platform/Log.h"
#include "primitives/system/SyncEventQueue.h"
#include "registry/PrimitiveSymbol.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/PtyPorts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace std::chrono_literals;

// Input of the board that takes the name of its port.
constexpr int kBoardSelector = 1;
// Output that carries the handle of claw 1. The others follow in order, so claw 2 is output 16.
constexpr int kBoardFirstClaw = 15;

// Gives a test a connected board on claw-numbered outputs. Modules are added after that, so a
// trigger of their input 0 can bind them at once. Nothing pumps events here unless the test does
// it itself.
class QuillboxModulesTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    // Runs after ptys is built, so the pseudo-terminal already exists when the board is told to
    // open its port.
    QuillboxModulesTest()
    {
        // The queue and the counters outlive a single test. Leftover events would reach the new
        // board, and the literal handles used below depend on the counters starting afresh.
        CSyncEventQueue::Get().Clear();
        CInstQuillbox::ResetSharedCounters();
        board = Add<CInstQuillbox>();
        // The port name has to be in the source before the trigger, because the trigger makes the
        // board read it.
        Source(board, kBoardSelector, kCtString)->stringValue = "COM8";
        board->L2R_TriggerId(board->NewPassId(), 0);
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // Connecting takes several rounds of events and ticks. The loop waits at most 5 ms for
        // events, delivers them and ticks the board, until it is connected or 60 seconds have
        // passed.
        while (!board->IsConnected() && std::chrono::steady_clock::now() < deadline)
        {
            CSyncEventQueue::Get().WaitForEvents(5ms);
            CSyncEventQueue::Get().DeliverAll();
            board->Tick();
        }
        // An ASSERT cannot be used in a constructor, since it returns from the function. A board
        // that failed to connect is therefore reported here, and the test body still runs.
        EXPECT_TRUE(board->IsConnected());
        // Drops boxes shown while connecting, because ShownText accepts exactly one box.
        platform::TakeRecordedMessageBoxes();
    }
    // Empties the queue while the port and the components still exist; the members and bases are
    // destroyed only after this body.
    ~QuillboxModulesTest() override { CSyncEventQueue::Get().Clear(); }

    // A module whose input 0 follows the board's output of the claw.
    template <typename T> T* OnClaw(int claw)
    {
        T* module = Add<T>();
        // Claws count from 1, hence the minus 1: claw 3 is output 15 + 3 - 1 = 17.
        schematic.Link(board, kBoardFirstClaw + claw - 1, module, 0);
        // The link alone does not bind. The trigger of input 0 makes the module read the handle
        // and try the claw.
        module->L2R_TriggerId(module->NewPassId(), 0);
        return module;
    }
    // A module whose input 0 is a source holding the handle.
    template <typename T> T* WithHandle(int32_t handle, RecordingInst** source = nullptr)
    {
        // Unlike OnClaw, this can pass a handle that no output would give, and the caller can
        // change it later through the returned source. A new value takes effect at the next
        // trigger of input 0.
        T* module = Add<T>();
        RecordingInst* handleSource = Source(module, 0, kCtInt);
        handleSource->intValue = handle;
        module->L2R_TriggerId(module->NewPassId(), 0);
        if (source != nullptr)
            *source = handleSource;
        return module;
    }
    // The last text queued to the board, without its end marker.
    std::string LastSent() const
    {
        // Looks only at the newest entry, so a test must call this right after the action it
        // checks. An empty queue gives an empty string, which matches no expected message.
        const std::deque<std::string>& queue = board->GetSerialQueue();
        if (queue.empty())
            return {};
        // The end marker is the last 4 characters of the entry.
        return queue.back().substr(0, queue.back().size() - 4);
    }
    // The board reports data for the claw.
    void Report(int claw, int32_t code, const std::string& data)
    {
        // Goes straight to the board's reply handler and bypasses the port, so the readings change
        // before this returns. Claw and code are one hex byte each: Report(1, 7, "FF8000")
        // delivers "23430107FF8000".
        board->OnReply("2343" + HexByte(claw) + HexByte(code) + data);
    }
    // Takes a new pass id per call, so repeated triggers of one input count as separate passes.
    static void Trigger(CInst* module, int input) { module->L2R_TriggerId(module->NewPassId(), input); }
    static std::string ShownText()
    {
        std::vector<platform::RecordedMessageBox> shown = platform::TakeRecordedMessageBoxes();
        // No box, or more than one, gives an empty string, so a comparison with the expected text
        // fails in both cases. Taking the boxes also clears them for the next check.
        return shown.size() == 1 ? shown[0].text : std::string();
    }
    static void ClickBadge(CInst* module)
    {
        // The badge lies along the bottom of the body, so the click goes one unit above the lower
        // edge. Without a badge there is no mouse target, and the ASSERT leaves this helper before
        // clicking; the test itself goes on.
        const float height = module->GetSymbol()->GetBody().Height;
        ASSERT_NE(module->GetMouseTarget({1, height - 1}), nullptr);
        CMouseEventInfo click(kMouseLeftDown, {1, height - 1}, 1);
        module->OnMouse(click);
    }

    // The number matches the "COM8" given to the board in the constructor.
    PtyPorts ptys{{8}};
    // Owned by the schematic once added. A test that deletes it must take it out of the schematic
    // first.
    CInstQuillbox* board = nullptr;
};

// Claw 2 has index 1, since the index counts from 0 while messages count from 1. The prefix "0206"
// is the claw byte followed by the module's kind byte.
TEST_F(QuillboxModulesTest, AModuleBindsThroughTheHandleAndAnnouncesItsKindOnce)
{
    auto* relay = OnClaw<CInstQbxRelay>(2);
    EXPECT_TRUE(relay->IsBound());
    EXPECT_EQ(relay->GetClawIndex(), 1);
    EXPECT_TRUE(relay->R2L_GetBoolean(0, 0));
    EXPECT_EQ(relay->GetClawPrefix(), "0206");
    // Neither trigger may add a second announcement: the pending text still holds the claw prefix
    // once, after "2358".
    Trigger(relay, 0);
    Trigger(relay, 1);
    EXPECT_EQ(board->GetPendingAnnouncements(), "23580206");
}

// Two outcomes are kept apart. A handle that leads to no board is an ordinary unbound state
// without a badge, while a claw that the board refuses is an error with an explanation.
TEST_F(QuillboxModulesTest, HandlesOfNoBoardLeaveTheModuleUnboundAndBadClawsAreRefused)
{
    auto* none = WithHandle<CInstQbxRelay>(0x02000000);
    EXPECT_FALSE(none->IsBound());
    EXPECT_FALSE(none->HasError());
    auto* beyond = WithHandle<CInstQbxRelay>(0x02000007);
    EXPECT_FALSE(beyond->IsBound());
    EXPECT_FALSE(beyond->HasError());
    // This handle reaches the connected board, as the explanation shown for the claw proves.
    auto* badClaw = WithHandle<CInstQbxRelay>(0x06000001);
    EXPECT_FALSE(badClaw->IsBound());
    EXPECT_TRUE(badClaw->HasError());
    ClickBadge(badClaw);
    EXPECT_EQ(ShownText(), "This particular component cannot be connected on this claw");
    // Sending while unbound does nothing.
    const size_t queued = board->GetSerialQueue().size();
    // The false result and the unchanged queue length together show that the message was dropped,
    // not put aside for later.
    EXPECT_FALSE(badClaw->SendClaw("01"));
    EXPECT_EQ(board->GetSerialQueue().size(), queued);
}

// One pair of modules on the same board. The first goes on claw 1, and the expectation is about
// the second.
struct I2cCase
{
    const char* name;
    std::function<CInstQbxBase*(QuillboxModulesTest&, int)> first;
    std::function<CInstQbxBase*(QuillboxModulesTest&, int)> second;
    // Claw 2 shares a side with claw 1; claw 3 is on the other side.
    int secondClaw;
    bool secondAccepted;
};

class QuillboxI2cTest : public QuillboxModulesTest
{
public:
    // A static function with one signature for all module types, so the table can store it.
    template <typename T> static CInstQbxBase* Make(QuillboxModulesTest& test, int claw)
    {
        // OnClaw is protected, and a derived class may reach it only through its own type. The
        // cast is valid because the test using the table is itself a QuillboxI2cTest.
        return static_cast<QuillboxI2cTest&>(test).OnClaw<T>(claw);
    }
};

TEST_F(QuillboxI2cTest, OneI2cModuleASideUnlessAccelerometerAndGyro)
{
    // Order matters in a row, as the module bound first keeps the side. Two accelerometers are
    // accepted as well as an accelerometer with a gyro, but neither of them shares with another
    // kind.
    const I2cCase cases[] = {
        {"capsense, proximity", Make<CInstQbxCapSense>, Make<CInstQbxProximity>, 2, false},
        {"accel, gyro", Make<CInstQbxAccel>, Make<CInstQbxGyro>, 2, true},
        {"accel, accel", Make<CInstQbxAccel>, Make<CInstQbxAccel>, 2, true},
        {"accel, temperature", Make<CInstQbxAccel>, Make<CInstQbxTempIR>, 2, false},
        {"temperature, gyro", Make<CInstQbxTempIR>, Make<CInstQbxGyro>, 2, false},
        {"capsense, proximity on the other side", Make<CInstQbxCapSense>,
         Make<CInstQbxProximity>, 3, true},
    };
    // All cases run on one board, so whatever a case leaves behind would change the result of the
    // next.
    for (const I2cCase& c : cases)
    {
        CInstQbxBase* first = c.first(*this, 1);
        CInstQbxBase* second = c.second(*this, c.secondClaw);
        EXPECT_TRUE(first->IsBound()) << c.name;
        EXPECT_EQ(second->IsBound(), c.secondAccepted) << c.name;
        EXPECT_EQ(second->HasError(), !c.secondAccepted) << c.name;
        if (!c.secondAccepted)
        {
            ClickBadge(second);
            // Searching backwards from position 0 can match only at the start, so this checks the
            // beginning of the text and leaves the rest open.
            EXPECT_EQ(ShownText().rfind("There can only be one I2C claw", 0), 0u) << c.name;
        }
        // Released, the claws are free for the next case.
        board->ReleaseI2cClaw(1);
        board->ReleaseI2cClaw(c.secondClaw);
        for (CInstQbxBase* module : {first, second})
        {
            // Removing a component does not delete it. It must leave the schematic before the
            // delete, or the schematic would keep a dangling pointer.
            schematic.root->m_content->RemoveComponent(module);
            delete module;
        }
    }
}

// Follows one board through both buzzer rules: first the claw allowed by the revision, then one
// buzzer at a time.
TEST_F(QuillboxModulesTest, ABuzzerOnARevisionZeroBoardMustSitOnClaw3Or4)
{
    // Sets the board's revision to 0; the later reply ending in "01" raises it to 1.
    board->OnReply("234800");
    RecordingInst* handle = nullptr;
    auto* buzzer = WithHandle<CInstQbxBuzzer>(board->GetClawHandle(1), &handle);
    EXPECT_FALSE(buzzer->IsBound());
    // -1 means that no buzzer holds the board, so a refused one must not have reserved it.
    EXPECT_EQ(board->GetBuzzerClaw(), -1);
    ClickBadge(buzzer);
    EXPECT_EQ(ShownText(), "Revision 0 boards may only have the buzzer attached to claws 3 or 4");
    board->OnReply("234801");
    // The handle is the same as before. A new trigger is enough to try the claw again, now under
    // revision 1, and success clears the error.
    Trigger(buzzer, 0);
    EXPECT_TRUE(buzzer->IsBound());
    EXPECT_FALSE(buzzer->HasError());
    // Claw 3 would be allowed under either revision, so only the buzzer already on claw 1 can
    // cause this refusal.
    auto* second = WithHandle<CInstQbxBuzzer>(board->GetClawHandle(3));
    EXPECT_FALSE(second->IsBound());
    ClickBadge(second);
    EXPECT_EQ(ShownText(), "You can only attach one buzzer claw to the board");
    // The first buzzer, unbound, silences its claw and frees the board for the second.
    handle->intValue = 0;
    Trigger(buzzer, 0);
    // The message goes to claw 1, where the first buzzer sat, with a tone of 0.
    EXPECT_EQ(LastSent(), "2343" "0101" "0000");
    Trigger(second, 0);
    EXPECT_TRUE(second->IsBound());
}

// Tones and tunes share one word in the message: values up to 49 are tunes and values from 50 are
// tones. Each input is kept to its own part of that range.
TEST_F(QuillboxModulesTest, TheBuzzerSendsTonesFrom50AndTunesUpTo49)
{
    auto* buzzer = OnClaw<CInstQbxBuzzer>(3);
    RecordingInst* tone = Source(buzzer, 1, kCtInt);
    RecordingInst* tune = Source(buzzer, 2, kCtInt);
    RecordingInst* watcher = Watch(buzzer);
    // One below the lowest tone. It is sent as 0, and output 0 stays false.
    tone->intValue = 49;
    Trigger(buzzer, 1);
    EXPECT_EQ(LastSent(), "2343" "0301" "0000");
    EXPECT_FALSE(buzzer->R2L_GetBoolean(0, 0));
    // The lowest tone, 50 = 0x32. Output 0 turns true and triggers; the silent 49 before it
    // triggered nothing.
    tone->intValue = 50;
    Trigger(buzzer, 1);
    EXPECT_EQ(LastSent(), "2343" "0301" "0032");
    EXPECT_TRUE(buzzer->R2L_GetBoolean(0, 0));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    // A tune above the range is cut to 49 = 0x31, so it cannot be taken for a tone.
    tune->intValue = 60;
    Trigger(buzzer, 3);
    EXPECT_EQ(LastSent(), "2343" "0301" "0031");
    // A tone beyond a word is sent as the largest word, and a negative tune as 0, so that
    // the message keeps its length.
    tone->intValue = 0x12345;
    Trigger(buzzer, 1);
    EXPECT_EQ(LastSent(), "2343" "0301" "FFFF");
    tune->intValue = -7;
    Trigger(buzzer, 3);
    EXPECT_EQ(LastSent(), "2343" "0301" "0000");
    // The board's "Z" message says whether it still sounds.
    board->OnReply("235A" "00" "00");
    EXPECT_FALSE(buzzer->R2L_GetBoolean(0, 0));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 0}));
}

// An action that sets up a module and returns the last message queued, paired with the text
// expected.
struct SendCase
{
    const char* name;
    std::function<std::string(QuillboxModulesTest&)> act;
    std::string expected;
};

// Its scenarios are public so that the lambdas in the table can call them after a cast. They share
// one board, and several reuse a claw that an earlier scenario has bound.
class QuillboxSendTest : public QuillboxModulesTest
{
public:
    std::string SevenSegment()
    {
        // The number and the flag become one byte each: 42 = 0x2A and true = 01.
        auto* module = OnClaw<CInstQbx7SegLED>(1);
        Source(module, 1, kCtInt)->intValue = 42;
        RecordingInst* flag = Source(module, 2, kCtBoolean);
        flag->boolValue = true;
        Trigger(module, 2);
        return LastSent();
    }
    // The mode decides how the text is packed. Mode 0 sends a length byte and the characters, mode
    // 1 only the first character ("AB" gives 41), and mode 2 takes the text as hex and keeps 16
    // digits.
    std::string Matrix(int32_t mode, const std::string& text)
    {
        auto* module = OnClaw<CInstQbx8x8LED>(2);
        Source(module, 1, kCtInt)->intValue = mode;
        Source(module, 2, kCtString)->stringValue = text;
        Trigger(module, 3);
        return LastSent();
    }
    std::string Relay()
    {
        auto* module = OnClaw<CInstQbxRelay>(3);
        // Only input 2 is true, which sets bit 1 of the state byte: 02.
        Source(module, 2, kCtBoolean)->boolValue = true;
        Trigger(module, 2);
        return LastSent();
    }
    std::string DigitalOut()
    {
        auto* module = OnClaw<CInstQbxDigitalIO>(4);
        Source(module, 1, kCtBoolean)->boolValue = true;
        Source(module, 4, kCtBoolean)->boolValue = true;
        // Inputs 1 and 4 set bits 0 and 3, so the message after the second trigger carries 1 + 8 =
        // 09.
        Trigger(module, 1);
        Trigger(module, 4);
        return LastSent();
    }
    std::string Strip(int32_t word)
    {
        auto* module = OnClaw<CInstQbxLEDStrip>(1);
        // 300 = 0x12C does not fit a byte and is sent as its low byte, 2C. The word on input 4 is
        // clamped instead: 0x12345 becomes FFFF and -1 becomes 0000.
        const int32_t values[] = {1, 2, 300, word, 5};
        for (int input = 1; input <= 5; ++input)
            Source(module, input, kCtInt)->intValue = values[input - 1];
        Trigger(module, 6);
        return LastSent();
    }
    std::string Segway()
    {
        // Added by hand, not through OnClaw, so that target and mode are already in their sources
        // when the module binds.
        auto* module = Add<CInstQbxSegway>();
        RecordingInst* handle = Source(module, 0, kCtInt);
        handle->intValue = board->GetClawHandle(2);
        RecordingInst* target = Source(module, 8, kCtFloat);
        target->floatValue = 0.5f;
        RecordingInst* mode = Source(module, 10, kCtInt);
        mode->intValue = 300;
        Trigger(module, 0);
        Trigger(module, 12);
        // The mode of 300 is clamped to the largest byte, 255.
        EXPECT_EQ(module->GetParameter(10), 255);
        // The new target is clamped to 1 and stored, but input 8 alone sends nothing. The last
        // message still holds the target 0.5, as 0x8000 + 500 = 0x81F4.
        target->floatValue = 3;
        Trigger(module, 8);
        EXPECT_EQ(module->GetParameter(8), 1);
        return LastSent();
    }
    // The message sent for a target, with mode 1.
    std::string SegwayTarget(float value)
    {
        auto* module = OnClaw<CInstQbxSegway>(2);
        Source(module, 8, kCtFloat)->floatValue = value;
        Source(module, 10, kCtInt)->intValue = 1;
        // Inputs 8 and 10 store their values one at a time, and input 11 then sends them.
        Trigger(module, 8);
        Trigger(module, 10);
        Trigger(module, 11);
        return LastSent();
    }
};

TEST_F(QuillboxSendTest, OutputModulesSendTheirSettingsAsCMessages)
{
    // The text is cut to 60 characters.
    const std::string fitting(60, 'x');
    // An expected text reads as the "2343" start, the claw and kind bytes, then the module's own
    // data. It is split into literals at those borders.
    const SendCase cases[] = {
        {"seven segments", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).SevenSegment(); },
         "2343" "0100" "2A01"},
        {"matrix text", [&](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Matrix(0, fitting + "0123456789"); },
         "2343" "0203" "00" "3C" + TextToHex(fitting)},
        {"matrix character", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Matrix(1, "AB"); },
         "2343" "0203" "01" "41"},
        {"matrix bitmap", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Matrix(2, "00FF00FF00FF00FF77"); },
         "2343" "0203" "02" "00FF00FF00FF00FF"},
        {"relay", [](QuillboxModulesTest& t) { return static_cast<QuillboxSendTest&>(t).Relay(); },
         "2343" "0306" "02"},
        {"digital outputs", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).DigitalOut(); },
         "2343" "0408" "09"},
        {"strip", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Strip(0x1234); },
         "2343" "010D" "01" "02" "2C" "1234" "05"},
        {"strip word above a word", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Strip(0x12345); },
         "2343" "010D" "01" "02" "2C" "FFFF" "05"},
        {"strip word below 0", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).Strip(-1); },
         "2343" "010D" "01" "02" "2C" "0000" "05"},
        {"segway", [](QuillboxModulesTest& t) { return static_cast<QuillboxSendTest&>(t).Segway(); },
         "2343" "020C" "81F4" "FF"},
        // A target that is no number is stored as 0, as an unlinked input reads.
        {"segway without a number", [](QuillboxModulesTest& t)
         { return static_cast<QuillboxSendTest&>(t).SegwayTarget(std::nanf("")); },
         "2343" "020C" "8000" "01"},
    };
    for (const SendCase& c : cases)
        EXPECT_EQ(c.act(*this), c.expected) << c.name;
}

// The three bytes are the axes in output order: FF gives 1, 80 gives 0 and 00 gives -1.
TEST_F(QuillboxModulesTest, AccelerometerAxesSpanMinusOneToOne)
{
    auto* accel = OnClaw<CInstQbxAccel>(1);
    RecordingInst* watcher = Watch(accel);
    Report(1, 7, "FF8000");
    EXPECT_FLOAT_EQ(accel->R2L_GetFloat(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(accel->R2L_GetFloat(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(accel->R2L_GetFloat(0, 3), -1.0f);
    // Output 3 got a byte too, but it is not among the triggered outputs.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 2}));
}

// Words are centred on 0x8000: FFFF gives 65535 - 32768 = 32767. The word 0000 would give -32768
// but reads -32767, so both ends have the same size.
TEST_F(QuillboxModulesTest, GyroAxesAreSignedWords)
{
    auto* gyro = OnClaw<CInstQbxGyro>(3);
    Report(3, 10, "8000" "0000" "FFFF");
    EXPECT_EQ(gyro->R2L_GetInt(0, 1), 0);
    EXPECT_EQ(gyro->R2L_GetInt(0, 2), -32767);
    EXPECT_EQ(gyro->R2L_GetInt(0, 3), 32767);
}

TEST_F(QuillboxModulesTest, TemperatureProximityAndTouchReadings)
{
    auto* temperature = OnClaw<CInstQbxTempIR>(1);
    auto* proximity = OnClaw<CInstQbxProximity>(3);
    // Temperatures arrive in hundredths, and the first word belongs to output 2: 0x0BB8 = 3000 is
    // 30.0 there, and 0x0064 = 100 is 1.0 on output 1.
    Report(1, 5, "0BB8" "0064");
    EXPECT_FLOAT_EQ(temperature->R2L_GetFloat(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(temperature->R2L_GetFloat(0, 2), 30.0f);
    Report(3, 4, "0009" "0000");
    EXPECT_NEAR(proximity->R2L_GetFloat(0, 1), 0.2f, 1e-6);
    // Disconnects while both modules are still bound to the board.
    board->DisconnectBoard();
    EXPECT_FALSE(board->IsConnected());
}

TEST_F(QuillboxModulesTest, TouchDigitalInputsSpeechTagAndBalanceReadings)
{
    auto* touch = OnClaw<CInstQbxCapSense>(1);
    auto* digital = OnClaw<CInstQbxDigitalIO>(2);
    auto* speech = OnClaw<CInstQbxSpeakup>(3);
    auto* tag = OnClaw<CInstQbxRFID>(4);
    // Before any report the speech module reads -1, which keeps "nothing heard" apart from the
    // index 0.
    EXPECT_EQ(speech->R2L_GetInt(0, 1), -1);
    RecordingInst* speechWatcher = Watch(speech);
    RecordingInst* tagWatcher = Watch(tag);
    // One reply holds four messages back to back, and the board must split them and hand each to
    // its claw. The touch byte 02 sets only output 2, and the digital byte 05 = 1 + 4 sets outputs
    // 1 and 3.
    board->OnReply("2343" "0102" "0207" "2343" "0208" "05" "2343" "0309" "0005" "2343" "040B"
                   "DEADBEEF");
    EXPECT_FALSE(touch->R2L_GetBoolean(0, 1));
    EXPECT_TRUE(touch->R2L_GetBoolean(0, 2));
    EXPECT_EQ(touch->R2L_GetInt(0, 3), 7);
    EXPECT_TRUE(digital->R2L_GetBoolean(0, 1));
    EXPECT_FALSE(digital->R2L_GetBoolean(0, 2));
    EXPECT_TRUE(digital->R2L_GetBoolean(0, 3));
    EXPECT_EQ(speech->R2L_GetInt(0, 1), 5);
    EXPECT_EQ(tag->R2L_GetString(0, 1), "DEADBEEF");
    // The speech module and the tag reader trigger on every report, changed or not.
    board->OnReply("2343" "0309" "0005" "2343" "040B" "DEADBEEF");
    std::vector<int> speechOutputs = TriggeredInputs(speechWatcher);
    // One trigger for each of the two reports, although both carry the same 5.
    EXPECT_EQ(std::count(speechOutputs.begin(), speechOutputs.end(), 1), 2);
    std::vector<int> tagOutputs = TriggeredInputs(tagWatcher);
    EXPECT_GE(std::count(tagOutputs.begin(), tagOutputs.end(), 1), 1);

    auto* balance = WithHandle<CInstQbxSegway>(board->GetClawHandle(5));
    // 0x83E8 - 0x8000 = 1000, and thousandths make that 1.0.
    Report(5, 12, "83E8");
    Trigger(balance, 0);
    EXPECT_FLOAT_EQ(balance->R2L_GetFloat(0, 1), 1.0f);
}

// The board's reports change the readings under the audio mutex: a paint, which never waits
// for it, answers its earlier copy while it is busy.
TEST_F(QuillboxModulesTest, APaintOfTheReadingsKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    auto* touch = OnClaw<CInstQbxCapSense>(1);
    auto* digital = OnClaw<CInstQbxDigitalIO>(2);
    auto* speech = OnClaw<CInstQbxSpeakup>(3);
    auto* tag = OnClaw<CInstQbxRFID>(4);
    // The first function joins all readings into one text, as a paint would see them. The second
    // must change that text, or an old copy could not be told from a new reading.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[&]
                          {
                              std::string readings = board->R2L_GetString(0, 1);
                              for (int output = 0; output < CInstQuillbox::kOutputCount; ++output)
                                  readings += std::to_string(board->R2L_GetInt(0, output)) +
                                              std::to_string(board->R2L_GetBoolean(0, output));
                              for (int output = 1; output <= 3; ++output)
                                  readings += std::to_string(touch->R2L_GetBoolean(0, output)) +
                                              std::to_string(touch->R2L_GetInt(0, output)) +
                                              std::to_string(digital->R2L_GetBoolean(0, output));
                              return readings + std::to_string(speech->R2L_GetInt(0, 1)) +
                                     tag->R2L_GetString(0, 1);
                          },
                          [&]
                          {
                              board->OnReply("2343"
                                             "0102"
                                             "0207"
                                             "2343"
                                             "0208"
                                             "05"
                                             "2343"
                                             "0309"
                                             "0005"
                                             "2343"
                                             "040B"
                                             "DEADBEEF");
                          }});
}

TEST_F(QuillboxModulesTest, AModuleTakesNoNewBoardMadeWhereItsDestroyedBoardWas)
{
    auto* module = WithHandle<CInstQbxRelay>(board->GetClawHandle(3));
    ASSERT_TRUE(module->IsBound());
    // Kept only to compare addresses; the object behind it is gone after the delete.
    const CInstQuillbox* old = board;
    schematic.root->m_content->RemoveComponent(board);
    delete board;
    // A freed block of the same size is usually handed out again at once.
    board = Add<CInstQuillbox>();
    // At another address the case under test has not arisen, so the test is skipped rather than
    // passed.
    if (board != old)
        GTEST_SKIP() << "the new board was made at another address";
    // A module that remembered only the pointer would take the new board for its own. It has to
    // notice that the old one was destroyed.
    EXPECT_EQ(module->GetBoard(), nullptr);
    EXPECT_FALSE(module->IsBound());
}

TEST_F(QuillboxModulesTest, UnbindingResetsReadingsAndTriggersTheOutputs)
{
    RecordingInst* handle = nullptr;
    auto* speech = WithHandle<CInstQbxSpeakup>(board->GetClawHandle(2), &handle);
    Report(2, 9, "0007");
    // Triggering again with an unchanged handle keeps the binding and the reading of 7.
    Trigger(speech, 0);
    EXPECT_EQ(speech->R2L_GetInt(0, 1), 7);
    RecordingInst* watcher = Watch(speech);
    // A handle of 0 unbinds. Both output 0, the bound state, and output 1, the reading, must
    // trigger so that followers see the reset.
    handle->intValue = 0;
    Trigger(speech, 0);
    EXPECT_FALSE(speech->IsBound());
    EXPECT_EQ(speech->R2L_GetInt(0, 1), -1);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    // Data shorter than the module needs is ignored.
    handle->intValue = board->GetClawHandle(2);
    Trigger(speech, 0);
    board->OnReply("2343" "0209" "00");
    // The reading is 7 again, not -1: binding picks up the claw's earlier report, and the one-byte
    // report after it does not replace that.
    EXPECT_EQ(speech->R2L_GetInt(0, 1), 7);
}

} // namespace
