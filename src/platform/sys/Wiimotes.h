#pragma once
// Wiimotes with their infra-red camera and nunchuck. The back end is libxwiimote, loaded by
// its name from the driver library table when a Wiimote connects; without it no Wiimote is
// found. Reports are taken in when the state is refreshed, on the caller's thread. Tests
// install a kit of their own.

#include <array>
#include <cstdint>
#include <memory>

namespace platform
{

// The bits of the Wiimote's core button word.
constexpr uint16_t kWiimoteLeft = 1u << 0;
constexpr uint16_t kWiimoteRight = 1u << 1;
constexpr uint16_t kWiimoteDown = 1u << 2;
constexpr uint16_t kWiimoteUp = 1u << 3;
constexpr uint16_t kWiimotePlus = 1u << 4;
constexpr uint16_t kWiimoteTwo = 1u << 8;
constexpr uint16_t kWiimoteOne = 1u << 9;
constexpr uint16_t kWiimoteB = 1u << 10;
constexpr uint16_t kWiimoteA = 1u << 11;
constexpr uint16_t kWiimoteMinus = 1u << 12;
constexpr uint16_t kWiimoteHome = 1u << 15;

struct WiimoteMotion
{
    // In units of g.
    float accelerationX = 0;
    float accelerationY = 0;
    float accelerationZ = 0;
    // Degrees, from the direction of gravity.
    float pitch = 0;
    float roll = 0;
};

struct WiimoteDot
{
    bool visible = false;
    // 0 to 1 across the camera's view.
    float x = 0;
    float y = 0;
};

struct NunchuckState
{
    bool connected = false;
    bool c = false;
    bool z = false;
    // -1 to 1.
    float joystickX = 0;
    float joystickY = 0;
    WiimoteMotion motion;
};

struct WiimoteState
{
    bool connected = false;
    uint16_t buttons = 0;
    WiimoteMotion motion;
    std::array<WiimoteDot, 4> dots;
    NunchuckState nunchuck;
};

class IWiimote
{
public:
    virtual ~IWiimote() = default;
    // Connects to the first Wiimote that no other object holds; false when there is none.
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    // LED i + 1 lights for bit i.
    virtual void SetLeds(uint8_t mask) = 0;
    virtual void SetRumble(bool on) = 0;
    // True once the connected Wiimote stopped answering.
    virtual bool IsConnectionLost() = 0;
    // Takes in what the Wiimote reported since the last refresh; true when the state changed.
    virtual bool RefreshState() = 0;
    virtual const WiimoteState& GetState() const = 0;
};

class IWiimoteKit
{
public:
    virtual ~IWiimoteKit() = default;
    virtual std::unique_ptr<IWiimote> CreateWiimote() = 0;
};

// The kit in use: the libxwiimote one unless a test installed another.
IWiimoteKit& GetWiimoteKit();
// Installs a kit (not owned); null puts the libxwiimote one back.
void SetWiimoteKit(IWiimoteKit* kit);

} // namespace platform
