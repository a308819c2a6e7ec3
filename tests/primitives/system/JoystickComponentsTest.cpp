// The joystick and joystick list components over a fake controller back end: opening by
// identifier text, axes, sliders and hats as Float outputs, buttons as an Int array, each
// change triggered once per poll.
#include "primitives/system/InstDirectInputJoystick.h"
#include "primitives/system/InstDirectInputJoystickList.h"

#include "platform/sys/GuiPass.h"
#include "support/ComponentFixture.h"
#include "support/FakeControllers.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

constexpr int kStickDevice = 0;
constexpr int kStickOpen = 1;
constexpr int kStickOpenOutput = 0;
constexpr int kStickButtons = 1;

class JoystickComponentTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    JoystickComponentTest()
    {
        device = controllers.AddJoystick("Flight Stick", 0x42);
        device->reading.axes = {0, 0, 0, 0, 0, 0, 0, 0};
        device->reading.hats = {0};
        device->reading.buttons.assign(12, false);
        joystick = Add<CInstDirectInputJoystick>();
        instance = Source(joystick, kStickDevice, kCtString);
        open = Source(joystick, kStickOpen, kCtBoolean);
        watcher = Watch(joystick);
    }

    // The trigger, then the open after its pass and the flag in a later one.
    void Open(bool on)
    {
        open->boolValue = on;
        TriggerInPassUntilIdle(joystick, kStickOpen);
    }

    FakeGameControllerSystem controllers;
    std::shared_ptr<FakeJoystick> device;
    CInstDirectInputJoystick* joystick = nullptr;
    RecordingInst* instance = nullptr;
    RecordingInst* open = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(JoystickComponentTest, OpensTheFirstOrTheNamedControllerOnceAndClosesOnFalse)
{
    Open(true);
    EXPECT_TRUE(joystick->IsOpen());
    EXPECT_TRUE(joystick->R2L_GetBoolean(0, kStickOpenOutput));
    // Open already: nothing.
    Open(true);
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kStickOpenOutput});
    Open(false);
    EXPECT_FALSE(joystick->IsOpen());

    struct Case
    {
        const char* text;
        bool opens;
    };
    for (Case c :
         {Case{"{42424242-4242-4242-4242-424242424242}", true},
          Case{"{43434343-4343-4343-4343-434343434343}", false}, Case{"not an identifier", false}})
    {
        SCOPED_TRACE(c.text);
        instance->stringValue = c.text;
        Open(true);
        EXPECT_EQ(joystick->IsOpen(), c.opens);
        Open(false);
    }
}

// Opening waits for the device outside every pass, with the audio mutex free; the flag goes in
// place and the output fires in a later pass. A trigger on the audio thread is handed to the
// GUI thread first; a close after the open was asked for ends closed.
TEST_F(JoystickComponentTest, OpeningRunsOutsideEveryPassAndTheFlagComesInALaterOne)
{
    open->boolValue = true;
    ScopedSlowStepProbe probe;
    TriggerOnAudioThreadThenHandOver(schematic.synth, joystick, {kStickOpen});
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_FALSE(joystick->IsOpen());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("joystick open"));
    EXPECT_FALSE(joystick->IsOpen());
    EXPECT_TRUE(watcher->triggers.empty());
    PumpGuiUntilIdle();
    EXPECT_TRUE(joystick->IsOpen());
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{kStickOpenOutput});

    Open(false);
    {
        platform::GuiPassScope pass;
        open->boolValue = true;
        joystick->L2R_TriggerId(joystick->NewPassId(), kStickOpen);
        open->boolValue = false;
        joystick->L2R_TriggerId(joystick->NewPassId(), kStickOpen);
    }
    PumpGuiUntilIdle();
    EXPECT_FALSE(joystick->IsOpen());
    watcher->triggers.clear();
    device->reading.axes[0] = 100;
    joystick->Tick();
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(JoystickComponentTest, AxesHatsAndButtonsGiveTheirOutputs)
{
    Open(true);
    watcher->triggers.clear();
    device->reading.axes = {-32768, 32767, -1, 0, 100, -100, 16383, -16384};
    device->reading.hats = {platform::kHatRight | platform::kHatDown};
    device->reading.buttons[0] = true;
    device->reading.buttons[5] = true;
    joystick->Tick();
    const float expected[] = {-1.0f,
                              1.0f,
                              0.0f,
                              1.0f / 32767.0f,
                              101.0f / 32767.0f,
                              -99.0f / 32767.0f,
                              16384.0f / 32767.0f,
                              -16383.0f / 32767.0f};
    for (int output = 2; output <= 9; ++output)
        EXPECT_NEAR(joystick->R2L_GetFloat(0, output), expected[output - 2], 1e-6f) << output;
    EXPECT_EQ(joystick->R2L_GetFloat(0, 10), 135.0f);
    // Hats the device lacks are centred.
    for (int output = 11; output <= 13; ++output)
        EXPECT_EQ(joystick->R2L_GetFloat(0, output), -1.0f) << output;
    CInst::IntArray buttons(32, 0);
    buttons[0] = buttons[5] = 1;
    EXPECT_EQ(*joystick->R2L_GetIntArray(0, kStickButtons), buttons);
    EXPECT_EQ(joystick->R2L_GetIntArray(0, 2), nullptr);

    // The first poll: each value that differs from the zero state once (lX is still 0), the
    // buttons after them, all with one pass id.
    std::vector<int> outputs = TriggeredInputs(watcher);
    EXPECT_EQ(outputs, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1}));
    int32_t passId = watcher->triggers.front().passId;
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        EXPECT_EQ(delivery.passId, passId);

    // Unchanged: nothing; one axis and one button changed: those two.
    watcher->triggers.clear();
    joystick->Tick();
    EXPECT_TRUE(watcher->triggers.empty());
    device->reading.axes[2] = 5;
    device->reading.buttons[5] = false;
    joystick->Tick();
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{4, 1}));
}

