/*
 * Binds libxwiimote's functions at run time and turns its event stream into a WiimoteState.
 * Connect opens the first device path that no other object of the process holds, RefreshState
 * drains the pending events into the state, and GetState hands that state out by reference. The
 * bound function table and the set of held paths are shared by the process and locked; an object's
 * own state is not, so calls on one object must not overlap. After a loss the object keeps its
 * device and path until Disconnect, which has to come before Connect can look for another.
 */
#include "platform/sys/Wiimotes.h"

#include "platform/sys/DriverLibraries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <set>
#include <string>
#include <sys/time.h>

namespace platform
{

namespace
{

// The few libxwiimote declarations used, bound by name.
struct XwiiIface;
struct XwiiMonitor;
// IfaceDispatch fills this struct, so its layout has to match the library's own. The type tells
// which union member holds data: key for buttons, abs for the rest (one entry per camera dot, or
// the stick and then the acceleration for the nunchuck).
struct XwiiEvent
{
    timeval time;
    unsigned int type;
    union
    {
        struct
        {
            unsigned int code;
            unsigned int state;
        } key;
        struct
        {
            int32_t x;
            int32_t y;
            int32_t z;
        } abs[4];
        // Makes the union 128 bytes, where abs alone would need 48 (4 times 12).
        uint8_t reserved[128];
    } v;
};

enum : unsigned int
{
    kXwiiEventKey = 0,
    kXwiiEventAccel = 1,
    kXwiiEventIr = 2,
    kXwiiEventWatch = 7,
    kXwiiEventNunchuckKey = 10,
    kXwiiEventNunchuckMove = 11,
};
// The nunchuck's key codes.
constexpr unsigned int kXwiiKeyC = 19;
constexpr unsigned int kXwiiKeyZ = 20;
constexpr unsigned int kXwiiIfaceCore = 0x0001;
constexpr unsigned int kXwiiIfaceAccel = 0x0002;
constexpr unsigned int kXwiiIfaceIr = 0x0004;
constexpr unsigned int kXwiiIfaceNunchuck = 0x0400;
constexpr unsigned int kXwiiIfaceWritable = 0x10000;
// A camera slot without a dot has this value in both x and y.
constexpr int32_t kIrInvalid = 1023;
constexpr float kIrWidth = 1024;
constexpr float kIrHeight = 768;
// Acceleration counts of one g.
constexpr float kCountsPerG = 100;
// Counts of the nunchuck's stick from its centre to either end.
constexpr float kStickCounts = 128;

// The core button bit of each key code of the library, in code order (left, right, up, down,
// A, B, plus, minus, home, one, two).
constexpr uint16_t kKeyBits[] = {kWiimoteLeft, kWiimoteRight, kWiimoteUp,   kWiimoteDown,
                                 kWiimoteA,    kWiimoteB,     kWiimotePlus, kWiimoteMinus,
                                 kWiimoteHome, kWiimoteOne,   kWiimoteTwo};

// The signatures must match the library's exactly: the symbols are stored through void** and no
// compiler check ties them together.
struct XwiiFunctions
{
    XwiiMonitor* (*MonitorNew)(bool, bool);
    char* (*MonitorPoll)(XwiiMonitor*);
    void (*MonitorUnref)(XwiiMonitor*);
    int (*IfaceNew)(XwiiIface**, const char*);
    void (*IfaceUnref)(XwiiIface*);
    int (*IfaceOpen)(XwiiIface*, unsigned int);
    unsigned int (*IfaceOpened)(XwiiIface*);
    int (*IfaceWatch)(XwiiIface*, bool);
    int (*IfaceDispatch)(XwiiIface*, XwiiEvent*, size_t);
    int (*IfaceRumble)(XwiiIface*, bool);
    int (*IfaceSetLed)(XwiiIface*, unsigned int, bool);
};

struct XwiiSymbol
{
    const char* name;
    void** slot;
};

// The library bound; null while it cannot be loaded. Once bound it stays for the process.
const XwiiFunctions* Xwii()
{
    // The lock and the table are allocated and never destroyed, so they stay usable while other
    // statics are torn down at exit.
    static std::mutex& lock = *new std::mutex;
    static XwiiFunctions& functions = *new XwiiFunctions{};
    static bool bound = false;
    std::lock_guard guard(lock);
    if (bound)
        return &functions;
    // An absent library is not searched for again at every call.
    if (!LoadDriverLibrarySet(DriverLibrarySet::Wiimote))
        return nullptr;
    LibraryHandle library = GetDriverLibrarySetLibrary(DriverLibrarySet::Wiimote);
    if (library == nullptr)
        return nullptr;
    // Filled locally and copied to the shared table only when each name was found, so a library
    // that lacks one leaves nothing half bound.
    XwiiFunctions f{};
    const XwiiSymbol symbols[] = {
        {"xwii_monitor_new", reinterpret_cast<void**>(&f.MonitorNew)},
        {"xwii_monitor_poll", reinterpret_cast<void**>(&f.MonitorPoll)},
        {"xwii_monitor_unref", reinterpret_cast<void**>(&f.MonitorUnref)},
        {"xwii_iface_new", reinterpret_cast<void**>(&f.IfaceNew)},
        {"xwii_iface_unref", reinterpret_cast<void**>(&f.IfaceUnref)},
        {"xwii_iface_open", reinterpret_cast<void**>(&f.IfaceOpen)},
        {"xwii_iface_opened", reinterpret_cast<void**>(&f.IfaceOpened)},
        {"xwii_iface_watch", reinterpret_cast<void**>(&f.IfaceWatch)},
        {"xwii_iface_dispatch", reinterpret_cast<void**>(&f.IfaceDispatch)},
        {"xwii_iface_rumble", reinterpret_cast<void**>(&f.IfaceRumble)},
        {"xwii_iface_set_led", reinterpret_cast<void**>(&f.IfaceSetLed)},
    };
    for (const XwiiSymbol& symbol : symbols)
    {
        *symbol.slot = FindLibrarySymbol(library, symbol.name);
        if (*symbol.slot == nullptr)
        {
            FreeSharedLibrary(library);
            return nullptr;
        }
    }
    // The table is not written again after this, which is why callers may use the returned pointer
    // without the lock.
    functions = f;
    bound = true;
    return &functions;
}

// The device paths of the Wiimotes held by objects of this process.
std::set<std::string>& HeldWiimotes()
{
    static std::set<std::string>& held = *new std::set<std::string>;
    return held;
}

std::mutex& HeldLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// Pitch is the angle of y against the x-z plane, within -90 to 90; roll is the angle of x against
// z and covers the full turn. Counts 0, 100, 0 give 1 g along y, pitch 90 and roll 0; counts 100,
// 0, 100 give pitch 0 and roll 45.
void SetMotion(WiimoteMotion& motion, int32_t x, int32_t y, int32_t z)
{
    motion.accelerationX = static_cast<float>(x) / kCountsPerG;
    motion.accelerationY = static_cast<float>(y) / kCountsPerG;
    motion.accelerationZ = static_cast<float>(z) / kCountsPerG;
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    double ax = motion.accelerationX, ay = motion.accelerationY, az = motion.accelerationZ;
    motion.pitch = static_cast<float>(std::atan2(ay, std::hypot(ax, az)) * kDegrees);
    motion.roll = static_cast<float>(std::atan2(ax, az) * kDegrees);
}

// 64 counts give 0.5; 160 would give 1.25 and is clamped to 1.
float StickPosition(int32_t counts)
{
    return std::clamp(static_cast<float>(counts) / kStickCounts, -1.0f, 1.0f);
}

class XwiiWiimote final : public IWiimote
{
public:
    ~XwiiWiimote() override { Disconnect(); }

