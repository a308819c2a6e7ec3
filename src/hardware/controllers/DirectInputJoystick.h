#pragma once
// A joystick in the DirectInput shape: opened by its instance identifier (or the first one
// attached), polled into the 80-byte DirectInput joystick state, and listed with product
// names and identifier texts. The identifier of a joystick is the back end's 16-byte device
// identifier read as a GUID; two joysticks of one make share it, and the first of them opens.

#include "platform/Guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class IJoystick;
struct JoystickInfo;
struct JoystickReading;
} // namespace platform

// The DirectInput joystick state: axes from 0 to 65535 (0 for an axis the device lacks),
// hats in hundredths of a degree clockwise from north (0xFFFFFFFF centred), buttons 0x80 when
// pressed.
struct DirectInputJoystickState
{
    int32_t lX = 0;
    int32_t lY = 0;
    int32_t lZ = 0;
    int32_t lRx = 0;
    int32_t lRy = 0;
    int32_t lRz = 0;
    int32_t slider[2] = {};
    uint32_t pov[4] = {};
    uint8_t button[32] = {};
};
static_assert(sizeof(DirectInputJoystickState) == 80);

constexpr uint32_t kPovCentred = 0xFFFFFFFF;

// Axes 0 to 5 become lX to lRz and 6 and 7 the sliders, hats 0 to 3 the hats, buttons 0 to 31
// the buttons.
void FillJoystickState(const platform::JoystickReading& reading, DirectInputJoystickState& state);
platform::Guid JoystickInstanceGuid(const platform::JoystickInfo& joystick);

class CDirectInputJoystick
{
public:
    CDirectInputJoystick();
    ~CDirectInputJoystick();
    CDirectInputJoystick(const CDirectInputJoystick&) = delete;
    CDirectInputJoystick& operator=(const CDirectInputJoystick&) = delete;

    // Releases what it holds, then opens the joystick of the instance, or the first attached
    // one without an instance; false when there is none.
    bool Open(const platform::Guid* instance);
    void Close();
    // Reads the open joystick; null when none is open or it is gone.
    const DirectInputJoystickState* Poll();

private:
    std::unique_ptr<platform::IJoystick> m_device;
    DirectInputJoystickState m_state;
};

// Empties both lists and fills them with each attached joystick's product name and instance
// identifier text, in the back end's order. True: the enumeration ran.
bool ListDirectInputJoysticks(std::vector<std::string>& names, std::vector<std::string>& guids);
