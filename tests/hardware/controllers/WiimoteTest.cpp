// The Wiimote, infra-red and nunchuck components over a fake kit: button changes trigger their
// own outputs, a lost Wiimote disconnects on the next tick, numbers select Wiimotes, and
// without the library no Wiimote is found.
#include "hardware/controllers/ConnectedWiimotes.h"
#include "hardware/controllers/InstWiiNunchuck.h"
#include "hardware/controllers/InstWiimote.h"
#include "hardware/controllers/InstWiimoteIR.h"

#include "engine/Synth.h"
#include "platform/sys/GuiPass.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/FakeControllers.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Input and output numbers of the Wiimote component. Outputs 1 to 11 are the buttons, starting
// with A, and 12 to 16 the motion values, starting with pitch.
constexpr int kWiiInConnect = 0;
constexpr int kWiiInLed1 = 1;
constexpr int kWiiInRumble = 5;
constexpr int kWiiOutConnected = 0;
constexpr int kWiiOutA = 1;
constexpr int kWiiOutPitch = 12;
constexpr int kWiiOutNumber = 17;

// ManualGuiLoop is the first base, so it is set up before ComponentFixture and torn down after it.
class WiimoteTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    // Two devices but one component: tests can add a second component for the other device, or
    // check that it stays free. The component takes the first device when it connects.
    WiimoteTest()
    {
        first = kit.AddWiimote();
        second = kit.AddWiimote();
        wiimote = Add<CInstWiimote>();
        watcher = Watch(wiimote);
    }

    // The trigger, then what it asked for outside the pass and put in place in a later one.
    static void Trigger(CInst* component, int input) { TriggerInPassUntilIdle(component, input); }
    // Counts how often the watched component triggered one output since the watcher's list was
    // last cleared.
    static int Count(const RecordingInst* watcher, int output)
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }
    // Reports a new state of the device to its Wiimote.
    static void Report(FakeWiimoteDevice& device, uint16_t buttons)
    {
        // Only the buttons are replaced. Motion, dots and nunchuck keep what the test put in the
        // state, so a test sets those before it reports.
        device.state.buttons = buttons;
        device.changed = true;
    }

    FakeWiimoteKit kit;
    // Shared with the kit, so a test can change a device's state and look at its LEDs, rumble and
    // held flag while a component uses it.
    std::shared_ptr<FakeWiimoteDevice> first;
    std::shared_ptr<FakeWiimoteDevice> second;
    CInstWiimote* wiimote = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(WiimoteTest, ConnectingLightsEveryLedAndNumbersTheWiimote)
{
    Trigger(wiimote, kWiiInConnect);
    EXPECT_TRUE(wiimote->IsConnected());
    EXPECT_TRUE(first->held);
    EXPECT_EQ(first->leds, 0x0F);
    // Numbers start at 1, so the Wiimote that connected last has the number of slots in the list.
    EXPECT_EQ(wiimote->R2L_GetInt(0, kWiiOutNumber),
              static_cast<int32_t>(g_connectedWiimotes.GetSlotCount()));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kWiiOutConnected});
    // Connected already: nothing more.
    Trigger(wiimote, kWiiInConnect);
    EXPECT_FALSE(second->held);
}

// Connecting waits for the Wiimote outside every pass, with the audio mutex free; the
// connection goes in place and the output fires in a later pass. A trigger on the audio thread
// is handed to the GUI thread first; a detach after the connect was asked for lets the Wiimote
// go.
TEST_F(WiimoteTest, ConnectingRunsOutsideEveryPassAndTheConnectionComesInALaterOne)
{
    ScopedSlowStepProbe probe;
    TriggerOnAudioThreadThenHandOver(schematic.synth, wiimote, {kWiiInConnect});
    // Handing the trigger over has done no slow work yet, and the device is still free.
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_FALSE(first->held);
    // This pump runs the waiting step: the device is held now, but the component does not know of
    // it and no output has fired. The next pump puts the connection in place.
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("wiimote connect"));
    EXPECT_TRUE(first->held);
    EXPECT_FALSE(wiimote->IsConnected());
    EXPECT_TRUE(watcher->triggers.empty());
    PumpGuiUntilIdle();
    EXPECT_TRUE(wiimote->IsConnected());
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kWiiOutConnected});

    CInstWiimote* other = Add<CInstWiimote>();
    {
        // Trigger and detach happen inside one pass, so the connect has been asked for but cannot
        // have run when the component is detached.
        platform::GuiPassScope pass;
        other->L2R_TriggerId(other->NewPassId(), kWiiInConnect);
        other->Detach();
    }
    PumpGuiUntilIdle();
    EXPECT_FALSE(other->IsConnected());
    // The second device is the one this component would have taken, as the first is held already.
    EXPECT_FALSE(second->held);
}

