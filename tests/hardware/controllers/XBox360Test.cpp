// The Xbox 360 component over a fake pad: buttons trigger their own outputs on change, sticks
// and triggers reach exactly -1 and 1, motor inputs clamp, an unplugged pad disconnects, and
// without the controller library the check's message shows once and nothing opens.
#include "hardware/controllers/InstXBox360.h"

#include "hardware/DriverChecks.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/FakeControllers.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/ShownMessageBoxes.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using platform::PadAxis;
using platform::PadButton;

enum
{
    kPadInUserIndex = 0,
    kPadInConnect = 1,
    kPadInLeftMotor = 2,
    kPadInRightMotor = 3,
};

constexpr int kPadOutA = 1;
constexpr int kPadOutLeftX = 15;
constexpr int kPadOutLast = 20;

class XBox360Test : private ManualGuiLoop, public ComponentFixture
{
protected:
    XBox360Test()
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
        pad = controllers.AddPad();
        xbox = Add<CInstXBox360>();
        userIndex = Source(xbox, kPadInUserIndex, kCtInt);
        connect = Source(xbox, kPadInConnect, kCtBoolean);
        watcher = Watch(xbox);
    }
    ~XBox360Test() override
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }

    // The trigger, then the open after its pass and the connection in a later one.
    void Connect(bool on)
    {
        connect->boolValue = on;
        Trigger(kPadInConnect);
    }
    // The trigger in a pass, as the GUI thread's tick runs it, then what it asked for outside
    // the pass and put in place in a later one.
    void Trigger(int input) { TriggerInPassUntilIdle(xbox, input); }
    int Count(int output) const
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }

    ScopedDriverLibraryFolder fakes;
    FakeGameControllerSystem controllers;
    std::shared_ptr<FakePad> pad;
    CInstXBox360* xbox = nullptr;
    RecordingInst* userIndex = nullptr;
    RecordingInst* connect = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(XBox360Test, ConnectingOpensThePadOfTheUserIndex)
{
    Connect(true);
    EXPECT_TRUE(xbox->IsConnected());
    EXPECT_TRUE(xbox->R2L_GetBoolean(0, 0));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
    // Connecting again opens nothing more.
    Connect(true);
    EXPECT_EQ(controllers.padOpens, 1);
    Connect(false);
    EXPECT_FALSE(xbox->IsConnected());
}

// Opening the pad waits for the device outside every pass, with the audio mutex free; the
// connection goes in place and the output fires in a later pass. A trigger on the audio thread
// is handed to the GUI thread first; a disconnect after the open was asked for closes it again.
TEST_F(XBox360Test, OpeningRunsOutsideEveryPassAndTheConnectionComesInALaterOne)
{
    connect->boolValue = true;
    ScopedSlowStepProbe probe;
    TriggerOnAudioThreadThenHandOver(schematic.synth, xbox, {kPadInConnect});
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(controllers.padOpens, 0);
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("pad open"));
    EXPECT_EQ(controllers.padOpens, 1);
    EXPECT_FALSE(xbox->IsConnected());
    EXPECT_TRUE(watcher->triggers.empty());
    PumpGuiUntilIdle();
    EXPECT_TRUE(xbox->IsConnected());
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});

    Connect(false);
    {
        platform::GuiPassScope pass;
        connect->boolValue = true;
        xbox->L2R_TriggerId(xbox->NewPassId(), kPadInConnect);
        connect->boolValue = false;
        xbox->L2R_TriggerId(xbox->NewPassId(), kPadInConnect);
    }
    PumpGuiUntilIdle();
    EXPECT_FALSE(xbox->IsConnected());
    xbox->Tick();
    EXPECT_FALSE(xbox->IsConnected());
}

// The connection and the ticks change the outputs under the audio mutex: a paint, which never
// waits for it, answers its earlier copy while it is busy.
TEST_F(XBox360Test, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    auto read = [this]
    {
        std::string outputs;
        for (int output = 0; output <= kPadOutLast; ++output)
            outputs += std::to_string(xbox->R2L_GetBoolean(0, output)) +
                       std::to_string(xbox->R2L_GetFloat(0, output));
        return outputs;
    };
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth,
                                                    {read, [this] { Connect(true); }});
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth, {read, [this]
                                                                      {
                                                                          pad->Press(PadButton::A,
                                                                                     true);
                                                                          xbox->Tick();
                                                                      }});
}

TEST_F(XBox360Test, UserIndexesWithoutAPadStayDisconnected)
{
    for (int index : {-1, 1, 4})
    {
        SCOPED_TRACE(index);
        userIndex->intValue = index;
        Connect(true);
        EXPECT_FALSE(xbox->IsConnected());
    }
    EXPECT_EQ(Count(0), 3);
}

TEST_F(XBox360Test, APressAndReleaseTriggerOnlyThatButtonTwice)
{
    Connect(true);
    watcher->triggers.clear();
    pad->Press(PadButton::A, true);
    xbox->Tick();
    EXPECT_TRUE(xbox->R2L_GetBoolean(0, kPadOutA));
    pad->Press(PadButton::A, false);
    xbox->Tick();
    EXPECT_FALSE(xbox->R2L_GetBoolean(0, kPadOutA));
    xbox->Tick();
    EXPECT_EQ(Count(kPadOutA), 2);
    for (int button = kPadOutA + 1; button < kPadOutLeftX; ++button)
        EXPECT_EQ(Count(button), 0) << button;
    // The sticks and triggers on every tick.
    EXPECT_EQ(Count(kPadOutLeftX), 3);
    EXPECT_EQ(Count(kPadOutLast), 3);
}

