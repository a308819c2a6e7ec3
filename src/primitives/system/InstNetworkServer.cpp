/*
 * Serves several TCP clients, or UDP peers on a single socket, from a fixed array of sockets.
 * m_listening points to the one that waits for the next client; once it has accepted, it stays
 * open as that client's connection and another free socket takes over listening. StartServer
 * therefore runs both for the start input and after an accept, and compares the old with the new
 * running state to tell the two apart. What the sockets report arrives in OnSyncEvent, with
 * accepts and ended connections passed on to OnNotice. FindFreeSocket has to run before
 * StartServer whenever the listening socket has been used up.
 */
#include "primitives/system/InstNetworkServer.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

namespace
{

constexpr int kServerInAddress = 0;
constexpr int kServerInPort = 1;
constexpr int kServerInProtocol = 2;
constexpr int kServerInStart = 3;
constexpr int kServerInStop = 4;
constexpr int kServerInData = 5;
constexpr int kServerInHex = 6;
constexpr int kServerInSend = 7;
constexpr int kServerInLog = 8;
constexpr int kServerInClear = 9;

constexpr int kServerOutRunning = 0;
constexpr int kServerOutAddress = 1;
constexpr int kServerOutReceived = 2;
constexpr int kServerOutSent = 3;
constexpr int kServerOutLog = 4;

// Texts exchanged with the peers as ordinary data: the first two tell the server's state, the
// third asks for it.
constexpr const char* kRunningMarker = "@VQ:RUNNING@";
constexpr const char* kNotRunningMarker = "@VQ:NOTRUNNING@";
constexpr const char* kHandshakeMarker = "@VQ:HANDSHAKE@";
// Markers are short texts.
constexpr size_t kMaxMarkerLength = 255;

} // namespace

CInstNetworkServer::CInstNetworkServer(CInstCustom* parent, platform::PointF position)
    : CInstNetworkBase(kTypeId, parent, position, kServerOutLog)
{
    for (CSyncSocket& socket : m_sockets)
    {
        socket.m_owner = this;
        // Each socket gets its owner and role up front, since any of them may become the listening
        // one.
        socket.SetServer(true);
    }
    FindFreeSocket();
}

CInstNetworkServer::~CInstNetworkServer()
{
    // The sockets report to this component, so all of them are stopped while it still exists.
    for (CSyncSocket& socket : m_sockets)
        socket.Stop();
}

std::string CInstNetworkServer::GetName()
{
    return ComponentText(25213, "Network Server");
}

std::string CInstNetworkServer::GetHelpText()
{
    return ComponentText(25214, "Serves TCP clients or UDP peers on a port.");
}

void CInstNetworkServer::UpdateOutputs()
{
    m_logOn = InputBoolean(*this, kServerInLog, NewPassId());
    ReadHexFlag();
    // The range ends before the log output, which is not triggered here.
    TriggerOutputsFresh(*this, kServerOutRunning, kServerOutSent);
}

bool CInstNetworkServer::R2L_GetBoolean(int32_t, int index)
{
    return index == kServerOutRunning && FlagOutput([this] { return m_running; });
}

std::string CInstNetworkServer::R2L_GetString(int32_t, int index)
{
    switch (index)
    {
    case kServerOutAddress:
        return TextOutput(index, [this] { return m_ipAddress; });
    case kServerOutReceived:
        return TextOutput(index, [this] { return m_received; });
    case kServerOutLog:
        // The log answers empty while logging is off, though m_log keeps its text and shows it
        // again later.
        return TextOutput(index, [this] { return m_logOn ? m_log : std::string(); });
    default:
        return {};
    }
}

void CInstNetworkServer::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case kServerInStart:
        // Read before starting so that the messages of StartServer follow the current setting.
        m_logOn = InputBoolean(*this, kServerInLog, NewPassId());
        // A start while running would fail on the open listening socket and report the
        // running server stopped: it is ignored.
        if (!m_running)
            StartServer();
        break;
    case kServerInStop:
        StopServer();
        break;
    case kServerInHex:
        ReadHexFlag();
        break;
    case kServerInSend:
        SendData();
        break;
    case kServerInLog:
        m_logOn = InputBoolean(*this, kServerInLog, NewPassId());
        break;
    case kServerInClear:
        m_log.clear();
        m_received.clear();
        // Both outputs are triggered after both texts are cleared, with the pass id of the trigger
        // that asked for it.
        TriggerOutput(*this, kServerOutReceived, passId);
        TriggerOutput(*this, kServerOutLog, passId);
        break;
    default:
        break;
    }
}

