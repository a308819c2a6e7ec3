// The LabJack U3 components over the fake UD library: opening by address, line and timer
// configuration texts, connector types that follow the line directions, DAC clamping,
// polling with its triggers, the temperature in degrees Celsius, library errors, and the
// driver check without the library.
#include "LabJackBench.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/DriverChecks.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "registry/ConnectorTypes.h"

#include "engine/TimedEventScheduler.h"
#include "platform/AudioThread.h"
#include "support/ShownMessageBoxes.h"
#include "support/SlowStepProbe.h"
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using LabJackTest = LabJackBench<CInstLabJack>;
using LabJackLVTest = LabJackBench<CInstLabJackLV>;

TEST(LabJackTimerModes, TheLongestNameTheTokenBeginsWithWins)
{
    const std::pair<const char*, long> cases[] = {
        {"PWM16", 0},
        {"PWM8", 1},
        {"FIRMCOUNTER", 5},
        {"FIRMCOUNTERDEBOUNCE", 6},
        {"FIRMCOUNTERDEBOUNCEX", 6},
        {"RISINGEDGES16", 12},
        {"RISINGEDGES32", 2},
        {"SYSTIMERHIGH", 11},
        {"QUADRATURE", 8},
        {"pwm8", 0},
        {"", 0},
    };
    for (auto [token, mode] : cases)
        EXPECT_EQ(LabJackTimerMode(token), mode) << token;
}

TEST_F(LabJackTest, AnEmptyAddressOpensTheFirstBoardFound)
{
    Trigger(kInConnect);
    EXPECT_TRUE(board->IsConnected());
    EXPECT_EQ(fake.TakeLog(), "OpenLabJack 3 1 1 1\nePut 2017 0 0 0\neDAC 0 0\neDAC 1 0\n");
    EXPECT_EQ(Count(0), 1);
    EXPECT_TRUE(board->R2L_GetBoolean(0, 0));
    // Connected already: nothing more.
    Trigger(kInConnect);
    EXPECT_EQ(fake.TakeLog(), "");
}

TEST_F(LabJackTest, AnyOtherAddressIsPassedUnchanged)
{
    address->stringValue = "777";
    Trigger(kInConnect);
    EXPECT_TRUE(board->IsConnected());
    EXPECT_EQ(fake.TakeLog().substr(0, 26), "OpenLabJack 3 1 777 0\nePut");

    auto* other = Add<CInstLabJack>();
    Source(other, kInAddress, kCtString)->stringValue = "999";
    this->TriggerInPass(other, kInConnect);
    EXPECT_FALSE(other->IsConnected());
    EXPECT_EQ(fake.TakeLog(), "OpenLabJack 3 1 999 0\n");
}

TEST_F(LabJackTest, ConfigurationWaitsForTheConnection)
{
    ConfigureLines("DO5");
    dac0->floatValue = 2;
    Trigger(kInDac0);
    EXPECT_EQ(fake.TakeLog(), "");
    EXPECT_EQ(board->GetBoard().GetInputMask(), CLabJackBoard::kAllInputs);
}

TEST_F(LabJackLVTest, LineTokensSetDirectionsAndNegativeChannels)
{
    Connect();
    ConfigureLines("DO5, AI2-SE, AI3-4");
    const CLabJackBoard& b = board->GetBoard();
    EXPECT_FALSE(b.IsInput(5));
    EXPECT_TRUE(b.IsAnalogInput(2));
    EXPECT_TRUE(b.IsAnalogInput(3));
    EXPECT_EQ(b.GetNegativeChannels()[2], 31);
    EXPECT_EQ(b.GetNegativeChannels()[3], 4);
    EXPECT_EQ(fake.TakeLog(), "ePut 2015 0 12 16\n");

    ConfigureLines("AI17-SP, DI5, AI1-VR, AI0");
    EXPECT_TRUE(b.IsAnalogInput(15));
    EXPECT_EQ(b.GetNegativeChannels()[15], 32);
    EXPECT_EQ(b.GetNegativeChannels()[1], 30);
    EXPECT_TRUE(b.IsInput(5));
    EXPECT_FALSE(b.IsAnalogInput(5));
    EXPECT_EQ(b.GetAnalogMask(), 0x800F);

    // A plain token above 15 is ignored; a change of negative channel alone is written.
    ConfigureLines("AI16");
    EXPECT_EQ(b.GetAnalogMask(), 0x800F);
    fake.TakeLog();
    ConfigureLines("AI3-5");
    EXPECT_EQ(b.GetNegativeChannels()[3], 5);
    EXPECT_EQ(fake.TakeLog(), "ePut 2015 0 32783 16\n");

    // An empty text brings back the defaults.
    ConfigureLines("");
    EXPECT_EQ(b.GetAnalogMask(), 0);
    EXPECT_EQ(b.GetInputMask(), CLabJackBoard::kAllInputs);
}

