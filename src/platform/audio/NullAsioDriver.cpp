/*
 * A driver without hardware whose behaviour is set and observed through a shared state. The state
 * supplies channel counts, sizes, sample types and the steps that are to fail; the driver writes
 * back the calls it got, the buffers it allocated and the host's callbacks. No thread runs here:
 * once CreateBuffers has stored the callbacks, RunBufferSwitch calls the host on the caller's own
 * thread, and Buffer gives access to the samples of a half. The state can outlive the driver,
 * which frees the buffers on destruction.
 */
#include "platform/audio/NullAsioDriver.h"

#include "platform/Format.h"

#include <algorithm>
#include <cstring>

namespace platform
{

namespace
{

class NullAsioDriver : public IAsioDriver
{
public:
    explicit NullAsioDriver(std::shared_ptr<NullAsioDriverState> state) : m_state(std::move(state))
    {
        // Counts the live drivers on this state, which must not be null.
        ++m_state->drivers;
    }
    ~NullAsioDriver() override
    {
        FreeBuffers();
        --m_state->drivers;
    }

    bool Init(void*) override { return Step("init", AsioDriverStep::kInit) == kAsioOk; }

    int32_t GetChannels(int32_t& inputs, int32_t& outputs) override
    {
        // Written before the step is judged, so a step set to fail still fills them.
        inputs = m_state->inputs;
        outputs = m_state->outputs;
        return Step("getChannels", AsioDriverStep::kGetChannels);
    }

    int32_t GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                          int32_t& granularity) override
    {
        minimum = m_state->minimumSize;
        maximum = m_state->maximumSize;
        preferred = m_state->preferredSize;
        granularity = m_state->granularity;
        return Step("getBufferSize", AsioDriverStep::kGetBufferSize);
    }

    int32_t GetSampleRate(double& rate) override
    {
        rate = m_state->sampleRate;
        return Step("getSampleRate", AsioDriverStep::kGetSampleRate);
    }

    int32_t SetSampleRate(double rate) override
    {
        const int32_t result = Step("setSampleRate", AsioDriverStep::kSetSampleRate);
        if (result == kAsioOk)
            m_state->sampleRate = rate;
        return result;
    }

    int32_t GetChannelInfo(AsioChannelInfo& info) override
    {
        const int32_t result = Step("getChannelInfo", AsioDriverStep::kGetChannelInfo);
        const int32_t count = info.isInput ? m_state->inputs : m_state->outputs;
        if (result != kAsioOk)
            return result;
        if (info.channel < 0 || info.channel >= count)
            return kAsioInvalidParameter;
        info.isActive = 1;
        info.channelGroup = 0;
        info.type =
            info.isInput ? m_state->InputType(info.channel) : m_state->OutputType(info.channel);
        const std::string name =
            Format(info.isInput ? "Null In %d" : "Null Out %d", static_cast<int>(info.channel + 1));
        std::memset(info.name, 0, sizeof(info.name));
        std::strncpy(info.name, name.c_str(), sizeof(info.name) - 1);
        return kAsioOk;
    }

    int32_t CreateBuffers(AsioBufferInfo* buffers, int32_t count, int32_t bufferSize,
                          const AsioCallbacks* callbacks) override
    {
        // Recorded ahead of the argument checks, so a call with bad arguments still shows up in
        // calls.
        const int32_t result = Step("createBuffers", AsioDriverStep::kCreateBuffers);
        if (result != kAsioOk)
            return result;
        if (!buffers || !callbacks || count <= 0 || bufferSize <= 0)
            return kAsioInvalidParameter;
        FreeBuffers();
        for (int32_t i = 0; i < count; ++i)
        {
            AsioBufferInfo& info = buffers[i];
            const int32_t type = info.isInput ? m_state->InputType(info.channelNumber)
                                              : m_state->OutputType(info.channelNumber);
            // 256 samples of kAsioInt24Lsb take 256 * 3 = 768 bytes; a type of unknown width
            // counts as 1 byte, which keeps the allocation from being empty.
            const size_t bytes = static_cast<size_t>(bufferSize) *
                                 static_cast<size_t>(std::max(AsioSampleBytes(type), 1));
            for (void*& half : info.buffers)
                half = new uint8_t[bytes]();
            // Copied after both halves are set, so the state and the host hold the same pointers;
            // the state's copy is the one FreeBuffers deletes from.
            m_state->buffers.push_back(info);
        }
        m_state->callbacks = *callbacks;
        m_state->bufferSize = bufferSize;
        return kAsioOk;
    }

