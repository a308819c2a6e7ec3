#pragma once
// An Xbox 360 pad in the XInput shape: a user index (0 to 3, -1 when closed) and the pad's
// state block, read from the game controller back end's pad at that position.

#include <cstdint>
#include <memory>

namespace platform
{
class IGamePad;
}

// Button bits of the XInput button word.
constexpr uint16_t kXInputDpadUp = 0x0001;
constexpr uint16_t kXInputDpadDown = 0x0002;
constexpr uint16_t kXInputDpadLeft = 0x0004;
constexpr uint16_t kXInputDpadRight = 0x0008;
constexpr uint16_t kXInputStart = 0x0010;
constexpr uint16_t kXInputBack = 0x0020;
constexpr uint16_t kXInputLeftThumb = 0x0040;
constexpr uint16_t kXInputRightThumb = 0x0080;
constexpr uint16_t kXInputLeftShoulder = 0x0100;
constexpr uint16_t kXInputRightShoulder = 0x0200;
constexpr uint16_t kXInputA = 0x1000;
constexpr uint16_t kXInputB = 0x2000;
constexpr uint16_t kXInputX = 0x4000;
constexpr uint16_t kXInputY = 0x8000;

struct XInputPadState
{
    // Rises whenever the pad's state changes.
    uint32_t packetNumber = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    // -32768 to 32767, y growing upwards.
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

class CXInputPad
{
public:
    // User indexes a pad can have.
    static constexpr int kUserCount = 4;

    CXInputPad();
    ~CXInputPad();
    CXInputPad(const CXInputPad&) = delete;
    CXInputPad& operator=(const CXInputPad&) = delete;

    // A negative index closes; otherwise reads the pad of the index, keeping the index when
    // that succeeds (true) and closing when it fails.
    bool Open(int index);
    // Reads the open pad's state; false when none is open or the pad is gone.
    bool Poll();
    // Motor speeds from 0 to 1, applied as value * 65535 (truncated), on an open pad.
    void SetVibration(float left, float right);

    const XInputPadState& GetState() const { return m_state; }
    int GetUserIndex() const { return m_userIndex; }

private:
    std::unique_ptr<platform::IGamePad> m_pad;
    XInputPadState m_state;
    int m_userIndex = -1;
};