TEST_F(XBox360Test, EachButtonHasItsOutput)
{
    const PadButton order[] = {PadButton::A,
                               PadButton::B,
                               PadButton::X,
                               PadButton::Y,
                               PadButton::DpadUp,
                               PadButton::DpadDown,
                               PadButton::DpadLeft,
                               PadButton::DpadRight,
                               PadButton::LeftShoulder,
                               PadButton::RightShoulder,
                               PadButton::Start,
                               PadButton::Back,
                               PadButton::LeftStick,
                               PadButton::RightStick};
    Connect(true);
    for (int output = 1; output <= 14; ++output)
    {
        SCOPED_TRACE(output);
        pad->reading.buttons = 0;
        pad->Press(order[output - 1], true);
        xbox->Tick();
        for (int other = 1; other <= 14; ++other)
            EXPECT_EQ(xbox->R2L_GetBoolean(0, other), other == output);
    }
}

struct AxisCase
{
    int16_t stick;
    float x;
    float y;
};

TEST_F(XBox360Test, SticksAndTriggersReachExactlyTheirEnds)
{
    // The back end's y grows downwards; the outputs' y grows upwards.
    const AxisCase cases[] = {{-32768, -1.0f, 1.0f}, {32767, 1.0f, -1.0f}, {0, 0.0f, 0.0f}};
    Connect(true);
    for (const AxisCase& entry : cases)
    {
        SCOPED_TRACE(entry.stick);
        for (PadAxis axis : {PadAxis::LeftX, PadAxis::LeftY, PadAxis::RightX, PadAxis::RightY})
            pad->SetAxis(axis, entry.stick);
        xbox->Tick();
        EXPECT_EQ(xbox->R2L_GetFloat(0, 15), entry.x);
        EXPECT_FLOAT_EQ(xbox->R2L_GetFloat(0, 16), entry.y);
        EXPECT_EQ(xbox->R2L_GetFloat(0, 17), entry.x);
        EXPECT_FLOAT_EQ(xbox->R2L_GetFloat(0, 18), entry.y);
        EXPECT_GE(xbox->R2L_GetFloat(0, 16), -1.0f);
    }
    pad->SetAxis(PadAxis::LeftTrigger, 32767);
    pad->SetAxis(PadAxis::RightTrigger, 0);
    xbox->Tick();
    EXPECT_EQ(xbox->R2L_GetFloat(0, 19), 1.0f);
    EXPECT_EQ(xbox->R2L_GetFloat(0, 20), 0.0f);
}

struct MotorCase
{
    float left;
    float right;
    uint16_t low;
    uint16_t high;
};

TEST_F(XBox360Test, MotorInputsClampToTheirRange)
{
    RecordingInst* left = Source(xbox, kPadInLeftMotor, kCtFloat);
    RecordingInst* right = Source(xbox, kPadInRightMotor, kCtFloat);
    const MotorCase cases[] = {
        {1.5f, -0.2f, 65535, 0},
        {0.5f, 1.0f, 32767, 65535},
        {std::numeric_limits<float>::quiet_NaN(), 0.25f, 0, 16383},
    };
    Connect(true);
    for (const MotorCase& entry : cases)
    {
        left->floatValue = entry.left;
        right->floatValue = entry.right;
        Trigger(kPadInRightMotor);
        EXPECT_EQ(pad->lowMotor, entry.low) << entry.left;
        EXPECT_EQ(pad->highMotor, entry.high) << entry.right;
    }
}

TEST_F(XBox360Test, LinkedMotorsApplyOnConnecting)
{
    RecordingInst* left = Source(xbox, kPadInLeftMotor, kCtFloat);
    left->floatValue = 1;
    Connect(true);
    EXPECT_EQ(pad->rumbles, 1);
    EXPECT_EQ(pad->lowMotor, 65535);
}

TEST_F(XBox360Test, UnpluggingDisconnectsOnTheNextTickAndTriggersEveryOutput)
{
    Connect(true);
    pad->Press(PadButton::B, true);
    xbox->Tick();
    watcher->triggers.clear();
    pad->attached = false;
    xbox->Tick();
    EXPECT_FALSE(xbox->IsConnected());
    std::vector<int> all(kPadOutLast + 1);
    for (int output = 0; output <= kPadOutLast; ++output)
        all[output] = output;
    EXPECT_EQ(TriggeredInputs(watcher), all);
    EXPECT_FALSE(xbox->R2L_GetBoolean(0, 2));
    // Later ticks do nothing.
    xbox->Tick();
    EXPECT_EQ(TriggeredInputs(watcher), all);
}

TEST_F(XBox360Test, WithoutTheLibraryTheMessageShowsOnceAndNothingOpens)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    ScopedHiddenSystemDriverLibraries hidden;
    Connect(true);
    Connect(true);
    EXPECT_FALSE(xbox->IsConnected());
    EXPECT_EQ(controllers.padOpens, 0);
    std::vector<platform::RecordedMessageBox> boxes = TakeShownMessageBoxes(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetDriverCheckMessage(DriverCheck::XInput));
    EXPECT_EQ(Count(0), 2);
}

TEST_F(XBox360Test, InputZeroCountsAsUnlinked)
{
    EXPECT_FALSE(xbox->IsInputLinked(kPadInUserIndex));
    EXPECT_TRUE(xbox->IsInputLinked(kPadInConnect));
    EXPECT_FALSE(xbox->IsInputLinked(kPadInLeftMotor));
}

} // namespace
