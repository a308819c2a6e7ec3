// The racing simulator's telemetry read from a block the test places in shared memory: the
// keyed-list text of every variable type, the newest of several buffers, blocks whose numbers
// point outside them, and the racing component's polling, outputs and stops.
#include "primitives/system/RacingTelemetry.h"
#include "primitives/system/InstRacing.h"

#include "platform/sys/StopSignal.h"
#include "primitives/system/SyncEventQueue.h"
#include "registry/FactoryTable.h"
#include "support/ComponentFixture.h"
#include "support/EnvironmentVariable.h"
#include "support/FakeTelemetryBlock.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

namespace
{

using Variable = FakeTelemetryBlock::Variable;
using namespace std::chrono_literals;

// Gear int, Vec three floats, OnTrack bool, Flags bit field, Speed double, Driver 8 chars.
const std::vector<Variable> kEveryType = {
    {kRacingInt, 0, 1, "Gear"},      {kRacingFloat, 4, 3, "Vec"},
    {kRacingBool, 16, 1, "OnTrack"}, {kRacingBitField, 20, 1, "Flags"},
    {kRacingDouble, 24, 1, "Speed"}, {kRacingChar, 32, 8, "Driver"},
};
// The last variable starts at 32 and takes 8 bytes, so the buffer ends at 40.
constexpr int32_t kEveryTypeLength = 40;

// The offsets and widths must match the table above. The bool takes one byte at 16, with the next
// variable at 20; Driver gets three letters and five zero bytes, and its text ends at the first
// zero.
void PutEveryType(FakeTelemetryBlock& block, int32_t buffer)
{
    block.Put(buffer, 0, int32_t{3});
    block.Put(buffer, 4, 1.0f);
    block.Put(buffer, 8, 2.5f);
    block.Put(buffer, 12, -3.25f);
    block.Put(buffer, 16, uint8_t{1});
    block.Put(buffer, 20, uint32_t{0x10});
    block.Put(buffer, 24, 12.5);
    block.Put(buffer, 32, std::array<char, 8>{'A', 'n', 'n'});
}

// Floats and doubles get two decimals, a bit field eight hex digits. Several floats form a
// bracketed list, while characters are joined into one text. A comma follows every entry but the
// last.
const std::string kEveryTypeText = "{\r\n"
                                   "\"Gear\"=>3,\r\n"
                                   "\"Vec\"=>[1.00, 2.50, -3.25],\r\n"
                                   "\"OnTrack\"=>1,\r\n"
                                   "\"Flags\"=>0x00000010,\r\n"
                                   "\"Speed\"=>12.50,\r\n"
                                   "\"Driver\"=>Ann\r\n"
                                   "}\r\n";

// The stop signal and the buffer belong to the fixture and are handed to each look, so the
// buffer's size and bytes last from one look to the next.
class RacingTelemetry : public ::testing::Test
{
protected:
    // One look as the component's thread takes it: the text, or "" when no new data came.
    std::string Read(CRacingTelemetry& telemetry)
    {
        // Without new data the buffer may still hold an earlier look's bytes; returning here keeps
        // them from being written out as if they were new.
        if (!telemetry.WaitForData(1ms, buffer, stop))
            return {};
        return FormatTelemetry(telemetry, buffer);
    }

