/*
 * Turns what a threaded socket reports into sync events for an owning component. The background
 * connect, the received bytes and the connection notices each build an event and hand it to the
 * private Post, which passes it to the owner's PostSyncEvent. m_owner decides the mode: without
 * one nothing is posted, and Connect does its work on the calling thread and answers the real
 * result.
 */
#include "primitives/system/SyncSocket.h"

#include "primitives/system/InstSync.h"

#include <sys/socket.h>

#include <algorithm>
#include <string>

namespace
{

// The status text of each connection notice, by type.
constexpr const char* kNoticeTexts[] = {"Client connection established", "Failed to connect",
                                        nullptr, "Message too small"};

} // namespace

CSyncSocket::~CSyncSocket()
{
    EndConnectThread();
    Stop();
}

bool CSyncSocket::Connect()
{
    if (m_owner != nullptr)
        return CSocketComm::Connect();
    return ConnectToRemote() == ConnectResult::kConnected;
}

CSocketComm::ConnectResult CSyncSocket::ConnectToRemote()
{
    sockaddr_in address{};
    bool resolved =
        ResolveAddress(address, GetRemoteHost().c_str(), GetRemotePort().c_str(), AF_INET);
    // A host that does not resolve still goes to ConnectPending, as a null address, so the result
    // comes from the same call in both cases.
    return ConnectPending(resolved ? &address : nullptr);
}

void CSyncSocket::ConnectInBackground()
{
    Post(std::make_unique<SyncEventString>("Trying to connect...", kSyncSocketProgress));
    switch (ConnectToRemote())
    {
    case ConnectResult::kConnected:
        Post(std::make_unique<SyncEventBool>(true, kSyncSocketConnected));
        break;
    case ConnectResult::kFailed:
        Post(std::make_unique<SyncEventString>("Could not connect to server", kSyncSocketStatus));
        break;
    case ConnectResult::kAborted:
        // A new connection replaces this one; nothing to report.
        break;
    }
}

void CSyncSocket::OnReceive(const uint8_t* bytes, int32_t count)
{
    if (m_owner == nullptr)
        return;
    if (IsDatagram())
    {
        // The sender's address in front is not part of the text.
        count = std::min(count, kAddressSize + kReceiveBufferSize) - kAddressSize;
        bytes += kAddressSize;
    }
    // A datagram that holds the address and no text arrives here as 0, a shorter one as a negative
    // count; neither posts an event.
    if (count <= 0)
        return;
    std::string text;
    if (m_hexMode.load(std::memory_order_relaxed))
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        text.reserve(static_cast<size_t>(count) * 2);
        for (int32_t i = 0; i < count; ++i)
        {
            // High half first: byte 0x4F gives 4 and 15, so the text grows by "4F".
            text.push_back(kDigits[bytes[i] >> 4]);
            text.push_back(kDigits[bytes[i] & 0x0F]);
        }
    }
    else
        text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    Post(std::make_unique<SyncEventString>(std::move(text), kSyncSocketData));
}

void CSyncSocket::OnNotify(int32_t type, const sockaddr_in*)
{
    if (m_owner == nullptr)
        return;
    std::string text;
    // The ended notice is worded by this socket's role, so it is tested before the table. A type
    // outside the table leaves the text empty, and both events are posted all the same.
    if (type == kNoticeConnectionEnded)
        text = IsServer() ? "Client connection terminated" : "Connection with server terminated";
    else if (type >= 0 && type < static_cast<int32_t>(std::size(kNoticeTexts)))
        text = kNoticeTexts[type];
    Post(std::make_unique<SyncEventString>(std::move(text), kSyncSocketStatus));
    Post(std::make_unique<SyncEventBlock>(std::make_unique<SyncSocketNotice>(type, this),
                                          kSyncSocketNotice));
}

void CSyncSocket::Post(std::unique_ptr<SyncEvent> event)
{
    // Without an owner the event is deleted here, when the parameter goes out of scope.
    if (m_owner != nullptr)
        m_owner->PostSyncEvent(std::move(event));
}
