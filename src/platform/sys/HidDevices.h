#pragma once
// USB HID devices with plain reports: discovery, opening by path, whole-report writes and
// timed reads. The back end is hidapi over hidraw, opened on first use (without it there are no
// devices); tests install one of their own.
//
// Reads give what the device sent without a report id byte when the device numbers no reports
// (the byte is there when it does); writes take the report id byte first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

constexpr const char* kHidLibrary = "libhidapi-hidraw.so.0";

struct HidDeviceInfo
{
    std::string path;
    // Windows-1252, at most 255 bytes each.
    std::string product;
    std::string manufacturer;
    // "vid_%04x&pid_%04x&rev_%04x" of the device's vendor, product and release numbers.
    std::string hardwareId;
};

// One open device; its reads and writes may run on different threads.
class IHidConnection
{
public:
    virtual ~IHidConnection() = default;
    // Writes one report: the id byte, then its bytes. False when the device refused it.
    virtual bool Write(const uint8_t* report, size_t size) = 0;
    // Waits at most timeoutMilliseconds for one input report: its length, 0 when none came,
    // -1 when the device failed (unplugged among others).
    virtual int Read(uint8_t* buffer, size_t size, int timeoutMilliseconds) = 0;
};

class IHidBackend
{
public:
    virtual ~IHidBackend() = default;
    // The HID interfaces present, in a stable order.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Opens the device for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<IHidConnection> Open(const std::string& path) = 0;
};

// The back end in use: the hidapi one unless a test installed another.
IHidBackend& GetHidBackend();
// Installs a back end (not owned); null puts the hidapi one back.
void SetHidBackend(IHidBackend* backend);

} // namespace platform
