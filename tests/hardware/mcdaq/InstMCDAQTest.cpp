/*
 * Runs three data acquisition components against a fake driver library that writes each call down
 * as a line of text. A test adds a component, feeds it a configuration text or sets and triggers
 * single inputs, then calls Tick to poll the device. Results are checked in the device's fields,
 * the connector types, the output values, the logged calls and the triggers a watcher has
 * recorded. TakeLog also empties the log, so a bare call to it drops what the setup logged, and it
 * has to come before the step under test. The four suite names are aliases of one fixture, so they
 * group the tests without changing the setup.
 */
#include "McDaqBench.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"

#include <cmath>
#include <limits>

namespace
{

using McDaq1208FSTest = McDaqBench;
using McDaq1608FSTest = McDaqBench;
using McDaqUSBTEMPTest = McDaqBench;
using McDaqPollTest = McDaqBench;

// Looked up at each call, because applying a configuration text changes the connector types of an
// existing component.
int InputType(CInst* component, int index)
{
    return component->GetInput(index)->GetType();
}

int OutputType(CInst* component, int index)
{
    return component->GetOutput(index)->GetType();
}

// The D item turns single-ended mode off, and only then do the R items take effect. Channel 2 has
// no R item and stays at range 1.
TEST_F(McDaq1208FSTest, DifferentialItemsSetPortsModeAndRanges)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    Configure(daq, "AO, BI, D, R0=BIP5VOLTS, R1=BIP20VOLTS");
    const CMCDAQBoard1208FS& board = daq->Device();
    EXPECT_EQ(board.m_portInput[0], 0);
    EXPECT_EQ(board.m_portInput[1], 1);
    EXPECT_EQ(board.m_singleEnded, 0);
    EXPECT_EQ(board.m_ranges[0], 0);
    EXPECT_EQ(board.m_ranges[1], 15);
    EXPECT_EQ(board.m_ranges[2], 1);
    const std::vector<std::string> log = fake.TakeLog();
    EXPECT_TRUE(Contains(log, "cbDConfigPort 0 10 1"));
    // Port B is an input by default, so BI changes nothing and no call is made for it.
    EXPECT_FALSE(Contains(log, "cbDConfigPort 0 11 2"));
    EXPECT_TRUE(Contains(log, "cbSetConfig 2 0 0 7 4"));

    // Channels 1, 3, 5 and 7 are inactive and read 0.
    fake.SetRaw(0, 1, 49152);
    // Raw channel 1 holds a nonzero reading, so the 0 expected from its output shows that the
    // inactive channel does not pass it on.
    daq->Tick();
    for (int channel = 0; channel < 8; ++channel)
    {
        const int output = CInstMCDAQ::kOutFirstAnalog + channel;
        EXPECT_EQ(OutputType(daq, output), channel % 2 ? kCtFloatDisabled : kCtFloat) << channel;
        if (channel % 2)
            EXPECT_EQ(daq->R2L_GetFloat(0, output), 0.0f);
    }
    // Port A lines write, port B lines read.
    for (int line = 0; line < 16; ++line)
    {
        const bool output = line < 8;
        EXPECT_EQ(InputType(daq, 5 + line), output ? kCtBoolean : kCtBooleanDisabled) << line;
        EXPECT_EQ(OutputType(daq, CInstMCDAQ::kOutFirstLine + line),
                  output ? kCtBooleanDisabled : kCtBoolean)
            << line;
    }
}

// The same R items as in the differential test, but without D: the mode stays single-ended and
// both ranges are ignored.
TEST_F(McDaq1208FSTest, SingleEndedModeKeepsEveryRangeAtTenVolts)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    Configure(daq, "AO, BI, R0=BIP5VOLTS, R1=BIP20VOLTS");
    EXPECT_EQ(daq->Device().m_singleEnded, 1);
    EXPECT_EQ(daq->Device().m_ranges, CMCDAQBoard::FilledRanges(1));
}