TEST_F(LabJackLVTest, EmptyTokensCountAndALineNumberEndsAtTheDash)
{
    Connect();
    struct Case
    {
        const char* text;
        uint16_t analogMask;
        int line;
        uint16_t negative;
    };
    const Case cases[] = {
        // An empty token is a token: line 0 becomes analog.
        {"DO5, , DO6", 0x0001, 0, CLabJackBoard::kSingleEnded},
        // No number before the dash: line 0, against channel 5.
        {"AI-5", 0x0001, 0, 5},
        {"AI12-VR", 0x1001, 12, 30},
        {"AI99-SP", 0x9001, 15, 32},
        {"A-7", 0x9001, 0, 7},
    };
    const CLabJackBoard& b = board->GetBoard();
    for (const Case& c : cases)
    {
        ConfigureLines(c.text);
        EXPECT_EQ(b.GetAnalogMask(), c.analogMask) << c.text;
        EXPECT_TRUE(b.IsAnalogInput(c.line)) << c.text;
        EXPECT_EQ(b.GetNegativeChannels()[size_t(c.line)], c.negative) << c.text;
    }
    // The other negative channels stay as they were built.
    EXPECT_EQ(b.GetNegativeChannels()[1], CLabJackBoard::kSingleEnded);
}

TEST_F(LabJackLVTest, ConnectorTypesFollowTheDirections)
{
    Connect();
    ConfigureLines("DO5, AI2");
    EXPECT_EQ(InputType(5), kCtBoolean);
    EXPECT_EQ(OutputType(5), kCtBooleanDisabled);
    EXPECT_EQ(InputType(2), kCtFloatDisabled);
    EXPECT_EQ(OutputType(2), kCtFloat);
    EXPECT_EQ(InputType(7), kCtBooleanDisabled);
    EXPECT_EQ(OutputType(7), kCtBoolean);

    ConfigureTimers("1,48,PWM8,100", 1);
    EXPECT_EQ(OutputType(4), kCtInt);
    EXPECT_EQ(InputType(4), kCtBooleanDisabled);
    EXPECT_EQ(OutputType(5), kCtInt);
    EXPECT_EQ(InputType(5), kCtBooleanDisabled);
}

// A schematic view that records what it is asked to redraw.
class RedrawRecorder : public CSchematicWnd
{
public:
    bool IsWindowVisible() const override { return true; }
    void RedrawAll(bool) override { calls.push_back("all"); }
    void RedrawItem(CInst*) override { calls.push_back("item"); }
    void RedrawItemClipped(CInst*, const platform::WindowRect&) override
    {
        calls.push_back("clip");
    }

    std::vector<std::string> calls;
};

TEST_F(LabJackLVTest, ALineConfigurationRedrawsTheWholeShownViewATimerOneTheComponent)
{
    Connect();
    // As on the GUI thread, under the GUI lock: without it, a repaint the engine's own threads
    // keep the lock from waits for the next tick.
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    RedrawRecorder view;
    CSynth& synth = schematic.synth;
    synth.m_schematicWnd = &view;
    synth.m_currentModule = schematic.root;
    // The links of the lines change colour with their connectors, beyond the component: the
    // whole view is drawn by the flush after the pass, outside the audio mutex.
    ConfigureLines("DO5");
    EXPECT_TRUE(view.calls.empty());
    synth.FlushRedrawRequests();
    EXPECT_EQ(view.calls, std::vector<std::string>{"all"});
    view.calls.clear();
    ConfigureTimers("1,48,PWM8,100", 1);
    EXPECT_EQ(view.calls, std::vector<std::string>{"item"});
    // Nothing is drawn for a module that is not shown.
    view.calls.clear();
    synth.m_currentModule = nullptr;
    ConfigureLines("DO6");
    ConfigureTimers("1,48,PWM16,100", 0);
    EXPECT_TRUE(view.calls.empty());
    synth.m_schematicWnd = nullptr;
}

