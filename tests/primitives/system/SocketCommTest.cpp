/*
 * Tests a socket class through a subclass that turns its callbacks into strings. The receive
 * thread calls the overridden hooks, which append to shared lists under one signal's lock, and the
 * test thread waits on that signal before comparing. The fixture sets the mode flags, opens a
 * local socket on a port the kernel picks and starts the receive thread, in that order, because
 * the flags are frozen once the thread runs. Loopback sockets play the other end. The last tests
 * need no object: they check the static address and name queries against tables.
 */
#include "primitives/system/SocketComm.h"

#include "LoopbackNet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using loopback::Socket;

// Records what the receive thread reports: "data:<text>" (datagram blocks as
// "<port>:<text>"), "notice:<type>", and when the loop has ended.
class RecordingComm : public CSocketComm
{
public:
    // Both threads have to be finished here, not in the base destructor: they call the overrides
    // below, and those use members that are destroyed as soon as this body returns.
    ~RecordingComm() override
    {
        EndConnectThread();
        Stop();
    }

    // Returns a copy taken under the lock, since the receive thread may be appending at that
    // moment.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(signal.mutex);
        return events;
    }
    // The count is the total since the object was made, not the number of new events, because the
    // list is not cleared between steps. A test that has seen two events waits for three.
    bool WaitForEvents(size_t count)
    {
        return signal.Wait([&]() { return events.size() >= count; });
    }
    bool WaitForLoopEnd()
    {
        return signal.Wait([&]() { return loopEnded; });
    }
    // Gives the port in host byte order, or 0 when the socket has no name to report. Tests need it
    // because they open port "0" and learn the real one only afterwards.
    uint16_t LocalPort() const
    {
        sockaddr_in address{};
        return GetSockName(address) ? ntohs(address.sin_port) : 0;
    }

    // Guards the three members below, which the receive thread changes, and wakes whoever waits
    // for them.
    loopback::Signal signal;
    std::vector<std::string> events;
    std::vector<sockaddr_in> noticeAddresses;
    bool loopEnded = false;

protected:
    // In datagram mode the block starts with the sender's sockaddr_in, which is cut off and turned
    // into the port prefix. The text "a1" from port 40000 is recorded as "data:40000:a1"; on a
    // stream the same bytes give "data:a1".
    void OnReceive(const uint8_t* bytes, int32_t count) override
    {
        std::string text;
        if (IsDatagram())
        {
            sockaddr_in sender;
            // Copied rather than cast, as a byte buffer need not be aligned for a sockaddr_in.
            std::memcpy(&sender, bytes, kAddressSize);
            text = std::to_string(ntohs(sender.sin_port)) + ":";
            bytes += kAddressSize;
            count -= kAddressSize;
        }
        text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
        signal.Change([&]() { events.push_back("data:" + text); });
    }
    // The address may be null, so noticeAddresses can be shorter than the list of notices and its
    // indexes do not match. A client that connects and closes gives two notices but one address.
    void OnNotify(int32_t type, const sockaddr_in* address) override
    {
        signal.Change(
            [&]()
            {
                events.push_back("notice:" + std::to_string(type));
                if (address != nullptr)
                    noticeAddresses.push_back(*address);
            });
    }
    // The flag is set only after the base loop has returned, so whoever sees it knows that no
    // further event can come from that run.
    void ReceiveLoop() override
    {
        CSocketComm::ReceiveLoop();
        signal.Change([&]() { loopEnded = true; });
    }
};

using Events = std::vector<std::string>;