// No item here may change a range: R2 names one that is not accepted, R3 is in lower case and
// names are case-sensitive, X is no known item, and there is no channel 9.
TEST_F(McDaq1208FSTest, UnknownRangeNamesAndItemsFallBack)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    Configure(daq, "D, R2=BIPPT5VOLTS, R3=bip5volts, X, R9=BIP5VOLTS");
    EXPECT_EQ(daq->Device().m_ranges, CMCDAQBoard::FilledRanges(1));
    // An empty text returns to the defaults.
    Configure(daq, "AO, BO");
    Configure(daq, "");
    EXPECT_EQ(daq->Device().m_portInput[0], 1);
    EXPECT_EQ(daq->Device().m_portInput[1], 1);
    EXPECT_EQ(daq->Device().m_singleEnded, 1);
    EXPECT_EQ(InputType(daq, 5), kCtBooleanDisabled);
}

TEST_F(McDaq1208FSTest, DigitalLineInputWritesOnlyOutputs)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    RecordingInst* line = Source(daq, 5, kCtBoolean);
    line->boolValue = true;
    fake.TakeLog();
    Trigger(daq, 5);
    EXPECT_TRUE(fake.TakeLog().empty());

    Configure(daq, "AO, BO");
    fake.TakeLog();
    Trigger(daq, 5);
    RecordingInst* portB = Source(daq, 5 + 9, kCtBoolean);
    portB->boolValue = false;
    Trigger(daq, 5 + 9);
    EXPECT_EQ(fake.TakeLog(),
              (std::vector<std::string>{"cbDBitOut 0 10 0 1", "cbDBitOut 0 10 9 0"}));
}

// Values are clamped to the 12-bit range 0 to 4095, so 5000 is sent as 4095 and -3 as 0.
TEST_F(McDaq1208FSTest, AnalogOutputsAreLimited)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    RecordingInst* first = Source(daq, 3, kCtInt);
    RecordingInst* second = Source(daq, 4, kCtInt);
    first->intValue = 5000;
    second->intValue = -3;
    fake.TakeLog();
    Trigger(daq, 3);
    Trigger(daq, 4);
    EXPECT_EQ(fake.TakeLog(),
              (std::vector<std::string>{"cbAOut 0 0 114 4095", "cbAOut 0 1 114 0"}));
}

TEST_F(McDaq1208FSTest, PollReadsInputPortsChannelsAndCounter)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    Configure(daq, "AI, BO");
    fake.TakeLog();
    daq->Tick();
    const std::vector<std::string> log = fake.TakeLog();
    // One read of port A, two calls for each of the eight channels (the raw read, then its
    // conversion to volts), and one counter read. Port B is an output and is not read.
    ASSERT_EQ(log.size(), 1u + 16u + 1u);
    EXPECT_EQ(log.front(), "cbDIn 0 10");
    EXPECT_EQ(log[1], "cbAIn 0 0 1");
    EXPECT_EQ(log[2], "cbToEngUnits 0 1 0");
    EXPECT_EQ(log.back(), "cbCIn 0 1");
}