TEST_F(WiimoteTest, LinkedLedAndRumbleInputsApplyOnConnecting)
{
    // With no LED input linked, connecting lights all four, as 0x0F shows in the first test. Once
    // one is linked the inputs decide, and LED 1 alone gives 0x01.
    RecordingInst* led1 = Source(wiimote, kWiiInLed1, kCtBoolean);
    RecordingInst* rumble = Source(wiimote, kWiiInRumble, kCtBoolean);
    led1->boolValue = true;
    rumble->boolValue = true;
    Trigger(wiimote, kWiiInConnect);
    EXPECT_EQ(first->leds, 0x01);
    EXPECT_TRUE(first->rumble);
    // While connected, a trigger at the input passes the new value on at once, with no new
    // connection.
    rumble->boolValue = false;
    Trigger(wiimote, kWiiInRumble);
    EXPECT_FALSE(first->rumble);
}

TEST_F(WiimoteTest, APressAndReleaseOfATriggerOnlyItsOutputTwice)
{
    Trigger(wiimote, kWiiInConnect);
    // Drops the trigger left by connecting, so that the counts below come from the ticks alone.
    watcher->triggers.clear();
    Report(*first, platform::kWiimoteA);
    wiimote->Tick();
    EXPECT_TRUE(wiimote->R2L_GetBoolean(0, kWiiOutA));
    Report(*first, 0);
    wiimote->Tick();
    // No report: nothing.
    wiimote->Tick();
    EXPECT_EQ(Count(watcher, kWiiOutA), 2);
    for (int output = kWiiOutA + 1; output < kWiiOutPitch; ++output)
        EXPECT_EQ(Count(watcher, output), 0) << output;
    // These outputs fire for each report, changed or not. Three ticks brought two reports, so the
    // count is 2.
    EXPECT_EQ(Count(watcher, kWiiOutNumber), 2);
    EXPECT_EQ(Count(watcher, kWiiOutPitch), 2);
}

TEST_F(WiimoteTest, EachButtonBitHasItsOutput)
{
    // Listed in output order: the button at position 0 belongs to output 1, the last to output 11.
    // Each report replaces the one before, so exactly one of the eleven outputs is true at a time.
    const uint16_t order[] = {
        platform::kWiimoteA,     platform::kWiimoteB,    platform::kWiimoteUp,
        platform::kWiimoteDown,  platform::kWiimoteLeft, platform::kWiimoteRight,
        platform::kWiimoteMinus, platform::kWiimotePlus, platform::kWiimoteHome,
        platform::kWiimoteOne,   platform::kWiimoteTwo};
    Trigger(wiimote, kWiiInConnect);
    for (int output = 1; output <= 11; ++output)
    {
        Report(*first, order[output - 1]);
        wiimote->Tick();
        for (int other = 1; other <= 11; ++other)
            EXPECT_EQ(wiimote->R2L_GetBoolean(0, other), other == output) << output;
    }
}

TEST_F(WiimoteTest, MotionIsPassedOn)
{
    Trigger(wiimote, kWiiInConnect);
    // The state holds three values and then two angles, but the outputs give the angles first: 12
    // and 13 read 30 and -45, and 14 to 16 read 0.5, -1 and 0.25.
    first->state.motion = {0.5f, -1.0f, 0.25f, 30.0f, -45.0f};
    Report(*first, 0);
    wiimote->Tick();
    const float expected[] = {30.0f, -45.0f, 0.5f, -1.0f, 0.25f};
    for (int output = 12; output <= 16; ++output)
        EXPECT_EQ(wiimote->R2L_GetFloat(0, output), expected[output - 12]);
}

