#pragma once
// A threaded IPv4 socket for one TCP connection or one UDP endpoint. It has three roles: a
// client, whose connection a subclass makes on a connect thread; a TCP server, which accepts
// one client and then talks to it; and a datagram endpoint, which keeps the peers it has heard
// from and sends to one of them or to all. A receive thread reports what arrives through
// OnReceive and OnNotify, which a subclass overrides.
//
// The threads wait with poll on their socket and a wake descriptor of their own: Stop,
// OpenRemote and the destructor wake them, shut the socket down and join them before the
// descriptor is closed, so no descriptor is closed or reused under a running thread.
//
// In datagram mode every block exchanged with the owner begins with the 16-byte IPv4 socket
// address (sockaddr_in) of its sender or its target.

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSocketComm
{
public:
    // The size of the address in front of a datagram block.
    static constexpr int32_t kAddressSize = 16;
    static constexpr int32_t kReceiveBufferSize = 262144;
    // A time-out of all ones waits without limit.
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
    // The datagram peer list holds the most recent senders up to this count.
    static constexpr size_t kMaxPeers = 256;
    // Option bits of OpenLocal.
    static constexpr uint32_t kOptionReuseAddress = 0x4;
    static constexpr uint32_t kOptionBroadcast = 0x20;
    // Notices passed to OnNotify.
    static constexpr int32_t kNoticeAccepted = 0;
    static constexpr int32_t kNoticeAcceptFailed = 1;
    // The parameter is the peer's address (in datagram mode the last sender's).
    static constexpr int32_t kNoticeConnectionEnded = 2;
    static constexpr int32_t kNoticeEmptyDatagram = 3;

    CSocketComm();
    // Ends the connect thread, then stops. A subclass whose overrides the threads call must
    // do the same in its own destructor, before its part of the object is gone.
    virtual ~CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    // Creates, binds (and for a stream socket listens on) the current socket. An empty or
    // missing host binds to any local address. False when a current socket exists or any
    // step fails.
    bool OpenLocal(const char* host, const char* port, int family, int type, uint32_t options);
    // Ends a connect thread still running, creates the pending socket bound to the local port
    // on any address, keeps the host and port texts and returns Connect. False when a current
    // socket exists or the bind fails.
    bool OpenRemote(const char* host, const char* port, const char* localPort, int family,
                    int type);
    // Starts the receive thread; false when one was started since the last Stop, without a
    // current socket, or when no thread can be made.
    bool StartReceiving();
    // Waits for data up to the time-out: the bytes received (in datagram mode plus the 16 of
    // the sender's address in front), -1 on time-out, error, a closed connection or a stop,
    // 0 without a buffer. A datagram buffer under 16 bytes sets errno to EINVAL.
    int32_t Receive(uint8_t* buffer, int32_t size, uint32_t timeoutMilliseconds);
    // Waits up to the time-out until the socket takes data: the bytes sent, 0 on time-out or
    // without a socket or bytes, -1 on error. In datagram mode the bytes begin with the
    // target's address; the broadcast address 255.255.255.255 sends to every listed peer,
    // drops those that fail and answers the count less the address.
    int32_t Send(const uint8_t* bytes, int32_t count, uint32_t timeoutMilliseconds);
    // Wakes the receive thread, shuts the socket down, joins the thread, closes the socket and
    // empties the peer list. No notice is raised. The texts and flags stay.
    void Stop();

    // Ignored while a receive thread started since the last Stop.
    void SetServer(bool server);
    void SetDatagram(bool datagram);
    bool IsServer() const { return m_server; }
    bool IsDatagram() const { return m_datagram; }
    // A current socket that no stop is closing.
    bool IsOpen() const;

    bool GetPeerName(sockaddr_in& address) const;
    bool GetSockName(sockaddr_in& address) const;
    // The datagram peers, most recent last (the oldest dropped beyond kMaxPeers).
    std::vector<sockaddr_in> GetPeers() const;

    // Fills an IPv4 address from a host text (null or empty: any local address) and a port
    // text (a decimal number, else a service name of the services table; 0 when unknown).
    // False when a host other than "255.255.255.255" does not resolve, or when a host was
    // given and both the address and the port came out 0.
    static bool ResolveAddress(sockaddr_in& address, const char* host, const char* port,
                               int family);
    // The IPv4 address of a host text in host byte order: a dotted text directly, any other
    // name by lookup (its first address), the local host's name when null. All ones when the
    // name does not resolve.
    static uint32_t LookupHost(const char* host);
    // "a.b.c.d" of the local host's first address. False with errno EINVAL for a missing
    // buffer or size 0, ERANGE when the text does not fit, or when a system call fails.
    static bool GetLocalAddressText(char* buffer, size_t size);
    // The local host name, or the full name that the lookup gives; failures as above.
    static bool GetLocalHostName(char* buffer, size_t size);

    // Two addresses are equal in family, port and IPv4 address.
    static bool SameAddress(const sockaddr_in& a, const sockaddr_in& b);

protected:
    enum class ConnectResult
    {
        kConnected,
        kFailed,
        // Woken by OpenRemote or the destructor.
        kAborted,
    };

    // Body of the connect thread; nothing in the base.
    virtual void ConnectInBackground();
    // A block arrived (in datagram mode beginning with the sender's address). Receive thread.
    virtual void OnReceive(const uint8_t* bytes, int32_t count);
    // A connection notice; the address only with kNoticeConnectionEnded. Receive thread.
    virtual void OnNotify(int32_t type, const sockaddr_in* address);
    // Body of the receive thread.
    virtual void ReceiveLoop();
    // Starts the connection to the remote host; the base starts the connect thread.
    virtual bool Connect();

    // Connects the pending socket to the address, waiting until it is done or the connect
    // thread is ended. Connected, it becomes the current socket; otherwise it is closed, also
    // without an address (the host did not resolve).
    ConnectResult ConnectPending(const sockaddr_in* address);
    // Wakes a connect thread, joins it and closes the pending socket.
    void EndConnectThread();

    const std::string& GetRemoteHost() const { return m_remoteHost; }
    const std::string& GetRemotePort() const { return m_remotePort; }

private:
    // Without its wake descriptors (the process ran out of them) the object opens nothing.
    bool HasWakes() const;
    static void CloseSocket(int& socket);
    void RemovePeer(const sockaddr_in& address);
    // Waits until the socket has the events or the wake descriptor is signalled: 1 when the
    // socket is ready, 0 on time-out, -1 on error or when woken.
    static int WaitFor(int socket, short events, int wake, uint32_t timeoutMilliseconds);

    std::thread m_connectThread;
    // Guards the hand-over of descriptors between the threads (pending to current, listening
    // to accepted) against Stop and EndConnectThread.
    std::mutex m_socketMutex;
    int m_pendingSocket = -1;
    std::atomic<int> m_socket{-1};
    // Set while Stop winds the receive thread down.
    std::atomic<bool> m_stopping{false};
    std::thread m_receiveThread;
    // eventfd descriptors that wake the receive and the connect thread.
    int m_receiveWake = -1;
    int m_connectWake = -1;
    bool m_server = false;
    bool m_datagram = false;
    std::vector<sockaddr_in> m_peers;
    mutable std::mutex m_peersMutex;
    std::string m_remoteHost;
    std::string m_remotePort;
};
