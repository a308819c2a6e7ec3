/*
 * Runs a host's buffer switch inside the JACK process callback. Init opens the client and lists
 * the physical ports, CreateBuffers registers one port with two float halves per requested
 * channel, and Start activates the client and connects those ports. From then on Process copies
 * captured samples into the current half, calls the host and copies that half's output back. It
 * takes no lock, so ports, callbacks and buffer size must be in place before Start and stay
 * unchanged until Stop.
 */
#include "platform/audio/JackAsioDriver.h"

#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/LibraryFunctions.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace platform
{

namespace
{

// The JACK client library, opened when the driver is first listed: only the ASIO-shaped device
// host uses it.
constexpr const char* kJackLibrary = "libjack.so.0";

// Handed to both the struct and the getter below, so a JACK function added to this list reaches
// both.
#define VELMORANT_JACK_FUNCTIONS(X)                                                                \
    X(jack_activate)                                                                               \
    X(jack_client_close)                                                                           \
    X(jack_client_open)                                                                            \
    X(jack_connect)                                                                                \
    X(jack_deactivate)                                                                             \
    X(jack_free)                                                                                   \
    X(jack_get_buffer_size)                                                                        \
    X(jack_get_ports)                                                                              \
    X(jack_get_sample_rate)                                                                        \
    X(jack_port_get_buffer)                                                                        \
    X(jack_port_name)                                                                              \
    X(jack_port_register)                                                                          \
    X(jack_port_unregister)                                                                        \
    X(jack_set_error_function)                                                                     \
    X(jack_set_info_function)                                                                      \
    X(jack_set_process_callback)                                                                   \
    X(jack_set_sample_rate_callback)

struct JackLibrary
{
    VELMORANT_JACK_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
};

// Null while the library cannot be loaded.
VELMORANT_LIBRARY_TABLE_GETTER(JackLibrary, GetJackLibrary, kJackLibrary, &LoadDriverLibrary,
                               VELMORANT_JACK_FUNCTIONS)

struct JackChannel
{
    jack_port_t* port = nullptr;
    std::vector<float> halves[2];
};

class JackAsioDriver : public IAsioDriver
{
public:
    explicit JackAsioDriver(const JackLibrary& jack) : m_jack(jack) {}
    ~JackAsioDriver() override
    {
        if (!m_client)
            return;
        // Stop comes first, so that the process callback is no longer walking the channel lists
        // when DisposeBuffers empties them; the client is closed last because both calls need it.
        Stop();
        DisposeBuffers();
        m_jack.jack_client_close(m_client);
    }

    bool Init(void*) override
    {
        if (m_client)
            return true;
        // The library's complaints (no server, say) go to the log, not to the host's terminal.
        m_jack.jack_set_error_function(&JackAsioDriver::LogJackError);
        // Both handlers are global to the library and carry no client argument; they are set
        // before the open so that its own failure is logged too.
        m_jack.jack_set_info_function(&JackAsioDriver::LogJackError);
        jack_status_t status{};
        m_client = m_jack.jack_client_open(kJackClientName, JackNoStartServer, &status);
        if (!m_client)
        {
            LogF("JACK: no server (status 0x%x)", static_cast<unsigned>(status));
            return false;
        }
        // JACK accepts callbacks only while the client is inactive, so they are set here, before
        // Start activates it.
        m_jack.jack_set_process_callback(m_client, &JackAsioDriver::Process, this);
        m_jack.jack_set_sample_rate_callback(m_client, &JackAsioDriver::RateChanged, this);
        // Directions are seen from JACK's side: a capture port puts samples out, so the host's
        // inputs are the ports flagged JackPortIsOutput and its outputs those flagged
        // JackPortIsInput. The lists are taken once, so ports that appear later are not seen.
        m_physicalInputs = PhysicalPorts(JackPortIsOutput);
        m_physicalOutputs = PhysicalPorts(JackPortIsInput);
        return true;
    }

    int32_t GetChannels(int32_t& inputs, int32_t& outputs) override
    {
        if (!m_client)
            return kAsioNotPresent;
        inputs = static_cast<int32_t>(m_physicalInputs.size());
        outputs = static_cast<int32_t>(m_physicalOutputs.size());
        return kAsioOk;
    }

    int32_t GetBufferSize(int32_t& minimum, int32_t& maximum, int32_t& preferred,
                          int32_t& granularity) override
    {
        if (!m_client)
            return kAsioNotPresent;
        // One size is on offer, so all three are equal; CreateBuffers turns down any other.
        minimum = maximum = preferred = static_cast<int32_t>(m_jack.jack_get_buffer_size(m_client));
        granularity = 0;
        return kAsioOk;
    }

    int32_t GetSampleRate(double& rate) override
    {
        if (!m_client)
            return kAsioNotPresent;
        rate = m_jack.jack_get_sample_rate(m_client);
        return kAsioOk;
    }

    // The server's rate is the only one.
    int32_t SetSampleRate(double rate) override
    {
        if (!m_client)
            return kAsioNotPresent;
        return rate == static_cast<double>(m_jack.jack_get_sample_rate(m_client))
                   ? kAsioOk
                   : kAsioInvalidMode;
    }

    int32_t GetChannelInfo(AsioChannelInfo& info) override
    {
        const std::vector<std::string>& ports = info.isInput ? m_physicalInputs : m_physicalOutputs;
        if (!m_client || info.channel < 0 || info.channel >= static_cast<int32_t>(ports.size()))
            return kAsioInvalidParameter;
        const std::vector<JackChannel>& channels = info.isInput ? m_inputs : m_outputs;
        info.isActive = info.channel < static_cast<int32_t>(channels.size()) ? 1 : 0;
        info.channelGroup = 0;
        info.type = kAsioFloat32Lsb;
        const std::string& name = ports[info.channel];
        // Port names have the form client:port, so system:capture_1 is shown as capture_1; a name
        // without a colon is kept whole.
        const size_t colon = name.find(':');
        const std::string shortName = colon == std::string::npos ? name : name.substr(colon + 1);
        std::memset(info.name, 0, sizeof(info.name));
        std::strncpy(info.name, shortName.c_str(), sizeof(info.name) - 1);
        return kAsioOk;
    }

    int32_t CreateBuffers(AsioBufferInfo* buffers, int32_t count, int32_t bufferSize,
                          const AsioCallbacks* callbacks) override
    {
        if (!m_client || !buffers || !callbacks || count <= 0)
            return kAsioInvalidParameter;
        if (bufferSize != static_cast<int32_t>(m_jack.jack_get_buffer_size(m_client)))
            return kAsioInvalidMode;
        DisposeBuffers();
        for (int32_t i = 0; i < count; ++i)
        {
            AsioBufferInfo& info = buffers[i];
            std::vector<JackChannel>& channels = info.isInput ? m_inputs : m_outputs;
            // Numbered per direction from the ports made so far: for output, output, input the
            // names are out_1, out_2 and in_1.
            const std::string name =
                Format(info.isInput ? "in_%d" : "out_%d", static_cast<int>(channels.size()) + 1);
            JackChannel channel;
            channel.port =
                m_jack.jack_port_register(m_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          info.isInput ? JackPortIsInput : JackPortIsOutput, 0);
            if (!channel.port)
            {
                // Unregisters the ports made before this one and leaves m_bufferSize at 0, so
                // Start refuses to run on a partial set.
                DisposeBuffers();
                return kAsioNoMemory;
            }
            for (std::vector<float>& half : channel.halves)
                half.assign(static_cast<size_t>(bufferSize), 0.0f);
            // These addresses survive the move below and later growth of the list, because moving
            // a vector hands over its storage rather than copying the samples.
            info.buffers[0] = channel.halves[0].data();
            info.buffers[1] = channel.halves[1].data();
            channels.push_back(std::move(channel));
        }
        m_callbacks = *callbacks;
        m_bufferSize = bufferSize;
        return kAsioOk;
    }

    // Call it with the client stopped: the process thread walks these lists without a lock.
    // Clearing them also frees the halves, so the pointers given to the host end here.
    int32_t DisposeBuffers() override
    {
        if (!m_client)
            return kAsioNotPresent;
        for (std::vector<JackChannel>* channels : {&m_inputs, &m_outputs})
        {
            for (JackChannel& channel : *channels)
                m_jack.jack_port_unregister(m_client, channel.port);
            channels->clear();
        }
        m_bufferSize = 0;
        return kAsioOk;
    }

    int32_t Start() override
    {
        if (!m_client || m_bufferSize == 0)
            return kAsioNotPresent;
        m_half = 0;
        // Set before activation because JACK may call Process at once. The release pairs with the
        // acquire there: a thread that sees true also sees the half, callbacks and buffer size
        // written earlier.
        m_running.store(true, std::memory_order_release);
        if (!m_active)
        {
            if (m_jack.jack_activate(m_client) != 0)
            {
                m_running.store(false, std::memory_order_relaxed);
                return kAsioHardwareMalfunction;
            }
            m_active = true;
            // JACK connects only ports of an active client, and deactivating drops the
            // connections, so this runs on each activation and not in CreateBuffers.
            ConnectToPhysicalPorts();
        }
        return kAsioOk;
    }

    int32_t Stop() override
    {
        if (!m_client)
            return kAsioNotPresent;
        m_running.store(false, std::memory_order_relaxed);
        if (m_active)
        {
            // Takes the client out of the process graph, which is what lets the buffers be freed
            // afterwards.
            m_jack.jack_deactivate(m_client);
            m_active = false;
        }
        return kAsioOk;
    }

    // The server has no panel of its own.
    int32_t ControlPanel() override { return m_client ? kAsioOk : kAsioNotPresent; }
    // Every buffer switch is processed at once: nothing to tell the driver early.
    int32_t OutputReady() override { return kAsioNotPresent; }

private:
    std::vector<std::string> PhysicalPorts(unsigned long direction)
    {
        std::vector<std::string> names;
        // Null when no port matches, hence the pointer test in the loop; otherwise a
        // null-terminated array that goes back through jack_free once the names are copied.
        const char** ports = m_jack.jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsPhysical | direction);
        for (const char** port = ports; port && *port; ++port)
            names.emplace_back(*port);
        m_jack.jack_free(ports);
        return names;
    }

    // Joins ports by position up to the shorter list: two created outputs and eight physical ones
    // give two connections. jack_connect takes the source first, so the arguments swap between the
    // two loops.
    void ConnectToPhysicalPorts()
    {
        for (size_t i = 0; i < m_inputs.size() && i < m_physicalInputs.size(); ++i)
            m_jack.jack_connect(m_client, m_physicalInputs[i].c_str(),
                                m_jack.jack_port_name(m_inputs[i].port));
        for (size_t i = 0; i < m_outputs.size() && i < m_physicalOutputs.size(); ++i)
            m_jack.jack_connect(m_client, m_jack.jack_port_name(m_outputs[i].port),
                                m_physicalOutputs[i].c_str());
    }

    // The server's real-time thread: the inputs go into the current half, the host fills
    // the outputs of that half, which go out in the same cycle.
    static int Process(jack_nframes_t frames, void* argument)
    {
        auto* driver = static_cast<JackAsioDriver*>(argument);
        // A period that differs from the created size is treated like a stopped driver: with
        // halves of 256 samples and a period of 512, copying would run past the half, so the
        // outputs get silence instead.
        const bool running = driver->m_running.load(std::memory_order_acquire) &&
                             static_cast<int32_t>(frames) == driver->m_bufferSize &&
                             driver->m_callbacks.bufferSwitch;
        const int32_t half = driver->m_half;
        for (JackChannel& channel : driver->m_inputs)
        {
            const auto* source = static_cast<const float*>(
                driver->m_jack.jack_port_get_buffer(channel.port, frames));
            if (running)
                std::copy(source, source + frames, channel.halves[half].data());
        }
        // The host must have filled the half by the time this returns, since the copy below reads
        // it immediately.
        if (running)
            driver->m_callbacks.bufferSwitch(half, 1);
        for (JackChannel& channel : driver->m_outputs)
        {
            auto* target =
                static_cast<float*>(driver->m_jack.jack_port_get_buffer(channel.port, frames));
            // JACK does not clear output buffers, so silence has to be written when nothing is
            // played.
            if (running)
                std::copy(channel.halves[half].begin(), channel.halves[half].end(), target);
            else
                std::fill(target, target + frames, 0.0f);
        }
        driver->m_half = 1 - half;
        return 0;
    }

    static void LogJackError(const char* text) { Log(std::string("JACK: ") + text); }

    static int RateChanged(jack_nframes_t rate, void* argument)
    {
        auto* driver = static_cast<JackAsioDriver*>(argument);
        // Null until CreateBuffers has stored the host's callbacks.
        if (driver->m_callbacks.sampleRateDidChange)
            driver->m_callbacks.sampleRateDidChange(static_cast<double>(rate));
        return 0;
    }

    const JackLibrary& m_jack;
    jack_client_t* m_client = nullptr;
    std::vector<std::string> m_physicalInputs;
    std::vector<std::string> m_physicalOutputs;
    std::vector<JackChannel> m_inputs;
    std::vector<JackChannel> m_outputs;
    AsioCallbacks m_callbacks;
    int32_t m_bufferSize = 0;
    int32_t m_half = 0;
    // Follows jack_activate, so that a repeated Start neither activates nor connects again.
    bool m_active = false;
    std::atomic<bool> m_running{false};
};

} // namespace

bool IsJackInstalled()
{
    return GetJackLibrary() != nullptr;
}

std::unique_ptr<IAsioDriver> MakeJackAsioDriver()
{
    const JackLibrary* jack = GetJackLibrary();
    if (jack == nullptr)
        return nullptr;
    return std::make_unique<JackAsioDriver>(*jack);
}

} // namespace platform
