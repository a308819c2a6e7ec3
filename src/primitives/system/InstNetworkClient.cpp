/*
 * Runs one client socket on behalf of the graph. Triggers on the inputs start a connection, end it
 * or send data, while results come back later through OnSyncEvent, which updates the state and
 * then triggers the output that shows it. Connect only begins an attempt; m_connected is decided
 * in OnConnected, and Disconnect clears up after a trigger, a detach or the end of a TCP
 * connection. Outputs answer from the stored state and never ask the socket.
 */
#include "primitives/system/InstNetworkClient.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace
{

// Positions of the inputs, as L2R_TriggerId receives them and the input readers expect them.
constexpr int kClientInHost = 0;
constexpr int kClientInPort = 1;
constexpr int kClientInLocalPort = 2;
constexpr int kClientInProtocol = 3;
constexpr int kClientInConnect = 4;
constexpr int kClientInDisconnect = 5;
constexpr int kClientInData = 6;
constexpr int kClientInHex = 7;
constexpr int kClientInSend = 8;
constexpr int kClientInLog = 9;
constexpr int kClientInClearLog = 10;

constexpr int kClientOutConnected = 0;
constexpr int kClientOutReceived = 1;
constexpr int kClientOutSent = 2;
constexpr int kClientOutLog = 3;

} // namespace

CInstNetworkClient::CInstNetworkClient(CInstCustom* parent, platform::PointF position)
    : CInstNetworkBase(kTypeId, parent, position, kClientOutLog)
{
    m_socket.m_owner = this;
}

CInstNetworkClient::~CInstNetworkClient()
{
    // The socket's threads report to this component, so they are stopped while it still exists.
    m_socket.Stop();
}

std::string CInstNetworkClient::GetName()
{
    return ComponentText(20828, "Network Client");
}

std::string CInstNetworkClient::GetHelpText()
{
    return ComponentText(20829, "Connects to a TCP or UDP server and sends and receives data.");
}

void CInstNetworkClient::UpdateOutputs()
{
    m_logOn = InputBoolean(*this, kClientInLog, NewPassId());
    ReadHexFlag();
    TriggerOutputsFresh(*this, kClientOutConnected, kClientOutLog);
}

bool CInstNetworkClient::R2L_GetBoolean(int32_t, int index)
{
    // The index is compared first, so other outputs answer false without touching the kept flag.
    return index == kClientOutConnected && FlagOutput([this] { return m_connected; });
}

std::string CInstNetworkClient::R2L_GetString(int32_t, int index)
{
    if (index == kClientOutReceived)
        return TextOutput(index, [this] { return m_received; });
    if (index == kClientOutLog)
        return TextOutput(index, [this] { return m_log; });
    return {};
}

void CInstNetworkClient::L2R_TriggerId(int32_t, int index)
{
    // Read at every trigger, whichever input it came from, so the messages below follow the
    // current setting and the log input needs no case of its own.
    m_logOn = InputBoolean(*this, kClientInLog, NewPassId());
    switch (index)
    {
    case kClientInConnect:
        Connect();
        break;
    case kClientInDisconnect:
        Disconnect();
        break;
    case kClientInHex:
        ReadHexFlag();
        break;
    case kClientInSend:
        SendData();
        break;
    case kClientInClearLog:
        m_log.clear();
        TriggerOutput(*this, kClientOutLog, NewPassId());
        break;
    default:
        break;
    }
}

bool CInstNetworkClient::IsInputLinked(int index)
{
    // These three answer by their real connection; the other inputs report no link even when they
    // have one.
    if (index != kClientInHost && index != kClientInData && index != kClientInSend)
        return false;
    return IsInputConnected(*this, index);
}

void CInstNetworkClient::OnDetach()
{
    Disconnect();
}

void CInstNetworkClient::ReadHexFlag()
{
    m_hex = InputBoolean(*this, kClientInHex, NewPassId());
    // The socket keeps its own atomic copy because its threads run beside this one. Relaxed order
    // is enough as no other data is published along with the flag.
    m_socket.m_hexMode.store(m_hex, std::memory_order_relaxed);
}