    int32_t DisposeBuffers() override
    {
        // Goes past Step, so it is recorded but cannot be made to fail.
        m_state->calls.push_back("disposeBuffers");
        FreeBuffers();
        return kAsioOk;
    }

    int32_t Start() override
    {
        const int32_t result = Step("start", AsioDriverStep::kStart);
        if (result == kAsioOk)
            m_state->running = true;
        return result;
    }

    int32_t Stop() override
    {
        const int32_t result = Step("stop", AsioDriverStep::kStop);
        // Cleared even when the step fails.
        m_state->running = false;
        return result;
    }

    int32_t ControlPanel() override
    {
        const int32_t result = Step("controlPanel", AsioDriverStep::kControlPanel);
        // Acts as a rate chosen in the panel: with panelRate at 96000 the state's rate becomes
        // 96000, while 0 leaves it alone.
        if (result == kAsioOk && m_state->panelRate > 0.0)
            m_state->sampleRate = m_state->panelRate;
        return result;
    }

    int32_t OutputReady() override
    {
        m_state->calls.push_back("outputReady");
        return kAsioOk;
    }

private:
    int32_t Step(const char* name, AsioDriverStep step)
    {
        // The name is recorded first, so CountCalls includes failed calls too.
        m_state->calls.push_back(name);
        return m_state->failing.count(step) ? kAsioHardwareMalfunction : kAsioOk;
    }

    // The cast restores the type used with new[]; clearing the list leaves a second call nothing
    // to delete.
    void FreeBuffers()
    {
        for (AsioBufferInfo& info : m_state->buffers)
            for (void* half : info.buffers)
                delete[] static_cast<uint8_t*>(half);
        m_state->buffers.clear();
        m_state->bufferSize = 0;
    }

    std::shared_ptr<NullAsioDriverState> m_state;
};

} // namespace

int32_t NullAsioDriverState::InputType(int32_t channel) const
{
    // The list may be shorter than the channel count: with one entry, channel 1 falls back to
    // kAsioFloat32Lsb.
    return channel >= 0 && channel < static_cast<int32_t>(inputTypes.size()) ? inputTypes[channel]
                                                                             : kAsioFloat32Lsb;
}

int32_t NullAsioDriverState::OutputType(int32_t channel) const
{
    return channel >= 0 && channel < static_cast<int32_t>(outputTypes.size()) ? outputTypes[channel]
                                                                              : kAsioFloat32Lsb;
}

// The half must be 0 or 1; null means that no buffer exists for that channel and direction.
void* NullAsioDriverState::Buffer(bool input, int32_t channel, int32_t half) const
{
    for (const AsioBufferInfo& info : buffers)
        if ((info.isInput != 0) == input && info.channelNumber == channel)
            return info.buffers[half];
    return nullptr;
}

void NullAsioDriverState::RunBufferSwitch(int32_t half)
{
    if (callbacks.bufferSwitch)
        callbacks.bufferSwitch(half, 1);
}

int32_t NullAsioDriverState::CountCalls(const std::string& name) const
{
    return static_cast<int32_t>(std::count(calls.begin(), calls.end(), name));
}

std::unique_ptr<IAsioDriver> MakeNullAsioDriver(std::shared_ptr<NullAsioDriverState> state)
{
    return std::make_unique<NullAsioDriver>(std::move(state));
}

AsioDriverEntry MakeNullAsioDriverEntry(const std::string& key, const std::string& description,
                                        std::shared_ptr<NullAsioDriverState> state)
{
    AsioDriverEntry entry;
    entry.key = key;
    entry.description = description;
    entry.isInstalled = []() { return true; };
    // The captured pointer keeps the state alive with the entry, and each driver created from it
    // shares that state.
    entry.create = [state]() { return MakeNullAsioDriver(state); };
    return entry;
}

} // namespace platform
