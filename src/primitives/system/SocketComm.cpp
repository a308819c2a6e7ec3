/*
 * Carries bytes over one IPv4 socket, stream or datagram, with blocking waits that another thread
 * can end. OpenLocal binds a socket at once, while OpenRemote parks one as pending and starts a
 * connect thread; ConnectPending promotes it to m_socket. StartReceiving then runs ReceiveLoop on
 * a second thread, which accepts the one client of a stream server, calls Receive and hands
 * results to OnReceive and OnNotify. Each thread polls its socket together with an eventfd, so
 * Stop and EndConnectThread can wake it before joining it. m_socketMutex guards the handover of
 * sockets between threads, m_peersMutex the list of datagram senders.
 */
#include "primitives/system/SocketComm.h"

#include "platform/sys/NativeThread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace
{

// The size of the local buffers of the host name queries.
constexpr size_t kHostTextSize = 260;

// Adds one to the eventfd counter, which stays readable until ClearWake. A signal sent before the
// thread reaches its poll is therefore not lost.
void SignalWake(int wake)
{
    uint64_t one = 1;
    while (write(wake, &one, sizeof one) < 0 && errno == EINTR)
    {
    }
}

// Reading an eventfd sets its counter back to zero, however many signals it holds. The descriptor
// is non-blocking, so with nothing to clear the read fails with EAGAIN and the loop ends.
void ClearWake(int wake)
{
    uint64_t count = 0;
    while (read(wake, &count, sizeof count) < 0 && errno == EINTR)
    {
    }
}

// Copies the text with its terminating zero into the caller's buffer; errno ERANGE when it
// does not fit.
bool CopyHostText(const char* text, char* buffer, size_t size)
{
    size_t length = std::strlen(text);
    if (length + 1 > size)
    {
        errno = ERANGE;
        return false;
    }
    std::memcpy(buffer, text, length + 1);
    return true;
}

// The first IPv4 address of a name lookup, in network order; false when there is none.
bool LookupFirstAddress(const char* name, in_addr& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    // Copied out before the list is freed, since ai_addr points into it.
    address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

} // namespace

CSocketComm::CSocketComm()
    : m_receiveWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_connectWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

// The connect thread goes first because it may still store a connected socket in m_socket, which
// Stop then closes. The wakes are closed last, as both threads poll them until they are joined.
CSocketComm::~CSocketComm()
{
    EndConnectThread();
    Stop();
    CloseSocket(m_receiveWake);
    CloseSocket(m_connectWake);
}

// Without both eventfds a waiting thread could not be woken and joining it might block for good,
// so the Open methods refuse to start.
bool CSocketComm::HasWakes() const
{
    return m_receiveWake >= 0 && m_connectWake >= 0;
}

// Opening ----------------------------------------------------------------------------------------

bool CSocketComm::OpenLocal(const char* host, const char* port, int family, int type,
                            uint32_t options)
{
    if (m_socket.load() >= 0 || !HasWakes())
        return false;
    int socket = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    int on = 1;
    bool ready = true;
    // Both options have to be set before bind. A failure in any step clears ready, which skips the
    // remaining steps and leads to the single close below.
    if (options & kOptionReuseAddress)
        ready = setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
    if (ready && type == SOCK_DGRAM && (options & kOptionBroadcast))
        ready = setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    sockaddr_in address{};
    ready = ready && ResolveAddress(address, host, port, family) &&
            bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (ready && type == SOCK_STREAM)
        ready = listen(socket, SOMAXCONN) == 0;
    if (!ready)
    {
        close(socket);
        return false;
    }
    // Published only once fully set up, so other threads do not see a socket that is not yet bound
    // or listening.
    m_socket.store(socket);
    return true;
}

// True means only that the connect thread has started, not that a connection exists. Until then
// the socket waits in m_pendingSocket, and IsOpen stays false.
bool CSocketComm::OpenRemote(const char* host, const char* port, const char* localPort, int family,
                             int type)
{
    if (m_socket.load() >= 0 || !HasWakes())
        return false;
    // Joins an earlier attempt and closes its pending socket, so that m_pendingSocket is free for
    // the new one.
    EndConnectThread();
    // The ended thread may have connected just before.
    if (m_socket.load() >= 0)
        return false;
    int socket = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // A null host binds to every local interface; a null or empty local port gives port 0, which
    // lets the system choose one.
    sockaddr_in local{};
    if (!ResolveAddress(local, nullptr, localPort, family) ||
        bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    {
        close(socket);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        m_pendingSocket = socket;
    }
    // Set before the thread starts, so a reader on that thread sees them complete without a lock.
    m_remoteHost = host ? host : "";
    m_remotePort = port ? port : "";
    return Connect();
}

bool CSocketComm::Connect()
{
    try
    {
        m_connectThread =
            platform::StartNamedThread("vlm-sock-conn", [this]() { ConnectInBackground(); });
    }
    catch (const std::system_error&)
    {
        // The pending socket stays in place here; the next EndConnectThread closes it.
        return false;
    }
    return true;
}

// With this body the connect thread ends at once and the pending socket stays unconnected until
// EndConnectThread closes it.
void CSocketComm::ConnectInBackground() {}

// Connects the pending socket and moves it to m_socket. A failure closes it; an abort leaves it
// pending, because EndConnectThread, which sends the wake, closes it after the join. A null
// address reports a failed lookup and also closes the socket.
CSocketComm::ConnectResult CSocketComm::ConnectPending(const sockaddr_in* address)
{
    int socket;
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        socket = m_pendingSocket;
    }
    if (socket < 0)
        return ConnectResult::kFailed;
    if (address == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        CloseSocket(m_pendingSocket);
        return ConnectResult::kFailed;
    }
    // Non-blocking, so that the wait can be woken; blocking again once connected.
    int flags = fcntl(socket, F_GETFL);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int result = connect(socket, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    bool connected = result == 0;
    bool aborted = false;
    if (!connected && errno == EINPROGRESS)
    {
        // The mutex is not held during this wait, so other threads can take it while a slow
        // connection is being made.
        int ready = WaitFor(socket, POLLOUT, m_connectWake, kNoTimeout);
        int error = 0;
        socklen_t length = sizeof error;
        aborted = ready < 0;
        // A socket also becomes writable when its connection attempt fails, so SO_ERROR decides
        // between success and failure.
        connected = ready > 0 && getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                    error == 0;
    }
    if (aborted)
        return ConnectResult::kAborted;
    std::lock_guard<std::mutex> lock(m_socketMutex);
    m_pendingSocket = -1;
    if (!connected)
    {
        close(socket);
        return ConnectResult::kFailed;
    }
    fcntl(socket, F_SETFL, flags);
    // Done under the same lock that cleared m_pendingSocket, so a holder of the mutex never finds
    // the descriptor in both places.
    m_socket.store(socket);
    return ConnectResult::kConnected;
}

// Must not run on the connect thread itself, as a thread cannot join itself.
void CSocketComm::EndConnectThread()
{
    if (m_connectThread.joinable())
    {
        SignalWake(m_connectWake);
        m_connectThread.join();
        // Cleared only after the join: earlier, the thread could miss the signal; left set, it
        // would abort the next connection attempt at once.
        ClearWake(m_connectWake);
    }
    std::lock_guard<std::mutex> lock(m_socketMutex);
    CloseSocket(m_pendingSocket);
}

// Receiving --------------------------------------------------------------------------------------

bool CSocketComm::StartReceiving()
{
    // A loop that ended by itself still counts as running here, because its thread stays joinable
    // until Stop joins it.
    if (m_receiveThread.joinable() || m_socket.load() < 0)
        return false;
    try
    {
        m_receiveThread = platform::StartNamedThread("vlm-sock-recv", [this]() { ReceiveLoop(); });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

// Answers 1 when the socket has an event, 0 on a timeout and -1 on a wake or a poll error. The
// wake wins when both are ready. An error or hang-up on the socket also gives 1, and the caller's
// next socket call then reports it.
int CSocketComm::WaitFor(int socket, short events, int wake, uint32_t timeoutMilliseconds)
{
    pollfd descriptors[2] = {{socket, events, 0}, {wake, POLLIN, 0}};
    int timeout = timeoutMilliseconds == kNoTimeout ? -1 : static_cast<int>(timeoutMilliseconds);
    int result;
    while ((result = poll(descriptors, 2, timeout)) < 0 && errno == EINTR)
    {
    }
    if (result < 0 || descriptors[1].revents != 0)
        return -1;
    return result == 0 ? 0 : 1;
}

// Answers the bytes placed in buffer, 0 for an unusable buffer, and -1 for a timeout, a wake, an
// error or, on a stream, the peer's orderly close. A datagram is preceded by its sender's address,
// so the count includes kAddressSize, and an empty datagram gives exactly kAddressSize.
int32_t CSocketComm::Receive(uint8_t* buffer, int32_t size, uint32_t timeoutMilliseconds)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    int socket = m_socket.load();
    if (socket < 0)
        return -1;
    if (m_datagram && size < kAddressSize)
    {
        errno = EINVAL;
        return -1;
    }
    if (WaitFor(socket, POLLIN, m_receiveWake, timeoutMilliseconds) <= 0)
        return -1;
    if (!m_datagram)
    {
        ssize_t received = recv(socket, buffer, static_cast<size_t>(size), 0);
        return received > 0 ? static_cast<int32_t>(received) : -1;
    }
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    ssize_t received =
        recvfrom(socket, buffer + kAddressSize, static_cast<size_t>(size) - kAddressSize, 0,
                 reinterpret_cast<sockaddr*>(&sender), &length);
    // Saved at once, since locking and the list changes below may overwrite errno.
    int error = errno;
    {
        std::lock_guard<std::mutex> lock(m_peersMutex);
        if (received >= 0)
        {
            // The sender moves to the end of the list.
            RemovePeer(sender);
            // The front is the peer unheard for longest, so it makes room. With peers A, B, C, a
            // datagram from A gives B, C, A, and B would be the next to go.
            if (m_peers.size() >= kMaxPeers)
                m_peers.erase(m_peers.begin());
            m_peers.push_back(sender);
        }
        else if ((error == ECONNRESET || error == ECONNREFUSED) && m_peers.size() == 1)
            m_peers.clear();
    }
    if (received < 0)
        return -1;
    std::memcpy(buffer, &sender, kAddressSize);
    return static_cast<int32_t>(received) + kAddressSize;
}

void CSocketComm::ReceiveLoop()
{
    // In datagram mode the sender's address comes in front of the data; otherwise the slot
    // holds the peer's address for the notice of an ended connection.
    std::vector<uint8_t> buffer(kAddressSize + kReceiveBufferSize);
    // Both modes receive behind the address slot at the start of the buffer; a datagram read
    // starts at the slot itself because Receive fills it in.
    uint8_t* data = m_datagram ? buffer.data() : buffer.data() + kAddressSize;
    int32_t size = m_datagram ? kAddressSize + kReceiveBufferSize : kReceiveBufferSize;
    auto* slot = reinterpret_cast<sockaddr_in*>(buffer.data());

    if (m_server && !m_datagram)
    {
        int listening = m_socket.load();
        int accepted = -1;
        // The client's address goes into the slot, for the notice of an ended connection.
        socklen_t length = sizeof *slot;
        if (WaitFor(listening, POLLIN, m_receiveWake, kNoTimeout) > 0)
            accepted = accept4(listening, reinterpret_cast<sockaddr*>(slot), &length, SOCK_CLOEXEC);
        if (accepted < 0)
        {
            // During Stop, IsOpen is already false, so a deliberate end sends no failure notice.
            if (IsOpen())
                OnNotify(kNoticeAcceptFailed, nullptr);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_socketMutex);
            // Stop sets m_stopping under this same mutex. Either the flag is seen here and the
            // client is closed, or the client is stored first and Stop shuts it down.
            if (m_stopping.load())
            {
                close(accepted);
                return;
            }
            // A server serves exactly one client: the listening socket goes.
            shutdown(listening, SHUT_RDWR);
            close(listening);
            m_socket.store(accepted);
        }
        OnNotify(kNoticeAccepted, nullptr);
    }
    else if (IsOpen())
    {
        socklen_t length = sizeof *slot;
        getpeername(m_socket.load(), reinterpret_cast<sockaddr*>(slot), &length);
    }

    while (IsOpen())
    {
        int32_t count = Receive(data, size, kNoTimeout);
        if (count < 0)
        {
            // A failure caused by Stop ends the loop silently; any other failure is reported
            // below.
            if (!IsOpen())
                break;
            if (m_datagram)
            {
                std::lock_guard<std::mutex> lock(m_peersMutex);
                // A failed read does not name a sender, so the slot still holds the address from
                // the last datagram received, and that peer is dropped.
                RemovePeer(*slot);
            }
            OnNotify(kNoticeConnectionEnded, slot);
            // A stream ends after one notice, with m_socket left open until Stop; a datagram
            // socket goes on receiving.
            if (!m_datagram)
                break;
        }
        else if (m_datagram && count == kAddressSize)
            OnNotify(kNoticeEmptyDatagram, nullptr);
        else if (count > 0)
            OnReceive(data, count);
    }
}

void CSocketComm::OnReceive(const uint8_t*, int32_t) {}

void CSocketComm::OnNotify(int32_t, const sockaddr_in*) {}

// Sending ----------------------------------------------------------------------------------------

int32_t CSocketComm::Send(const uint8_t* bytes, int32_t count, uint32_t timeoutMilliseconds)
{
    int socket = m_socket.load();
    if (socket < 0 || bytes == nullptr || count <= 0)
        return 0;
    pollfd descriptor{socket, POLLOUT, 0};
    int timeout = timeoutMilliseconds == kNoTimeout ? -1 : static_cast<int>(timeoutMilliseconds);
    int ready;
    while ((ready = poll(&descriptor, 1, timeout)) < 0 && errno == EINTR)
    {
    }
    if (ready == 0)
        return 0;
    if (ready < 0)
        return -1;
    if (!m_datagram)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE, which by default ends the process.
        ssize_t sent = send(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
        return sent < 0 ? -1 : static_cast<int32_t>(sent);
    }
    if (count < kAddressSize)
    {
        errno = EINVAL;
        return -1;
    }
    sockaddr_in target;
    // Copied rather than cast, because the caller's bytes need not be aligned for a sockaddr_in.
    std::memcpy(&target, bytes, kAddressSize);
    const uint8_t* payload = bytes + kAddressSize;
    size_t length = static_cast<size_t>(count - kAddressSize);
    if (target.sin_addr.s_addr != htonl(INADDR_BROADCAST))
    {
        ssize_t sent = sendto(socket, payload, length, MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
        return sent < 0 ? -1 : static_cast<int32_t>(sent);
    }
    // The broadcast address stands for every peer heard from; those that fail leave the list.
    std::lock_guard<std::mutex> lock(m_peersMutex);
    std::erase_if(m_peers,
                  [&](const sockaddr_in& peer)
                  {
                      return sendto(socket, payload, length, MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0;
                  });
    // The payload size is the answer however many peers it reached, even with an empty list.
    return count - kAddressSize;
}

// Stopping and state -----------------------------------------------------------------------------

void CSocketComm::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        // The flag makes IsOpen false before the shutdown wakes a blocked call, so ReceiveLoop
        // takes the resulting error as a stop. Since the loop is joined below, Stop must not be
        // called from OnReceive or OnNotify on the receive thread.
        m_stopping.store(true);
        int socket = m_socket.load();
        if (socket >= 0)
            shutdown(socket, SHUT_RDWR);
    }
    if (m_receiveThread.joinable())
    {
        SignalWake(m_receiveWake);
        m_receiveThread.join();
        ClearWake(m_receiveWake);
    }
    {
        std::lock_guard<std::mutex> lock(m_socketMutex);
        // Closed only after the join, so the system cannot reuse the descriptor number while the
        // loop still polls it. The flag falls after m_socket is -1, which keeps IsOpen false
        // throughout.
        int socket = m_socket.exchange(-1);
        CloseSocket(socket);
        m_stopping.store(false);
    }
    std::lock_guard<std::mutex> lock(m_peersMutex);
    m_peers.clear();
}

// Resets the caller's variable, so closing the same variable twice does nothing the second time.
void CSocketComm::CloseSocket(int& socket)
{
    if (socket >= 0)
        close(socket);
    socket = -1;
}

void CSocketComm::SetServer(bool server)
{
    // ReceiveLoop reads the mode without a lock, so a change is ignored until Stop has joined the
    // thread. The same holds for SetDatagram.
    if (!m_receiveThread.joinable())
        m_server = server;
}

void CSocketComm::SetDatagram(bool datagram)
{
    if (!m_receiveThread.joinable())
        m_datagram = datagram;
}

bool CSocketComm::IsOpen() const
{
    return m_socket.load() >= 0 && !m_stopping.load();
}

bool CSocketComm::GetPeerName(sockaddr_in& address) const
{
    int socket = m_socket.load();
    socklen_t length = sizeof address;
    return socket >= 0 && getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

bool CSocketComm::GetSockName(sockaddr_in& address) const
{
    int socket = m_socket.load();
    socklen_t length = sizeof address;
    return socket >= 0 && getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

std::vector<sockaddr_in> CSocketComm::GetPeers() const
{
    std::lock_guard<std::mutex> lock(m_peersMutex);
    return m_peers;
}

// The caller must hold m_peersMutex; locking it here would deadlock both callers.
void CSocketComm::RemovePeer(const sockaddr_in& address)
{
    std::erase_if(m_peers, [&](const sockaddr_in& peer) { return SameAddress(peer, address); });
}

bool CSocketComm::SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    // Compares the fields that identify an endpoint and leaves the structure's padding out.
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Names and addresses ----------------------------------------------------------------------------

bool CSocketComm::ResolveAddress(sockaddr_in& address, const char* host, const char* port,
                                 int family)
{
    address = sockaddr_in{};
    address.sin_family = static_cast<sa_family_t>(family);
    // A leading digit means a number: "8080" becomes port 8080 in network order. Other text is
    // looked up as a service name, and an unknown one leaves the port at 0.
    if (port != nullptr && std::isdigit(static_cast<unsigned char>(port[0])))
        address.sin_port = htons(static_cast<uint16_t>(std::strtoul(port, nullptr, 10)));
    else if (port != nullptr && port[0] != '\0')
    {
        servent entry{};
        servent* found = nullptr;
        char storage[1024];
        if (getservbyname_r(port, nullptr, &entry, storage, sizeof storage, &found) == 0 &&
            found != nullptr)
            address.sin_port = static_cast<in_port_t>(found->s_port);
    }
    bool hostGiven = host != nullptr && host[0] != '\0';
    if (!hostGiven)
    {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    uint32_t ip = LookupHost(host);
    // All ones is the answer for a name that does not resolve, unless it was asked for.
    if (ip == INADDR_NONE && std::strcmp(host, "255.255.255.255") != 0)
        return false;
    address.sin_addr.s_addr = htonl(ip);
    return !(address.sin_addr.s_addr == 0 && address.sin_port == 0);
}

uint32_t CSocketComm::LookupHost(const char* host)
{
    char localName[kHostTextSize];
    if (host == nullptr)
    {
        if (!GetLocalHostName(localName, sizeof localName))
            return INADDR_NONE;
        host = localName;
    }
    in_addr address{};
    if (inet_aton(host, &address) != 0 || LookupFirstAddress(host, address))
        return ntohl(address.s_addr);
    return INADDR_NONE;
}

bool CSocketComm::GetLocalAddressText(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
    {
        errno = EINVAL;
        return false;
    }
    char name[kHostTextSize];
    in_addr address{};
    if (gethostname(name, sizeof name) != 0 || !LookupFirstAddress(name, address))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
    char text[kHostTextSize];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return CopyHostText(text, buffer, size);
}

bool CSocketComm::GetLocalHostName(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
    {
        errno = EINVAL;
        return false;
    }
    char name[kHostTextSize];
    if (gethostname(name, sizeof name) != 0)
        return false;
    name[sizeof name - 1] = '\0';
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    // When the lookup fails, the name from gethostname is kept and still counts as a success.
    if (getaddrinfo(name, nullptr, &hints, &result) == 0 && result != nullptr)
    {
        if (result->ai_canonname != nullptr)
        {
            std::strncpy(name, result->ai_canonname, sizeof name - 1);
            // strncpy writes no terminating zero when the canonical name fills the space, so it is
            // set here.
            name[sizeof name - 1] = '\0';
        }
        freeaddrinfo(result);
    }
    return CopyHostText(name, buffer, size);
}
