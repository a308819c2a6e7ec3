#pragma once
// What the ASIO and DirectSound stream components share: the channel connectors that follow a
// device's channels (spares kept for reuse), the limit applied to samples played, the code
// listing of the output components and the request guards of the input components' code.

#include "graph/ConnectorBase.h"
#include "registry/ConnectorTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCompiledCode;
class CConnectorIn;
class CInst;
class CMonoSoundProcess;
class CSynth;
class IAudioOutputProcessing;

// The name of a connector beyond the device's channels.
inline constexpr const char* kNotApplicableName = "*not applicable";

// -1..1; a NaN becomes 1.
inline float LimitDeviceSample(float value)
{
    if (!(value < 1.0f))
        return 1.0f;
    return value > -1.0f ? value : -1.0f;
}

// Connectors that follow a device's channel count; Connector is CConnectorIn or CConnectorOut.
// Connector i sits at x and row 2i + 3.
template <class Connector> class CChannelConnectors
{
public:
    CChannelConnectors(CInst& owner, std::vector<Connector*>& connectors)
        : m_owner(owner), m_connectors(connectors)
    {
    }

    // Takes back the link-less spares from the first one on (the last first), then further
    // spares from the end, then makes new Mono connectors, until there are count.
    void Grow(int32_t count, int16_t x);
    // Moves link-less connectors from the end to the spares while there are more than count;
    // a linked one stops it.
    void Shrink(int32_t count);
    // Mono below count, Template from count on; named by the channel names, or
    // kNotApplicableName from count on.
    void TypeAndName(int32_t count, const std::vector<std::string>& names);
    // Grow, shrink, types and names.
    void Refresh(int32_t count, int16_t x, const std::vector<std::string>& names);
    // Makes Mono connectors until there are count (a load before any device is known).
    void MakeUpTo(int32_t count, int16_t x);
    const std::vector<std::unique_ptr<Connector>>& GetSpares() const { return m_spares; }

private:
    void Append(Connector* connector);

    CInst& m_owner;
    std::vector<Connector*>& m_connectors;
    std::vector<std::unique_ptr<Connector>> m_spares;
};

// After a device component changed the selection: the engine's window is repainted, outside
// run mode 1 and while the second mode flag is clear.
void RepaintDeviceWindow(CSynth& engine);

// The text of the output components' String output: the engine's crash report when there is
// one, "No audio code compiled" without a device, else the input offsets and the listings of
// the initialisation and the main code.
std::string GetDeviceOutputCodeListing(CInst& component, IAudioOutputProcessing& processing,
                                       bool deviceSelected, int32_t passId);

// After a build: each of the first count sources points at its input's sample in the
// process's data block; null for a Template input, an offset outside the block or no process.
void CollectDeviceSources(CMonoSoundProcess* process, const std::vector<CConnectorIn*>& inputs,
                          int32_t passId, const float** sources, size_t count);

// The stream requests of an input component whose code (a copy of a library entry) reads the
// component's own fields: each is answered once per pass id.
class CDeviceInputCode
{
public:
    CDeviceInputCode();
    ~CDeviceInputCode();

    // Takes a copy of the library's entry of the name (assembled from the text first).
    void Use(const std::string& name, const std::string& text);
    CCompiledCode* Get() const { return m_code.get(); }
    // The allocation of a new pass; false for a repeat.
    bool IsNewAllocation(int32_t passId);
    // Appends slot 1 to 3 once per pass and slot; slot 0 contributes nothing.
    void Compile(int32_t passId, int32_t slot, unsigned char* buffer, int32_t& position);
    // Enters the process once per pass and writes the variables' initial values.
    void InitData(int32_t passId, CMonoSoundProcess* process);

private:
    std::unique_ptr<CCompiledCode> m_code;
    int32_t m_allocatePassId = -1;
    int32_t m_initPassId = -1;
    std::array<int32_t, kCompileStages> m_compilePassIds{-1, -1, -1, -1};
};
