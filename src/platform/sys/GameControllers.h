#pragma once
// Game controllers: pads of the standard layout (fifteen buttons, two sticks, two triggers and
// two rumble motors) and plain joysticks (axes, hats and buttons). The back end is SDL2,
// loaded by its name from the driver library table when first needed and bound by name; no
// display is needed. Tests install a back end of their own.
//
// Every call comes from one thread at a time (the user-interface thread).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

enum class PadButton
{
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count,
};

enum class PadAxis
{
    LeftX,
    LeftY,
    RightX,
    RightY,
    LeftTrigger,
    RightTrigger,
    Count,
};

struct PadReading
{
    // Bit b is set while the button numbered b (PadButton) is down.
    uint32_t buttons = 0;
    // Sticks from -32768 to 32767, y growing downwards; triggers from 0 to 32767.
    std::array<int16_t, static_cast<size_t>(PadAxis::Count)> axes{};

    bool IsDown(PadButton button) const { return (buttons >> static_cast<int>(button)) & 1; }
};

// The directions of a hat byte; 0 is centred.
constexpr uint8_t kHatUp = 0x01;
constexpr uint8_t kHatRight = 0x02;
constexpr uint8_t kHatDown = 0x04;
constexpr uint8_t kHatLeft = 0x08;

struct JoystickReading
{
    // From -32768 to 32767.
    std::vector<int16_t> axes;
    std::vector<uint8_t> hats;
    std::vector<bool> buttons;
};

struct JoystickInfo
{
    // Windows-1252.
    std::string name;
    // Identifies the kind of device (bus, vendor, product, version).
    std::array<uint8_t, 16> guid{};
};

class IGamePad
{
public:
    virtual ~IGamePad() = default;
    // The pad's present state; false once the pad is gone.
    virtual bool Read(PadReading& reading) = 0;
    // Low- and high-frequency motor speeds; false when the pad has no motors.
    virtual bool SetRumble(uint16_t low, uint16_t high) = 0;
};

class IJoystick
{
public:
    virtual ~IJoystick() = default;
    // The joystick's present state; false once the joystick is gone.
    virtual bool Read(JoystickReading& reading) = 0;
};

class IGameControllerSystem
{
public:
    virtual ~IGameControllerSystem() = default;
    // The pad at the position among the attached pads (0 the first); null when there is none.
    virtual std::unique_ptr<IGamePad> OpenPad(int position) = 0;
    // The attached joysticks, pads among them, in a stable order.
    virtual std::vector<JoystickInfo> ListJoysticks() = 0;
    // The joystick at the position of that list; null when it cannot be opened.
    virtual std::unique_ptr<IJoystick> OpenJoystick(int position) = 0;
};

// The back end in use: the SDL2 one unless a test installed another.
IGameControllerSystem& GetGameControllerSystem();
// Installs a back end (not owned); null puts the SDL2 one back.
void SetGameControllerSystem(IGameControllerSystem* system);

} // namespace platform
