#include "hardware/InstComPortString.h"

#include "engine/Helpers.h"
#include "engine/OutsidePass.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/HexText.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/NativeThread.h"
#include "platform/sys/SerialPort.h"
#include "platform/sys/StopSignal.h"
#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncHandle.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

namespace
{

enum ComPortInput
{
    kInPort,
    kInBaud,
    kInStopBits,
    kInParity,
    kInDataBits,
    kInOpen,
    kInClose,
    kInText,
    kInTerminator,
    kInSend,
    kInHexMode,
    kInLogging,
    kInClearLog,
    kInNoZeroByte,
    kInListPorts,
    kInClearQueue,
};

enum ComPortOutput
{
    kOutOpen,
    kOutReceived,
    kOutWritten,
    kOutLog,
    kOutPorts,
    kOutConnecting,
    kOutQueuedBytes,
};

constexpr int32_t kDefaultDataBits = 8;

} // namespace

// The connect mutex orders a connect thread's outcome against closes and destruction; a
// connect thread opens its port once the closes asked for before it have run.
struct CInstComPortString::ConnectState
{
    std::mutex mutex;
    uint32_t generation = 0;
    bool alive = true;
    int32_t closing = 0;
    std::condition_variable closed;
};

struct CInstComPortString::Link
{
    std::mutex queueMutex;
    std::deque<std::string> sendQueue;
    int32_t queuedBytes = 0;
    std::atomic<bool> hexMode{false};
    std::atomic<bool> noZeroByte{false};
    // -1: none.
    std::atomic<int32_t> terminator{-1};
    std::atomic<int32_t> loopCount{0};
    std::atomic<int64_t> bytesRead{0};
};