bool CInstNetworkServer::IsInputLinked(int index)
{
    if (index != kServerInData && index != kServerInSend)
        return false;
    return IsInputConnected(*this, index);
}

void CInstNetworkServer::OnDetach()
{
    StopServer();
}

void CInstNetworkServer::ReadHexFlag()
{
    m_hex = InputBoolean(*this, kServerInHex, NewPassId());
    // Every socket gets the flag, connected or not, so one that is opened later already has the
    // right mode.
    for (CSyncSocket& socket : m_sockets)
        socket.m_hexMode.store(m_hex, std::memory_order_relaxed);
}

void CInstNetworkServer::FindFreeSocket()
{
    // Stays null when every socket is open. StartServer then returns at once and the connected
    // clients are still served; OnNotice searches again when one of them ends.
    m_listening = nullptr;
    for (CSyncSocket& socket : m_sockets)
        if (!socket.IsOpen())
        {
            m_listening = &socket;
            return;
        }
    AddToLog(FormatString("Exceeded max number of sockets (%d)", kSocketCount), true);
}

void CInstNetworkServer::StartServer()
{
    // Without a socket to listen on, the running state and the outputs stay as they are.
    if (m_listening == nullptr)
        return;
    const int32_t passId = NewPassId();
    const std::string address = InputString(*this, kServerInAddress, passId);
    m_portText = std::to_string(InputInt(*this, kServerInPort, passId));
    ReadProtocol(kServerInProtocol, passId);
    // True when this call only opens the next listening socket after an accept; the start message
    // and the running marker are then left out.
    const bool wasRunning = m_running;
    bool opened;
    if (m_tcp)
    {
        // Without address reuse Linux refuses the next listening socket while a client is
        // connected on the port.
        m_listening->SetDatagram(false);
        opened = m_listening->OpenLocal(address.c_str(), m_portText.c_str(), AF_INET, SOCK_STREAM,
                                        CSocketComm::kOptionReuseAddress);
    }
    else
    {
        m_listening->SetDatagram(true);
        opened = m_listening->OpenLocal(address.c_str(), m_portText.c_str(), AF_INET, SOCK_DGRAM,
                                        CSocketComm::kOptionBroadcast);
    }
    // Running means both opened and receiving. If only the opening worked, the socket is stopped
    // again, as FindFreeSocket would pass over one left open.
    m_running = opened && m_listening->StartReceiving();
    if (opened && !m_running)
        m_listening->Stop();
    TriggerOutput(*this, kServerOutRunning, NewPassId());
    if (m_running && !wasRunning)
    {
        char text[256] = {};
        // The buffer serves both lookups, so the address is copied out before the host name
        // overwrites it. A lookup that fails gives an empty text.
        m_ipAddress = CSocketComm::GetLocalAddressText(text, sizeof text) ? text : "";
        std::string name = CSocketComm::GetLocalHostName(text, sizeof text) ? text : "";
        AddToLog("Server now running on: " + name + ", IP: " + m_ipAddress + " Port: " + m_portText,
                 true);
    }
    else if (!m_running)
        AddToLog("Could not start server, port may already be in use", true);
    // An unchanged state sends no marker, so clients hear nothing when another one is accepted.
    if (m_running != wasRunning)
        SendText(m_running ? kRunningMarker : kNotRunningMarker);
    TriggerOutput(*this, kServerOutAddress, NewPassId());
}

void CInstNetworkServer::StopServer()
{
    if (!m_running)
        return;
    // Has to come first: SendText sends nothing once m_running is false, and the clients can be
    // reached only while their sockets are open.
    SendText(kNotRunningMarker);
    for (CSyncSocket& socket : m_sockets)
        socket.Stop();
    m_running = false;
    // All ten may have been busy: the first socket listens at the next start.
    FindFreeSocket();
    TriggerOutput(*this, kServerOutRunning, NewPassId());
    // Cleared before the trigger, because the address output answers from it.
    m_ipAddress.clear();
    TriggerOutput(*this, kServerOutAddress, NewPassId());
    AddToLog("Server stopped running", true);
}

