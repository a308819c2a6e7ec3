/*
 * Carries MIDI messages from output ports back to input ports inside the process. A send goes
 * through Send, which logs the message and calls Play; Play queues a copy on each registered input
 * with that index, and that input's own thread passes it to the receiver. One mutex in the back
 * end guards the log, the list of recording inputs and their queues and flags, and it is released
 * while a receiver runs. An input takes part only between Start and Stop. Ports hold references to
 * the back end, so it must outlive them.
 */
#include "platform/midi/LoopbackMidiBackend.h"

#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace platform
{

class LoopbackMidiInPort : public IMidiInPort
{
public:
    LoopbackMidiInPort(LoopbackMidiBackend& backend, int32_t index, IMidiPortReceiver& receiver)
        : m_backend(backend), m_index(index), m_receiver(receiver)
    {
    }

    // The receiver reference must stay valid until this has joined the thread.
    ~LoopbackMidiInPort() override { Stop(); }

    bool Start(std::string&) override
    {
        // A second Start while recording is a no-op; a second thread would compete for the same
        // queue.
        if (m_thread.joinable())
            return true;
        // Needs no lock, because no device thread exists at this point. It undoes the flag an
        // earlier Stop left set, so the port can be started again.
        m_stopping = false;
        m_thread = StartNamedThread("vlm-midi-loop", [this] { Deliver(); });
        m_backend.Register(this);
        return true;
    }

    void Stop() override
    {
        if (!m_thread.joinable())
            return;
        // Leaving the list first means Play can no longer queue anything here while the thread
        // winds down.
        m_backend.Forget(this);
        {
            // Set under the mutex so the thread cannot miss it between testing its wait condition
            // and going to sleep. The lock must be gone before the join, since the thread needs it
            // to wake up and return.
            std::lock_guard lock(m_backend.m_mutex);
            m_stopping = true;
        }
        m_queued.notify_all();
        m_thread.join();
        // Messages not yet handed over are dropped, so a later Start does not deliver old ones.
        m_queue.clear();
    }

    int32_t GetIndex() const { return m_index; }

    // Under the back end's lock.
    void Queue(std::vector<uint8_t> bytes)
    {
        m_queue.push_back(std::move(bytes));
        m_queued.notify_all();
    }

    // Under the back end's lock.
    bool IsIdle() const { return m_queue.empty() && !m_busy; }

private:
    // The device thread: hands each queued message over outside the lock.
    void Deliver()
    {
        std::unique_lock lock(m_backend.m_mutex);
        for (;;)
        {
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Checked before the queue, so stopping wins over messages that are still waiting.
            if (m_stopping)
                return;
            std::vector<uint8_t> bytes = std::move(m_queue.front());
            m_queue.pop_front();
            // The queue may now be empty although the receiver has not seen the message; this flag
            // keeps IsIdle false until it has.
            m_busy = true;
            const uint32_t piece = m_backend.sysExPieceSize;
            // The receiver runs unlocked, so it may send or play further messages, which take the
            // same mutex.
            lock.unlock();
            if (!bytes.empty() && bytes[0] == 0xF0)
            {
                for (size_t start = 0; start < bytes.size();)
                {
                    size_t count = bytes.size() - start;
                    // With a piece size of 256, a block of 600 bytes arrives as 256, 256 and 88.
                    if (piece > 0)
                        count = std::min<size_t>(count, piece);
                    m_receiver.OnMidiSysExBytes(bytes.data() + start, uint32_t(count));
                    start += count;
                }
            }
            else
            {
                uint32_t packed = 0;
                // First byte lowest: 90 3C 64 (hex) becomes 0x00643C90. Bytes after the fourth are
                // ignored, and an empty message is delivered as 0.
                for (size_t i = 0; i < bytes.size() && i < 4; ++i)
                    packed |= uint32_t(bytes[i]) << (8 * i);
                m_receiver.OnMidiShortMessage(packed);
            }
            lock.lock();
            m_busy = false;
            // Wakes WaitUntilDelivered, which then looks at every recording input again.
            m_backend.m_delivered.notify_all();
        }
    }

    LoopbackMidiBackend& m_backend;
    int32_t m_index;
    IMidiPortReceiver& m_receiver;
    std::thread m_thread;
    // Used with the back end's mutex, not one of the port's own.
    std::condition_variable m_queued;
    std::deque<std::vector<uint8_t>> m_queue;
    bool m_stopping = false;
    bool m_busy = false;
};

class LoopbackMidiOutPort : public IMidiOutPort
{
public:
    LoopbackMidiOutPort(LoopbackMidiBackend& backend, int32_t index)
        : m_backend(backend), m_index(index)
    {
    }

    bool SendShort(uint32_t packed, std::string& error) override
    {
        // Splits the value lowest byte first, the order in which Deliver packs it again, so
        // 0x00643C90 travels as 90 3C 64 00.
        const uint8_t bytes[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                                  uint8_t(packed >> 24)};
        return m_backend.Send(m_index, bytes, 4, false, packed, error);
    }

    bool SendSysEx(const uint8_t* bytes, uint32_t count, std::string& error) override
    {
        return m_backend.Send(m_index, bytes, count, true, 0, error);
    }

private:
    LoopbackMidiBackend& m_backend;
    int32_t m_index;
};

LoopbackMidiBackend::LoopbackMidiBackend(int32_t ports)
{
    // Index 0 is named "Loopback 1". Zero or a negative count leaves both lists empty, so there
    // are no ports.
    for (int32_t i = 0; i < ports; ++i)
    {
        inputNames.push_back("Loopback " + std::to_string(i + 1));
        outputNames.push_back("Loopback " + std::to_string(i + 1));
    }
}

LoopbackMidiBackend::~LoopbackMidiBackend() = default;

int32_t LoopbackMidiBackend::CountInputs()
{
    std::lock_guard lock(m_mutex);
    // Inputs and outputs share this one counter.
    ++m_countQueries;
    return int32_t(inputNames.size());
}

int32_t LoopbackMidiBackend::CountOutputs()
{
    std::lock_guard lock(m_mutex);
    ++m_countQueries;
    return int32_t(outputNames.size());
}

int32_t LoopbackMidiBackend::GetCountQueries() const
{
    std::lock_guard lock(m_mutex);
    return m_countQueries;
}

namespace
{

bool NameAt(const std::vector<std::string>& names, int32_t index, std::string& name)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. On
    // failure the name is left untouched.
    if (index < 0 || size_t(index) >= names.size())
        return false;
    name = names[size_t(index)];
    return true;
}

} // namespace