class SocketCommTest : public ::testing::Test
{
protected:
    // A TCP server on a port the kernel picks, receiving.
    void OpenServer()
    {
        // Has to come before StartReceiving, since the flags do not change while a receive thread
        // runs.
        m_comm.SetServer(true);
        ASSERT_TRUE(m_comm.OpenLocal("127.0.0.1", "0", AF_INET, SOCK_STREAM,
                                     CSocketComm::kOptionReuseAddress));
        ASSERT_TRUE(m_comm.StartReceiving());
    }
    void OpenDatagram()
    {
        m_comm.SetDatagram(true);
        ASSERT_TRUE(m_comm.OpenLocal("127.0.0.1", "0", AF_INET, SOCK_DGRAM, 0));
        ASSERT_TRUE(m_comm.StartReceiving());
    }
    // A block for Send in datagram mode: the target's address, then the text.
    static std::string Block(const sockaddr_in& target, const std::string& text)
    {
        // The address goes in as raw bytes, with its port still in network byte order, just as
        // OnReceive finds it in front of received data.
        return std::string(reinterpret_cast<const char*>(&target), sizeof target) + text;
    }
    int32_t SendBlock(const std::string& block)
    {
        return m_comm.Send(reinterpret_cast<const uint8_t*>(block.data()),
                           static_cast<int32_t>(block.size()), CSocketComm::kNoTimeout);
    }
    std::vector<uint16_t> PeerPorts()
    {
        std::vector<uint16_t> ports;
        for (const sockaddr_in& peer : m_comm.GetPeers())
            ports.push_back(ntohs(peer.sin_port));
        return ports;
    }

    // The test framework builds a new fixture for each test, so every test starts with an unopened
    // object and an empty event list.
    RecordingComm m_comm;
};

TEST_F(SocketCommTest, TcpServerServesItsFirstClientAndRefusesTheNext)
{
    OpenServer();
    uint16_t port = m_comm.LocalPort();
    ASSERT_NE(port, 0);
    Socket first(Socket::ConnectTo(port), true);
    ASSERT_TRUE(first.IsValid());
    // Waiting for the connect notice first makes sure the server has accepted, so the second
    // attempt meets a port that no longer listens.
    ASSERT_TRUE(m_comm.WaitForEvents(1));
    EXPECT_EQ(m_comm.Events(), Events{"notice:0"});

    // The listening socket is gone: a second client is refused.
    Socket second(Socket::ConnectTo(port), true);
    EXPECT_FALSE(second.IsValid());

    first.Send("hello");
    ASSERT_TRUE(m_comm.WaitForEvents(2));
    EXPECT_EQ(m_comm.Events(), (Events{"notice:0", "data:hello"}));
    const std::string reply = "back";
    EXPECT_EQ(m_comm.Send(reinterpret_cast<const uint8_t*>(reply.data()), 4, 1000), 4);
    EXPECT_EQ(first.Receive(), "back");
}

TEST_F(SocketCommTest, PeerThatClosesGivesOneNoticeAndEndsTheReceiveThread)
{
    OpenServer();
    Socket client(Socket::ConnectTo(m_comm.LocalPort()), true);
    ASSERT_TRUE(m_comm.WaitForEvents(1));
    // Read while the client still has its socket; it is compared with the notice's address below.
    uint16_t clientPort = client.Port();
    client.Close();
    // Waiting for the end of the loop, not for two events, is what proves the notice came once:
    // nothing can be added after this point.
    ASSERT_TRUE(m_comm.WaitForLoopEnd());
    EXPECT_EQ(m_comm.Events(), (Events{"notice:0", "notice:2"}));
    ASSERT_EQ(m_comm.noticeAddresses.size(), 1u);
    EXPECT_EQ(ntohs(m_comm.noticeAddresses[0].sin_port), clientPort);
    // The socket stays until Stop; the ended thread still counts as started.
    EXPECT_TRUE(m_comm.IsOpen());
    EXPECT_FALSE(m_comm.StartReceiving());
    m_comm.Stop();
    EXPECT_FALSE(m_comm.IsOpen());
    EXPECT_EQ(m_comm.Events().size(), 2u);
}

