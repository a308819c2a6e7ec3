#include "hardware/InstComPortString.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/HexText.h"
#include "platform/sys/NativeThread.h"
#include "platform/sys/SerialPort.h"
#include "platform/sys/StopSignal.h"
#include "primitives/system/SyncEvent.h"

#include <cstdio>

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

// The connect mutex orders a connect thread's outcome against closes and destruction.
struct CInstComPortString::ConnectState
{
    std::mutex mutex;
    uint32_t generation = 0;
    bool alive = true;
};

CInstComPortString::CInstComPortString(CInstCustom* parent, platform::PointF position)
    : CInstComPortBase(kTypeId, parent, position), m_connect(std::make_shared<ConnectState>())
{
}

CInstComPortString::~CInstComPortString()
{
    Close();
    {
        std::lock_guard lock(m_connect->mutex);
        m_connect->alive = false;
    }
    // An attempt still opening its port closes it once it finds the component gone; the port
    // opens without waiting for the device, so the join is short.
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
    std::lock_guard lock(m_queueMutex);
    return m_queuedBytes;
}

std::string CInstComPortString::R2L_GetString(int32_t, int index)
{
    if (index == kOutReceived)
        return m_received;
    if (index == kOutLog)
        return m_log;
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

void CInstComPortString::ReadTerminator(int32_t passId)
{
    if (!m_terminatorFromInput)
        return;
    CConnectorIn* input = GetInput(kInTerminator);
    m_terminator = input != nullptr ? input->GetInt(passId) : -1;
}

// Hex mode, and the zero byte only while its input is linked.
void CInstComPortString::ReadFlags(int32_t passId)
{
    CConnectorIn* hex = GetInput(kInHexMode);
    m_hexMode = hex != nullptr && hex->GetBoolean(passId);
    CConnectorIn* noZero = GetInput(kInNoZeroByte);
    m_noZeroByte = noZero != nullptr && noZero->HasLinks() && noZero->GetBoolean(passId);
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
        m_hexMode = input->GetBoolean(passId);
        break;
    case kInLogging:
        m_logging = input->GetBoolean(passId);
        break;
    case kInClearLog:
        ClearLog();
        break;
    case kInNoZeroByte:
        m_noZeroByte = input->HasLinks() && input->GetBoolean(passId);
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
    m_stop = std::make_unique<platform::StopSignal>();
    m_pending.clear();
    m_ioThread = platform::StartNamedThread("vlm-com-io", [this] { IoThread(); });
}

void CInstComPortString::IoThread()
{
    while (!m_stop->IsSet())
    {
        ReadStep();
        std::string text;
        bool taken = false;
        {
            std::lock_guard lock(m_queueMutex);
            if (!m_sendQueue.empty())
            {
                text = std::move(m_sendQueue.front());
                m_sendQueue.pop_front();
                m_queuedBytes -= static_cast<int32_t>(text.size());
                taken = true;
            }
        }
        if (taken)
        {
            PostSyncEvent(std::make_unique<SyncEventBool>(true, kEventDequeued));
            WriteText(text);
        }
        // Release: a reader of the count also sees what the loop did before it.
        m_loopCount.fetch_add(1, std::memory_order_release);
    }
}

int32_t CInstComPortString::GetLoopCount() const
{
    return m_loopCount.load(std::memory_order_acquire);
}

void CInstComPortString::ReadStep()
{
    uint8_t byte = 0;
    if (m_port->ReadByte(byte, *m_stop) != platform::SerialPort::ReadResult::kByte)
        return;
    std::string text = m_hexMode ? BytesToHexText(&byte, 1) : std::string(1, char(byte));
    // Only -1 means no terminator; any other number that no byte matches gathers every byte.
    int32_t terminator = m_terminator;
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
}

void CInstComPortString::WriteText(const std::string& text)
{
    bool sent = false;
    std::string line;
    if (m_hexMode)
    {
        std::vector<uint8_t> bytes = HexTextToBytes(text);
        sent = m_port->Write(bytes.data(), bytes.size(), *m_stop);
        line = FormatString("Sent %d bytes of hex : \"%s\"\r\n", static_cast<int>(bytes.size()),
                            text.c_str());
    }
    else
    {
        // The text's terminating zero byte goes with it unless asked not to.
        size_t count = text.size() + (m_noZeroByte ? 0 : 1);
        sent = m_port->Write(reinterpret_cast<const uint8_t*>(text.c_str()), count, *m_stop);
        line =
            FormatString("Sent %d bytes : \"%s\"\r\n", static_cast<int>(text.size()), text.c_str());
    }
    if (!sent)
    {
        PostLog("Sending data failed\r\n");
        return;
    }
    PostSyncEvent(std::make_unique<SyncEventBool>(true, kEventWritten));
    PostLog(std::move(line));
}

void CInstComPortString::PostLog(std::string text)
{
    PostText(kEventLog, std::move(text));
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
    if (m_hexMode)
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
        std::lock_guard lock(m_queueMutex);
        if (text.size() <= size_t(kMaxQueuedBytes - m_queuedBytes))
        {
            m_sendQueue.push_back(text);
            m_queuedBytes += static_cast<int32_t>(text.size());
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
        std::lock_guard lock(m_queueMutex);
        m_sendQueue.clear();
        m_queuedBytes = 0;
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
    bool held = false;
    {
        std::lock_guard lock(m_connect->mutex);
        ++m_connect->generation;
        held = m_port != nullptr;
    }
    if (!held)
    {
        AppendLog("Trying to close but No COM port open\r\n");
        return;
    }
    AppendLog(FormatString("Trying to close COM%d\r\n", m_portNumber));
    if (m_ioThread.joinable())
    {
        m_stop->Set();
        m_ioThread.join();
    }
    m_stop.reset();
    // No connect thread stores a port after the raised generation.
    std::unique_ptr<platform::SerialPort> port;
    {
        std::lock_guard lock(m_connect->mutex);
        port = std::move(m_port);
    }
    m_open = false;
    TriggerOutput(*this, kOutOpen, NewPassId());
    AppendLog(FormatString(port->Close() ? "COM%d:Closed\r\n" : "COM%d:Failed to close\r\n",
                           m_portNumber));
    m_portNumber = -1;
}
