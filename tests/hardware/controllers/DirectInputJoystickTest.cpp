// The joystick wrapper and list over a fake back end: names and identifier texts, opening by
// identifier, and axes, hats and buttons in the 80-byte DirectInput layout.
#include "hardware/controllers/DirectInputJoystick.h"

#include "engine/Helpers.h"
#include "support/FakeControllers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using platform::kHatDown;
using platform::kHatLeft;
using platform::kHatRight;
using platform::kHatUp;

TEST(DirectInputJoystick, TheListGivesNamesAndIdentifierTexts)
{
    FakeGameControllerSystem controllers;
    controllers.AddJoystick("Stick", 0x11);
    std::shared_ptr<FakeJoystick> wheel = controllers.AddJoystick("Wheel", 0);
    // Bytes 0 to 15 in order make any swapping visible: the first four come out as 03020100, while
    // the last eight keep their order.
    for (uint8_t i = 0; i < 16; ++i)
        wheel->info.guid[i] = i;
    // The old entries must disappear, since the function replaces the contents of both lists and
    // does not append to them.
    std::vector<std::string> names{"old"};
    std::vector<std::string> guids{"old"};
    EXPECT_TRUE(ListDirectInputJoysticks(names, guids));
    EXPECT_EQ(names, (std::vector<std::string>{"Stick", "Wheel"}));
    // The first three fields little-endian, as a GUID lies in memory.
    EXPECT_EQ(guids, (std::vector<std::string>{"{11111111-1111-1111-1111-111111111111}",
                                               "{03020100-0504-0706-0809-0A0B0C0D0E0F}"}));
    controllers.joysticks.clear();
    // Finding no joystick still counts as success, with both lists emptied.
    EXPECT_TRUE(ListDirectInputJoysticks(names, guids));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(guids.empty());
}

// Null opens the first joystick listed, an identifier the one whose GUID matches. A failed open
// also drops the joystick opened before it, so Poll then answers null.
TEST(DirectInputJoystick, OpensTheFirstOrTheOneOfTheIdentifier)
{
    FakeGameControllerSystem controllers;
    CDirectInputJoystick joystick;
    EXPECT_FALSE(joystick.Open(nullptr));
    EXPECT_EQ(joystick.Poll(), nullptr);

    std::shared_ptr<FakeJoystick> first = controllers.AddJoystick("First", 0x01);
    std::shared_ptr<FakeJoystick> second = controllers.AddJoystick("Second", 0x02);
    // Different buttons tell the devices apart: button 0 down means First, button 1 down means
    // Second.
    first->reading.buttons = {true};
    second->reading.buttons = {false, true};
    ASSERT_TRUE(joystick.Open(nullptr));
    EXPECT_EQ(joystick.Poll()->button[0], 0x80);

    platform::Guid guid;
    // The 0x02 given to AddJoystick fills the whole GUID, so this text names Second. The 03 text
    // further down matches no device.
    ASSERT_TRUE(StringToGuid("{02020202-0202-0202-0202-020202020202}", guid));
    ASSERT_TRUE(joystick.Open(&guid));
    const DirectInputJoystickState* state = joystick.Poll();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->button[0], 0);
    EXPECT_EQ(state->button[1], 0x80);

    ASSERT_TRUE(StringToGuid("{03030303-0303-0303-0303-030303030303}", guid));
    EXPECT_FALSE(joystick.Open(&guid));
    EXPECT_EQ(joystick.Poll(), nullptr);

    ASSERT_TRUE(joystick.Open(nullptr));
    // The device goes away while it is open, and Poll answers null just as it does after Close.
    first->attached = false;
    EXPECT_EQ(joystick.Poll(), nullptr);
    joystick.Close();
    EXPECT_EQ(joystick.Poll(), nullptr);
}

// Pairs a hat byte, made of direction bits, with the angle expected for it, counted clockwise from
// up.
struct HatCase
{
    uint8_t hat;
    uint32_t pov;
};