    // An object that is connected already returns true at once, with its device and state
    // untouched.
    bool Connect() override
    {
        const XwiiFunctions* xwii = Xwii();
        if (xwii == nullptr || m_iface != nullptr)
            return m_iface != nullptr;
        XwiiMonitor* monitor = xwii->MonitorNew(false, false);
        if (monitor == nullptr)
            return false;
        // Held across both the search and the open, so that two objects cannot take the same path.
        std::lock_guard lock(HeldLock());
        // Reads the monitor to its end even after a Wiimote was opened, freeing each path it
        // returns. A held path is skipped before Open is tried, and one that fails to open is
        // passed over for the next.
        while (char* found = xwii->MonitorPoll(monitor))
        {
            std::string path = found;
            std::free(found);
            if (m_iface == nullptr && !HeldWiimotes().contains(path) && Open(*xwii, path))
                HeldWiimotes().insert(m_path = path);
        }
        xwii->MonitorUnref(monitor);
        // Must come before OpenNunchuck, whose part of the state this would wipe.
        m_state = {};
        m_state.connected = m_iface != nullptr;
        m_lost = false;
        if (m_state.connected)
            OpenNunchuck(*xwii);
        return m_state.connected;
    }

    // The interface is released before its path leaves the set, so no other object opens the path
    // while this one still has it. A second call does nothing, which lets the destructor call it
    // in any case. Buttons and motion keep their last values until the next Connect.
    void Disconnect() override
    {
        if (m_iface == nullptr)
            return;
        Xwii()->IfaceUnref(m_iface);
        m_iface = nullptr;
        std::lock_guard lock(HeldLock());
        HeldWiimotes().erase(m_path);
        m_state.connected = false;
    }