TEST_F(WiimoteTest, ALostWiimoteDisconnectsOnTheNextTick)
{
    Trigger(wiimote, kWiiInConnect);
    watcher->triggers.clear();
    first->lost = true;
    wiimote->Tick();
    EXPECT_FALSE(wiimote->IsConnected());
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kWiiOutConnected});
    // The loss is reported once: a further tick leaves the list with its single trigger.
    wiimote->Tick();
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kWiiOutConnected});
    // Connecting again lets the lost one go and takes the next free one.
    first->lost = false;
    Trigger(wiimote, kWiiInConnect);
    EXPECT_TRUE(wiimote->IsConnected());
}

TEST_F(WiimoteTest, DetachingDisconnectsAndLeavesTheNumberedList)
{
    Trigger(wiimote, kWiiInConnect);
    size_t listed = g_connectedWiimotes.GetSlotCount();
    watcher->triggers.clear();
    wiimote->Detach();
    EXPECT_FALSE(first->held);
    EXPECT_EQ(wiimote->R2L_GetInt(0, kWiiOutNumber), 0);
    EXPECT_EQ(g_connectedWiimotes.GetSlotCount(), listed - 1);
    // Detaching triggers the number output, now 0, and not the connected output, unlike a lost
    // Wiimote, which triggers only the connected one.
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kWiiOutNumber});
    wiimote->Attach();
    Trigger(wiimote, kWiiInConnect);
    EXPECT_TRUE(wiimote->IsConnected());
}

TEST_F(WiimoteTest, AnInfraRedComponentNumberedBeyondTheWiimotesShowsNotSelected)
{
    CInstWiimote* other = Add<CInstWiimote>();
    // The order of these triggers sets the numbers: wiimote becomes 1 and other becomes 2.
    Trigger(wiimote, kWiiInConnect);
    Trigger(other, kWiiInConnect);
    ASSERT_EQ(g_connectedWiimotes.GetSlotCount(), 2u);
    // This is the second dot, seen at 0.25, 0.75. A dot has three outputs after the selected
    // output, so dot index 1 starts at 1 + 3 * 1 = 4.
    first->state.dots[1] = {true, 0.25f, 0.75f};
    Report(*first, 0);
    wiimote->Tick();

    CInstWiimoteIR* infraRed = Add<CInstWiimoteIR>();
    RecordingInst* number = Source(infraRed, 0, kCtInt);
    RecordingInst* dots = Watch(infraRed);
    number->intValue = 1;
    Trigger(infraRed, 0);
    EXPECT_TRUE(infraRed->R2L_GetBoolean(0, 0));
    EXPECT_TRUE(infraRed->R2L_GetBoolean(0, 4));
    EXPECT_EQ(infraRed->R2L_GetFloat(0, 5), 0.25f);
    EXPECT_EQ(infraRed->R2L_GetFloat(0, 6), 0.75f);
    // The selected output, then the three outputs of the one visible dot.
    EXPECT_EQ(TriggeredInputs(dots), (std::vector<int>{0, 4, 5, 6}));

    dots->triggers.clear();
    // Only two Wiimotes are in the list, so 3 selects none, and the outputs must fall back to
    // false and zero without keeping the old dot.
    number->intValue = 3;
    Trigger(infraRed, 0);
    EXPECT_FALSE(infraRed->R2L_GetBoolean(0, 0));
    for (int output = 1; output <= 12; ++output)
    {
        EXPECT_FALSE(infraRed->R2L_GetBoolean(0, output)) << output;
        EXPECT_EQ(infraRed->R2L_GetFloat(0, output), 0.0f) << output;
    }
    // The dot that went out of sight is triggered once more.
    EXPECT_EQ(TriggeredInputs(dots), (std::vector<int>{0, 4, 5, 6}));
}

