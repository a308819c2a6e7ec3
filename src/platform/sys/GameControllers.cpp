/*
 * Reads game pads and joysticks through SDL2, which is loaded at run time and called through a
 * table of function pointers instead of being linked. A request to open or list devices first
 * obtains that table, and the first success starts SDL's game controller part for the rest of the
 * process. The devices handed out keep a reference to the table and own their SDL handle, which
 * they close on destruction. Since SDL's event delivery is turned off, each reading first asks SDL
 * to update its state. A caller can install another controller system, which then takes the place
 * of the SDL one.
 */
#include "platform/sys/GameControllers.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <mutex>

namespace platform
{

namespace
{

// The few SDL2 declarations used, bound by name: SDL's stable C interface.
struct SdlJoystick;
struct SdlGameController;
// Returned by value from SDL, so its size and layout must match SDL's own 16-byte GUID for the
// call to work.
struct SdlGuid
{
    uint8_t data[16];
};
// Starting the game controller part also starts SDL's joystick part, so this one flag serves the
// pads and the plain joysticks.
constexpr uint32_t kSdlInitGameController = 0x00002000u;
constexpr int kSdlIgnore = 0;
constexpr const char* kSdlHintBackgroundEvents = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";
constexpr const char* kSdlHintNoSignalHandlers = "SDL_NO_SIGNAL_HANDLERS";
// Rumble lasts until changed; SDL caps a rumble's length at this many milliseconds.
constexpr uint32_t kSdlLongestRumble = 0xFFFF;

// The signatures must be kept equal to SDL's by hand: the symbols are found by name and cast to
// the slot's type, so the compiler can't notice a mismatch. SDL's boolean results are declared as
// int here.
struct SdlFunctions
{
    int (*InitSubSystem)(uint32_t);
    int (*JoystickEventState)(int);
    int (*GameControllerEventState)(int);
    int (*SetHint)(const char*, const char*);
    const char* (*GetError)();
    int (*NumJoysticks)();
    void (*JoystickUpdate)();
    const char* (*JoystickNameForIndex)(int);
    SdlGuid (*JoystickGetDeviceGUID)(int);
    SdlJoystick* (*JoystickOpen)(int);
    void (*JoystickClose)(SdlJoystick*);
    int (*JoystickGetAttached)(SdlJoystick*);
    int (*JoystickNumAxes)(SdlJoystick*);
    int (*JoystickNumHats)(SdlJoystick*);
    int (*JoystickNumButtons)(SdlJoystick*);
    int16_t (*JoystickGetAxis)(SdlJoystick*, int);
    uint8_t (*JoystickGetHat)(SdlJoystick*, int);
    uint8_t (*JoystickGetButton)(SdlJoystick*, int);
    int (*IsGameController)(int);
    SdlGameController* (*GameControllerOpen)(int);
    void (*GameControllerClose)(SdlGameController*);
    void (*GameControllerUpdate)();
    int (*GameControllerGetAttached)(SdlGameController*);
    uint8_t (*GameControllerGetButton)(SdlGameController*, int);
    int16_t (*GameControllerGetAxis)(SdlGameController*, int);
    int (*GameControllerRumble)(SdlGameController*, uint16_t, uint16_t, uint32_t);
};

// Pairs an exported name with the table slot it fills. T is taken from the slot, so the cast in
// Bind follows the declaration in SdlFunctions.
template <typename T> struct SdlSymbol
{
    const char* name;
    T SdlFunctions::*slot;
};
// Spelled out: not every compiler deduces the arguments of an aggregate template.
template <typename T> SdlSymbol(const char*, T SdlFunctions::*) -> SdlSymbol<T>;

// Binds one function pointer by its exported name; false when the library lacks it.
template <typename T>
bool Bind(LibraryHandle library, SdlFunctions& functions, const SdlSymbol<T>& symbol)
{
    void* address = FindLibrarySymbol(library, symbol.name);
    functions.*symbol.slot = reinterpret_cast<T>(address);
    return address != nullptr;
}

// The fold runs left to right and stops at the first missing name, leaving the later slots as they
// were. A table for which this returned false must therefore not be called through.
template <typename... T>
bool BindAll(LibraryHandle library, SdlFunctions& functions, const SdlSymbol<T>&... symbols)
{
    return (Bind(library, functions, symbols) && ...);
}

bool BindSdl(LibraryHandle library, SdlFunctions& f)
{
    using S = SdlFunctions;
    return BindAll(library, f, SdlSymbol{"SDL_InitSubSystem", &S::InitSubSystem},
                   SdlSymbol{"SDL_JoystickEventState", &S::JoystickEventState},
                   SdlSymbol{"SDL_GameControllerEventState", &S::GameControllerEventState},
                   SdlSymbol{"SDL_SetHint", &S::SetHint}, SdlSymbol{"SDL_GetError", &S::GetError},
                   SdlSymbol{"SDL_NumJoysticks", &S::NumJoysticks},
                   SdlSymbol{"SDL_JoystickUpdate", &S::JoystickUpdate},
                   SdlSymbol{"SDL_JoystickNameForIndex", &S::JoystickNameForIndex},
                   SdlSymbol{"SDL_JoystickGetDeviceGUID", &S::JoystickGetDeviceGUID},
                   SdlSymbol{"SDL_JoystickOpen", &S::JoystickOpen},
                   SdlSymbol{"SDL_JoystickClose", &S::JoystickClose},
                   SdlSymbol{"SDL_JoystickGetAttached", &S::JoystickGetAttached},
                   SdlSymbol{"SDL_JoystickNumAxes", &S::JoystickNumAxes},
                   SdlSymbol{"SDL_JoystickNumHats", &S::JoystickNumHats},
                   SdlSymbol{"SDL_JoystickNumButtons", &S::JoystickNumButtons},
                   SdlSymbol{"SDL_JoystickGetAxis", &S::JoystickGetAxis},
                   SdlSymbol{"SDL_JoystickGetHat", &S::JoystickGetHat},
                   SdlSymbol{"SDL_JoystickGetButton", &S::JoystickGetButton},
                   SdlSymbol{"SDL_IsGameController", &S::IsGameController},
                   SdlSymbol{"SDL_GameControllerOpen", &S::GameControllerOpen},
                   SdlSymbol{"SDL_GameControllerClose", &S::GameControllerClose},
                   SdlSymbol{"SDL_GameControllerUpdate", &S::GameControllerUpdate},
                   SdlSymbol{"SDL_GameControllerGetAttached", &S::GameControllerGetAttached},
                   SdlSymbol{"SDL_GameControllerGetButton", &S::GameControllerGetButton},
                   SdlSymbol{"SDL_GameControllerGetAxis", &S::GameControllerGetAxis},
                   SdlSymbol{"SDL_GameControllerRumble", &S::GameControllerRumble});
}

// Owns the SDL handle given to it. The function table is only referenced, so it must outlive the
// pad.
class SdlPad final : public IGamePad
{
public:
    SdlPad(const SdlFunctions& sdl, SdlGameController* pad) : m_sdl(sdl), m_pad(pad) {}
    ~SdlPad() override { m_sdl.GameControllerClose(m_pad); }

