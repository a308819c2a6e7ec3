// MIDI ports over the ALSA sequencer. The ports are listed once, at the first question: every
// port of another client that others may read from is an input, every one they may write to an
// output. An open port has a sequencer connection of its own with one port of ours subscribed
// to the device's; an input records on a thread that polls the connection and a wake pipe.

#include "platform/Log.h"
#include "platform/audio/AlsaLog.h"
#include "platform/midi/MidiBackend.h"
#include "platform/sys/NativeThread.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{

namespace
{

// Names both the client and its port, as other sequencer programs list them.
constexpr const char* kClientName = "Velmorant";
// Short messages have at most three bytes; the decoder is given room to spare.
constexpr long kDecodeBufferSize = 16;

// The client and port numbers address a device port; the name is only for display. Each opened
// port keeps its own copy.
struct AlsaPortAddress
{
    int client = 0;
    int port = 0;
    std::string name;
};

// A sequencer connection with one port of ours; null seq when the sequencer cannot be opened.
struct SequencerConnection
{
    snd_seq_t* seq = nullptr;
    int port = -1;

    // Closing the connection also removes its port and subscription, so an Open that fails halfway
    // needs no other cleanup than this.
    ~SequencerConnection()
    {
        if (seq)
            snd_seq_close(seq);
    }

    bool Open(int streams, unsigned capabilities, std::string& error)
    {
        // Nonblocking mode is what lets the recording thread drain its events and return to
        // polling instead of waiting inside a read.
        int result = snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK);
        if (result < 0)
        {
            seq = nullptr;
            error = snd_strerror(result);
            return false;
        }
        snd_seq_set_client_name(seq, kClientName);
        // The capabilities say what other clients may do with this port, so a port that receives
        // is opened as writable and one that sends as readable.
        port = snd_seq_create_simple_port(seq, kClientName, capabilities,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                              SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0)
        {
            error = snd_strerror(port);
            return false;
        }
        return true;
    }
};

// Open comes first and once; Start and Stop may then alternate. The receiver is called on the
// recording thread and must outlive this object, which holds only a reference.
class AlsaMidiInPort : public IMidiInPort
{
public:
    AlsaMidiInPort(AlsaPortAddress source, IMidiPortReceiver& receiver)
        : m_source(std::move(source)), m_receiver(receiver)
    {
    }

    ~AlsaMidiInPort() override
    {
        // The thread uses the decoder and the connection, so it has to end before the decoder is
        // freed here and the connection is closed by its own destructor.
        Stop();
        if (m_decoder)
            snd_midi_event_free(m_decoder);
    }

    bool Open(std::string& error)
    {
        if (!m_connection.Open(SND_SEQ_OPEN_INPUT,
                               SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, error))
            return false;
        int result = snd_midi_event_new(kDecodeBufferSize, &m_decoder);
        if (result < 0)
        {
            // Keeps the destructor from freeing a decoder that was never made.
            m_decoder = nullptr;
            error = snd_strerror(result);
            return false;
        }
        // Every message with its own status byte.
        snd_midi_event_no_status(m_decoder, 1);
        // Subscribes our port to the device's, so that what the device sends arrives on this
        // connection.
        result = snd_seq_connect_from(m_connection.seq, m_connection.port, m_source.client,
                                      m_source.port);
        if (result < 0)
        {
            error = snd_strerror(result);
            return false;
        }
        return true;
    }

    bool Start(std::string& error) override
    {
        // A joinable thread marks recording as started. That holds even after Record has ended on
        // a poll failure, so a new recording then needs a Stop first.
        if (m_thread.joinable())
            return true;
        // Each start makes a new pipe because Stop closes both ends, so a wake byte cannot carry
        // over into the next recording. O_CLOEXEC keeps the pipe out of programs this process
        // executes.
        if (pipe2(m_wake, O_CLOEXEC) != 0)
        {
            error = "cannot make the wake pipe";
            return false;
        }
        m_thread = StartNamedThread("vlm-midi-in", [this] { Record(); });
        return true;
    }