TEST(DirectInputJoystick, AStateReadMapsAxesHatsAndButtons)
{
    FakeGameControllerSystem controllers;
    std::shared_ptr<FakeJoystick> device = controllers.AddJoystick("Pad", 0x05);
    // An axis moves from signed to unsigned by adding 32768: -32768 gives 0, 0 gives 32768 and
    // -100 gives 32668. The first eight values go in order to lX, lY, lZ, lRx, lRy, lRz and the
    // two sliders; the ninth has no place in the state.
    device->reading.axes = {-32768, 32767, 0, -1, 100, -100, 1, 2, 3};
    device->reading.hats = {kHatUp, kHatDown | kHatLeft, 0};
    // Forty buttons meet a layout of 32: button 31 is the last one kept, and button 35, though
    // down, has no place in it.
    device->reading.buttons.assign(40, false);
    device->reading.buttons[0] = true;
    device->reading.buttons[31] = true;
    device->reading.buttons[35] = true;
    CDirectInputJoystick joystick;
    ASSERT_TRUE(joystick.Open(nullptr));
    const DirectInputJoystickState* state = joystick.Poll();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->lX, 0);
    EXPECT_EQ(state->lY, 65535);
    EXPECT_EQ(state->lZ, 32768);
    EXPECT_EQ(state->lRx, 32767);
    EXPECT_EQ(state->lRy, 32868);
    EXPECT_EQ(state->lRz, 32668);
    EXPECT_EQ(state->slider[0], 32769);
    EXPECT_EQ(state->slider[1], 32770);
    EXPECT_EQ(state->pov[0], 0u);
    EXPECT_EQ(state->pov[1], 22500u);
    EXPECT_EQ(state->pov[2], kPovCentred);
    // A hat the device lacks is centred.
    EXPECT_EQ(state->pov[3], kPovCentred);
    for (int button = 0; button < 32; ++button)
        EXPECT_EQ(state->button[button], button == 0 || button == 31 ? 0x80 : 0) << button;

    // The layout: 8 axes, 4 hats, 32 buttons in 80 bytes.
    uint8_t bytes[80];
    // The raw bytes pin the offsets: eight axes of 4 bytes fill 0 to 31, four hats of 4 bytes fill
    // 32 to 47, and the buttons take one byte each from 48 to 79.
    std::memcpy(bytes, state, sizeof(bytes));
    EXPECT_EQ(bytes[4 * 1 + 0], 0xFF);  // lY low byte
    EXPECT_EQ(bytes[32 + 4 * 2], 0xFF); // pov[2] low byte
    EXPECT_EQ(bytes[48], 0x80);         // button 0
    EXPECT_EQ(bytes[79], 0x80);         // button 31
}

TEST(DirectInputJoystick, HatBytesBecomeHundredthsOfADegree)
{
    // Two neighbouring directions give the angle halfway between them, so up with right is 4500.
    // Up with down has no angle and counts as centred, as does a hat with no direction at all.
    const HatCase cases[] = {
        {0, kPovCentred},
        {kHatUp, 0},
        {kHatUp | kHatRight, 4500},
        {kHatRight, 9000},
        {kHatDown | kHatRight, 13500},
        {kHatDown, 18000},
        {kHatDown | kHatLeft, 22500},
        {kHatLeft, 27000},
        {kHatUp | kHatLeft, 31500},
        {kHatUp | kHatDown, kPovCentred},
    };
    for (const HatCase& entry : cases)
    {
        platform::JoystickReading reading;
        reading.hats = {entry.hat};
        DirectInputJoystickState state;
        FillJoystickState(reading, state);
        EXPECT_EQ(state.pov[0], entry.pov) << int(entry.hat);
    }
}

TEST(DirectInputJoystick, AxesTheDeviceLacksStayZero)
{
    platform::JoystickReading reading;
    reading.axes = {5};
    DirectInputJoystickState state;
    // A leftover value that the fill must overwrite. The reading has one axis, so lX becomes 5 +
    // 32768 = 32773, while lY and the last slider become 0, not the 32768 of an axis at rest.
    state.lY = 7;
    FillJoystickState(reading, state);
    EXPECT_EQ(state.lX, 32773);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.slider[1], 0);
}

} // namespace
