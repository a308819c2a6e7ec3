/*
 * Finds, opens and polls attached joysticks and converts each reading to the DirectInput state
 * layout. Open matches the identifier that JoystickInstanceGuid builds from the back end's bytes,
 * the same one ListDirectInputJoysticks hands out as text, and keeps the device it opens. Poll
 * then reads that device and passes the reading through FillJoystickState into the one state
 * buffer the object owns.
 */
#include "hardware/controllers/DirectInputJoystick.h"

#include "engine/Helpers.h"
#include "platform/sys/GameControllers.h"

#include <algorithm>
#include <cstring>

namespace
{

// Hundredths of a degree of each hat byte (up 1, right 2, down 4, left 8); 0 is centred and
// so is any byte naming opposite directions.
uint32_t PovOfHat(uint8_t hat)
{
    using namespace platform;
    switch (hat)
    {
    case kHatUp:
        return 0;
    case kHatUp | kHatRight:
        return 4500;
    case kHatRight:
        return 9000;
    case kHatDown | kHatRight:
        return 13500;
    case kHatDown:
        return 18000;
    case kHatDown | kHatLeft:
        return 22500;
    case kHatLeft:
        return 27000;
    case kHatUp | kHatLeft:
        return 31500;
    default:
        return kPovCentred;
    }
}

// -32768 to 32767 as 0 to 65535.
int32_t AxisValue(int16_t axis)
{
    // Widened before adding, since the sum passes the 16-bit range: -32768 gives 0, 0 gives 32768
    // and 32767 gives 65535.
    return int32_t{axis} + 32768;
}

} // namespace

void FillJoystickState(const platform::JoystickReading& reading, DirectInputJoystickState& state)
{
    state = DirectInputJoystickState{};
    int32_t* axes[] = {&state.lX,  &state.lY,  &state.lZ,        &state.lRx,
                       &state.lRy, &state.lRz, &state.slider[0], &state.slider[1]};
    for (size_t axis = 0; axis < std::min(std::size(axes), reading.axes.size()); ++axis)
        *axes[axis] = AxisValue(reading.axes[axis]);
    // Runs over all four hats, not just those present, because the zero left by the reset would
    // read as a hat held up.
    for (size_t hat = 0; hat < std::size(state.pov); ++hat)
        state.pov[hat] = hat < reading.hats.size() ? PovOfHat(reading.hats[hat]) : kPovCentred;
    for (size_t button = 0; button < std::min(std::size(state.button), reading.buttons.size());
         ++button)
        state.button[button] = reading.buttons[button] ? 0x80 : 0;
}

platform::Guid JoystickInstanceGuid(const platform::JoystickInfo& joystick)
{
    // The bytes in the order of a GUID in memory: three little-endian fields, eight bytes.
    const uint8_t* b = joystick.guid.data();
    platform::Guid guid;
    // Widened before shifting, so a high byte of 0x80 or more never lands in a sign bit. Bytes 01
    // 02 03 04 give 0x04030201.
    guid.data1 = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    guid.data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
    guid.data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
    std::memcpy(guid.data4, b + 8, sizeof(guid.data4));
    return guid;
}

CDirectInputJoystick::CDirectInputJoystick() = default;

// Defined here because the header only declares IJoystick, and unique_ptr needs the full type to
// delete it.
CDirectInputJoystick::~CDirectInputJoystick() = default;

bool CDirectInputJoystick::Open(const platform::Guid* instance)
{
    Close();
    platform::IGameControllerSystem& system = platform::GetGameControllerSystem();
    std::vector<platform::JoystickInfo> joysticks = system.ListJoysticks();
    for (size_t position = 0; position < joysticks.size(); ++position)
    {
        if (instance != nullptr && JoystickInstanceGuid(joysticks[position]) != *instance)
            continue;
        // The position in the list just fetched is the index to open. A failed open ends the
        // search.
        m_device = system.OpenJoystick(static_cast<int>(position));
        return m_device != nullptr;
    }
    return false;
}

void CDirectInputJoystick::Close()
{
    m_device.reset();
    m_state = DirectInputJoystickState{};
}

// The result points into this object: the next good Poll overwrites it and Close clears it. A
// failed read leaves the device held.
const DirectInputJoystickState* CDirectInputJoystick::Poll()
{
    platform::JoystickReading reading;
    if (m_device == nullptr || !m_device->Read(reading))
        return nullptr;
    FillJoystickState(reading, m_state);
    return &m_state;
}

bool ListDirectInputJoysticks(std::vector<std::string>& names, std::vector<std::string>& guids)
{
    names.clear();
    guids.clear();
    for (const platform::JoystickInfo& joystick :
         platform::GetGameControllerSystem().ListJoysticks())
    {
        names.push_back(joystick.name);
        guids.push_back(GuidToString(JoystickInstanceGuid(joystick)));
    }
    return true;
}