    platform::StopSignal stop;
    std::vector<uint8_t> buffer;
};

TEST_F(RacingTelemetry, EveryTypeIsWrittenInHeaderOrder)
{
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    PutEveryType(block, 0);
    CRacingTelemetry telemetry(block.Name());
    EXPECT_EQ(Read(telemetry), kEveryTypeText);
    EXPECT_TRUE(telemetry.IsConnected());
}

// Both halves are needed: first bytes without a header, then a header without bytes. Each gives
// the same message and not an empty list.
TEST_F(RacingTelemetry, WithoutHeaderOrDataTheTextSaysSo)
{
    CRacingTelemetry telemetry("velmorant-test-racing-absent");
    EXPECT_EQ(FormatTelemetry(telemetry, {1, 2, 3}), "No header or data");
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    CRacingTelemetry mapped(block.Name());
    ASSERT_TRUE(mapped.WaitForData(1ms, buffer, stop));
    EXPECT_EQ(FormatTelemetry(mapped, {}), "No header or data");
}

// The buffers hold 10, 11 and 12 with ticks 5, 7 and 6. The middle one has the highest tick, so 11
// is read, although it is neither the first nor the last.
TEST_F(RacingTelemetry, TheNewestBufferIsReadAndOnlyNewTicksCount)
{
    FakeTelemetryBlock block;
    block.Describe({{kRacingInt, 0, 1, "Gear"}}, 4, 3);
    for (int32_t index = 0; index < 3; ++index)
        block.Put(index, 0, int32_t{10 + index});
    block.Header().buffers[0].tickCount = 5;
    block.Header().buffers[1].tickCount = 7;
    block.Header().buffers[2].tickCount = 6;
    CRacingTelemetry telemetry(block.Name());
    EXPECT_EQ(Read(telemetry), "{\r\n\"Gear\"=>11\r\n}\r\n") << "the first look reads";
    EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop)) << "the same tick is no new data";
    block.Put(1, 0, int32_t{21});
    // New contents alone are not noticed; it is the raised tick count that makes them new data.
    block.Tick(1);
    EXPECT_EQ(Read(telemetry), "{\r\n\"Gear\"=>21\r\n}\r\n");

    // A simulator that starts again counts from the start: the step back is noted, the next
    // tick is new.
    for (RacingTelemetryBuffer& each : block.Header().buffers)
        each.tickCount = 1;
    // All ticks are now 1, below the count last seen. The look brings no data but takes 1 as its
    // new starting point; otherwise nothing would count as new until the simulator had passed its
    // old count.
    EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop));
    block.Tick(2);
    ASSERT_TRUE(telemetry.WaitForData(1ms, buffer, stop));
    // Buffer 2 ticked last and still holds its first value, 12.
    EXPECT_EQ(FormatTelemetry(telemetry, buffer), "{\r\n\"Gear\"=>12\r\n}\r\n");
}

// ReadTelemetry answers whether new data came, which is not the same as new text: a round that has
// to make the buffer returns true and leaves the text as it was.
TEST_F(RacingTelemetry, ARoundThatMakesTheBufferCarriesNoNewText)
{
    FakeTelemetryBlock block;
    block.Describe({{kRacingInt, 0, 1, "Gear"}}, 4);
    block.Put(0, 0, int32_t{3});
    CRacingTelemetry telemetry(block.Name());
    std::string text;
    // The first round makes the buffer: new data, but no text yet.
    ASSERT_TRUE(ReadTelemetry(telemetry, 1ms, buffer, text, stop));
    EXPECT_EQ(text, "");
    // The buffer takes its size from the header: 4 bytes for one int, and 8 further down, when a
    // second is added.
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_FALSE(ReadTelemetry(telemetry, 1ms, buffer, text, stop)) << "no new tick";
    block.Tick(0);
    ASSERT_TRUE(ReadTelemetry(telemetry, 1ms, buffer, text, stop));
    EXPECT_EQ(text, "{\r\n\"Gear\"=>3\r\n}\r\n");

    // A new buffer length makes the buffer anew: that round keeps the text it had.
    block.Describe({{kRacingInt, 0, 1, "Gear"}, {kRacingInt, 4, 1, "Lap"}}, 8);
    block.Put(0, 0, int32_t{4});
    block.Put(0, 4, int32_t{9});
    // Set by hand, so that the round with the new layout counts as new data.
    block.Header().buffers[0].tickCount = 10;
    ASSERT_TRUE(ReadTelemetry(telemetry, 1ms, buffer, text, stop));
    // The block already says 4, but this round went into making the longer buffer, so the text
    // still shows 3. The tick after it brings the new values.
    EXPECT_EQ(text, "{\r\n\"Gear\"=>3\r\n}\r\n");
    EXPECT_EQ(buffer.size(), 8u);
    block.Tick(0);
    ASSERT_TRUE(ReadTelemetry(telemetry, 1ms, buffer, text, stop));
    EXPECT_EQ(text, "{\r\n\"Gear\"=>4,\r\n\"Lap\"=>9\r\n}\r\n");
}

// Numbers of the block that point outside it: the text leaves out what cannot be read.
struct FaultyVariable
{
    // A label for the failure message, with the variable that is put between two good ones.
    const char* what;
    Variable variable;
};

// Measured against a buffer of 8 bytes: an int at 8 would end at 12, and three floats need 12
// bytes. 0x7FFFFFFF doubles come to 17179869176 bytes, which no 32-bit product can hold. The
// unknown type has a valid place, so only its type can rule it out.
const FaultyVariable kFaultyVariables[] = {
    {"offset past the buffer", {kRacingInt, 8, 1, "Far"}},
    {"elements past the buffer", {kRacingFloat, 0, 3, "Long"}},
    {"negative offset", {kRacingInt, -4, 1, "Before"}},
    {"negative count", {kRacingInt, 0, -1, "Negative"}},
    {"count whose bytes overflow", {kRacingDouble, 0, 0x7FFFFFFF, "Huge"}},
    {"unknown type", {9, 0, 1, "Unknown"}},
};