TEST_F(SocketCommTest, StopWakesAThreadWaitingForADatagramOrAClient)
{
    OpenDatagram();
    // Flags do not change while a receive thread runs.
    m_comm.SetDatagram(false);
    EXPECT_TRUE(m_comm.IsDatagram());
    m_comm.Stop();
    // Read without waiting: Stop must not return before the loop has ended.
    EXPECT_TRUE(m_comm.loopEnded);
    EXPECT_FALSE(m_comm.IsOpen());
    m_comm.SetDatagram(false);
    EXPECT_FALSE(m_comm.IsDatagram());

    // The flag stays set from the first run, so without this the check after the second Stop would
    // prove nothing.
    m_comm.loopEnded = false;
    OpenServer();
    m_comm.Stop();
    EXPECT_TRUE(m_comm.loopEnded);
    EXPECT_TRUE(m_comm.Events().empty());
}

TEST_F(SocketCommTest, StopDuringABlockedStreamReceiveWakesTheThreadWithoutANotice)
{
    OpenServer();
    Socket client(Socket::ConnectTo(m_comm.LocalPort()), true);
    // After this notice the thread is past accepting and waits for data, which is the wait that
    // Stop has to break here.
    ASSERT_TRUE(m_comm.WaitForEvents(1));
    m_comm.loopEnded = false;
    m_comm.Stop();
    EXPECT_TRUE(m_comm.loopEnded);
    EXPECT_EQ(m_comm.Events(), Events{"notice:0"});
    // The client sees the connection end.
    EXPECT_EQ(client.Receive(), "");
    // Stopped, the object opens again.
    EXPECT_TRUE(m_comm.OpenLocal("127.0.0.1", "0", AF_INET, SOCK_STREAM, 0));
}

TEST_F(SocketCommTest, OpenLocalWithACurrentSocketFailsAndChangesNothing)
{
    ASSERT_TRUE(m_comm.OpenLocal(nullptr, "0", AF_INET, SOCK_STREAM, 0));
    uint16_t port = m_comm.LocalPort();
    EXPECT_FALSE(m_comm.OpenLocal(nullptr, "0", AF_INET, SOCK_STREAM, 0));
    EXPECT_FALSE(m_comm.OpenRemote("127.0.0.1", "1", "0", AF_INET, SOCK_STREAM));
    // The unchanged port shows that neither failed call replaced the first socket.
    EXPECT_EQ(m_comm.LocalPort(), port);
}

TEST_F(SocketCommTest, OpenLocalFailsWhenThePortIsTaken)
{
    Socket taken(SOCK_STREAM);
    // The port is held by the other socket until the test ends, and no reuse option is given.
    EXPECT_FALSE(m_comm.OpenLocal("127.0.0.1", std::to_string(taken.Port()).c_str(), AF_INET,
                                  SOCK_STREAM, 0));
    EXPECT_FALSE(m_comm.IsOpen());
}

// The list goes from a to a,b, then b,a when a sends again, then a,b after b's empty datagram.
// Waiting for an event after each send fixes the order of arrival, and the checks rely on a peer
// being listed before its event is reported.
TEST_F(SocketCommTest, DatagramPeersAreListedMostRecentLastAndOnce)
{
    OpenDatagram();
    uint16_t port = m_comm.LocalPort();
    Socket a(SOCK_DGRAM);
    Socket b(SOCK_DGRAM);
    std::string pa = std::to_string(a.Port());
    std::string pb = std::to_string(b.Port());

    a.SendTo(port, "a1");
    ASSERT_TRUE(m_comm.WaitForEvents(1));
    EXPECT_EQ(PeerPorts(), std::vector<uint16_t>{a.Port()});
    b.SendTo(port, "b1");
    ASSERT_TRUE(m_comm.WaitForEvents(2));
    EXPECT_EQ(PeerPorts(), (std::vector<uint16_t>{a.Port(), b.Port()}));
    a.SendTo(port, "a2");
    ASSERT_TRUE(m_comm.WaitForEvents(3));
    EXPECT_EQ(PeerPorts(), (std::vector<uint16_t>{b.Port(), a.Port()}));
    // An empty datagram: a notice, no data; its sender still moves to the end.
    b.SendTo(port, "");
    ASSERT_TRUE(m_comm.WaitForEvents(4));
    EXPECT_EQ(PeerPorts(), (std::vector<uint16_t>{a.Port(), b.Port()}));
    EXPECT_EQ(m_comm.Events(), (Events{"data:" + pa + ":a1", "data:" + pb + ":b1",
                                       "data:" + pa + ":a2", "notice:3"}));
    m_comm.Stop();
    EXPECT_TRUE(m_comm.GetPeers().empty());
}

