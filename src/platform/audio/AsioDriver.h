#pragma once
// The driver interface of the ASIO-shaped device host: a driver reports its channels, buffer
// sizes and rate, creates one pair of buffers (two halves) per channel, and calls the host's
// buffer switch on its own thread for each half it wants filled. The codes and record layouts
// are those the host relies on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Results of the driver operations: 0 is success, every other value an error.
enum AsioResult : int32_t
{
    kAsioOk = 0,
    kAsioNotPresent = -1000,
    kAsioHardwareMalfunction = -999,
    kAsioInvalidParameter = -998,
    kAsioInvalidMode = -997,
    kAsioNoClock = -995,
    kAsioNoMemory = -994,
};

// Sample type codes of a channel's buffers.
enum AsioSampleType : int32_t
{
    kAsioInt16Msb = 0,
    kAsioInt24Msb = 1,
    kAsioInt32Msb = 2,
    kAsioFloat32Msb = 3,
    kAsioFloat64Msb = 4,
    kAsioInt16Lsb = 16,
    kAsioInt24Lsb = 17,
    kAsioInt32Lsb = 18,
    kAsioFloat32Lsb = 19,
    kAsioFloat64Lsb = 20,
};

// The bytes of one sample of the type; 0 for a type without a known width.
int32_t AsioSampleBytes(int32_t type);

// Selectors of the host's message callback.
enum AsioMessageSelector : int32_t
{
    kAsioSelectorSupported = 1,
    kAsioEngineVersion = 2,
    kAsioResetRequest = 3,
    kAsioBufferSizeChange = 4,
    kAsioResyncRequest = 5,
    kAsioLatenciesChanged = 6,
    kAsioSupportsTimeInfo = 7,
    kAsioSupportsTimeCode = 8,
};

// One channel's buffers, filled by CreateBuffers: two halves of the buffer size each.
struct AsioBufferInfo
{
    int32_t isInput = 0;
    int32_t channelNumber = 0;
    void* buffers[2] = {nullptr, nullptr};
};

struct AsioChannelInfo
{
    int32_t channel = 0;
    int32_t isInput = 0;
    int32_t isActive = 0;
    int32_t channelGroup = 0;
    int32_t type = 0;
    char name[32] = {};
};

// The host's callbacks, called on the driver's thread.
struct AsioCallbacks
{
    void (*bufferSwitch)(int32_t halfIndex, int32_t directProcess) = nullptr;
    void (*sampleRateDidChange)(double rate) = nullptr;
    int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt) = nullptr;
    void* (*bufferSwitchTimeInfo)(void* params, int32_t halfIndex, int32_t directProcess) = nullptr;
};

class IAsioDriver
{
public:
    virtual ~IAsioDriver() = default;
    // The window receives the driver's requests; false when the driver cannot work.
    virtual bool Init(void* window) = 0;
    virtual int32_t GetChannels(int32_t& inputs, int32_t& outputs) = 0;
    virtual int32_t GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                                  int32_t& granularity) = 0;
    virtual int32_t GetSampleRate(double& rate) = 0;
    virtual int32_t SetSampleRate(double rate) = 0;
    // Fills the record of info.channel in the direction of info.isInput.
    virtual int32_t GetChannelInfo(AsioChannelInfo& info) = 0;
    virtual int32_t CreateBuffers(AsioBufferInfo* buffers, int32_t count, int32_t bufferSize,
                                  const AsioCallbacks* callbacks) = 0;
    virtual int32_t DisposeBuffers() = 0;
    virtual int32_t Start() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t ControlPanel() = 0;
    virtual int32_t OutputReady() = 0;
};

} // namespace platform