// An I/O thread and its port. The thread touches only this, the link and the component's sync
// handle, on which it holds a reference; its events reach nobody once the component is gone.
class CInstComPortString::Reader
{
public:
    Reader(std::shared_ptr<Link> link, CSyncHandle& handle,
           std::unique_ptr<platform::SerialPort> port, int32_t number)
        : m_link(std::move(link)), m_handle(handle.AddRef()), m_port(std::move(port)),
          m_number(number)
    {
    }
    // Stops and waits for the thread, closes the port, and ends the close it was taken for.
    ~Reader()
    {
        Close();
        EndClosing();
        m_handle->Release();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void Start()
    {
        m_stop = std::make_unique<platform::StopSignal>();
        m_thread = platform::StartNamedThread("vlm-com-io", [this] { Run(); });
    }
    // The thread ends its wait and takes no more text.
    void Stop()
    {
        if (m_stop != nullptr)
            m_stop->Set();
    }
    // Counted as a close still to run, until EndClosing.
    void BeginClosing(std::shared_ptr<ConnectState> connect) { m_closing = std::move(connect); }
    // Stops and waits for the thread and closes the port; the outcome's log line, empty when
    // done already.
    std::string Close()
    {
        Stop();
        if (m_thread.joinable())
            m_thread.join();
        if (m_port == nullptr)
            return {};
        const bool closed = m_port->Close();
        m_port.reset();
        return FormatString(closed ? "COM%d:Closed\r\n" : "COM%d:Failed to close\r\n", m_number);
    }
    // A connect waiting for this close opens its port.
    void EndClosing()
    {
        if (m_closing == nullptr)
            return;
        {
            std::lock_guard lock(m_closing->mutex);
            --m_closing->closing;
        }
        m_closing->closed.notify_all();
        m_closing.reset();
    }
    void PostText(int32_t id, std::string text)
    {
        CInstSync::PostSyncEvent(*m_handle, std::make_unique<SyncEventString>(std::move(text), id));
    }

private:
    void Run()
    {
        while (!m_stop->IsSet())
        {
            // Stopped: a closing thread takes no more text off the queue.
            if (!ReadStep())
                break;
            std::string text;
            bool taken = false;
            {
                std::lock_guard lock(m_link->queueMutex);
                if (!m_link->sendQueue.empty())
                {
                    text = std::move(m_link->sendQueue.front());
                    m_link->sendQueue.pop_front();
                    m_link->queuedBytes -= static_cast<int32_t>(text.size());
                    taken = true;
                }
            }
            if (taken)
            {
                PostBool(kEventDequeued);
                WriteText(text);
            }
            // Release: a reader of the count also sees what the loop did before it.
            m_link->loopCount.fetch_add(1, std::memory_order_release);
        }
    }

    // Waits for one byte and passes it on; false once the thread is stopped.
    bool ReadStep()
    {
        uint8_t byte = 0;
        const platform::SerialPort::ReadResult result = m_port->ReadByte(byte, *m_stop);
        if (result != platform::SerialPort::ReadResult::kByte)
            return result != platform::SerialPort::ReadResult::kStopped;
        std::string text = m_link->hexMode ? BytesToHexText(&byte, 1) : std::string(1, char(byte));
        // Only -1 means no terminator; any other number that no byte matches gathers every
        // byte.
        const int32_t terminator = m_link->terminator;
        if (terminator == -1)
            PostText(kEventReceived, std::move(text));
        else if (byte == terminator)
            PostText(kEventReceived, std::exchange(m_pending, std::string()));
        else
        {
            m_pending += text;
            if (m_pending.size() >= kMaxPendingText)
                PostText(kEventReceived, std::exchange(m_pending, std::string()));
        }
        // Release: a reader of the count also sees the byte's text posted or gathered.
        m_link->bytesRead.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Writes one text taken off the queue.
    void WriteText(const std::string& text)
    {
        bool sent = false;
        std::string line;
        if (m_link->hexMode)
        {
            std::vector<uint8_t> bytes = HexTextToBytes(text);
            sent = m_port->Write(bytes.data(), bytes.size(), *m_stop);
            line = FormatString("Sent %d bytes of hex : \"%s\"\r\n", static_cast<int>(bytes.size()),
                                text.c_str());
        }
        else
        {
            // The text's terminating zero byte goes with it unless asked not to.
            size_t count = text.size() + (m_link->noZeroByte ? 0 : 1);
            sent = m_port->Write(reinterpret_cast<const uint8_t*>(text.c_str()), count, *m_stop);
            line = FormatString("Sent %d bytes : \"%s\"\r\n", static_cast<int>(text.size()),
                                text.c_str());
        }
        if (!sent)
        {
            PostText(kEventLog, "Sending data failed\r\n");
            return;
        }
        PostBool(kEventWritten);
        PostText(kEventLog, std::move(line));
    }

    void PostBool(int32_t id)
    {
        CInstSync::PostSyncEvent(*m_handle, std::make_unique<SyncEventBool>(true, id));
    }

    std::shared_ptr<Link> m_link;
    CSyncHandle* m_handle;
    std::unique_ptr<platform::SerialPort> m_port;
    const int32_t m_number;
    // Made when the thread starts.
    std::unique_ptr<platform::StopSignal> m_stop;
    std::thread m_thread;
    // The text collected until the terminator; the thread's only.
    std::string m_pending;
    std::shared_ptr<ConnectState> m_closing;
};

CInstComPortString::CInstComPortString(CInstCustom* parent, platform::PointF position)
    : CInstComPortBase(kTypeId, parent, position), m_link(std::make_shared<Link>()),
      m_connect(std::make_shared<ConnectState>())
{
}

CInstComPortString::~CInstComPortString()
{
    Close();
    {
        std::lock_guard lock(m_connect->mutex);
        m_connect->alive = false;
    }
    m_connect->closed.notify_all();
    // An attempt still opening its port closes it once it finds the component gone; the port
    // opens without waiting for the device, and an attempt waiting for a close gives up.
    JoinConnectThread();
}

std::string CInstComPortString::GetName()
{
    return ComponentText(20834, "Serial Port");
}

std::string CInstComPortString::GetHelpText()
{
    return ComponentText(20835, "Opens a serial port, sends texts and receives bytes.");
}

void CInstComPortString::OnDetach()
{
    CInstComPortBase::OnDetach();
    Close();
}

void CInstComPortString::UpdateOutputs()
{
    int32_t passId = NewPassId();
    CConnectorIn* logging = GetInput(kInLogging);
    m_logging = logging != nullptr && logging->GetBoolean(passId);
    ClearLog();
    ReadFlags(passId);
    int32_t fresh = NewPassId();
    for (int output = 0; output < static_cast<int>(m_outputs.size()); ++output)
        if (output != kOutWritten)
            TriggerOutput(*this, output, fresh);
}

bool CInstComPortString::IsInputLinked(int index)
{
    if (index != kInTerminator && index != kInHexMode && index != kInLogging)
        return false;
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->HasLinks();
}

bool CInstComPortString::R2L_GetBoolean(int32_t, int index)
{
    if (index == kOutOpen)
        return m_open;
    return index == kOutConnecting && m_connecting;
}

int32_t CInstComPortString::R2L_GetInt(int32_t, int index)
{
    if (index != kOutQueuedBytes)
        return 0;
    std::lock_guard lock(m_link->queueMutex);
    return m_link->queuedBytes;
}

std::string CInstComPortString::R2L_GetString(int32_t, int index)
{
    if (index == kOutReceived)
        return m_paintedReceived.Read(GetSynth(), [this] { return m_received; });
    if (index == kOutLog)
        return m_paintedLog.Read(GetSynth(), [this] { return m_log; });
    return {};
}

CInst::IntArray* CInstComPortString::R2L_GetIntArray(int32_t, int)
{
    CSynth* engine = GetSynth();
    // A listing reads the file system: the audio thread answers the list made last, which it
    // reads under its block's hold of the audio mutex.
    if (platform::IsAudioThread())
    {
        CRequestLock lock(engine);
        return &m_portList;
    }
    IntArray ports = platform::ListSerialPorts();
    if (engine == nullptr || !engine->m_redrawMutex.IsHeldByThisThread())
        PutPortList(ports);
    return m_portAnswers.Keep(engine, ports);
}

void CInstComPortString::PutPortList(IntArray ports)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_portList.swap(ports);
}

void CInstComPortString::SetHexMode(bool on)
{
    m_link->hexMode = on;
}

void CInstComPortString::SetNoZeroByte(bool on)
{
    m_link->noZeroByte = on;
}

void CInstComPortString::UseNoTerminator()
{
    m_terminatorFromInput = false;
    m_link->terminator = -1;
}

void CInstComPortString::ReadTerminator(int32_t passId)
{
    if (!m_terminatorFromInput)
        return;
    CConnectorIn* input = GetInput(kInTerminator);
    m_link->terminator = input != nullptr ? input->GetInt(passId) : -1;
}

// Hex mode, and the zero byte only while its input is linked.
void CInstComPortString::ReadFlags(int32_t passId)
{
    CConnectorIn* hex = GetInput(kInHexMode);
    m_link->hexMode = hex != nullptr && hex->GetBoolean(passId);
    CConnectorIn* noZero = GetInput(kInNoZeroByte);
    m_link->noZeroByte = noZero != nullptr && noZero->HasLinks() && noZero->GetBoolean(passId);
}

void CInstComPortString::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return;
    switch (index)
    {
    case kInOpen:
    {
        CConnectorIn* portInput = GetInput(kInPort);
        int32_t port = portInput != nullptr ? portInput->GetInt(passId) : 0;
        if (!m_open)
            Connect(port);
        else if (port == m_portNumber)
            AppendLog(FormatString("COM%d already open\r\n", port));
        else
            AppendLog(FormatString("Close COM%d before opening COM%d\r\n", m_portNumber, port));
        break;
    }
    case kInClose:
        Close();
        ClearQueue();
        break;
    case kInClearQueue:
        ClearQueue();
        break;
    case kInTerminator:
        ReadTerminator(passId);
        break;
    case kInSend:
        ReadTerminator(passId);
        if (m_open)
        {
            CConnectorIn* text = GetInput(kInText);
            QueueText(text != nullptr ? text->GetString(passId) : std::string());
        }
        else
            AppendLog("Cannot send data as port is not open\r\n");
        break;
    case kInHexMode:
        m_link->hexMode = input->GetBoolean(passId);
        break;
    case kInLogging:
        m_logging = input->GetBoolean(passId);
        break;
    case kInClearLog:
        ClearLog();
        break;
    case kInNoZeroByte:
        m_link->noZeroByte = input->HasLinks() && input->GetBoolean(passId);
        break;
    case kInListPorts:
        PutPortList(platform::ListSerialPorts());
        TriggerOutput(*this, kOutPorts, passId);
        break;
    default:
        break;
    }
}