    // Returns false once the pad is detached, and then leaves the caller's reading as it was.
    bool Read(PadReading& reading) override
    {
        m_sdl.GameControllerUpdate();
        if (!m_sdl.GameControllerGetAttached(m_pad))
            return false;
        reading.buttons = 0;
        // The button's number is both SDL's index and the bit position: button 3 sets 1u << 3,
        // which is 8. The order of PadButton must therefore match SDL's button numbering, and
        // Count may not exceed 32.
        for (int button = 0; button < static_cast<int>(PadButton::Count); ++button)
            if (m_sdl.GameControllerGetButton(m_pad, button))
                reading.buttons |= 1u << button;
        // The place in the array is passed on as SDL's axis number, so the array must follow SDL's
        // axis order.
        for (size_t axis = 0; axis < reading.axes.size(); ++axis)
            reading.axes[axis] = m_sdl.GameControllerGetAxis(m_pad, static_cast<int>(axis));
        return true;
    }
    bool SetRumble(uint16_t low, uint16_t high) override
    {
        // SDL returns 0 on success. A new call replaces the rumble under way, and 0 for both
        // motors ends it.
        return m_sdl.GameControllerRumble(m_pad, low, high, kSdlLongestRumble) == 0;
    }

private:
    const SdlFunctions& m_sdl;
    SdlGameController* m_pad;
};

class SdlJoystickDevice final : public IJoystick
{
public:
    SdlJoystickDevice(const SdlFunctions& sdl, SdlJoystick* joystick)
        : m_sdl(sdl), m_joystick(joystick)
    {
    }
    ~SdlJoystickDevice() override { m_sdl.JoystickClose(m_joystick); }

