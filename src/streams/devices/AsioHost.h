#pragma once
// The ASIO-shaped device host: the list of the drivers on the machine, and the one driver the
// process may have open, with its buffers and channel counts. It converts the driver's samples
// to floats and back around the owning engine's render step on the driver's thread. Opening,
// closing, pausing and rate changes run on the GUI thread; the engine decides when.

#include "platform/audio/AsioDriver.h"
#include "platform/audio/AsioDriverRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSynth;

namespace platform
{
class Window;
}

// Results of the driver list.
constexpr int32_t kAsioListMissingBuffer = -5001;
constexpr int32_t kAsioListAlreadyOpen = -5002;
constexpr int32_t kAsioListNoSuchDriver = -5003;
// Bytes of a driver name, the terminating zero included.
constexpr int32_t kAsioDriverNameBytes = 128;
// The window command that carries a driver's reset request.
constexpr uint32_t kAsioResetCommand = 2011;

// The drivers of the registry that are installed, indexed from 0 in registry order.
class AsioDriverList
{
public:
    AsioDriverList();
    AsioDriverList(const AsioDriverList&) = delete;
    AsioDriverList& operator=(const AsioDriverList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // A name that does not fit keeps its first size - 4 characters, followed by "...".
    int32_t CopyDriverName(int32_t index, char* buffer, int32_t size) const;
    int32_t OpenDriverByIndex(int32_t index, platform::IAsioDriver** driver);
    int32_t ReleaseDriver(int32_t index);

private:
    struct Entry
    {
        int32_t index = 0;
        std::string name; // at most 127 characters
        platform::AsioDriverEntry source;
        std::unique_ptr<platform::IAsioDriver> driver;
    };
    std::vector<Entry> m_entries;
};

// The process's list, built from the driver registry when first asked for.
AsioDriverList& GetAsioDriverList();
// Closes the open driver and builds the list again from the registry; for tests.
void ReloadAsioDriverList();

void FillAsioDriverNames(std::vector<std::string>& names);

// Opens the driver, reads its channels, sizes and rate and creates its buffers. A failed step
// reports its message and leaves no driver open.
bool OpenAsioDevice(int32_t driverIndex, platform::Window* window);
// True without starting while the device is paused.
bool StartAsioStream();
void CloseAsioDevice();
// Closes the device when the engine owns it (the engine goes).
void CloseAsioForEngine(CSynth* engine);
// The engine of the focused window drives the device.
void TakeOverAsio(CSynth* engine);
CSynth* GetAsioOwner();
void SetAsioOwner(CSynth* engine);
bool IsAsioDeviceOpen();
int32_t GetAsioDriverIndex();

// Called by the first pause and the last resume (AudioDevicePause.h).
void StopAsioForPause();
void StartAsioAfterPause();

// Stores the rate; with a driver open sets it there and reads back what the driver runs at.
bool SetAsioSampleRate(int32_t rate);
float GetAsioSampleRate();
void ShowAsioControlPanel();

// The clamped counts while a driver is open, else 0.
int32_t GetAsioInputCount();
int32_t GetAsioOutputCount();
// The channel's name; empty without a driver or when the driver cannot tell.
std::string GetAsioInputName(int32_t channel);
std::string GetAsioOutputName(int32_t channel);
// The open driver's buffer sizes, else 0.
int32_t GetAsioPreferredBufferSize();
int32_t GetAsioMinBufferSize();
int32_t GetAsioMaxBufferSize();
int32_t GetAsioBufferGranularity();

// The host's callbacks, on the driver's thread.
void AsioBufferSwitch(int32_t halfIndex, int32_t directProcess);
int32_t AsioMessageCallback(int32_t selector, int32_t value, void* message, double* opt);