    void SetLeds(uint8_t mask) override
    {
        // All four are sent each time, so a clear bit turns its LED off. The library counts from
        // 1: mask 5 lights LEDs 1 and 3 and puts out 2 and 4.
        if (m_iface != nullptr)
            for (unsigned int led = 0; led < 4; ++led)
                Xwii()->IfaceSetLed(m_iface, led + 1, (mask >> led) & 1);
    }

    void SetRumble(bool on) override
    {
        if (m_iface != nullptr)
            Xwii()->IfaceRumble(m_iface, on);
    }

    bool IsConnectionLost() override { return m_lost; }

    bool RefreshState() override
    {
        if (m_iface == nullptr || m_lost)
            return false;
        const XwiiFunctions& xwii = *Xwii();
        bool changed = false;
        XwiiEvent event{};
        // Takes one event per turn until the library answers -EAGAIN, which means that nothing is
        // pending.
        for (;;)
        {
            int result = xwii.IfaceDispatch(m_iface, &event, sizeof(event));
            if (result == -EAGAIN)
                break;
            // Any other error counts as a loss, and so does a watch event that finds the core
            // interface closed. Events applied before it still count in the result; the next
            // refresh returns false at once.
            if (result < 0 ||
                (event.type == kXwiiEventWatch && !(xwii.IfaceOpened(m_iface) & kXwiiIfaceCore)))
            {
                m_lost = true;
                break;
            }
            // With the core still open, the nunchuck may have been plugged in or pulled out, so it
            // is opened and checked again.
            if (event.type == kXwiiEventWatch)
            {
                OpenNunchuck(xwii);
                changed = true;
            }
            else
                changed |= Apply(event);
        }
        return changed;
    }

    const WiimoteState& GetState() const override { return m_state; }

private:
    // Leaves m_iface null on failure, so that Connect can try the next path. Watching is switched
    // on because RefreshState learns of a nunchuck or a loss through watch events.
    bool Open(const XwiiFunctions& xwii, const std::string& path)
    {
        XwiiIface* iface = nullptr;
        if (xwii.IfaceNew(&iface, path.c_str()) != 0)
            return false;
        if (xwii.IfaceOpen(iface, kXwiiIfaceCore | kXwiiIfaceAccel | kXwiiIfaceIr |
                                      kXwiiIfaceWritable) != 0)
        {
            xwii.IfaceUnref(iface);
            return false;
        }
        xwii.IfaceWatch(iface, true);
        m_iface = iface;
        return true;
    }

