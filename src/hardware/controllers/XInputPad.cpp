/*
 * Reads a game controller through the platform back end and reshapes each reading into an
 * XInput-style state block. Open takes the back end's pad at the index and proves it with one
 * Poll; later polls convert buttons, sticks and triggers and compare the result with the stored
 * state, so the packet number moves only when an input did. Vibration goes the other way, straight
 * to the open pad. Closing leaves the last state in place.
 */
#include "hardware/controllers/XInputPad.h"

#include "platform/sys/GameControllers.h"

#include <algorithm>

namespace
{

using platform::PadAxis;
using platform::PadButton;

struct ButtonBit
{
    PadButton button;
    uint16_t bit;
};

constexpr ButtonBit kButtonBits[] = {
    {PadButton::A, kXInputA},
    {PadButton::B, kXInputB},
    {PadButton::X, kXInputX},
    {PadButton::Y, kXInputY},
    {PadButton::DpadUp, kXInputDpadUp},
    {PadButton::DpadDown, kXInputDpadDown},
    {PadButton::DpadLeft, kXInputDpadLeft},
    {PadButton::DpadRight, kXInputDpadRight},
    {PadButton::LeftShoulder, kXInputLeftShoulder},
    {PadButton::RightShoulder, kXInputRightShoulder},
    {PadButton::Start, kXInputStart},
    {PadButton::Back, kXInputBack},
    {PadButton::LeftStick, kXInputLeftThumb},
    {PadButton::RightStick, kXInputRightThumb},
};

int16_t Axis(const platform::PadReading& reading, PadAxis axis)
{
    return reading.axes[static_cast<size_t>(axis)];
}

// A y axis that grows downwards turned upwards, the centre kept: -32768 becomes 32767.
int16_t Upwards(int16_t value)
{
    // The negation runs in 32 bits, where 32768 still fits; the cap then brings it back into the
    // int16_t range.
    return static_cast<int16_t>(std::min(-int32_t{value}, 32767));
}

// 0 to 32767 as 0 to 255.
uint8_t TriggerByte(int16_t value)
{
    // Negative readings count as 0, and the shift divides by 128: 16384 gives 128, 32767 gives
    // 255.
    return static_cast<uint8_t>(std::max<int16_t>(value, 0) >> 7);
}

XInputPadState ToXInput(const platform::PadReading& reading, uint32_t packetNumber)
{
    XInputPadState state;
    state.packetNumber = packetNumber;
    for (const ButtonBit& entry : kButtonBits)
        if (reading.IsDown(entry.button))
            state.buttons |= entry.bit;
    state.leftTrigger = TriggerByte(Axis(reading, PadAxis::LeftTrigger));
    state.rightTrigger = TriggerByte(Axis(reading, PadAxis::RightTrigger));
    state.thumbLX = Axis(reading, PadAxis::LeftX);
    state.thumbLY = Upwards(Axis(reading, PadAxis::LeftY));
    state.thumbRX = Axis(reading, PadAxis::RightX);
    state.thumbRY = Upwards(Axis(reading, PadAxis::RightY));
    return state;
}

bool SameInput(const XInputPadState& a, const XInputPadState& b)
{
    // The packet number stays out of the comparison, since this answer decides whether it rises.
    return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger &&
           a.rightTrigger == b.rightTrigger && a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY &&
           a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

} // namespace

CXInputPad::CXInputPad() = default;

CXInputPad::~CXInputPad() = default;

bool CXInputPad::Open(int index)
{
    m_pad.reset();
    m_userIndex = -1;
    if (index < 0 || index >= kUserCount)
        return false;
    m_pad = platform::GetGameControllerSystem().OpenPad(index);
    m_userIndex = index;
    // A pad that cannot be read at once counts as not opened, so a failure leaves the index at -1.
    if (!Poll())
    {
        m_pad.reset();
        m_userIndex = -1;
        return false;
    }
    return true;
}

bool CXInputPad::Poll()
{
    platform::PadReading reading;
    if (m_pad == nullptr || !m_pad->Read(reading))
        return false;
    // The old number is carried over, so an unchanged poll keeps it and a changed one adds exactly
    // 1.
    XInputPadState state = ToXInput(reading, m_state.packetNumber);
    if (!SameInput(state, m_state))
        ++state.packetNumber;
    m_state = state;
    return true;
}

void CXInputPad::SetVibration(float left, float right)
{
    if (m_userIndex < 0 || m_pad == nullptr)
        return;
    // Callers keep both values within 0 to 1, as nothing here clamps them before the 16-bit cast.
    // 0.5 gives 32767.
    m_pad->SetRumble(static_cast<uint16_t>(left * 65535), static_cast<uint16_t>(right * 65535));
}
