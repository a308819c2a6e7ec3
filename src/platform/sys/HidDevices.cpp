/*
 * Lists and opens HID devices through hidapi functions held in a library table. Listing turns each
 * library entry into Windows-1252 strings and a hardware id; opening by one of the listed paths
 * gives a connection that owns the device handle and closes it. When the library is absent, the
 * list is empty and opening answers null. An installed back end takes the place of this one for
 * later lookups.
 */
#include "platform/sys/HidDevices.h"

#include "platform/Text.h"
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/LibraryFunctions.h"

#include <atomic>
#include <cstdio>
#include <hidapi/hidapi.h>
#include <mutex>

namespace platform
{

namespace
{

// This one list feeds both the table's members and its getter, so a further hidapi function has to
// be added here before it can be called.
#define VELMORANT_HIDAPI_FUNCTIONS(X)                                                              \
    X(hid_enumerate)                                                                               \
    X(hid_free_enumeration)                                                                        \
    X(hid_open_path)                                                                               \
    X(hid_close)                                                                                   \
    X(hid_write)                                                                                   \
    X(hid_read_timeout)

struct HidapiLibrary
{
    VELMORANT_HIDAPI_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
};

// Opened when devices are first listed or opened; null while it cannot be loaded, and then
// there are no devices.
VELMORANT_LIBRARY_TABLE_GETTER(HidapiLibrary, GetHidapiLibrary, kHidLibrary, &LoadDriverLibrary,
                               VELMORANT_HIDAPI_FUNCTIONS)

// The longest device string taken: what a 255-byte buffer of 16-bit characters holds.
constexpr size_t kMaxStringCharacters = 126;
constexpr size_t kMaxStringBytes = 255;

// Appends one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82
// AC.
void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80)
        text += static_cast<char>(c);
    else if (c < 0x800)
    {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A null string, which hidapi gives when the device has none, becomes an empty one. The text is
// cut at 126 characters before the conversion and at 255 bytes after it.
std::string DeviceString(const wchar_t* wide)
{
    if (wide == nullptr)
        return {};
    std::string utf8;
    for (size_t at = 0; wide[at] != 0 && at < kMaxStringCharacters; ++at)
        AppendUtf8(utf8, static_cast<char32_t>(wide[at]));
    std::string text = Utf8ToCp1252(utf8);
    if (text.size() > kMaxStringBytes)
        text.resize(kMaxStringBytes);
    return text;
}

class HidapiConnection final : public IHidConnection
{
public:
    HidapiConnection(const HidapiLibrary& hidapi, hid_device* device)
        : m_hidapi(hidapi), m_device(device)
    {
    }
    // Closes without taking the mutex, so no read or write may still be running on another thread.
    ~HidapiConnection() override { m_hidapi.hid_close(m_device); }

    // The library keeps per-device state (its last error) that two threads must not change at
    // once: a write waits for the reader's current slice, which times out within milliseconds.
    bool Write(const uint8_t* report, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hidapi.hid_write(m_device, report, size) >= 0;
    }
    // The mutex is held for the whole wait, so the timeout bounds how long a write can be delayed.
    // hidapi takes a negative timeout as a wait without end, which would hold writes back until a
    // report comes.
    int Read(uint8_t* buffer, size_t size, int timeoutMilliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hidapi.hid_read_timeout(m_device, buffer, size, timeoutMilliseconds);
    }

private:
    const HidapiLibrary& m_hidapi;
    hid_device* m_device;
    std::mutex m_mutex;
};

class HidapiBackend final : public IHidBackend
{
public:
    std::vector<HidDeviceInfo> Enumerate() override
    {
        std::vector<HidDeviceInfo> devices;
        const HidapiLibrary* hidapi = GetHidapiLibrary();
        if (hidapi == nullptr)
            return devices;
        // Zero for vendor and product matches every device. The list belongs to the library, so
        // its strings are copied out before it is freed.
        hid_device_info* list = hidapi->hid_enumerate(0, 0);
        for (hid_device_info* at = list; at != nullptr; at = at->next)
        {
            char hardwareId[64];
            // Each number is padded to four lowercase hex digits: vendor 0x12AB, product 7 and
            // release 0x100 give "vid_12ab&pid_0007&rev_0100".
            std::snprintf(hardwareId, sizeof hardwareId, "vid_%04x&pid_%04x&rev_%04x",
                          at->vendor_id, at->product_id, at->release_number);
            devices.push_back({at->path != nullptr ? at->path : "",
                               DeviceString(at->product_string),
                               DeviceString(at->manufacturer_string), hardwareId});
        }
        hidapi->hid_free_enumeration(list);
        return devices;
    }

    std::unique_ptr<IHidConnection> Open(const std::string& path) override
    {
        const HidapiLibrary* hidapi = GetHidapiLibrary();
        hid_device* device = hidapi != nullptr ? hidapi->hid_open_path(path.c_str()) : nullptr;
        if (device == nullptr)
            return nullptr;
        // A device that is not null implies a loaded library, so the dereference holds here.
        return std::make_unique<HidapiConnection>(*hidapi, device);
    }
};

std::atomic<IHidBackend*>& InstalledBackend()
{
    static std::atomic<IHidBackend*> backend{nullptr};
    return backend;
}

} // namespace

IHidBackend& GetHidBackend()
{
    // Allocated once and never freed, so it stays usable while other statics are destroyed at
    // exit. Creating it loads no library; that waits for the first listing or opening.
    static HidapiBackend& hidapi = *new HidapiBackend;
    IHidBackend* installed = InstalledBackend().load(std::memory_order_acquire);
    return installed != nullptr ? *installed : hidapi;
}

// The installed object must outlive its use, since callers get a plain reference to it. References
// handed out earlier still point to the previous back end.
void SetHidBackend(IHidBackend* backend)
{
    InstalledBackend().store(backend, std::memory_order_release);
}

} // namespace platform
