/*
 * Exercises CSyncSocket over real loopback connections, as client, server and datagram receiver,
 * and compares the exact events its owner sees. The socket posts events to the shared
 * CSyncEventQueue; Deliver waits for enough of them, runs DeliverAll, and the owner's OnSyncEvent
 * turns each into a log line that the test compares in order. Delivery also drives the client,
 * because the owner starts receiving only when the connected event reaches it. One test leaves out
 * the owner and takes the outcome from the return value of OpenRemote instead.
 */
#include "primitives/system/SyncSocket.h"

#include "LoopbackNet.h"
#include "platform/sys/GuiThread.h"
#include "primitives/system/InstSync.h"
#include "primitives/system/SyncEventQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using loopback::Socket;
using Log = std::vector<std::string>;

// The owning component: records each event as "id:value"; a notice block as "id:type".
class SocketOwner : public CInstSync
{
public:
    SocketOwner() : CInstSync(0, nullptr, {0, 0}) { socket.m_owner = this; }

    void OnSyncEvent(SyncEvent& event) override
    {
        // Stays "?" when the event carries neither a string, a flag nor a block, so such an event
        // still shows up in the log.
        std::string value = "?";
        if (std::string* text = event.GetString())
            value = *text;
        else if (bool* flag = event.GetBool())
            value = *flag ? "true" : "false";
        else if (std::unique_ptr<SyncBlock>* block = event.GetBlock())
        {
            // A notice counts only if it names this owner's own socket; a different block, or a
            // notice of another socket, is logged as "foreign" and fails the comparison.
            auto* notice = dynamic_cast<SyncSocketNotice*>(block->get());
            value = notice != nullptr && notice->m_socket == &socket
                        ? std::to_string(notice->m_type)
                        : "foreign";
        }
        log.push_back(std::to_string(event.m_id) + ":" + value);
        // As the network client does: receiving starts once connected.
        if (event.m_id == kSyncSocketConnected)
            socket.StartReceiving();
    }

    Log log;
    CSyncSocket socket;
};

class SyncSocketTest : public ::testing::Test
{
protected:
    // The queue is shared by all tests, so it is emptied before and after each one; an event left
    // behind would otherwise be delivered during a later test. The destructor body runs while
    // m_owner still exists.
    SyncSocketTest() { Queue().Clear(); }
    ~SyncSocketTest() override { Queue().Clear(); }

    static CSyncEventQueue& Queue() { return CSyncEventQueue::Get(); }

    // Waits until the socket's threads have posted the count of events, then delivers them.
    Log Deliver(size_t count)
    {
        // Waits for at least the count, but DeliverAll hands over whatever is queued. A surplus
        // event therefore ends up in the returned log and breaks the exact comparison in the test.
        EXPECT_TRUE(loopback::WaitUntil([&]() { return Queue().GetCount() >= count; }));
        Queue().DeliverAll();
        Log delivered = m_owner.log;
        m_owner.log.clear();
        return delivered;
    }
    bool Connect(uint16_t port)
    {
        // With an owner set, true only means that the attempt began; success or failure follows as
        // an event.
        return m_owner.socket.OpenRemote("127.0.0.1", std::to_string(port).c_str(), "0", AF_INET,
                                         SOCK_STREAM);
    }

    // Opens the owner's socket on a port the kernel picks and starts receiving; the port.
    uint16_t Listen(int type)
    {
        CSyncSocket& socket = m_owner.socket;
        sockaddr_in local{};
        // The order matters: the port is known only after the socket is bound, so GetSockName
        // comes last, and it returns the port in network byte order. SetServer or SetDatagram has
        // to be called before Listen.
        bool open = socket.OpenLocal("127.0.0.1", "0", AF_INET, type, 0) &&
                    socket.StartReceiving() && socket.GetSockName(local);
        EXPECT_TRUE(open);
        return ntohs(local.sin_port);
    }

    // The scope is given the clock and so is declared after it. The owner comes last and is
    // destroyed first, while the scope is still in place.
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    SocketOwner m_owner;
};

// A port with nothing listening on it: picked by the kernel, then closed.
uint16_t ClosedPort()
{
    Socket probe(SOCK_STREAM);
    return probe.Port();
}

TEST_F(SyncSocketTest, ClientProgressDataAndNoticesReachTheOwnerInOrder)
{
    Socket server(SOCK_STREAM);
    ASSERT_TRUE(Connect(server.Port()));
    // The kernel completes the handshake for a listening socket by itself, so both events arrive
    // before accept is called.
    EXPECT_EQ(Deliver(2), (Log{"5:Trying to connect...", "0:true"}));
    EXPECT_TRUE(m_owner.socket.IsOpen());
    Socket peer(accept(server.Fd(), nullptr, nullptr), true);
    ASSERT_TRUE(peer.IsValid());

    // Each message is delivered before the next is sent, since a stream may join two sends into
    // one read.
    peer.Send("abc");
    EXPECT_EQ(Deliver(1), Log{"2:abc"});
    // The explicit length keeps the zero byte, at which a plain literal would end; the received
    // text must hold all three bytes.
    peer.Send(std::string("a\0b", 3));
    EXPECT_EQ(Deliver(1), Log{"2:" + std::string("a\0b", 3)});
    // In hex mode each byte becomes two uppercase digits without a separator, so 0x0A keeps its
    // leading zero.
    m_owner.socket.m_hexMode = true;
    peer.Send("\x0A\xFF");
    EXPECT_EQ(Deliver(1), Log{"2:0AFF"});

    peer.Close();
    EXPECT_EQ(Deliver(2), (Log{"3:Connection with server terminated", "4:2"}));
}