TEST_F(RacingTelemetry, VariablesOutsideTheBufferAreLeftOut)
{
    for (const FaultyVariable& faulty : kFaultyVariables)
    {
        FakeTelemetryBlock block;
        // The faulty variable stands between Gear and Lap, so the list must go on after it and the
        // commas must still come out right.
        block.Describe({{kRacingInt, 0, 1, "Gear"}, faulty.variable, {kRacingInt, 4, 1, "Lap"}}, 8);
        block.Put(0, 0, int32_t{4});
        block.Put(0, 4, int32_t{9});
        CRacingTelemetry telemetry(block.Name());
        EXPECT_EQ(Read(telemetry), "{\r\n\"Gear\"=>4,\r\n\"Lap\"=>9\r\n}\r\n") << faulty.what;
    }
}

TEST_F(RacingTelemetry, HeadersBeyondTheBlockEndTheList)
{
    // 1024 bytes can't hold a thousand variable headers, so the count set below leads past the end
    // of the block.
    FakeTelemetryBlock block(1024);
    block.Describe({{kRacingInt, 0, 1, "Gear"}}, 4);
    block.Put(0, 0, int32_t{2});
    block.Header().variableCount = 1000;
    CRacingTelemetry telemetry(block.Name());
    // The first header's room holds Gear; the rest of the block reads as empty variables.
    std::string text = Read(telemetry);
    // Only the start is compared, as the entries after Gear come from whatever else lies in the
    // block. The size limit then shows that the list stopped early and did not run to a thousand
    // entries.
    EXPECT_EQ(text.rfind("{\r\n\"Gear\"=>2,\r\n", 0), 0u) << text;
    EXPECT_LT(text.size(), 1024u);
}

// A name of 32 characters fills its field and leaves no room for an ending zero, so the reader has
// to stop at the field's end. No value is put, and Gear's place reads as 0.
TEST_F(RacingTelemetry, NamesOfThirtyTwoCharactersEndAtTheirRoom)
{
    FakeTelemetryBlock block;
    std::string name(32, 'N');
    block.Describe({{kRacingInt, 0, 1, name}}, 4);
    CRacingTelemetry telemetry(block.Name());
    EXPECT_EQ(Read(telemetry), "{\r\n\"" + name + "\"=>0\r\n}\r\n");
}

// Headers whose buffers lie outside the block: no data, no header, not connected.
struct FaultyHeader
{
    // Each change is applied to a header that is valid until then, so one wrong number alone has
    // to be enough for the refusal.
    const char* what;
    std::function<void(RacingTelemetryHeader&)> change;
};

// For a block of 4096 bytes and a buffer of 4: an offset of 4094 would end at 4098, two bytes too
// far, although the offset itself lies inside. A length of 1 << 20 is larger than the whole block.
const FaultyHeader kFaultyHeaders[] = {
    {"buffer longer than the block", [](RacingTelemetryHeader& h) { h.bufferLength = 1 << 20; }},
    {"negative buffer length", [](RacingTelemetryHeader& h) { h.bufferLength = -4; }},
    {"buffer reaching past the end",
     [](RacingTelemetryHeader& h) { h.buffers[0].bufferOffset = 4094; }},
    {"negative buffer offset", [](RacingTelemetryHeader& h) { h.buffers[0].bufferOffset = -8; }},
    {"no buffers", [](RacingTelemetryHeader& h) { h.bufferCount = 0; }},
    {"more buffers than the header holds", [](RacingTelemetryHeader& h) { h.bufferCount = 9; }},
};

TEST_F(RacingTelemetry, BuffersOutsideTheBlockAreNotRead)
{
    for (const FaultyHeader& faulty : kFaultyHeaders)
    {
        FakeTelemetryBlock block(4096);
        block.Describe({{kRacingInt, 0, 1, "Gear"}}, 4);
        // The header is spoiled before the telemetry opens the block, so no good look comes first.
        faulty.change(block.Header());
        CRacingTelemetry telemetry(block.Name());
        EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop)) << faulty.what;
        EXPECT_FALSE(telemetry.IsConnected()) << faulty.what;
    }
}