TEST_F(LabJackTest, TheBaseModelKeepsItsFirstFourLinesAnalog)
{
    Connect();
    ConfigureLines("DO2, DO6");
    const CLabJackBoard& b = board->GetBoard();
    EXPECT_TRUE(b.IsAnalogInput(2));
    EXPECT_FALSE(b.IsInput(6));
    EXPECT_EQ(board->GetFirstOutputLine(), 4);
    EXPECT_EQ(board->LineControlInput(6), 13);
    EXPECT_EQ(InputType(6), kCtBoolean);
    EXPECT_EQ(OutputType(6), kCtBooleanDisabled);
}

TEST_F(LabJackTest, DigitalOutputsFollowTheirInputsOnlyOnOutputLines)
{
    Connect();
    RecordingInst* line6 = Source(board, board->LineControlInput(6), kCtBoolean);
    line6->boolValue = true;
    Trigger(board->LineControlInput(6));
    EXPECT_EQ(fake.TakeLog(), "");
    ConfigureLines("DO6");
    fake.TakeLog();
    Trigger(board->LineControlInput(6));
    EXPECT_EQ(fake.TakeLog(), "eDO 6 1\n");
}

TEST_F(LabJackTest, TimerTokensConfigureTheTimers)
{
    Connect();
    struct Case
    {
        const char* text;
        int counters;
        int firstLine;
        const char* expected;
    };
    const Case cases[] = {
        {"2,48,PWM8,100,FIRMCOUNTERDEBOUNCE,7", 0, 4, "eTCConfig 11 00 4 22 0 1 6 100 7"},
        // Two timers with four tokens: one.
        {"2,48,PWM8,100", 0, 4, "eTCConfig 10 00 4 22 0 1 0 100 0"},
        // Fewer than four tokens: none.
        {"1,12,PWM16", 2, 9, "eTCConfig 00 11 8 21 0 0 0 0 0"},
        {"1,12/3,FIRMCOUNTER,1", 2, 2, "eTCConfig 10 01 4 25 3 5 0 1 0"},
        {"1,4/300,QUAD,0", 1, 5, "eTCConfig 10 01 5 24 255 8 0 0 0"},
        {"1,1/2,FREQOUT,9", 0, 4, "eTCConfig 10 00 4 23 2 7 0 9 0"},
        {"1,/2,FREQOUT,9", 0, 4, "eTCConfig 10 00 4 20 0 7 0 9 0"},
        {"1,x,FREQOUT,9", 3, 4, "eTCConfig 10 11 4 20 0 7 0 9 0"},
        // An empty token still counts: the second timer's value is empty, so 0.
        {"2,48,PWM16,100,PWM8,", 0, 4, "eTCConfig 11 00 4 22 0 0 1 100 0"},
        {"2,48,,100,PWM8,3", 0, 4, "eTCConfig 11 00 4 22 0 0 1 100 3"},
    };
    for (const Case& c : cases)
    {
        ConfigureTimers(c.text, c.counters, c.firstLine);
        const std::string log = fake.TakeLog();
        EXPECT_EQ(log.substr(log.find("eTCConfig")), std::string(c.expected) + "\n") << c.text;
    }
}

TEST_F(LabJackTest, TimerAndCounterLinesAnswerTheirValues)
{
    Connect();
    ConfigureTimers("1,48,FIRMCOUNTER,0", 2, 4);
    fake.SetTimerCounter(0, 11);
    fake.SetTimerCounter(2, 22);
    fake.SetTimerCounter(3, 33);
    this->Poll();
    EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(4)), 11);
    EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(5)), 22);
    EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(6)), 33);
    EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(7)), 0);
    EXPECT_EQ(Count(CInstLabJack::LineOutput(5)), 1);

    // With a divisor the one counter is counter 1.
    ConfigureTimers("1,48/2,FIRMCOUNTER,0", 2, 4);
    this->Poll();
    EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(5)), 33);

    reset->intValue = 3;
    Trigger(kInReset);
    fake.TakeLog();
    this->Poll();
    EXPECT_EQ(fake.TakeLog(), "eTCValues 10 00 01 10\n");
    this->Poll();
    EXPECT_EQ(fake.TakeLog(), "eTCValues 10 00 01 00\n");
}