    // Once this returns the receiver is no longer called. It must not be called from within the
    // receiver, because the recording thread would then join itself.
    void Stop() override
    {
        if (!m_thread.joinable())
            return;
        const char byte = 0;
        ssize_t written;
        // A signal can interrupt the write before the byte is in the pipe; it is then tried again.
        do
            written = write(m_wake[1], &byte, 1);
        while (written < 0 && errno == EINTR);
        if (written != 1)
            Log("ALSA MIDI: cannot wake the recording thread");
        // The pipe is closed only after the join, since the thread polls its read end until it
        // ends.
        m_thread.join();
        close(m_wake[0]);
        close(m_wake[1]);
    }

private:
    void Record()
    {
        const int count = snd_seq_poll_descriptors_count(m_connection.seq, POLLIN);
        // Slot 0 is the wake pipe and the sequencer's descriptors follow it, hence the + 1 here
        // and below.
        std::vector<pollfd> fds(size_t(count) + 1);
        snd_seq_poll_descriptors(m_connection.seq, fds.data() + 1, unsigned(count), POLLIN);
        fds[0] = {m_wake[0], POLLIN, 0};
        for (;;)
        {
            // There is no timeout: the thread sleeps until an event or the wake byte comes.
            if (poll(fds.data(), fds.size(), -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                // Polling again would fail again at once: recording ends instead of spinning.
                Log("ALSA MIDI: cannot poll the input, recording stops");
                return;
            }
            // Checked before the events, so a stop goes ahead of input that is still waiting.
            if (fds[0].revents & POLLIN)
                return;
            snd_seq_event_t* event = nullptr;
            // Reads until nothing is left, because the library may fetch several events at once
            // into its own buffer, where poll cannot see them. The event belongs to the connection
            // and holds only until the next read, so it is delivered at once.
            while (snd_seq_event_input(m_connection.seq, &event) >= 0 && event)
                Deliver(*event);
        }
    }

    void Deliver(const snd_seq_event_t& event)
    {
        if (event.type == SND_SEQ_EVENT_SYSEX)
        {
            // The bytes lie in the connection's buffer, so the receiver must use or copy them
            // during the call. A long SysEx message can arrive as several events, each passed on
            // as one piece.
            m_receiver.OnMidiSysExBytes(static_cast<const uint8_t*>(event.data.ext.ptr),
                                        event.data.ext.len);
            return;
        }
        unsigned char bytes[kDecodeBufferSize];
        long length = snd_midi_event_decode(m_decoder, bytes, kDecodeBufferSize, &event);
        // Events with no MIDI form, such as subscription notices, give a negative length and are
        // dropped. Four bytes is the most the packed value can hold.
        if (length <= 0 || length > 4)
            return;
        uint32_t packed = 0;
        // The first byte goes lowest: 90 3C 64 becomes 0x643C90, the layout that MakeShortEvent
        // takes apart.
        for (long i = 0; i < length; ++i)
            packed |= uint32_t(bytes[i]) << (8 * i);
        m_receiver.OnMidiShortMessage(packed);
    }

    AlsaPortAddress m_source;
    IMidiPortReceiver& m_receiver;
    SequencerConnection m_connection;
    snd_midi_event_t* m_decoder = nullptr;
    std::thread m_thread;
    // The read end, then the write end; open only between a successful Start and the next Stop.
    int m_wake[2] = {-1, -1};
};

// The sequencer event of a short message; false for bytes that make none (no status, a SysEx
// status). Built by hand so that sends share no encoder state and never allocate.
bool MakeShortEvent(uint32_t packed, snd_seq_event_t& event)
{
    // 0x643C90 gives status 0x90, data 60 and 100, and channel 0. The masks hold data bytes to the
    // seven bits MIDI allows.
    const uint8_t status = uint8_t(packed);
    const uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
    const uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
    const unsigned char channel = status & 0x0F;
    snd_seq_ev_clear(&event);
    // The upper four bits select a channel message. System messages, which carry no channel, and
    // bytes that are no status fall through to the table below.
    switch (status & 0xF0)
    {
    case 0x80:
        snd_seq_ev_set_noteoff(&event, channel, data1, data2);
        return true;
    case 0x90:
        snd_seq_ev_set_noteon(&event, channel, data1, data2);
        return true;
    case 0xA0:
        snd_seq_ev_set_keypress(&event, channel, data1, data2);
        return true;
    case 0xB0:
        snd_seq_ev_set_controller(&event, channel, data1, data2);
        return true;
    case 0xC0:
        snd_seq_ev_set_pgmchange(&event, channel, data1);
        return true;
    case 0xD0:
        snd_seq_ev_set_chanpress(&event, channel, data1);
        return true;
    case 0xE0:
        // The two data bytes form a 14-bit number, low part first, and ALSA wants it centered on
        // zero: data 0 and 64 give 8192 - 8192 = 0, and the range is -8192 to 8191.
        snd_seq_ev_set_pitchbend(&event, channel, int(data1 | (data2 << 7)) - 8192);
        return true;
    default:
        break;
    }
    struct SystemEvent
    {
        uint8_t status;
        snd_seq_event_type_t type;
    };
    // A status missing here, such as 0xF0 or the undefined 0xF4, makes no event.
    static constexpr SystemEvent kSystemEvents[] = {
        {0xF1, SND_SEQ_EVENT_QFRAME},   {0xF2, SND_SEQ_EVENT_SONGPOS},
        {0xF3, SND_SEQ_EVENT_SONGSEL},  {0xF6, SND_SEQ_EVENT_TUNE_REQUEST},
        {0xF8, SND_SEQ_EVENT_CLOCK},    {0xFA, SND_SEQ_EVENT_START},
        {0xFB, SND_SEQ_EVENT_CONTINUE}, {0xFC, SND_SEQ_EVENT_STOP},
        {0xFE, SND_SEQ_EVENT_SENSING},  {0xFF, SND_SEQ_EVENT_RESET},
    };
    for (const SystemEvent& system : kSystemEvents)
    {
        if (system.status != status)
            continue;
        event.type = system.type;
        // The song position also spans two bytes, low part first: data 16 and 2 give 16 + 256 =
        // 272.
        if (status == 0xF2)
            event.data.control.value = data1 | (data2 << 7);
        else
            event.data.control.value = data1;
        return true;
    }
    return false;
}

// Open comes before any send. Both kinds of message end in Output, which passes them to the device
// subscribed there.
class AlsaMidiOutPort : public IMidiOutPort
{
public:
    explicit AlsaMidiOutPort(AlsaPortAddress destination) : m_destination(std::move(destination)) {}