void CInstComPortString::Connect(int32_t port)
{
    if (m_connecting)
    {
        AppendLog(
            FormatString("Cannot connect to COM%d while connecting to another port\r\n", port));
        return;
    }
    m_connecting = true;
    TriggerOutput(*this, kOutConnecting, NewPassId());
    if (m_open)
        Close();
    AppendLog(FormatString("Trying to connect to COM%d\r\n", port));
    JoinConnectThread();
    // The attempt belongs to the generation of its start: a close from now on makes it stale.
    uint32_t generation = 0;
    {
        std::lock_guard lock(m_connect->mutex);
        generation = m_connect->generation;
    }
    m_connectThread = platform::StartNamedThread(
        "vlm-com-connect",
        [this, state = m_connect, port, generation]
        {
            {
                // The port a close has yet to close may be this one.
                std::unique_lock lock(state->mutex);
                state->closed.wait(lock, [&] { return state->closing == 0 || !state->alive; });
                if (!state->alive)
                    return;
            }
            std::unique_ptr<platform::SerialPort> opened = platform::SerialPort::Open(port);
            std::lock_guard lock(state->mutex);
            if (!state->alive)
                return;
            bool success = opened != nullptr;
            if (state->generation != generation)
            {
                opened.reset();
                PostText(kEventStaleConnect,
                         FormatString("%s:%d:%u", success ? "S" : "F", port, generation));
                return;
            }
            if (success)
            {
                m_port = std::move(opened);
                m_portNumber = port;
                PostText(kEventConnected, std::string());
            }
            else
                PostText(kEventConnected, FormatString("%d:%u", port, generation));
        });
}

