// The SDL2 back end of the game controllers, read through a virtual pad that SDL itself
// provides: no device and no display are needed.
#include "platform/sys/GameControllers.h"
#include "platform/sys/SharedLibrary.h"

#include <gtest/gtest.h>

namespace
{

using platform::PadAxis;
using platform::PadButton;

// SDL's joystick type of a virtual device with the standard pad layout.
constexpr int kVirtualPad = 1;

// SDL functions looked up by name at run time, so the test needs no SDL headers or linking. The
// signatures must match SDL's C functions, because the cast in Bind hides a mismatch from the
// compiler. A void pointer stands for SDL's joystick handle.
struct VirtualDevices
{
    int (*Attach)(int type, int axes, int buttons, int hats);
    int (*Detach)(int index);
    void* (*Open)(int index);
    void (*Close)(void* joystick);
    int (*SetAxis)(void* joystick, int axis, int16_t value);
    int (*SetButton)(void* joystick, int button, uint8_t value);
    int (*SetHat)(void* joystick, int hat, uint8_t value);
};

// Fills the slot through a reference instead of returning it, because ASSERT_NE can only be used
// in a function that returns void. T is deduced from the slot, which gives the cast its type.
template <typename T> void Bind(platform::LibraryHandle library, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(platform::FindLibrarySymbol(library, name));
    ASSERT_NE(slot, nullptr) << name;
}

TEST(SdlGameControllers, AVirtualPadReadsAsPadAndAsJoystickUntilItGoes)
{
    platform::LibraryHandle library = platform::LoadSharedLibrary("libSDL2-2.0.so.0");
    if (library == nullptr)
        GTEST_SKIP() << "SDL2 is not installed";
    VirtualDevices sdl{};
    Bind(library, "SDL_JoystickAttachVirtual", sdl.Attach);
    Bind(library, "SDL_JoystickDetachVirtual", sdl.Detach);
    Bind(library, "SDL_JoystickOpen", sdl.Open);
    Bind(library, "SDL_JoystickClose", sdl.Close);
    Bind(library, "SDL_JoystickSetVirtualAxis", sdl.SetAxis);
    Bind(library, "SDL_JoystickSetVirtualButton", sdl.SetButton);
    Bind(library, "SDL_JoystickSetVirtualHat", sdl.SetHat);

    // The back end must work on the same loaded SDL as the pointers above, since the device
    // attached through them has to show up in its list.
    platform::IGameControllerSystem& system = platform::GetGameControllerSystem();
    // The first call starts SDL's controller part; this machine has no controller of its own.
    std::vector<platform::JoystickInfo> before = system.ListJoysticks();
    // Six axes, fifteen buttons and one hat, the sizes checked in the raw reading below. SDL
    // returns the new device's index, or a negative number on failure.
    int index = sdl.Attach(kVirtualPad, 6, 15, 1);
    ASSERT_GE(index, 0);
    std::vector<platform::JoystickInfo> joysticks = system.ListJoysticks();
    ASSERT_EQ(joysticks.size(), before.size() + 1);
    EXPECT_EQ(joysticks[static_cast<size_t>(index)].name, "Virtual Controller");

    // SDL's setters take an opened joystick, not an index, so the test holds a handle of its own.
    // SDL applies the values at its next joystick update, so the reads below have to bring one
    // about.
    void* device = sdl.Open(index);
    ASSERT_NE(device, nullptr);
    sdl.SetAxis(device, 0, -32768);
    sdl.SetAxis(device, 1, 32767);
    sdl.SetButton(device, 0, 1);
    sdl.SetHat(device, 0, platform::kHatRight);

    // The count from before attaching is the position of the new pad: 0 when no other controller
    // is present.
    std::unique_ptr<platform::IGamePad> pad = system.OpenPad(static_cast<int>(before.size()));
    ASSERT_NE(pad, nullptr);
    platform::PadReading reading;
    ASSERT_TRUE(pad->Read(reading));
    EXPECT_TRUE(reading.IsDown(PadButton::A));
    EXPECT_FALSE(reading.IsDown(PadButton::B));
    EXPECT_EQ(reading.axes[static_cast<size_t>(PadAxis::LeftX)], -32768);
    EXPECT_EQ(reading.axes[static_cast<size_t>(PadAxis::LeftY)], 32767);

    std::unique_ptr<platform::IJoystick> joystick = system.OpenJoystick(index);
    ASSERT_NE(joystick, nullptr);
    platform::JoystickReading raw;
    ASSERT_TRUE(joystick->Read(raw));
    EXPECT_EQ(raw.axes.size(), 6u);
    EXPECT_EQ(raw.axes[0], -32768);
    // The joystick view keeps the hat as a direction byte and gives the axes and buttons as plain
    // lists, where the pad view names them.
    EXPECT_EQ(raw.hats, std::vector<uint8_t>{platform::kHatRight});
    ASSERT_EQ(raw.buttons.size(), 15u);
    EXPECT_TRUE(raw.buttons[0]);
    EXPECT_FALSE(raw.buttons[1]);

    // Positions past the attached devices open nothing.
    EXPECT_EQ(system.OpenPad(static_cast<int>(before.size()) + 1), nullptr);
    EXPECT_EQ(system.OpenJoystick(static_cast<int>(joysticks.size())), nullptr);
    EXPECT_EQ(system.OpenPad(-1), nullptr);

    // The test's own handle is closed before the device is detached. The pad and joystick objects
    // still exist after that, but their reads must fail, and the list shrinks to its earlier size.
    sdl.Close(device);
    sdl.Detach(index);
    EXPECT_FALSE(pad->Read(reading));
    EXPECT_FALSE(joystick->Read(raw));
    EXPECT_EQ(system.ListJoysticks().size(), before.size());
    // Comes after the last call through the sdl pointers, which may not be used once the library
    // is released.
    platform::FreeSharedLibrary(library);
}

} // namespace