TEST_F(RacingTelemetry, ABlockSmallerThanItsHeaderIsNotTelemetry)
{
    FakeTelemetryBlock block(64);
    // The status says connected, so only the block's size can be what rules it out.
    block.Bytes()[4] = kRacingStatusConnected;
    CRacingTelemetry telemetry(block.Name());
    EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop));
    EXPECT_EQ(telemetry.GetHeader(), nullptr);
    EXPECT_FALSE(telemetry.IsConnected());
}

TEST_F(RacingTelemetry, NoNameAStoppedSimulatorOrSilenceIsNotConnected)
{
    {
        // Without a name in the constructor, the telemetry takes the block's name from this
        // environment variable.
        ScopedEnvironmentVariable none(kRacingTelemetryVariable, "");
        CRacingTelemetry telemetry;
        EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop));
        EXPECT_FALSE(telemetry.IsConnected());
    }
    FakeTelemetryBlock block;
    block.Describe({{kRacingInt, 0, 1, "Gear"}}, 4);
    block.Header().status = 0;
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    // The clock starts 4096 counts before its 32-bit wrap, so the advance below carries it past
    // zero. Elapsed time has to come from an unsigned difference; comparing the raw times would go
    // wrong there.
    platform::ManualClock clock(0xFFFFF000u);
    CRacingTelemetry telemetry(clock);
    EXPECT_FALSE(telemetry.WaitForData(1ms, buffer, stop));
    // The block is mapped and its header readable; the status alone keeps it from counting as
    // connected.
    EXPECT_NE(telemetry.GetHeader(), nullptr);
    EXPECT_FALSE(telemetry.IsConnected());

    // Connected, then thirty seconds and more without a new tick, across the clock's wrap.
    block.Header().status = kRacingStatusConnected;
    // No tick is needed here: the look with status 0 did not use up the block's first data.
    ASSERT_TRUE(telemetry.WaitForData(1ms, buffer, stop));
    clock.Advance(static_cast<uint32_t>(CRacingTelemetry::kConnectedWindow.count()));
    // The window includes its last count: exactly at its length the simulator is still connected,
    // one count later it is not.
    EXPECT_TRUE(telemetry.IsConnected());
    clock.Advance(1);
    EXPECT_FALSE(telemetry.IsConnected());
}