void CInstComPortString::JoinConnectThread()
{
    if (m_connectThread.joinable())
        m_connectThread.join();
}

void CInstComPortString::OnSyncEvent(SyncEvent& event)
{
    std::string* text = event.GetString();
    switch (event.m_id)
    {
    case kEventConnected:
        if (text != nullptr)
            OnConnectResult(*text);
        break;
    case kEventReceived:
        if (text != nullptr)
            OnReceived(*text);
        break;
    case kEventLog:
        if (text != nullptr)
            AppendLog(*text);
        break;
    case kEventWritten:
        TriggerOutput(*this, kOutWritten, NewPassId());
        break;
    case kEventDequeued:
        TriggerOutput(*this, kOutQueuedBytes, NewPassId());
        break;
    case kEventStaleConnect:
        if (text != nullptr)
            OnStaleConnect(*text);
        break;
    default:
        break;
    }
}

void CInstComPortString::OnConnectResult(const std::string& text)
{
    // The thread has posted its outcome and ends.
    JoinConnectThread();
    if (text.empty())
        ApplySettings();
    else
    {
        int port = 0;
        std::sscanf(text.c_str(), "%d:", &port);
        AppendLog(FormatString("Connect Failed on COM%d\r\n", port));
        m_open = false;
        TriggerOutput(*this, kOutOpen, NewPassId());
    }
    m_connecting = false;
    TriggerOutput(*this, kOutConnecting, NewPassId());
}

void CInstComPortString::OnStaleConnect(const std::string& text)
{
    JoinConnectThread();
    char outcome = 0;
    int port = 0;
    std::sscanf(text.c_str(), "%c:%d:", &outcome, &port);
    AppendLog(FormatString(outcome == 'S' ? "Ignored: connect success COM%d\r\n"
                                          : "Ignored: connect failed COM%d\r\n",
                           port));
    m_connecting = false;
    TriggerOutput(*this, kOutConnecting, NewPassId());
}

void CInstComPortString::ApplySettings()
{
    ClearQueue();
    // A close since the connect thread stored the port has taken it.
    std::unique_ptr<platform::SerialPort> unreadable;
    {
        std::lock_guard lock(m_connect->mutex);
        if (m_port != nullptr && !m_port->CanReadSettings())
            unreadable = std::move(m_port);
    }
    if (m_port == nullptr)
    {
        AppendLog("Closed before complete");
        unreadable.reset();
        m_open = false;
        TriggerOutput(*this, kOutOpen, NewPassId());
        return;
    }
    int32_t passId = NewPassId();
    auto linkedInt = [&](int index, int32_t unlinked)
    {
        CConnectorIn* input = GetInput(index);
        return input != nullptr && input->HasLinks() ? input->GetInt(passId) : unlinked;
    };
    platform::SerialSettings settings;
    settings.baudRate = linkedInt(kInBaud, m_defaultBaud);
    settings.stopBitsCode = linkedInt(kInStopBits, 0);
    settings.parityCode = linkedInt(kInParity, 0);
    settings.dataBits = linkedInt(kInDataBits, kDefaultDataBits);
    if (!m_port->Configure(settings))
    {
        AppendLog("Failed to set configuration for port\r\n");
        m_open = false;
        TriggerOutput(*this, kOutOpen, NewPassId());
        return;
    }
    // The queue is emptied before the open is announced: what the announcement's own links
    // send is the first thing written.
    ClearQueue();
    m_open = true;
    TriggerOutput(*this, kOutOpen, NewPassId());
    ReadTerminator(NewPassId());
    AppendLog(FormatString("COM%d:Open\r\n", m_portNumber));
    StartIoThread();
}