TEST_F(SocketCommTest, DatagramSendGoesToTheAddressInFront)
{
    OpenDatagram();
    Socket peer(SOCK_DGRAM);
    // The result counts the text only: 6 for "to one", without the address in front.
    EXPECT_EQ(SendBlock(Block(peer.LocalAddress(), "to one")), 6);
    EXPECT_EQ(peer.Receive(), "to one");
    // A block shorter than the address is refused.
    errno = 0;
    EXPECT_EQ(SendBlock("short"), -1);
    EXPECT_EQ(errno, EINVAL);
    // Without bytes nothing is sent.
    EXPECT_EQ(m_comm.Send(nullptr, 4, CSocketComm::kNoTimeout), 0);
    uint8_t small[8];
    errno = 0;
    // Eight bytes cannot hold the sender's address, which takes 16 and goes ahead of the text.
    EXPECT_EQ(m_comm.Receive(small, sizeof small, 0), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(SocketCommTest, BroadcastAddressSendsToEveryPeerAndDropsThoseThatFail)
{
    OpenDatagram();
    uint16_t port = m_comm.LocalPort();
    // A datagram from port 0, which no socket can be sent to: only a raw socket can make one.
    int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP);
    if (raw < 0)
        GTEST_SKIP() << "raw sockets need CAP_NET_RAW";
    Socket rawSocket(raw, true);
    Socket a(SOCK_DGRAM);
    Socket b(SOCK_DGRAM);
    a.SendTo(port, "a");
    ASSERT_TRUE(m_comm.WaitForEvents(1));
    udphdr header{};
    header.uh_sport = 0;
    header.uh_dport = htons(port);
    // The UDP length covers header and payload, here 8 + 1 = 9. The checksum stays 0, which in UDP
    // over IPv4 means that none was computed.
    header.uh_ulen = htons(sizeof header + 1);
    std::string packet(reinterpret_cast<const char*>(&header), sizeof header);
    packet += "z";
    sockaddr_in target = loopback::Address(0);
    sendto(raw, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
           sizeof target);
    ASSERT_TRUE(m_comm.WaitForEvents(2));
    b.SendTo(port, "b");
    ASSERT_TRUE(m_comm.WaitForEvents(3));
    // The peer that will fail stands in the middle, so b receiving the text below shows that
    // sending goes on past a failure.
    ASSERT_EQ(PeerPorts(), (std::vector<uint16_t>{a.Port(), 0, b.Port()}));

    // The broadcast address in the block selects all listed peers, and its port 0 plays no part.
    // The result is still the text's length, 3, although one peer fails.
    EXPECT_EQ(SendBlock(Block(loopback::Address(0, INADDR_BROADCAST), "all")), 3);
    EXPECT_EQ(a.Receive(), "all");
    EXPECT_EQ(b.Receive(), "all");
    EXPECT_EQ(PeerPorts(), (std::vector<uint16_t>{a.Port(), b.Port()}));
}

TEST_F(SocketCommTest, ReceiveTimesOutWithoutData)
{
    ASSERT_TRUE(m_comm.OpenLocal("127.0.0.1", "0", AF_INET, SOCK_STREAM, 0));
    uint8_t buffer[4];
    // No receive thread was started, so the test calls Receive itself. Running out of time gives
    // -1, while a null buffer or a zero size gives 0.
    EXPECT_EQ(m_comm.Receive(buffer, sizeof buffer, 5), -1);
    EXPECT_EQ(m_comm.Receive(nullptr, 4, 0), 0);
    EXPECT_EQ(m_comm.Receive(buffer, 0, 0), 0);
}

TEST_F(SocketCommTest, TheBaseConnectThreadLeavesTheSocketPending)
{
    Socket server(SOCK_STREAM);
    ASSERT_TRUE(m_comm.OpenRemote("127.0.0.1", std::to_string(server.Port()).c_str(), "0", AF_INET,
                                  SOCK_STREAM));
    // OpenRemote succeeded, yet the socket is not current: the base connect thread does not make
    // it so, and this class does not override that. StartReceiving therefore has nothing to work
    // on.
    EXPECT_FALSE(m_comm.IsOpen());
    EXPECT_FALSE(m_comm.StartReceiving());
    // Opening again ends the first connect thread and closes its pending socket.
    EXPECT_TRUE(m_comm.OpenRemote("127.0.0.1", std::to_string(server.Port()).c_str(), "0", AF_INET,
                                  SOCK_STREAM));
}

struct PortCase
{
    const char* text;
    uint16_t port;
};

// Leading digits win, so "8080x" gives 8080; other text is looked up as a service name. An unknown
// name or an empty text gives port 0 and still succeeds, because no host was asked for and the
// address is then INADDR_ANY.
TEST(SocketCommAddress, PortTextIsANumberOrAServiceName)
{
    const PortCase cases[] = {
        {"80", 80}, {"8080x", 8080}, {"http", 80}, {"ssh", 22}, {"no-such-service", 0}, {"", 0},
    };
    for (const PortCase& c : cases)
    {
        sockaddr_in address{};
        EXPECT_TRUE(CSocketComm::ResolveAddress(address, nullptr, c.text, AF_INET)) << c.text;
        EXPECT_EQ(ntohs(address.sin_port), c.port) << c.text;
        EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_ANY)) << c.text;
        EXPECT_EQ(address.sin_family, AF_INET) << c.text;
    }
}