    bool Open(std::string& error)
    {
        if (!m_connection.Open(SND_SEQ_OPEN_OUTPUT,
                               SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, error))
            return false;
        // Output addresses subscribers rather than a device, so this subscription is what gives
        // the sends a destination.
        int result = snd_seq_connect_to(m_connection.seq, m_connection.port, m_destination.client,
                                        m_destination.port);
        if (result < 0)
        {
            error = snd_strerror(result);
            return false;
        }
        return true;
    }

    // A fixed-size event goes to the kernel in one write, which needs no lock.
    bool SendShort(uint32_t packed, std::string& error) override
    {
        snd_seq_event_t event;
        // Bytes that make no event are dropped and reported as success, with error left untouched.
        if (!MakeShortEvent(packed, event))
            return true;
        return Output(event, error);
    }

    // A variable-length event passes the connection's shared buffer: one at a time.
    bool SendSysEx(const uint8_t* bytes, uint32_t count, std::string& error) override
    {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // The event only points to the caller's bytes. They have to last just for this call,
        // because Output writes them before it returns. The cast is there because ALSA's event
        // field is not const.
        snd_seq_ev_set_sysex(&event, count, const_cast<uint8_t*>(bytes));
        std::lock_guard lock(m_sysExMutex);
        return Output(event, error);
    }

private:
    bool Output(snd_seq_event_t& event, std::string& error)
    {
        snd_seq_ev_set_source(&event, m_connection.port);
        // Goes to every subscriber of our port, which is the device connected in Open.
        snd_seq_ev_set_subs(&event);
        // Bypasses the sequencer's queues, so the event is delivered at once and needs no
        // timestamp.
        snd_seq_ev_set_direct(&event);
        // Skips the library's output buffer as well, so no drain has to follow. As the connection
        // is nonblocking, a full kernel pool returns an error here instead of waiting.
        int result = snd_seq_event_output_direct(m_connection.seq, &event);
        if (result < 0)
        {
            error = snd_strerror(result);
            return false;
        }
        return true;
    }

    AlsaPortAddress m_destination;
    SequencerConnection m_connection;
    std::mutex m_sysExMutex;
};

// An index handed out by the counts and names keeps its meaning for the opens, because all of them
// read the same list and it is made only once.
class AlsaMidiBackend : public IMidiBackend
{
public:
    // Done on construction, ahead of the first sequencer call this backend makes.
    AlsaMidiBackend() { RouteAlsaErrorsToLog(); }