TEST_F(SyncSocketTest, ConnectToAClosedPortReportsFailureAndNeverSuccess)
{
    ASSERT_TRUE(Connect(ClosedPort()));
    EXPECT_EQ(Deliver(2), (Log{"5:Trying to connect...", "3:Could not connect to server"}));
    EXPECT_FALSE(m_owner.socket.IsOpen());
    // A second delivery shows that no late success follows the failure.
    Queue().DeliverAll();
    EXPECT_TRUE(m_owner.log.empty());
}

TEST_F(SyncSocketTest, HostThatDoesNotResolveFailsToConnect)
{
    // The top-level name "invalid" is reserved and does not resolve. The failed lookup is reported
    // by the same event as a refused connect, not by the return value.
    ASSERT_TRUE(m_owner.socket.OpenRemote("no-such-host.invalid", "80", "0", AF_INET, SOCK_STREAM));
    EXPECT_EQ(Deliver(2), (Log{"5:Trying to connect...", "3:Could not connect to server"}));
}

TEST(SyncSocketWithoutOwner, ConnectsAtOnceAndPostsNothing)
{
    Socket server(SOCK_STREAM);
    CSyncSocket socket;
    // Without an owner the result itself tells the outcome: true for the listening port, false for
    // the closed one below.
    EXPECT_TRUE(socket.OpenRemote("127.0.0.1", std::to_string(server.Port()).c_str(), "0", AF_INET,
                                  SOCK_STREAM));
    EXPECT_TRUE(socket.IsOpen());
    socket.Stop();
    EXPECT_FALSE(socket.OpenRemote("127.0.0.1", std::to_string(ClosedPort()).c_str(), "0", AF_INET,
                                   SOCK_STREAM));
    EXPECT_FALSE(socket.IsOpen());
}

TEST_F(SyncSocketTest, ServerReportsItsClientComingAndGoing)
{
    m_owner.socket.SetServer(true);
    Socket client(Socket::ConnectTo(Listen(SOCK_STREAM)), true);
    ASSERT_TRUE(client.IsValid());
    // The notice type tells the two apart: 0 when a client arrives, 2 when it leaves, the same 2
    // that a client gets when its server closes.
    EXPECT_EQ(Deliver(2), (Log{"3:Client connection established", "4:0"}));
    client.Send("hi");
    EXPECT_EQ(Deliver(1), Log{"2:hi"});
    client.Close();
    EXPECT_EQ(Deliver(2), (Log{"3:Client connection terminated", "4:2"}));
}

TEST_F(SyncSocketTest, EmptyDatagramIsTooSmallAndCarriesNoData)
{
    m_owner.socket.SetDatagram(true);
    uint16_t port = Listen(SOCK_DGRAM);
    Socket sender(SOCK_DGRAM);
    // A datagram of length zero is a real packet, unlike a read of zero bytes on a stream, which
    // means that the peer closed. The next datagram shows that receiving goes on after it.
    sender.SendTo(port, "");
    EXPECT_EQ(Deliver(2), (Log{"3:Message too small", "4:3"}));
    sender.SendTo(port, "datagram");
    EXPECT_EQ(Deliver(1), Log{"2:datagram"});
}

TEST_F(SyncSocketTest, DestroyingTheSocketDuringAConnectEndsItsThread)
{
    // A connect to an address that never answers (a black-holed documentation address) stays
    // pending until the socket is destroyed.
    auto socket = std::make_unique<CSyncSocket>();
    socket->m_owner = &m_owner;
    ASSERT_TRUE(socket->OpenRemote("192.0.2.1", "9", "0", AF_INET, SOCK_STREAM));
    // The first event shows that the attempt is under way before the socket is destroyed.
    EXPECT_TRUE(loopback::WaitUntil([&]() { return Queue().GetCount() >= 1; }));
    socket.reset();
    // Events queued before the destruction are still delivered, to m_owner, which outlives this
    // socket.
    Queue().DeliverAll();
    // Only the progress text; an unreachable network may also fail at once.
    ASSERT_GE(m_owner.log.size(), 1u);
    EXPECT_EQ(m_owner.log[0], "5:Trying to connect...");
    for (const std::string& entry : m_owner.log)
        EXPECT_NE(entry, "0:true");
}

} // namespace