// Counts of 2^31 and more read as the device's 32-bit register holds them, wrapped to negative
// values, and keep triggering as they change.
TEST_F(LabJackTest, CountersPastTheIntegerRangeWrapAsTheRegisterDoes)
{
    Connect();
    ConfigureTimers("1,48,FIRMCOUNTER,0", 2, 4);
    const std::pair<double, int32_t> cases[] = {
        {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MIN}, {4294967295.0, -1}, {7, 7}};
    for (auto [count, read] : cases)
    {
        fake.SetTimerCounter(2, count);
        watcher->triggers.clear();
        this->Poll();
        EXPECT_EQ(board->R2L_GetInt(0, CInstLabJack::LineOutput(5)), read) << count;
        EXPECT_EQ(Count(CInstLabJack::LineOutput(5)), 1) << count;
    }
}

TEST_F(LabJackTest, DacValuesClamp)
{
    Connect();
    for (auto [volts, sent] : {std::pair{7.5f, "5"}, {-1.0f, "0"}, {2.25f, "2.25"}})
    {
        dac0->floatValue = volts;
        Trigger(kInDac0);
        EXPECT_EQ(fake.TakeLog(), std::string("eDAC 0 ") + sent + "\n") << volts;
    }
}

TEST_F(LabJackTest, PollingReadsEveryInputLineAndTheTemperature)
{
    Connect();
    fake.SetKelvin(300.5);
    fake.SetLine(0, 1.5, 0);
    fake.SetLine(6, 0, 1);
    this->Poll();
    EXPECT_FLOAT_EQ(board->R2L_GetFloat(0, 1), 27.5f);
    EXPECT_FLOAT_EQ(board->R2L_GetFloat(0, CInstLabJack::LineOutput(0)), 1.5f);
    EXPECT_TRUE(board->R2L_GetBoolean(0, CInstLabJack::LineOutput(6)));
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(Count(CInstLabJack::LineOutput(0)), 1);
    EXPECT_EQ(Count(CInstLabJack::LineOutput(6)), 1);
    EXPECT_EQ(Count(CInstLabJack::LineOutput(7)), 0);
    std::string batch = "15:0:31 15:1:31 15:2:31 15:3:31";
    for (int line = 4; line < 20; ++line)
        batch += " 30:" + std::to_string(line) + ":0";
    EXPECT_EQ(fake.LastBatch(), batch + " 10:30:0");

    // Nothing changed: nothing triggered.
    watcher->triggers.clear();
    this->Poll();
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(LabJackTest, ALibraryErrorSetsTheErrorFlagWhilePollingGoesOn)
{
    Connect();
    fake.Fail("GoOne");
    fake.SetLine(8, 0, 1);
    this->Poll();
    EXPECT_TRUE(board->GetBoard().HasError());
    EXPECT_TRUE(board->R2L_GetBoolean(0, CInstLabJack::LineOutput(8)));
    fake.SetLine(8, 0, 0);
    this->Poll();
    EXPECT_FALSE(board->R2L_GetBoolean(0, CInstLabJack::LineOutput(8)));
    EXPECT_TRUE(board->IsConnected());
}

TEST_F(LabJackTest, DetachingCloses)
{
    Connect();
    board->OnDetach();
    EXPECT_FALSE(board->IsConnected());
    EXPECT_FALSE(board->GetBoard().IsOpen());
    this->Poll();
    EXPECT_EQ(fake.TakeLog(), "");
}

TEST_F(LabJackTest, WithoutTheLibraryNothingOpensAndTheMessageShowsOnce)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    ScopedHiddenSystemDriverLibraries hidden;
    Trigger(kInConnect);
    Trigger(kInConnect);
    EXPECT_FALSE(board->IsConnected());
    EXPECT_TRUE(watcher->triggers.empty());
    std::vector<platform::RecordedMessageBox> boxes = TakeShownMessageBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetDriverCheckMessage(DriverCheck::LabJack));
    EXPECT_EQ(board->GetRequiredDllGroups(), 0x010u);
}

} // namespace