TEST_F(RacingTelemetry, ASetStopEndsTheWaitAtOnce)
{
    // The signal is set before the wait begins, so it must be checked on entry too and not only
    // while waiting.
    stop.Set();
    CRacingTelemetry telemetry("velmorant-test-racing-absent");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(telemetry.WaitForData(120s, buffer, stop));
    // The limit is half the wait asked for: generous enough for a slow machine, yet out of reach
    // if the whole wait were served.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

// The GUI loop is the first base, so it is there before the component fixture is built and goes
// only after that is gone.
class RacingComponent : private ManualGuiLoop, public ComponentFixture
{
protected:
    RacingComponent()
    {
        racing = Add<CInstRacing>();
        on = Source(racing, 0, kCtBoolean);
        watcher = Watch(racing);
    }
    // The queue is shared by the whole process. Readings still in it must not be delivered during
    // a later test, when this test's component no longer exists.
    ~RacingComponent() override { CSyncEventQueue::Get().Clear(); }

    // Triggers even when the value stays the same, which is how a second "on" is tested.
    void Switch(bool value)
    {
        on->boolValue = value;
        racing->L2R_TriggerId(racing->NewPassId(), 0);
    }
    // Delivers events until the condition holds; the simulator ticks meanwhile when given.
    bool DeliverUntil(const std::function<bool()>& condition, FakeTelemetryBlock* block = nullptr)
    {
        // Only a failing test uses up the minute; a passing one leaves as soon as its condition
        // holds.
        auto end = std::chrono::steady_clock::now() + 60s;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Ticks in every round, since the polling thread may not have looked yet when an
            // earlier tick was made.
            if (block != nullptr)
                block->Tick(0);
            // Waits a short while for the polling thread, then delivers on this thread. The
            // component's state therefore changes between two checks of the condition and not
            // during one.
            CSyncEventQueue::Get().WaitForEvents(5ms);
            CSyncEventQueue::Get().DeliverAll();
        }
        return true;
    }
    // Output 0 tells whether telemetry is being received, output 1 carries its text.
    std::vector<int> OutputTriggers() const { return TriggeredInputs(watcher); }

    CInstRacing* racing = nullptr;
    RecordingInst* on = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(RacingComponent, IsMadeByItsTypeId)
{
    std::unique_ptr<CInst> made(CreateInstById(CInstRacing::kTypeId, nullptr, {0, 0}));
    ASSERT_NE(dynamic_cast<CInstRacing*>(made.get()), nullptr);
    EXPECT_EQ(made->GetName(), "iRacing");
    EXPECT_EQ(made->m_inputs.size(), 1u);
    EXPECT_EQ(made->m_outputs.size(), 2u);
    EXPECT_FALSE(racing->IsInputLinked(0));
}

TEST_F(RacingComponent, WithoutASimulatorThePollingEndsAtOnce)
{
    ScopedEnvironmentVariable none(kRacingTelemetryVariable, "");
    Switch(true);
    // Holds even if the thread has already given up: the end of polling takes effect when its
    // event is delivered, and nothing has been delivered yet.
    EXPECT_TRUE(racing->IsPolling());
    ASSERT_TRUE(DeliverUntil([&] { return !racing->IsPolling(); }));
    EXPECT_FALSE(racing->R2L_GetBoolean(0, 0));
    // Receiving never began, so there is no change for the outputs to report.
    EXPECT_TRUE(OutputTriggers().empty());
}

TEST_F(RacingComponent, TelemetryReachesTheOutputsUntilSwitchedOff)
{
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    PutEveryType(block, 0);
    // Declared after the block and so undone before it: the variable never names a block that is
    // gone.
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    Switch(true);
    // Without a tick the block's data is new once: that first reading makes the buffer and
    // carries no text yet.
    ASSERT_TRUE(DeliverUntil([&] { return racing->IsReceiving(); }));
    EXPECT_EQ(racing->R2L_GetString(0, 1), "");
    // The first reading fires both outputs, although the text is still empty.
    EXPECT_EQ(OutputTriggers(), (std::vector<int>{0, 1}));
    // A third trigger can only come from a later reading, and that one finds the buffer made and
    // carries text.
    ASSERT_TRUE(DeliverUntil([&] { return OutputTriggers().size() >= 3; }, &block));
    EXPECT_EQ(racing->R2L_GetString(0, 1), kEveryTypeText);
    EXPECT_TRUE(racing->R2L_GetBoolean(0, 0));
    EXPECT_EQ(racing->R2L_GetString(0, 0), "");
    std::vector<int> triggers = OutputTriggers();
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), 0), 1) << "receiving is told once";

    // On again while receiving changes nothing; off wakes and joins the thread.
    Switch(true);
    EXPECT_TRUE(racing->IsPolling());
    // Forgets the triggers so far, so that the checks below see only what switching off causes.
    watcher->triggers.clear();
    Switch(false);
    EXPECT_FALSE(racing->IsPolling());
    EXPECT_FALSE(racing->R2L_GetBoolean(0, 0));
    // One trigger, for receiving turned false; the text output is not fired again.
    EXPECT_EQ(OutputTriggers(), std::vector<int>{0});
    // Readings still on their way are dropped.
    CSyncEventQueue::Get().DeliverAll();
    EXPECT_FALSE(racing->IsReceiving());
    EXPECT_EQ(OutputTriggers(), std::vector<int>{0});
}

// Nothing is delivered between on and off. Even if the thread has queued a reading by then,
// receiving never became true, so off has no change to report.
TEST_F(RacingComponent, OffBeforeTheFirstReadingStopsThePolling)
{
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    Switch(true);
    Switch(false);
    EXPECT_FALSE(racing->IsPolling());
    EXPECT_TRUE(OutputTriggers().empty());
}

TEST_F(RacingComponent, ASimulatorThatStopsEndsTheReceiving)
{
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    Switch(true);
    ASSERT_TRUE(DeliverUntil([&] { return racing->IsReceiving(); }, &block));
    // The polling thread sees the status drop and ends by itself; the switch stays on throughout.
    block.Header().status = 0;
    ASSERT_TRUE(DeliverUntil([&] { return !racing->IsPolling(); }));
    EXPECT_FALSE(racing->IsReceiving());
    std::vector<int> triggers = OutputTriggers();
    EXPECT_EQ(std::count(triggers.begin(), triggers.end(), 0), 2) << "on, then off";
}

TEST_F(RacingComponent, DetachStopsThePolling)
{
    FakeTelemetryBlock block;
    block.Describe(kEveryType, kEveryTypeLength);
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    Switch(true);
    ASSERT_TRUE(DeliverUntil([&] { return racing->IsReceiving(); }, &block));
    // Takes effect before the call returns: both checks hold without any event being delivered.
    racing->OnDetach();
    EXPECT_FALSE(racing->IsPolling());
    EXPECT_FALSE(racing->IsReceiving());
}

} // namespace