void CInstNetworkClient::Connect()
{
    // One pass id for all reads, so that the settings of an attempt belong to the same pass.
    const int32_t passId = NewPassId();
    const std::string host = InputString(*this, kClientInHost, passId);
    m_portText = std::to_string(InputInt(*this, kClientInPort, passId));
    const std::string localPort = std::to_string(InputInt(*this, kClientInLocalPort, passId));
    ReadProtocol(kClientInProtocol, passId);
    // Refused while connected; an attempt still running is abandoned for this one.
    m_socket.OpenRemote(host.c_str(), m_portText.c_str(), localPort.c_str(), AF_INET,
                        m_tcp ? SOCK_STREAM : SOCK_DGRAM);
}

void CInstNetworkClient::OnConnected()
{
    const int32_t passId = NewPassId();
    const std::string host = InputString(*this, kClientInHost, passId);
    m_portText = std::to_string(InputInt(*this, kClientInPort, passId));
    ReadProtocol(kClientInProtocol, passId);
    // The event alone does not mean success: the component counts as connected only once receiving
    // has started. A failure takes the same path and still triggers the output, which then answers
    // false.
    m_connected = m_socket.StartReceiving();
    TriggerOutput(*this, kClientOutConnected, NewPassId());
    if (!m_connected)
    {
        AddToLog("Couldn't find server - no connection made", true);
        return;
    }
    if (m_tcp)
    {
        AddToLog("Connection established with server: " + host + " on port " + m_portText, true);
        return;
    }
    // A datagram socket has no server to name yet, so the log shows the local address it was
    // given.
    sockaddr_in local{};
    m_socket.GetSockName(local);
    const uint32_t ip = ntohl(local.sin_addr.s_addr);
    AddToLog(FormatString("Socket created IP: %u.%u.%u.%u, Port: %d", ip >> 24, (ip >> 16) & 0xFF,
                          (ip >> 8) & 0xFF, ip & 0xFF, ntohs(local.sin_port)),
             true);
}

void CInstNetworkClient::Disconnect()
{
    // Makes a repeated call harmless: a detach after the connection has ended triggers and logs
    // nothing.
    if (!m_connected)
        return;
    m_socket.Stop();
    // Taken from the socket and set before the trigger, because the output answers from
    // m_connected.
    m_connected = m_socket.IsOpen();
    TriggerOutput(*this, kClientOutConnected, NewPassId());
    AddToLog("Socket closed", true);
}

void CInstNetworkClient::SendData()
{
    if (!m_connected)
    {
        AddToLog("No connection - cannot send data", true);
        return;
    }
    const std::string text = InputString(*this, kClientInData, NewPassId());
    const std::vector<uint8_t> bytes = NetworkSendBytes(text, m_hex);
    // An empty text, or a single character in hex mode, gives no bytes: nothing is sent, triggered
    // or logged.
    if (bytes.empty())
        return;
    m_socket.Send(bytes.data(), static_cast<int32_t>(bytes.size()), CSocketComm::kNoTimeout);
    TriggerOutput(*this, kClientOutSent, NewPassId());
    // The count is in bytes but the text is logged as entered: "48656C" in hex mode is logged as 3
    // bytes.
    LogSent(bytes.size(), text);
}

void CInstNetworkClient::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kSyncSocketConnected:
        OnConnected();
        break;
    case kSyncSocketData:
        if (std::string* text = event.GetString())
        {
            // The text is moved out of the event, so the log line is made from m_received. It is
            // stored before the trigger because the output answers from it.
            m_received = std::move(*text);
            LogReceived(m_received);
            TriggerOutput(*this, kClientOutReceived, NewPassId());
        }
        break;
    case kSyncSocketStatus:
        if (std::string* text = event.GetString())
            AddToLog(*text, true);
        break;
    case kSyncSocketNotice:
        if (std::unique_ptr<SyncBlock>* block = event.GetBlock())
        {
            auto* notice = dynamic_cast<SyncSocketNotice*>(block->get());
            // Only TCP has a connection that can end; with UDP the notice is ignored and the
            // socket stays open. A block of another type gives a null cast and is ignored as well.
            if (m_tcp && notice != nullptr && notice->m_type == CSocketComm::kNoticeConnectionEnded)
                Disconnect();
        }
        break;
    case kSyncSocketProgress:
        // Progress texts are logged for TCP only.
        if (std::string* text = event.GetString(); text != nullptr && m_tcp)
            AddToLog(*text, true);
        break;
    default:
        break;
    }
}