TEST_F(WiimoteTest, TheNunchuckOfTheSelectedWiimote)
{
    Trigger(wiimote, kWiiInConnect);
    platform::NunchuckState& nunchuck = first->state.nunchuck;
    // In order: attached, C, Z, the two stick values, then the motion with its angles last.
    // Outputs 3 and 4 are the stick, 5 and 6 the angles 10 and 20, and 7 to 9 the remaining three
    // values.
    nunchuck = {true, true, false, -1.0f, 0.5f, {0.1f, 0.2f, 0.3f, 10.0f, 20.0f}};
    Report(*first, 0);
    wiimote->Tick();

    CInstWiiNunchuck* reader = Add<CInstWiiNunchuck>();
    RecordingInst* number = Source(reader, 0, kCtInt);
    RecordingInst* outputs = Watch(reader);
    number->intValue = wiimote->R2L_GetInt(0, kWiiOutNumber);
    Trigger(reader, 0);
    EXPECT_TRUE(reader->R2L_GetBoolean(0, 0));
    EXPECT_TRUE(reader->R2L_GetBoolean(0, 1));
    EXPECT_FALSE(reader->R2L_GetBoolean(0, 2));
    const float expected[] = {-1.0f, 0.5f, 10.0f, 20.0f, 0.1f, 0.2f, 0.3f};
    for (int output = 3; output <= 9; ++output)
        EXPECT_EQ(reader->R2L_GetFloat(0, output), expected[output - 3]) << output;
    // C changed, Z did not.
    EXPECT_EQ(TriggeredInputs(outputs), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9}));

    outputs->triggers.clear();
    // Numbers start at 1, so 0 selects no Wiimote. Losing the selection triggers all ten outputs,
    // including Z, which was false before and stays so.
    number->intValue = 0;
    Trigger(reader, 0);
    EXPECT_FALSE(reader->R2L_GetBoolean(0, 0));
    EXPECT_FALSE(reader->R2L_GetBoolean(0, 1));
    EXPECT_EQ(reader->R2L_GetFloat(0, 3), 0.0f);
    EXPECT_EQ(TriggeredInputs(outputs), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A selection changes the readers' outputs under the audio mutex: a paint, which never waits for
// it, answers its earlier copy while it is busy.
TEST_F(WiimoteTest, APaintOfTheReadersKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    Trigger(wiimote, kWiiInConnect);
    first->state.dots[1] = {true, 0.25f, 0.75f};
    first->state.nunchuck = {true, true, false, -1.0f, 0.5f, {0.1f, 0.2f, 0.3f, 10.0f, 20.0f}};
    Report(*first, 0);
    wiimote->Tick();
    std::vector<CInst*> readers = {Add<CInstWiimoteIR>(), Add<CInstWiiNunchuck>()};
    // The number is set without a trigger, so the readers do not follow it yet. The selection is
    // made by the second function below.
    for (CInst* reader : readers)
        Source(reader, 0, kCtInt)->intValue = wiimote->R2L_GetInt(0, kWiiOutNumber);
    // The first function reads the outputs as one text to compare; the second makes the change
    // that has to wait for the mutex.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[&]
                          {
                              std::string outputs;
                              // Outputs 0 to 12 cover the infra-red reader, the longer of the two,
                              // and each is read both as a boolean and as a float.
                              for (CInst* reader : readers)
                                  for (int output = 0; output <= 12; ++output)
                                      outputs += std::to_string(reader->R2L_GetBoolean(0, output)) +
                                                 std::to_string(reader->R2L_GetFloat(0, output));
                              return outputs;
                          },
                          [&]
                          {
                              for (CInst* reader : readers)
                                  Trigger(reader, 0);
                          }});
}

TEST(WiimoteKit, WithoutTheLibraryNoWiimoteIsFound)
{
    // Both places a library could come from are closed off: the driver folder is empty and the
    // system's own libraries are hidden.
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    ScopedHiddenSystemDriverLibraries hidden;
    // An object comes back even without the library. Its queries answer false, and the calls
    // without a result must simply return.
    std::unique_ptr<platform::IWiimote> wiimote = platform::GetWiimoteKit().CreateWiimote();
    EXPECT_FALSE(wiimote->Connect());
    EXPECT_FALSE(wiimote->RefreshState());
    EXPECT_FALSE(wiimote->IsConnectionLost());
    EXPECT_FALSE(wiimote->GetState().connected);
    wiimote->SetLeds(0x0F);
    wiimote->SetRumble(true);
    wiimote->Disconnect();
}

TEST(WiimoteKit, TheLibrarysOwnKitIsInstalledUnlessATestReplacesIt)
{
    platform::IWiimoteKit& own = platform::GetWiimoteKit();
    {
        // The fake takes the kit's place when it is built and gives it back when the scope ends,
        // so the address compared afterwards is the first one again.
        FakeWiimoteKit fake;
        EXPECT_EQ(&platform::GetWiimoteKit(), &fake);
    }
    EXPECT_EQ(&platform::GetWiimoteKit(), &own);
    // No Wiimote on this machine: the kit finds none, with or without its library.
    EXPECT_FALSE(own.CreateWiimote()->Connect());
}

} // namespace