// The tick's device read runs after its pass, with the audio mutex free, and its values go out
// in a later pass; a DAC trigger of the audio thread (host MIDI) calls no device there, and the
// GUI thread carries it out.
TEST_F(LabJackTest, TheDeviceIsReadOutsideEveryPassAndTheAudioThreadCallsItNever)
{
    Connect();
    fake.SetKelvin(300);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        board->Tick();
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(fake.LastBatch(), "");
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("labjack read"));
    EXPECT_NE(fake.LastBatch(), "");
    EXPECT_FLOAT_EQ(board->R2L_GetFloat(0, 1), 0.0f);
    EXPECT_EQ(Count(1), 0);
    platform::GuiThread::Get().Pump();
    EXPECT_FLOAT_EQ(board->R2L_GetFloat(0, 1), 27.0f);
    EXPECT_EQ(Count(1), 1);

    dac0->floatValue = 2;
    std::thread audio(
        [this]
        {
            platform::AudioThreadScope audioThread;
            board->L2R_TriggerId(board->NewPassId(), kInDac0);
        });
    audio.join();
    EXPECT_EQ(fake.TakeLog(), "");
    {
        platform::GuiPassScope pass;
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    EXPECT_EQ(fake.TakeLog(), "");
    RunDeviceCalls();
    EXPECT_EQ(fake.TakeLog(), "eDAC 0 2\n");
}

// The connect's open and the writes of the DACs, lines and configurations wait for the device:
// the pass that triggers them calls no device, the calls run after it with the audio mutex
// free, and what they did is in place in a later pass.
TEST_F(LabJackLVTest, TheOpenAndEveryWriteRunOutsideThePass)
{
    ScopedSlowStepProbe probe;
    TriggerInPassOnly(board, kInConnect);
    EXPECT_EQ(fake.TakeLog(), "");
    EXPECT_FALSE(board->IsConnected());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("labjack open"));
    EXPECT_EQ(fake.TakeLog(), "OpenLabJack 3 1 1 1\nePut 2017 0 0 0\n");
    EXPECT_FALSE(board->IsConnected());
    EXPECT_EQ(Count(0), 0);
    RunDeviceCalls();
    EXPECT_TRUE(board->IsConnected());
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(fake.TakeLog(), "eDAC 0 0\neDAC 1 0\n");

    struct Case
    {
        std::function<void()> trigger;
        const char* calls;
    };
    RecordingInst* line6 = Source(board, board->LineControlInput(6), kCtBoolean);
    line6->boolValue = true;
    const Case cases[] = {
        {[&]
         {
             lineConfig->stringValue = "DO6";
             TriggerInPassOnly(board, kInApplyLines);
         },
         "ePut 2015 0 0 16\n"},
        {[&] { TriggerInPassOnly(board, board->LineControlInput(6)); }, "eDO 6 1\n"},
        {[&]
         {
             timerConfig->stringValue = "1,48,PWM8,100";
             counters->intValue = 0;
             firstTimerLine->intValue = 4;
             TriggerInPassOnly(board, kInApplyTimers);
         },
         "ePut 2015 0 0 16\neTCConfig 10 00 4 22 0 1 0 100 0\n"},
        {[&]
         {
             dac0->floatValue = 3;
             TriggerInPassOnly(board, kInDac0);
         },
         "eDAC 0 3\n"},
    };
    for (const Case& c : cases)
    {
        const size_t before = probe.Steps("labjack write").size();
        c.trigger();
        EXPECT_EQ(fake.TakeLog(), "") << c.calls;
        RunDeviceCalls();
        EXPECT_EQ(fake.TakeLog(), c.calls);
        EXPECT_EQ(probe.Steps("labjack write").size(), before + 1) << c.calls;
    }
    EXPECT_TRUE(probe.RanOutsideTheMutex("labjack write"));
}

// Writes made while a request is on its way wait for it and go out with the next, a later
// value of a DAC in place of one not yet sent.
TEST_F(LabJackTest, WritesWaitingForTheDeviceKeepEachDacsLatestValue)
{
    Connect();
    for (float volts : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        dac0->floatValue = volts;
        TriggerInPassOnly(board, kInDac0);
    }
    RunDeviceCalls();
    EXPECT_EQ(fake.TakeLog(), "eDAC 0 1\neDAC 0 4\n");
}

// A close while the open is on its way drops what the open did.
TEST_F(LabJackTest, ADetachWhileTheOpenIsOnItsWayKeepsTheBoardClosed)
{
    TriggerInPassOnly(board, kInConnect);
    board->OnDetach();
    RunDeviceCalls();
    EXPECT_FALSE(board->IsConnected());
    EXPECT_FALSE(board->GetBoard().IsOpen());
    EXPECT_EQ(Count(0), 0);
}