void CInstNetworkServer::SendToAll(const std::vector<uint8_t>& bytes)
{
    if (m_tcp)
    {
        // The listening socket is left out since it has no client yet; every other open socket is
        // a client's connection.
        for (CSyncSocket& socket : m_sockets)
            if (&socket != m_listening && socket.IsOpen())
                socket.Send(bytes.data(), static_cast<int32_t>(bytes.size()),
                            CSocketComm::kNoTimeout);
        return;
    }
    if (m_listening == nullptr)
        return;
    // The broadcast address in front stands for every peer the socket has heard from.
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    // Port and address go into the structure in network byte order.
    everyone.sin_port = htons(static_cast<uint16_t>(std::atoi(m_portText.c_str())));
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    // The address fills the first kAddressSize bytes and the data follows directly, so the two
    // copies must use the same offset.
    std::vector<uint8_t> block(CSocketComm::kAddressSize + bytes.size());
    std::memcpy(block.data(), &everyone, CSocketComm::kAddressSize);
    std::memcpy(block.data() + CSocketComm::kAddressSize, bytes.data(), bytes.size());
    m_listening->Send(block.data(), static_cast<int32_t>(block.size()), CSocketComm::kNoTimeout);
}

void CInstNetworkServer::SendData()
{
    if (!m_running)
    {
        AddToLog("No connection - cannot send data", true);
        return;
    }
    const std::string text = InputString(*this, kServerInData, NewPassId());
    const std::vector<uint8_t> bytes = NetworkSendBytes(text, m_hex);
    // An empty text, or a single character in hex mode, ends here without a trigger or a log line.
    if (bytes.empty())
        return;
    SendToAll(bytes);
    TriggerOutput(*this, kServerOutSent, NewPassId());
    LogSent(bytes.size(), text);
}

void CInstNetworkServer::SendText(const std::string& text)
{
    if (!m_running)
    {
        AddToLog("No connection - cannot send data", true);
        return;
    }
    if (text.empty())
        return;
    // The longer of the two markers sent has 15 characters, so the cut does not touch them. The
    // characters go out as they are, whatever the hex mode.
    const size_t length = std::min(text.size(), kMaxMarkerLength);
    SendToAll(std::vector<uint8_t>(text.begin(), text.begin() + static_cast<ptrdiff_t>(length)));
}

void CInstNetworkServer::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kSyncSocketData:
        if (std::string* text = event.GetString())
        {
            // The whole text has to match. A handshake is answered but neither stored, logged nor
            // shown on the received output. The answer goes through SendToAll, so every client
            // gets it, not just the one that asked.
            if (*text == kHandshakeMarker)
            {
                SendText(kRunningMarker);
                break;
            }
            // Stored before the log line and the trigger, which both rely on m_received.
            m_received = std::move(*text);
            LogReceived(m_received);
            TriggerOutput(*this, kServerOutReceived, NewPassId());
        }
        break;
    case kSyncSocketStatus:
        if (std::string* text = event.GetString())
            AddToLog(*text, true);
        break;
    case kSyncSocketNotice:
        if (std::unique_ptr<SyncBlock>* block = event.GetBlock())
            if (auto* notice = dynamic_cast<SyncSocketNotice*>(block->get()))
                OnNotice(*notice);
        break;
    case kSyncSocketProgress:
        // Added without a line end, so consecutive progress texts share one line of the log.
        if (std::string* text = event.GetString())
            AddToLog(*text, false);
        break;
    default:
        break;
    }
}

void CInstNetworkServer::OnNotice(const SyncSocketNotice& notice)
{
    // With UDP a single socket serves all peers, so there are no connections to accept or replace.
    if (!m_tcp || notice.m_socket == nullptr)
        return;
    switch (notice.m_type)
    {
    case CSocketComm::kNoticeAccepted:
        // The order matters: the accepted socket is open now, so the search passes over it. If
        // socket 0 has accepted and socket 1 is closed, socket 1 becomes m_listening and
        // StartServer opens it on the port.
        FindFreeSocket();
        StartServer();
        break;
    case CSocketComm::kNoticeAcceptFailed:
    case CSocketComm::kNoticeConnectionEnded:
        // Stopping the socket makes it free for a later client.
        notice.m_socket->Stop();
        // Null means that all sockets were taken and none was listening, so the one just freed can
        // take over. Otherwise m_listening keeps its socket and nothing is opened.
        if (m_listening == nullptr)
        {
            FindFreeSocket();
            StartServer();
        }
        break;
    default:
        break;
    }
}