TEST_F(JoystickComponentTest, ClosedItAnswersZeroAndPollsNothing)
{
    device->reading.axes[0] = 32767;
    joystick->Tick();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(joystick->R2L_GetFloat(0, 2), 0.0f);
    EXPECT_EQ(joystick->R2L_GetFloat(0, 10), 0.0f);
    EXPECT_EQ(joystick->R2L_GetIntArray(0, kStickButtons)->size(), 32u);
    // A gone device keeps the last state.
    Open(true);
    joystick->Tick();
    device->attached = false;
    watcher->triggers.clear();
    joystick->Tick();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(joystick->R2L_GetFloat(0, 2), 1.0f);
}

TEST_F(JoystickComponentTest, LoadingTriggersEveryOutputAndDetachingCloses)
{
    joystick->UpdateOutputs();
    std::vector<int> all(14);
    for (int output = 0; output < 14; ++output)
        all[output] = output;
    EXPECT_EQ(TriggeredInputs(watcher), all);
    EXPECT_EQ(joystick->GetRequiredDllGroups(), 4u);
    EXPECT_FALSE(joystick->IsInputLinked(kStickOpen));

    Open(true);
    joystick->Detach();
    // The flag stays; the device is closed, so a poll reads nothing.
    EXPECT_TRUE(joystick->IsOpen());
    watcher->triggers.clear();
    device->reading.axes[0] = 100;
    joystick->Tick();
    EXPECT_TRUE(watcher->triggers.empty());
    joystick->Attach();
}

TEST_F(JoystickComponentTest, TheListGivesNamesAndIdentifierTexts)
{
    auto* list = Add<CInstDirectInputJoystickList>();
    RecordingInst* outputs = Watch(list);
    EXPECT_EQ(list->R2L_GetStringArray(0, 0), nullptr);
    controllers.AddJoystick("Wheel", 0x07);
    TriggerInPassUntilIdle(list, 0);
    EXPECT_EQ(*list->R2L_GetStringArray(0, 0), (CInst::StringArray{"Flight Stick", "Wheel"}));
    EXPECT_EQ(*list->R2L_GetStringArray(0, 1),
              (CInst::StringArray{"{42424242-4242-4242-4242-424242424242}",
                                  "{07070707-0707-0707-0707-070707070707}"}));
    EXPECT_EQ(list->R2L_GetStringArray(0, 2), nullptr);
    EXPECT_EQ(TriggeredInputs(outputs), (std::vector<int>{0, 1}));
    EXPECT_EQ(outputs->triggers[0].passId, outputs->triggers[1].passId);
    EXPECT_EQ(list->GetRequiredDllGroups(), 4u);

    controllers.joysticks.clear();
    TriggerInPassUntilIdle(list, 0);
    EXPECT_EQ(list->R2L_GetStringArray(0, 0), nullptr);
    EXPECT_EQ(list->R2L_GetStringArray(0, 1), nullptr);
}

// The lists go in place in a pass: a paint that meets the audio mutex busy answers the copy it
// read last, never the lists a pass replaces.
TEST_F(JoystickComponentTest, APaintKeepsItsListWhileTheAudioMutexIsBusy)
{
    auto* list = Add<CInstDirectInputJoystickList>();
    const auto names = [list]
    {
        const CInst::StringArray* names = list->R2L_GetStringArray(0, 0);
        std::string text;
        for (const std::string& name : names != nullptr ? *names : CInst::StringArray{})
            text += name + "\n";
        return text;
    };
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth,
                                                    {names, [&]
                                                     {
                                                         controllers.AddJoystick("Wheel", 0x07);
                                                         TriggerInPassUntilIdle(list, 0);
                                                     }});
}

// Listing asks the controller system outside every pass, with the audio mutex free; the lists go
// in place and the outputs fire in a later pass. A trigger on the audio thread is handed to the
// GUI thread first.
TEST_F(JoystickComponentTest, ListingRunsOutsideEveryPassAndTheListsComeInALaterOne)
{
    auto* list = Add<CInstDirectInputJoystickList>();
    RecordingInst* outputs = Watch(list);
    ScopedSlowStepProbe probe;
    TriggerOnAudioThreadThenHandOver(schematic.synth, list, {0});
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(list->R2L_GetStringArray(0, 0), nullptr);
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("joystick list"));
    EXPECT_EQ(list->R2L_GetStringArray(0, 0), nullptr);
    EXPECT_TRUE(outputs->triggers.empty());
    PumpGuiUntilIdle();
    EXPECT_EQ(*list->R2L_GetStringArray(0, 0), (CInst::StringArray{"Flight Stick"}));
    EXPECT_EQ(TriggeredInputs(outputs), (std::vector<int>{0, 1}));
}

} // namespace