TEST_F(McDaq1608FSTest, EmptyConfigurationTurnsLinesBackToInputs)
{
    auto* daq = Add<CInstMCDAQ1608FS>();
    Configure(daq, "DO0, DO3, DI3, DO7, DO8, R0=BIP2VOLTS, R1=BIP5VOLTS");
    const CMCDAQBoard1608FS& board = daq->Device();
    EXPECT_EQ(board.m_bitInput, (mcdaq::BitDirections{0, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(board.m_ranges[0], 14);
    EXPECT_EQ(board.m_ranges[1], 1);
    EXPECT_EQ(InputType(daq, 3), kCtBoolean);
    EXPECT_EQ(OutputType(daq, CInstMCDAQ::kOutFirstLine), kCtBooleanDisabled);
    const std::vector<std::string> log = fake.TakeLog();
    EXPECT_TRUE(Contains(log, "cbDConfigBit 0 1 0 1"));
    EXPECT_TRUE(Contains(log, "cbDConfigBit 0 1 7 1"));

    Configure(daq, "");
    EXPECT_EQ(board.m_bitInput, (mcdaq::BitDirections{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(board.m_ranges, CMCDAQBoard::FilledRanges(1));
    EXPECT_EQ(InputType(daq, 3), kCtBooleanDisabled);
    EXPECT_EQ(OutputType(daq, CInstMCDAQ::kOutFirstLine), kCtBoolean);
    EXPECT_EQ(InputType(daq, 10), kCtBooleanDisabled);
    EXPECT_EQ(OutputType(daq, CInstMCDAQ::kOutFirstLine + 7), kCtBoolean);
}

TEST_F(McDaq1608FSTest, OnlyInputLinesTrigger)
{
    auto* daq = Add<CInstMCDAQ1608FS>();
    Configure(daq, "DO1");
    RecordingInst* watcher = Watch(daq);
    fake.SetPort(0, 1, 0b11);
    daq->Tick();
    const std::vector<int> triggered = TriggeredInputs(watcher);
    EXPECT_EQ(Count(triggered, CInstMCDAQ::kOutFirstLine), 1);
    EXPECT_EQ(Count(triggered, CInstMCDAQ::kOutFirstLine + 1), 0);
    EXPECT_TRUE(daq->R2L_GetBoolean(0, CInstMCDAQ::kOutFirstLine));
}

TEST_F(McDaqUSBTEMPTest, ScalesVoltageModeAndRanges)
{
    auto* daq = Add<CInstMCDAQUSBTEMP>();
    Configure(daq, "SF2, R5=BIP5VOLTS, V, R2=BIP5VOLTS, SX3");
    const CMCDAQBoardUSBTEMP& board = daq->Device();
    EXPECT_EQ(board.m_scales[2], 1);
    EXPECT_EQ(board.m_scales[3], 0);
    EXPECT_EQ(board.m_ranges[5], 0);
    EXPECT_EQ(board.m_ranges[2], 1);
    EXPECT_EQ(board.m_voltageMode, 1);

    fake.SetCelsius(0, 2, 100);
    fake.SetRaw(0, 5, 49152);
    fake.TakeLog();
    daq->Tick();
    const std::vector<std::string> log = fake.TakeLog();
    EXPECT_TRUE(Contains(log, "cbTIn 0 2 1 0"));
    EXPECT_TRUE(Contains(log, "cbVIn 0 5 0 0"));
    EXPECT_TRUE(Contains(log, "cbTIn 0 3 0 0"));
    EXPECT_FALSE(Contains(log, "cbCIn 0 1"));
    // Channel 2 is read with scale 1, Fahrenheit: 100 * 9 / 5 + 32 = 212.
    EXPECT_FLOAT_EQ(daq->R2L_GetFloat(0, CInstMCDAQ::kOutFirstAnalog + 2), 212.0f);
    // Range 0 spans -5 to 5 volts: 49152 / 65536 * 10 - 5 = 2.5.
    EXPECT_FLOAT_EQ(daq->R2L_GetFloat(0, CInstMCDAQ::kOutFirstAnalog + 5), 2.5f);

    // Without the voltage item the mode is off again.
    Configure(daq, "SK2");
    EXPECT_EQ(board.m_voltageMode, 0);
    EXPECT_EQ(board.m_scales[2], 2);
}

// The fake has no board 3. The first poll still shows the status from before it, and the second
// shows the failure, which is why going back to board 0 also takes two polls.
TEST_F(McDaqPollTest, StatusLagsOnePollAndShowsNoBoard)
{
    auto* daq = Add<CInstMCDAQ1608FS>();
    RecordingInst* number = Source(daq, CInstMCDAQ::kInBoardNumber, kCtInt);
    number->intValue = 3;
    Trigger(daq, CInstMCDAQ::kInBoardNumber);
    RecordingInst* watcher = Watch(daq);
    daq->Tick();
    EXPECT_EQ(daq->R2L_GetString(0, CInstMCDAQ::kOutStatus), "OK");
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ::kOutStatus), 0);
    daq->Tick();
    EXPECT_EQ(daq->R2L_GetString(0, CInstMCDAQ::kOutStatus), "NOBOARD");
    EXPECT_EQ(daq->R2L_GetInt(0, CInstMCDAQ::kOutStatus), 1);
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ::kOutStatus), 1);

    number->intValue = 0;
    Trigger(daq, CInstMCDAQ::kInBoardNumber);
    daq->Tick();
    daq->Tick();
    EXPECT_EQ(daq->R2L_GetString(0, CInstMCDAQ::kOutStatus), "OK");
}

TEST_F(McDaqPollTest, OutputsTriggerOnChangeOnly)
{
    auto* daq = Add<CInstMCDAQ1608FS>();
    RecordingInst* watcher = Watch(daq);
    fake.SetRaw(0, 4, 49152);
    daq->Tick();
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ::kOutFirstAnalog + 4), 1);
    // The default range 1 spans -10 to 10 volts: 49152 / 65536 * 20 - 10 = 5.
    EXPECT_FLOAT_EQ(daq->R2L_GetFloat(0, CInstMCDAQ::kOutFirstAnalog + 4), 5.0f);
    watcher->triggers.clear();
    daq->Tick();
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ::kOutFirstAnalog + 4), 0);
}