void CInstComPortString::StartIoThread()
{
    {
        std::lock_guard lock(m_connect->mutex);
        m_reader = std::make_unique<Reader>(m_link, *m_syncHandle, std::move(m_port), m_portNumber);
    }
    m_reader->Start();
}

int32_t CInstComPortString::GetLoopCount() const
{
    return m_link->loopCount.load(std::memory_order_acquire);
}

int64_t CInstComPortString::GetBytesRead() const
{
    return m_link->bytesRead.load(std::memory_order_acquire);
}

void CInstComPortString::PostText(int32_t id, std::string text)
{
    PostSyncEvent(std::make_unique<SyncEventString>(std::move(text), id));
}

void CInstComPortString::OnReceived(std::string& text)
{
    m_received = std::move(text);
    if (m_dataSink)
        m_dataSink(m_received);
    else
        TriggerOutput(*this, kOutReceived, NewPassId());
    int length = static_cast<int>(m_received.size());
    const char* shown = m_received.c_str();
    if (m_link->hexMode)
        AppendLog(length == 2
                      ? FormatString("Received 1 byte of hex : \"%s\"\r\n", shown)
                      : FormatString("Received %d bytes of hex : \"%s\"\r\n", length / 2, shown));
    else
        AppendLog(length == 1 ? FormatString("Received 1 byte : \"%s\"\r\n", shown)
                              : FormatString("Received %d bytes : \"%s\"\r\n", length, shown));
}

void CInstComPortString::QueueText(const std::string& text)
{
    bool queued = false;
    {
        std::lock_guard lock(m_link->queueMutex);
        if (text.size() <= size_t(kMaxQueuedBytes - m_link->queuedBytes))
        {
            m_link->sendQueue.push_back(text);
            m_link->queuedBytes += static_cast<int32_t>(text.size());
            queued = true;
        }
    }
    if (!queued)
    {
        AppendLog("Cannot send data as the send queue is full\r\n");
        return;
    }
    TriggerOutput(*this, kOutQueuedBytes, NewPassId());
}

void CInstComPortString::ClearQueue()
{
    {
        std::lock_guard lock(m_link->queueMutex);
        m_link->sendQueue.clear();
        m_link->queuedBytes = 0;
    }
    TriggerOutput(*this, kOutQueuedBytes, NewPassId());
}

void CInstComPortString::AppendLog(const std::string& text)
{
    if (!m_logging)
        return;
    m_log += text;
    if (m_log.size() > kMaxLogBytes)
    {
        size_t cut = m_log.size() - (kMaxLogBytes - kMaxLogBytes / 4);
        // From the start of the first line that begins in the kept part.
        const size_t lineEnd = m_log.find('\n', cut == 0 ? 0 : cut - 1);
        if (lineEnd != std::string::npos && lineEnd + 1 < m_log.size())
            cut = lineEnd + 1;
        m_log.erase(0, cut);
    }
    TriggerOutput(*this, kOutLog, NewPassId());
}

void CInstComPortString::ClearLog()
{
    m_log.clear();
    TriggerOutput(*this, kOutLog, NewPassId());
}

void CInstComPortString::Close()
{
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard lock(m_connect->mutex);
        ++m_connect->generation;
        // A port stored by a connect thread and not yet set up has no I/O thread.
        reader = std::move(m_reader);
        if (reader == nullptr && m_port != nullptr)
            reader =
                std::make_unique<Reader>(m_link, *m_syncHandle, std::move(m_port), m_portNumber);
        if (reader != nullptr)
            ++m_connect->closing;
    }
    if (reader == nullptr)
    {
        AppendLog("Trying to close but No COM port open\r\n");
        return;
    }
    reader->BeginClosing(m_connect);
    AppendLog(FormatString("Trying to close COM%d\r\n", m_portNumber));
    reader->Stop();
    m_open = false;
    TriggerOutput(*this, kOutOpen, NewPassId());
    m_portNumber = -1;
    if (SlowWorkRunsAtOnce(m_owner->GetSynth()))
    {
        AppendLog(reader->Close());
        return;
    }
    // The thread's last steps, the port's own close (which may wait for the device to take
    // what it was sent) and the outcome's line run after the pass, in the order of the closes.
    platform::GuiThread::Get().PostOutsidePass(
        [closing = std::shared_ptr<Reader>(std::move(reader))]
        {
            {
                const CSlowStep slow("serial close");
                closing->PostText(kEventLog, closing->Close());
            }
            closing->EndClosing();
        });
}
