#pragma once
// An ASIO-shaped driver without hardware, for tests: its channels, sizes, rate and sample
// types are set beforehand, any step can be made to fail, every call is logged, and the test
// runs the buffer switches itself (RunBufferSwitch) in place of a driver thread.

#include "platform/audio/AsioDriver.h"
#include "platform/audio/AsioDriverRegistry.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform
{

enum class AsioDriverStep
{
    kInit,
    kGetChannels,
    kGetBufferSize,
    kGetSampleRate,
    kSetSampleRate,
    kGetChannelInfo,
    kCreateBuffers,
    kStart,
    kStop,
    kControlPanel,
};

// What a null driver does and what it saw; shared by the test and the driver it made.
struct NullAsioDriverState
{
    int32_t inputs = 2;
    int32_t outputs = 2;
    int32_t minimumSize = 64;
    int32_t maximumSize = 2048;
    int32_t preferredSize = 256;
    int32_t granularity = -1;
    double sampleRate = 44100.0;
    // Per channel; a channel past the list has 32-bit floats.
    std::vector<int32_t> inputTypes;
    std::vector<int32_t> outputTypes;
    std::set<AsioDriverStep> failing;
    // The rate the control panel sets.
    double panelRate = 0.0;

    // The calls in order, by name ("init", "start", ...).
    std::vector<std::string> calls;
    AsioCallbacks callbacks;
    std::vector<AsioBufferInfo> buffers;
    int32_t bufferSize = 0;
    bool running = false;
    int32_t drivers = 0; // drivers made and not yet destroyed

    int32_t InputType(int32_t channel) const;
    int32_t OutputType(int32_t channel) const;
    // The buffer of a channel's half (channel numbers count inputs and outputs apart).
    void* Buffer(bool input, int32_t channel, int32_t half) const;
    // Calls the host's buffer switch for the half, as the driver's thread would.
    void RunBufferSwitch(int32_t half);
    // How many calls of the name were logged.
    int32_t CountCalls(const std::string& name) const;
};

std::unique_ptr<IAsioDriver> MakeNullAsioDriver(std::shared_ptr<NullAsioDriverState> state);
// A registry entry that makes null drivers of the state.
AsioDriverEntry MakeNullAsioDriverEntry(const std::string& key, const std::string& description,
                                        std::shared_ptr<NullAsioDriverState> state);

} // namespace platform