TEST_F(McDaqPollTest, CounterResetLoadsZeroAtTheNextPoll)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    RecordingInst* watcher = Watch(daq);
    fake.SetCounter(0, 42);
    daq->Tick();
    EXPECT_EQ(daq->R2L_GetInt(0, CInstMCDAQ1208FS::kOutCounter), 42);
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ1208FS::kOutCounter), 1);
    Trigger(daq, CInstMCDAQ1208FS::kInCounterReset);
    fake.TakeLog();
    daq->Tick();
    EXPECT_TRUE(Contains(fake.TakeLog(), "cbCLoad 0 1 0"));
    EXPECT_EQ(daq->R2L_GetInt(0, CInstMCDAQ1208FS::kOutCounter), 0);
    // The watcher is not cleared in between, so this counts the change from 0 to 42 and the one
    // from 42 back to 0.
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ1208FS::kOutCounter), 2);
}

TEST_F(McDaqPollTest, UpdateOutputsAppliesTheConfigurationAndTriggersAll)
{
    auto* daq = Add<CInstMCDAQ1608FS>();
    RecordingInst* text = Source(daq, CInstMCDAQ::kInConfiguration, kCtString);
    text->stringValue = "DO2";
    RecordingInst* watcher = Watch(daq);
    // The configuration input is never triggered here; UpdateOutputs has to read the text itself.
    daq->UpdateOutputs();
    EXPECT_EQ(daq->Device().m_bitInput[2], 0);
    EXPECT_EQ(watcher->triggers.size(), daq->m_outputs.size());
}

class McDaqWithoutLibraryTest : public McDaqBench
{
protected:
    // Members are built before this body runs, so the library is forgotten only once the empty
    // folder and the hidden system libraries are in place, and the next lookup finds none.
    McDaqWithoutLibraryTest() { mcdaq::ForgetLibraryForTest(); }

    ScopedDriverLibraryFolder empty{ScopedDriverLibraryFolder::EmptyFolder()};
    ScopedHiddenSystemDriverLibraries hidden;
};

TEST_F(McDaqWithoutLibraryTest, NoCallIsMadeAndTheStatusIsNoBoard)
{
    auto* daq = Add<CInstMCDAQ1208FS>();
    Configure(daq, "AO, D");
    const int calls = fake.CallCount();
    // A value that is not a number counts as changed on every poll.
    daq->Device().m_analog[2] = std::numeric_limits<float>::quiet_NaN();
    RecordingInst* watcher = Watch(daq);
    daq->Tick();
    daq->Tick();
    EXPECT_EQ(fake.CallCount(), calls);
    EXPECT_EQ(daq->R2L_GetString(0, CInstMCDAQ::kOutStatus), "NOBOARD");
    // NaN compares unequal even to itself, and without the library no poll overwrites it, so two
    // polls give two triggers.
    EXPECT_EQ(Count(TriggeredInputs(watcher), CInstMCDAQ::kOutFirstAnalog + 2), 2);
    // Stronger than the comparison above: adding and configuring the component made no call
    // either.
    EXPECT_EQ(fake.CallCount(), 0);
}

} // namespace