bool LoopbackMidiBackend::GetInputName(int32_t index, std::string& name)
{
    return NameAt(inputNames, index, name);
}

bool LoopbackMidiBackend::GetOutputName(int32_t index, std::string& name)
{
    return NameAt(outputNames, index, name);
}

std::unique_ptr<IMidiInPort>
LoopbackMidiBackend::OpenInput(int32_t index, IMidiPortReceiver& receiver, std::string& error)
{
    if (index < 0 || size_t(index) >= inputNames.size() || failingInputs.count(index))
    {
        error = "The loopback input cannot be opened.";
        return nullptr;
    }
    // The port is not registered yet, so it receives nothing until Start.
    return std::make_unique<LoopbackMidiInPort>(*this, index, receiver);
}

std::unique_ptr<IMidiOutPort> LoopbackMidiBackend::OpenOutput(int32_t index, std::string& error)
{
    if (index < 0 || size_t(index) >= outputNames.size() || failingOutputs.count(index))
    {
        error = "The loopback output cannot be opened.";
        return nullptr;
    }
    return std::make_unique<LoopbackMidiOutPort>(*this, index);
}

void LoopbackMidiBackend::Register(LoopbackMidiInPort* port)
{
    std::lock_guard lock(m_mutex);
    m_recording.push_back(port);
}

void LoopbackMidiBackend::Forget(LoopbackMidiInPort* port)
{
    std::lock_guard lock(m_mutex);
    m_recording.erase(std::remove(m_recording.begin(), m_recording.end(), port), m_recording.end());
}

void LoopbackMidiBackend::Play(int32_t input, const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    // Several open inputs may share an index; each one gets its own copy.
    for (LoopbackMidiInPort* port : m_recording)
        if (port->GetIndex() == input)
            port->Queue(bytes);
}

bool LoopbackMidiBackend::Send(int32_t port, const uint8_t* bytes, uint32_t count, bool sysEx,
                               uint32_t packed, std::string& error)
{
    // A refused send is neither logged nor delivered.
    if (!sendError.empty())
    {
        error = sendError;
        return false;
    }
    // The bytes are copied here: the caller may free them once the send returns.
    SentMessage sent{port, std::vector<uint8_t>(bytes, bytes + count), sysEx, packed};
    {
        // The lock ends with this block because Play takes the same non-recursive mutex. The
        // message is logged even when no input is recording.
        std::lock_guard lock(m_mutex);
        m_sent.push_back(sent);
    }
    Play(port, sent.bytes);
    return true;
}

void LoopbackMidiBackend::WaitUntilDelivered()
{
    std::unique_lock lock(m_mutex);
    // True at once when nothing records. Calling this from a receiver would block for good, as its
    // own port stays busy until the receiver returns.
    m_delivered.wait(lock,
                     [this]
                     {
                         return std::all_of(m_recording.begin(), m_recording.end(),
                                            [](LoopbackMidiInPort* port)
                                            { return port->IsIdle(); });
                     });
}

std::vector<LoopbackMidiBackend::SentMessage> LoopbackMidiBackend::GetSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

} // namespace platform
