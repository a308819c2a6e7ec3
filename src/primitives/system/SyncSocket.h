#pragma once
// The socket of the network client and server components: everything the threaded socket
// reports on its own threads (connect progress, received data, connection notices) becomes
// a sync event posted to the owning component, which sees it on the GUI thread.

#include "primitives/system/SocketComm.h"
#include "primitives/system/SyncEvent.h"

#include <atomic>
#include <cstdint>

class CInstSync;
class CSyncSocket;

// Ids of the events a sync socket posts to its owner.
constexpr int32_t kSyncSocketConnected = 0;
constexpr int32_t kSyncSocketData = 2;
constexpr int32_t kSyncSocketStatus = 3;
constexpr int32_t kSyncSocketNotice = 4;
constexpr int32_t kSyncSocketProgress = 5;

// The block of a notice event (kSyncSocketNotice, a SyncEventBlock): the notice type and the
// socket that raised it.
class SyncSocketNotice : public SyncBlock
{
public:
    SyncSocketNotice(int32_t type, CSyncSocket* socket) : m_type(type), m_socket(socket) {}
    int32_t m_type;
    CSyncSocket* m_socket;
};

class CSyncSocket : public CSocketComm
{
public:
    CSyncSocket() = default;
    // Ends the connect and receive threads while the overrides they call still exist.
    ~CSyncSocket() override;

    // With an owner the connection is made on the connect thread; without one at once,
    // answering whether it connected.
    bool Connect() override;

    // Set by the owner before it connects or listens; no events are posted without one.
    CInstSync* m_owner = nullptr;
    // Received bytes become two upper-case hexadecimal digits each.
    std::atomic<bool> m_hexMode{false};

protected:
    // Posts the progress text, connects, then posts success (id 0) or the failure text.
    void ConnectInBackground() override;
    void OnReceive(const uint8_t* bytes, int32_t count) override;
    // Posts the notice's text (id 3), then its block (id 4).
    void OnNotify(int32_t type, const sockaddr_in* address) override;

private:
    // Connects the pending socket to the remote host and port texts.
    ConnectResult ConnectToRemote();
    void Post(std::unique_ptr<SyncEvent> event);
};