    bool Read(JoystickReading& reading) override
    {
        m_sdl.JoystickUpdate();
        if (!m_sdl.JoystickGetAttached(m_joystick))
            return false;
        // The counts are asked for at each reading, so the vectors fit this device whatever size
        // the caller passes in. An error count of -1 becomes 0 and leaves the vector empty.
        reading.axes.resize(Count(m_sdl.JoystickNumAxes(m_joystick)));
        for (size_t axis = 0; axis < reading.axes.size(); ++axis)
            reading.axes[axis] = m_sdl.JoystickGetAxis(m_joystick, static_cast<int>(axis));
        reading.hats.resize(Count(m_sdl.JoystickNumHats(m_joystick)));
        for (size_t hat = 0; hat < reading.hats.size(); ++hat)
            reading.hats[hat] = m_sdl.JoystickGetHat(m_joystick, static_cast<int>(hat));
        reading.buttons.resize(Count(m_sdl.JoystickNumButtons(m_joystick)));
        for (size_t button = 0; button < reading.buttons.size(); ++button)
            reading.buttons[button] =
                m_sdl.JoystickGetButton(m_joystick, static_cast<int>(button)) != 0;
        return true;
    }

private:
    // SDL answers -1 on errors.
    static size_t Count(int count) { return count > 0 ? static_cast<size_t>(count) : 0; }

    const SdlFunctions& m_sdl;
    SdlJoystick* m_joystick;
};

class SdlGameControllerSystem final : public IGameControllerSystem
{
public:
    // Here position counts only the devices SDL recognises as game controllers, unlike
    // OpenJoystick, where it is the index among all joysticks.
    std::unique_ptr<IGamePad> OpenPad(int position) override
    {
        const SdlFunctions* sdl = Sdl();
        if (sdl == nullptr || position < 0)
            return nullptr;
        // Lets SDL take in devices plugged in or removed since the last update before they are
        // counted.
        sdl->JoystickUpdate();
        for (int index = 0, count = sdl->NumJoysticks(); index < count; ++index)
        {
            // The order of the tests matters: position drops only for a game controller. With
            // position 1 and controllers at indexes 1 and 2, index 0 is skipped without counting,
            // index 1 lowers position to 0, and index 2 is opened.
            if (!sdl->IsGameController(index) || position-- > 0)
                continue;
            SdlGameController* pad = sdl->GameControllerOpen(index);
            return pad != nullptr ? std::make_unique<SdlPad>(*sdl, pad) : nullptr;
        }
        return nullptr;
    }