    // Opens the nunchuck when one is plugged in; its state starts over either way. The core
    // interfaces stay open when this fails.
    void OpenNunchuck(const XwiiFunctions& xwii)
    {
        // The result is not used: IfaceOpened below tells whether the nunchuck is open.
        xwii.IfaceOpen(m_iface, kXwiiIfaceNunchuck);
        m_state.nunchuck = {};
        m_state.nunchuck.connected = (xwii.IfaceOpened(m_iface) & kXwiiIfaceNunchuck) != 0;
    }

    // Returns true for each event type handled here, even when the values equal the old ones.
    bool Apply(const XwiiEvent& event)
    {
        switch (event.type)
        {
        case kXwiiEventKey:
            if (event.v.key.code < std::size(kKeyBits))
            {
                // Code 4 is A, 0x0800: pressed while Up (0x0008) is held it gives 0x0808, and its
                // release goes back to 0x0008. Codes past the table leave the buttons alone.
                uint16_t bit = kKeyBits[event.v.key.code];
                if (event.v.key.state != 0)
                    m_state.buttons |= bit;
                else
                    m_state.buttons &= static_cast<uint16_t>(~bit);
            }
            return true;
        case kXwiiEventAccel:
            SetMotion(m_state.motion, event.v.abs[0].x, event.v.abs[0].y, event.v.abs[0].z);
            return true;
        case kXwiiEventIr:
            for (size_t dot = 0; dot < m_state.dots.size(); ++dot)
            {
                const auto& source = event.v.abs[dot];
                WiimoteDot& target = m_state.dots[dot];
                // One valid coordinate is enough to show the dot. A source of 512, 384 becomes
                // 0.5, 0.5; a hidden dot is put at 0, 0.
                target.visible = source.x != kIrInvalid || source.y != kIrInvalid;
                target.x = target.visible ? static_cast<float>(source.x) / kIrWidth : 0;
                target.y = target.visible ? static_cast<float>(source.y) / kIrHeight : 0;
            }
            return true;
        case kXwiiEventNunchuckKey:
            if (event.v.key.code == kXwiiKeyC)
                m_state.nunchuck.c = event.v.key.state != 0;
            else if (event.v.key.code == kXwiiKeyZ)
                m_state.nunchuck.z = event.v.key.state != 0;
            return true;
        case kXwiiEventNunchuckMove:
            m_state.nunchuck.joystickX = StickPosition(event.v.abs[0].x);
            m_state.nunchuck.joystickY = StickPosition(event.v.abs[0].y);
            SetMotion(m_state.nunchuck.motion, event.v.abs[1].x, event.v.abs[1].y,
                      event.v.abs[1].z);
            return true;
        default:
            return false;
        }
    }

    XwiiIface* m_iface = nullptr;
    // The entry in HeldWiimotes that Disconnect erases; it has meaning only while m_iface is set.
    std::string m_path;
    bool m_lost = false;
    WiimoteState m_state;
};

class XwiiKit final : public IWiimoteKit
{
public:
    std::unique_ptr<IWiimote> CreateWiimote() override { return std::make_unique<XwiiWiimote>(); }
};

std::atomic<IWiimoteKit*> g_installedKit{nullptr};

} // namespace

IWiimoteKit& GetWiimoteKit()
{
    static XwiiKit& xwii = *new XwiiKit;
    IWiimoteKit* installed = g_installedKit.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : xwii;
}

// The release store pairs with the acquire load in GetWiimoteKit, so a thread that sees the
// pointer also sees the kit fully built. The kit has to outlive its use.
void SetWiimoteKit(IWiimoteKit* kit)
{
    g_installedKit.store(kit, std::memory_order_release);
}

} // namespace platform