struct HostCase
{
    const char* host;
    // In host byte order; the test converts it with htonl before comparing it with s_addr.
    uint32_t lookup;
    bool resolves;
};

TEST(SocketCommAddress, HostTextsResolveOrFail)
{
    const HostCase cases[] = {
        {"127.0.0.1", 0x7F000001, true},
        {"localhost", 0x7F000001, true},
        {"255.255.255.255", 0xFFFFFFFF, true},
        {"0.0.0.0", 0, true},
        {"no-such-host.invalid", 0xFFFFFFFF, false},
    };
    for (const HostCase& c : cases)
    {
        EXPECT_EQ(CSocketComm::LookupHost(c.host), c.lookup) << c.host;
        sockaddr_in address{};
        EXPECT_EQ(CSocketComm::ResolveAddress(address, c.host, "7", AF_INET), c.resolves) << c.host;
        if (c.resolves)
        {
            EXPECT_EQ(address.sin_addr.s_addr, htonl(c.lookup)) << c.host;
        }
    }
    // A host given with address and port both 0 fails.
    sockaddr_in address{};
    EXPECT_FALSE(CSocketComm::ResolveAddress(address, "0.0.0.0", "0", AF_INET));
}

TEST(SocketCommAddress, LocalNameQueriesCheckTheirBuffers)
{
    for (auto query : {&CSocketComm::GetLocalHostName, &CSocketComm::GetLocalAddressText})
    {
        char buffer[260];
        errno = 0;
        EXPECT_FALSE(query(nullptr, 10));
        EXPECT_EQ(errno, EINVAL);
        errno = 0;
        EXPECT_FALSE(query(buffer, 0));
        EXPECT_EQ(errno, EINVAL);
        // The local name may not resolve on every machine; the sizes are checked when it does.
        if (!query(buffer, sizeof buffer))
            continue;
        size_t length = std::strlen(buffer);
        EXPECT_GT(length, 0u);
        // Kept aside because the calls below write to the same buffer.
        std::string full = buffer;
        errno = 0;
        // A size equal to the text's length leaves no room for the terminating zero. A name of 4
        // characters fails with size 4 and fits with size 5.
        EXPECT_FALSE(query(buffer, length));
        EXPECT_EQ(errno, ERANGE);
        ASSERT_TRUE(query(buffer, length + 1));
        EXPECT_EQ(full, buffer);
    }
}

} // namespace