    std::vector<JoystickInfo> ListJoysticks() override
    {
        std::vector<JoystickInfo> joysticks;
        const SdlFunctions* sdl = Sdl();
        if (sdl == nullptr)
            return joysticks;
        sdl->JoystickUpdate();
        for (int index = 0, count = sdl->NumJoysticks(); index < count; ++index)
        {
            // An entry is added even when SDL has no name for the device, so an entry's place in
            // the list stays the index that OpenJoystick expects.
            JoystickInfo& info = joysticks.emplace_back();
            if (const char* name = sdl->JoystickNameForIndex(index))
                info.name = Utf8ToCp1252(name);
            SdlGuid guid = sdl->JoystickGetDeviceGUID(index);
            std::copy(std::begin(guid.data), std::end(guid.data), info.guid.begin());
        }
        return joysticks;
    }

    std::unique_ptr<IJoystick> OpenJoystick(int position) override
    {
        const SdlFunctions* sdl = Sdl();
        // The null test must come first, as the count is read through the table. A position taken
        // from ListJoysticks fits only while the set of devices is unchanged.
        if (sdl == nullptr || position < 0 || position >= sdl->NumJoysticks())
            return nullptr;
        SdlJoystick* joystick = sdl->JoystickOpen(position);
        return joystick != nullptr ? std::make_unique<SdlJoystickDevice>(*sdl, joystick) : nullptr;
    }

private:
    // SDL bound and its game controller part started; null while the library cannot be
    // loaded, which is tried again on the next call. Once started it stays for the process.
    const SdlFunctions* Sdl()
    {
        // Held through the whole start, so two threads making the first call can't both bind and
        // start SDL.
        std::lock_guard lock(m_lock);
        if (m_started)
            return &m_functions;
        // An absent library is not searched for again at every call.
        if (!LoadDriverLibrarySet(DriverLibrarySet::GameController))
            return nullptr;
        // The set keeps its library loaded for the process.
        LibraryHandle library = GetDriverLibrarySetLibrary(DriverLibrarySet::GameController);
        // A partly filled table does no harm here: m_started stays false, so the table isn't
        // handed out, and a later call binds it again.
        if (library == nullptr || !BindSdl(library, m_functions))
            return nullptr;
        // Controllers are read without a window of ours having the focus, and the host keeps
        // its own signal handlers.
        m_functions.SetHint(kSdlHintBackgroundEvents, "1");
        // Both hints are set before the start below, so that SDL already finds them when it
        // initialises.
        m_functions.SetHint(kSdlHintNoSignalHandlers, "1");
        if (m_functions.InitSubSystem(kSdlInitGameController) != 0)
        {
            LogF("Game controllers unavailable: %s", m_functions.GetError());
            FreeSharedLibrary(library);
            return nullptr;
        }
        // Nothing takes SDL's events: the readings come from the explicit updates, and queued
        // events would only pile up.
        m_functions.JoystickEventState(kSdlIgnore);
        m_functions.GameControllerEventState(kSdlIgnore);
        // Set only after every step has succeeded. From here on the table is no longer written,
        // which is why callers can use the returned pointer without the lock.
        m_started = true;
        return &m_functions;
    }

    std::mutex m_lock;
    bool m_started = false;
    SdlFunctions m_functions{};
};

// Null means that the SDL system is used.
std::atomic<IGameControllerSystem*> g_installedControllers{nullptr};

} // namespace

IGameControllerSystem& GetGameControllerSystem()
{
    // Created on the first call and never deleted, so the table that open pads and joysticks refer
    // to stays valid even while the process shuts down. Creating it doesn't load SDL; that waits
    // for the first request for a device.
    static SdlGameControllerSystem& sdl = *new SdlGameControllerSystem;
    IGameControllerSystem* installed = g_installedControllers.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sdl;
}

// Null brings the SDL system back. The pointer is stored without taking ownership, so the system
// must live as long as anyone may still use a reference from GetGameControllerSystem. The release
// store pairs with the acquire load there, so a reader that sees the pointer also sees the
// finished object.
void SetGameControllerSystem(IGameControllerSystem* system)
{
    g_installedControllers.store(system, std::memory_order_release);
}

} // namespace platform