    int32_t CountInputs() override { return int32_t(Ports().inputs.size()); }
    int32_t CountOutputs() override { return int32_t(Ports().outputs.size()); }

    bool GetInputName(int32_t index, std::string& name) override
    {
        return NameOf(Ports().inputs, index, name);
    }

    bool GetOutputName(int32_t index, std::string& name) override
    {
        return NameOf(Ports().outputs, index, name);
    }

    std::unique_ptr<IMidiInPort> OpenInput(int32_t index, IMidiPortReceiver& receiver,
                                           std::string& error) override
    {
        const std::vector<AlsaPortAddress>& inputs = Ports().inputs;
        // The sign is tested first, since a negative index would turn into a huge one in the
        // conversion to size_t.
        if (index < 0 || size_t(index) >= inputs.size())
        {
            error = "no such MIDI input";
            return nullptr;
        }
        auto port = std::make_unique<AlsaMidiInPort>(inputs[size_t(index)], receiver);
        // On failure the unique_ptr destroys the half-opened port, and error holds the reason
        // given by Open.
        if (!port->Open(error))
            return nullptr;
        return port;
    }

    std::unique_ptr<IMidiOutPort> OpenOutput(int32_t index, std::string& error) override
    {
        const std::vector<AlsaPortAddress>& outputs = Ports().outputs;
        if (index < 0 || size_t(index) >= outputs.size())
        {
            error = "no such MIDI output";
            return nullptr;
        }
        auto port = std::make_unique<AlsaMidiOutPort>(outputs[size_t(index)]);
        if (!port->Open(error))
            return nullptr;
        return port;
    }

private:
    struct PortLists
    {
        std::vector<AlsaPortAddress> inputs;
        std::vector<AlsaPortAddress> outputs;
    };

    // Leaves name untouched when the index is out of range.
    static bool NameOf(const std::vector<AlsaPortAddress>& ports, int32_t index, std::string& name)
    {
        if (index < 0 || size_t(index) >= ports.size())
            return false;
        name = ports[size_t(index)].name;
        return true;
    }

    const PortLists& Ports()
    {
        // Threads that ask at the same time wait for the first to finish the listing. Nothing
        // changes m_ports afterwards, so the reference can be read without a lock, but a device
        // plugged in later does not appear.
        std::call_once(m_listed, [this] { m_ports = ListPorts(); });
        return m_ports;
    }

    static PortLists ListPorts()
    {
        PortLists lists;
        snd_seq_t* seq = nullptr;
        // Without a sequencer both lists are empty, and that result is kept like any other.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return lists;
        const int self = snd_seq_client_id(seq);
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // The query looks for the next number above the one set, so -1 starts at the first client;
        // the same holds for the ports of each client below.
        snd_seq_client_info_set_client(client, -1);
        // Both flags are required: the access itself and the right to subscribe, which the connect
        // calls in the ports depend on.
        constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        while (snd_seq_query_next_client(seq, client) >= 0)
        {
            const int id = snd_seq_client_info_get_client(client);
            // Leaves out the sequencer's own system client and this temporary connection.
            if (id == SND_SEQ_CLIENT_SYSTEM || id == self)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0)
            {
                const unsigned capabilities = snd_seq_port_info_get_capability(port);
                if (capabilities & SND_SEQ_PORT_CAP_NO_EXPORT)
                    continue;
                // The name is copied into the address, as the next query overwrites the port info.
                AlsaPortAddress address{id, snd_seq_port_info_get_port(port),
                                        snd_seq_port_info_get_name(port)};
                // Compared with the whole mask, since one flag alone is not enough. A port that
                // passes both tests is listed as an input and as an output.
                if ((capabilities & kReadable) == kReadable)
                    lists.inputs.push_back(address);
                if ((capabilities & kWritable) == kWritable)
                    lists.outputs.push_back(address);
            }
        }
        snd_seq_close(seq);
        return lists;
    }

    std::once_flag m_listed;
    PortLists m_ports;
};

} // namespace

IMidiBackend& GetAlsaMidiBackend()
{
    // Made at the first call and never destroyed, so the lists stay usable while other static
    // objects are torn down at exit.
    static AlsaMidiBackend& backend = *new AlsaMidiBackend;
    return backend;
}

} // namespace platform
