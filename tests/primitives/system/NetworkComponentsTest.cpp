// The network client and server components against plain sockets on the loopback: TCP and
// UDP, text and hex, the state markers, the logs, the ten-connection limit and stopping.
#include "primitives/system/InstNetworkClient.h"
#include "primitives/system/InstNetworkServer.h"

#include "LoopbackNet.h"
#include "primitives/system/SyncEventQueue.h"
#include "registry/FactoryTable.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using loopback::Socket;

// Runs the network client and server components against real loopback sockets and checks what
// reaches the peer, the outputs and the log. Socket events wait in one shared queue, so what a
// component receives shows only after a test delivers them. DeliverUntil does that until a
// condition holds, ReceiveText reads a peer without delivering, and AwaitText does both for
// answers that the component gives while handling an event. The fixtures set values on sources
// linked to a component's inputs and then trigger an input to act on them. A few tests check the
// byte conversion, the type ids and the peer list without a fixture.
CSyncEventQueue& Queue()
{
    return CSyncEventQueue::Get();
}

// Delivers events until the condition holds.
bool DeliverUntil(const std::function<bool()>& condition)
{
    return loopback::WaitUntil(
        [&]()
        {
            // Delivered before each look at the condition, because the state tested changes only
            // when the events are handled. The result is false when the deadline passes first.
            Queue().DeliverAll();
            return condition();
        });
}

// A port with nothing on it: picked by the kernel, then closed.
uint16_t FreePort()
{
    Socket probe(SOCK_STREAM);
    return probe.Port();
}

// Reads from a socket until the text has arrived whole (TCP may split it), or the deadline.
std::string ReceiveText(const Socket& socket, size_t length)
{
    // Makes a blocking read give up. The limit holds for each read, not for the whole text.
    timeval limit{static_cast<time_t>(loopback::kDeadline.count()), 0};
    setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string text;
    while (text.size() < length)
    {
        // Asks only for the bytes still missing, so a message that follows stays in the socket for
        // the next call.
        std::string piece = socket.Receive(length - text.size());
        // Empty means that the peer closed or the read timed out; the caller gets the part that
        // came.
        if (piece.empty())
            break;
        text += piece;
    }
    return text;
}

// Reads from a socket while delivering the component's events, until the text has arrived
// whole or the deadline.
std::string AwaitText(const Socket& socket, size_t length)
{
    std::string text;
    loopback::WaitUntil(
        [&]()
        {
            // The component answers only while its event is handled, so waiting on the socket
            // alone would never see the reply.
            Queue().DeliverAll();
            pollfd ready{socket.Fd(), POLLIN, 0};
            // A zero timeout keeps the read below from blocking, which would stop the delivery of
            // events.
            if (poll(&ready, 1, 0) > 0)
            {
                std::string piece = socket.Receive(length - text.size());
                // A closed connection ends the wait as if it had succeeded; the caller notices by
                // comparing the text.
                if (piece.empty())
                    return true;
                text += piece;
            }
            return text.size() >= length;
        });
    return text;
}

// The order of the bases matters: the GUI loop is built before the component fixture and destroyed
// after it.
class NetworkFixture : private ManualGuiLoop, public ComponentFixture
{
protected:
    // The queue is shared by the whole process, so events left by an earlier test must not reach
    // this one.
    NetworkFixture() { Queue().Clear(); }
    // Runs before the base classes are destroyed, so no queued event is left when the components
    // go.
    ~NetworkFixture() override { Queue().Clear(); }

    void Trigger(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    static bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

// Client ------------------------------------------------------------------------------------------

class NetworkClientTest : public NetworkFixture
{
protected:
    NetworkClientTest()
    {
        // The inputs used here are 0 host, 1 port, 3 protocol, 4 connect, 5 disconnect, 6 data, 7
        // hex, 8 send, 9 log on and 10 clear the log.
        client = Add<CInstNetworkClient>();
        host = Source(client, 0, kCtString);
        port = Source(client, 1, kCtInt);
        protocol = Source(client, 3, kCtString);
        data = Source(client, 6, kCtString);
        hex = Source(client, 7, kCtBoolean);
        log = Source(client, 9, kCtBoolean);
        watcher = Watch(client);
        host->stringValue = "127.0.0.1";
        log->boolValue = true;
    }

    // Connects to the port and waits for the outcome.
    bool ConnectTo(uint16_t serverPort, const std::string& kind = "tcp")
    {
        port->intValue = serverPort;
        protocol->stringValue = kind;
        Trigger(client, 4);
        // The wait ends at a connection or at a failure line in the log, so the log has to be on.
        // A failure line left from an earlier attempt would end it too early, so a test that
        // connects again after a failure clears the log first.
        return DeliverUntil(
                   [&]()
                   { return client->IsConnected() || Contains(client->GetLog(), "Could not"); }) &&
               client->IsConnected();
    }
    void Send(const std::string& text)
    {
        data->stringValue = text;
        Trigger(client, 8);
    }
    std::string Log() const { return client->GetLog(); }

    CInstNetworkClient* client = nullptr;
    RecordingInst* host = nullptr;
    RecordingInst* port = nullptr;
    RecordingInst* protocol = nullptr;
    RecordingInst* data = nullptr;
    RecordingInst* hex = nullptr;
    RecordingInst* log = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(NetworkClientTest, TcpTextBothWaysWithLog)
{
    Socket listener(SOCK_STREAM);
    ASSERT_TRUE(ConnectTo(listener.Port()));
    // The system completes a connection to a listening socket before it is accepted, so the client
    // is already connected here.
    Socket peer(accept(listener.Fd(), nullptr, nullptr), true);
    EXPECT_TRUE(client->R2L_GetBoolean(0, 0));
    EXPECT_TRUE(Contains(Log(), "Trying to connect...\r\n"));
    EXPECT_TRUE(Contains(Log(), "Connection established with server: 127.0.0.1 on port " +
                                    std::to_string(listener.Port()) + "\r\n"));

    Send("hello");
    EXPECT_EQ(ReceiveText(peer, 5), "hello");
    EXPECT_TRUE(Contains(Log(), "Sent 5 bytes : \"hello\"\r\n"));
    peer.Send("world");
    ASSERT_TRUE(DeliverUntil([&]() { return client->GetReceived() == "world"; }));
    EXPECT_EQ(client->R2L_GetString(0, 1), "world");
    EXPECT_TRUE(Contains(Log(), "Received 5 bytes : \"world\"\r\n"));
    EXPECT_EQ(client->R2L_GetString(0, 3), Log());

    // The peer leaves: the client disconnects itself.
    peer.Close();
    // The close is an event like any other: the client counts as connected until it is delivered.
    ASSERT_TRUE(DeliverUntil([&]() { return !client->IsConnected(); }));
    EXPECT_TRUE(Contains(Log(), "Connection with server terminated\r\nSocket closed\r\n"));
}

TEST_F(NetworkClientTest, HexModeSendsWholePairsAndReceivesUpperCaseDigits)
{
    Socket listener(SOCK_STREAM);
    hex->boolValue = true;
    Trigger(client, 7);
    ASSERT_TRUE(ConnectTo(listener.Port()));
    Socket peer(accept(listener.Fd(), nullptr, nullptr), true);
    // Five digits make two whole pairs, 41 and 42, and the last digit is dropped. The log gives
    // the number of bytes sent but the text as it was entered.
    Send("41420");
    EXPECT_EQ(ReceiveText(peer, 2), "AB");
    EXPECT_TRUE(Contains(Log(), "Sent 2 bytes : \"41420\""));
    // A pair without hexadecimal digits gives 0.
    Send("zz41");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(ReceiveText(peer, 2), std::string("\0A", 2));
    peer.Send(std::string("\x0A\xFF", 2));
    ASSERT_TRUE(DeliverUntil([&]() { return client->GetReceived() == "0AFF"; }));
    EXPECT_TRUE(Contains(Log(), "Received 2 bytes : \"0AFF\""));
}

TEST_F(NetworkClientTest, ProtocolTextSelectsUdpInAnyCase)
{
    struct Case
    {
        const char* protocol;
        bool udp;
    };
    // Only "udp", in any letter case, selects datagrams; an empty or unknown text means TCP.
    for (const Case& test : {Case{"UDP", true}, Case{"udp", true}, Case{"tcp", false},
                             Case{"", false}, Case{"other", false}})
    {
        SCOPED_TRACE(test.protocol);
        Socket server(test.udp ? SOCK_DGRAM : SOCK_STREAM);
        ASSERT_TRUE(ConnectTo(server.Port(), test.protocol));
        EXPECT_EQ(Contains(Log(), "Socket created IP: "), test.udp);
        Send("ping");
        if (test.udp)
        {
            // A datagram arrives on the server's own socket, while TCP needs an accepted
            // connection to read from.
            EXPECT_EQ(server.Receive(), "ping");
        }
        else
        {
            Socket peer(accept(server.Fd(), nullptr, nullptr), true);
            EXPECT_EQ(ReceiveText(peer, 4), "ping");
        }
        Trigger(client, 5);
        EXPECT_FALSE(client->IsConnected());
        // Each round needs an empty log: a "Socket created" line left from a UDP round would fail
        // the check in the TCP rounds.
        Trigger(client, 10);
        EXPECT_EQ(Log(), "");
    }
}

TEST_F(NetworkClientTest, UdpClientReceivesDatagramsAsMessages)
{
    Socket server(SOCK_DGRAM);
    ASSERT_TRUE(ConnectTo(server.Port(), "udp"));
    // The client speaks first because the server learns the address to answer from this datagram.
    Send("one");
    sockaddr_in from{};
    socklen_t length = sizeof from;
    char buffer[16];
    ASSERT_EQ(recvfrom(server.Fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                       &length),
              3);
    sendto(server.Fd(), "two", 3, 0, reinterpret_cast<const sockaddr*>(&from), length);
    ASSERT_TRUE(DeliverUntil([&]() { return client->GetReceived() == "two"; }));
}

TEST_F(NetworkClientTest, FailuresAndEmptyDataAreLogsOnly)
{
    Send("x");
    EXPECT_EQ(Log(), "No connection - cannot send data\r\n");
    // Nothing listens on this port, so the attempt is refused and the wait ends at the failure
    // line.
    EXPECT_FALSE(ConnectTo(FreePort()));
    EXPECT_TRUE(Contains(Log(), "Could not connect to server\r\n"));
    EXPECT_FALSE(client->R2L_GetBoolean(0, 0));

    // Removes the "Could not" line, which would otherwise end the next wait before the connection
    // is made.
    Trigger(client, 10);
    Socket listener(SOCK_STREAM);
    ASSERT_TRUE(ConnectTo(listener.Port()));
    const std::string before = Log();
    watcher->triggers.clear();
    Send("");
    EXPECT_EQ(Log(), before);
    // Empty data is dropped without a trace: no log line and no trigger, unlike a send without a
    // connection, which is logged.
    EXPECT_TRUE(watcher->triggers.empty());
    // A connect while connected does nothing.
    Trigger(client, 4);
    Queue().DeliverAll();
    EXPECT_TRUE(client->IsConnected());
}

TEST_F(NetworkClientTest, LogOffKeepsTheLogAsItWas)
{
    Socket listener(SOCK_STREAM);
    ASSERT_TRUE(ConnectTo(listener.Port()));
    const std::string before = Log();
    // No trigger on input 9 follows: the send itself has to see the new value.
    log->boolValue = false;
    watcher->triggers.clear();
    Send("quiet");
    EXPECT_EQ(Log(), before);
    // The send still triggers the watcher's input 2, and nothing else.
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{2});
}

TEST_F(NetworkClientTest, DetachDisconnectsAndAttachStaysDisconnected)
{
    Socket listener(SOCK_STREAM);
    ASSERT_TRUE(ConnectTo(listener.Port()));
    client->Detach();
    EXPECT_FALSE(client->IsConnected());
    // Attaching again does not restore the connection; it takes a new trigger on the connect
    // input.
    client->Attach();
    EXPECT_FALSE(client->IsConnected());
}

TEST(NetworkText, SendBytesCutAtTheLimit)
{
    EXPECT_EQ(NetworkSendBytes(std::string(kNetworkMaxSendBytes + 10, 'a'), false).size(),
              size_t(kNetworkMaxSendBytes));
    // The limit counts bytes, not digits: the digits here make 5 bytes more than allowed, and
    // those are cut.
    EXPECT_EQ(NetworkSendBytes(std::string(2 * kNetworkMaxSendBytes + 10, 'F'), true).size(),
              size_t(kNetworkMaxSendBytes));
    // Digits in either case are read, and the odd 4 at the end is dropped.
    EXPECT_EQ(NetworkSendBytes("0aFf4", true), (std::vector<uint8_t>{0x0A, 0xFF}));
}

// Server ------------------------------------------------------------------------------------------

class NetworkServerTest : public NetworkFixture
{
protected:
    NetworkServerTest()
    {
        // The inputs differ from the client's: 0 address, 1 port, 2 protocol, 3 start, 4 stop, 5
        // data, 6 hex, 7 send, 8 log on and 9 clear.
        server = Add<CInstNetworkServer>();
        address = Source(server, 0, kCtString);
        port = Source(server, 1, kCtInt);
        protocol = Source(server, 2, kCtString);
        data = Source(server, 5, kCtString);
        hex = Source(server, 6, kCtBoolean);
        log = Source(server, 8, kCtBoolean);
        watcher = Watch(server);
        address->stringValue = "127.0.0.1";
        log->boolValue = true;
    }
    bool Start(const std::string& kind = "tcp")
    {
        // A new port for each start, so a restart does not depend on the earlier one being free
        // again.
        serverPort = FreePort();
        port->intValue = serverPort;
        protocol->stringValue = kind;
        Trigger(server, 3);
        // Starting takes effect within the trigger, so no events need delivering before this.
        return server->IsRunning();
    }
    // A TCP client that the server has accepted (a new socket listens after it).
    std::unique_ptr<Socket> Join()
    {
        auto socket = std::make_unique<Socket>(Socket::ConnectTo(serverPort), true);
        // Read after connecting but before any event is delivered, so it is still the socket that
        // will take this client. A changed pointer then shows that the client was accepted; with
        // the last free socket it changes to null.
        const CSyncSocket* listening = server->GetListeningSocket();
        EXPECT_TRUE(DeliverUntil([&]() { return server->GetListeningSocket() != listening; }))
            << Log();
        return socket;
    }
    void Send(const std::string& text)
    {
        data->stringValue = text;
        Trigger(server, 7);
    }
    std::string Log() const { return server->GetLog(); }

    CInstNetworkServer* server = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* port = nullptr;
    RecordingInst* protocol = nullptr;
    RecordingInst* data = nullptr;
    RecordingInst* hex = nullptr;
    RecordingInst* log = nullptr;
    RecordingInst* watcher = nullptr;
    uint16_t serverPort = 0;
};

// A start changes the outputs under the audio mutex: a paint, which never waits for it, answers
// its earlier copy while it is busy.
TEST_F(NetworkServerTest, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    // The first function reads the outputs as a paint would, and the second makes the change they
    // are compared across.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this]
                          {
                              // Output 0 is a boolean and 1 to 4 are texts; joined in one string,
                              // a single comparison covers them all.
                              std::string outputs = std::to_string(server->R2L_GetBoolean(0, 0));
                              for (int output = 1; output <= 4; ++output)
                                  outputs += server->R2L_GetString(0, output) + "\n";
                              return outputs;
                          },
                          [this] { EXPECT_TRUE(Start()) << Log(); }});
}

TEST_F(NetworkServerTest, TcpClientsGetMarkersAndData)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Contains(Log(), "Server now running on: "));
    EXPECT_TRUE(Contains(Log(), " Port: " + std::to_string(serverPort) + "\r\n"));
    EXPECT_FALSE(server->R2L_GetString(0, 1).empty());
    auto first = Join();
    auto second = Join();
    EXPECT_TRUE(Contains(Log(), "Client connection established\r\n"));

    Send("news");
    EXPECT_EQ(ReceiveText(*first, 4), "news");
    EXPECT_EQ(ReceiveText(*second, 4), "news");
    EXPECT_TRUE(Contains(Log(), "Sent 4 bytes : \"news\"\r\n"));

    // The handshake is answered to every client and never shows as received data.
    first->Send("@VQ:HANDSHAKE@");
    // The server answers only when the handshake's event is delivered, so this has to deliver
    // while it reads.
    EXPECT_EQ(AwaitText(*first, 12), "@VQ:RUNNING@");
    EXPECT_EQ(AwaitText(*second, 12), "@VQ:RUNNING@");
    second->Send("hi");
    // The received text is exactly "hi", so nothing of the handshake was put in front of it.
    ASSERT_TRUE(DeliverUntil([&]() { return server->GetReceived() == "hi"; }));
    EXPECT_FALSE(Contains(Log(), "HANDSHAKE"));
    EXPECT_TRUE(Contains(Log(), "Received 2 bytes : \"hi\"\r\n"));

    // Stopping tells the clients before their sockets close.
    Trigger(server, 4);
    EXPECT_FALSE(server->IsRunning());
    // The marker was sent during the stop, so it can be read without delivering events.
    EXPECT_EQ(ReceiveText(*first, 15), "@VQ:NOTRUNNING@");
    // An empty read after the marker: the server has closed the connection.
    EXPECT_EQ(first->Receive(), "");
    EXPECT_TRUE(server->R2L_GetString(0, 1).empty());
    EXPECT_TRUE(Contains(Log(), "Server stopped running\r\n"));
}

TEST_F(NetworkServerTest, TenClientsThenTheLimitThenANewClientAfterOneLeaves)
{
    ASSERT_TRUE(Start());
    std::vector<std::unique_ptr<Socket>> clients;
    // Each client takes the listening socket and another one starts to listen, until the tenth
    // leaves none.
    for (int i = 0; i < CInstNetworkServer::kSocketCount; ++i)
        clients.push_back(Join());
    EXPECT_EQ(server->GetListeningSocket(), nullptr);
    EXPECT_TRUE(Contains(Log(), "Exceeded max number of sockets (10)\r\n"));

    clients[3]->Close();
    // The socket freed by the client that left goes back to listening.
    ASSERT_TRUE(DeliverUntil([&]() { return server->GetListeningSocket() != nullptr; }));
    EXPECT_TRUE(Contains(Log(), "Client connection terminated\r\n"));
    auto late = Join();
    Send("all");
    for (size_t i = 0; i < clients.size(); ++i)
    {
        // This client has closed its socket and cannot read.
        if (i == 3)
            continue;
        EXPECT_EQ(ReceiveText(*clients[i], 3), "all");
    }
    EXPECT_EQ(ReceiveText(*late, 3), "all");
    // Stopping with every socket busy still lets the next start listen.
    EXPECT_EQ(server->GetListeningSocket(), nullptr);
    Trigger(server, 4);
    // With all ten sockets in use there is no listening socket to begin with, so the stop has to
    // free them before this start can succeed.
    EXPECT_TRUE(Start());
}

TEST_F(NetworkServerTest, UdpAnswersOnlyPeersThatSent)
{
    ASSERT_TRUE(Start("UDP"));
    Socket talker(SOCK_DGRAM);
    Socket silent(SOCK_DGRAM);
    // UDP has no connections: the server knows a peer only after a datagram from it.
    talker.SendTo(serverPort, "hello");
    ASSERT_TRUE(DeliverUntil([&]() { return server->GetReceived() == "hello"; }));
    Send("back");
    EXPECT_EQ(talker.Receive(), "back");
    pollfd none{silent.Fd(), POLLIN, 0};
    // Checked after the talker has its answer, so the send is over; 0 means that nothing is
    // waiting for the peer that stayed silent.
    EXPECT_EQ(poll(&none, 1, 0), 0);
    talker.SendTo(serverPort, "@VQ:HANDSHAKE@");
    EXPECT_EQ(AwaitText(talker, 12), "@VQ:RUNNING@");
}

TEST_F(NetworkServerTest, HexAndClearAndLogOff)
{
    hex->boolValue = true;
    // The new value is announced on its input before the server starts.
    Trigger(server, 6);
    ASSERT_TRUE(Start());
    auto client = Join();
    Send("4142");
    EXPECT_EQ(ReceiveText(*client, 2), "AB");
    client->Send(std::string("\x01\xAB", 2));
    ASSERT_TRUE(DeliverUntil([&]() { return server->GetReceived() == "01AB"; }));
    EXPECT_TRUE(Contains(Log(), "Received 2 bytes : \"01AB\""));

    // One trigger clears both the received text on output 2 and the log on output 4.
    Trigger(server, 9);
    EXPECT_EQ(server->R2L_GetString(0, 2), "");
    EXPECT_EQ(server->R2L_GetString(0, 4), "");
    log->boolValue = false;
    Trigger(server, 8);
    Send("41");
    // Turning the log off affects only the log; the data is still converted from hex and sent.
    EXPECT_EQ(ReceiveText(*client, 1), "A");
    EXPECT_EQ(server->R2L_GetString(0, 4), "");
}

TEST_F(NetworkServerTest, StartWhileRunningIsIgnoredAndBusyPortFails)
{
    ASSERT_TRUE(Start());
    Trigger(server, 3);
    EXPECT_TRUE(server->IsRunning());
    // The second start is ignored before it tries the port, which its own server holds; otherwise
    // the failure would be logged.
    EXPECT_FALSE(Contains(Log(), "Could not start"));

    auto* other = Add<CInstNetworkServer>();
    auto* otherPort = Source(other, 1, kCtInt);
    auto* otherLog = Source(other, 8, kCtBoolean);
    // The port that the first server is listening on, so this start has to fail.
    otherPort->intValue = serverPort;
    otherLog->boolValue = true;
    Trigger(other, 3);
    EXPECT_FALSE(other->IsRunning());
    EXPECT_EQ(other->GetLog(), "Could not start server, port may already be in use\r\n");
    // No data source is linked here, yet the missing connection is still reported: it is noticed
    // before the empty data.
    Trigger(other, 7);
    EXPECT_TRUE(Contains(other->GetLog(), "No connection - cannot send data\r\n"));
}

TEST_F(NetworkServerTest, ClientComponentTalksToServerComponent)
{
    ASSERT_TRUE(Start());
    auto* client = Add<CInstNetworkClient>();
    auto* clientHost = Source(client, 0, kCtString);
    auto* clientPort = Source(client, 1, kCtInt);
    auto* clientData = Source(client, 6, kCtString);
    clientHost->stringValue = "127.0.0.1";
    clientPort->intValue = serverPort;
    // Taken before the client connects, so that a different pointer later means the server has
    // accepted it.
    const CSyncSocket* listening = server->GetListeningSocket();
    Trigger(client, 4);
    // Both sides must be ready: the client can count as connected before the server has handled
    // the accept.
    ASSERT_TRUE(DeliverUntil(
        [&]() { return client->IsConnected() && server->GetListeningSocket() != listening; }));
    clientData->stringValue = "@VQ:HANDSHAKE@";
    Trigger(client, 8);
    ASSERT_TRUE(DeliverUntil([&]() { return client->GetReceived() == "@VQ:RUNNING@"; }));
    Trigger(server, 4);
    ASSERT_TRUE(DeliverUntil([&]() { return !client->IsConnected(); }));
    // The marker arrives ahead of the close and stays as the received text after the client has
    // disconnected.
    EXPECT_EQ(client->GetReceived(), "@VQ:NOTRUNNING@");
}

TEST(NetworkIds, RetiredIdsMakeComponentsThatSaveTheCurrentId)
{
    for (int id : {CInstNetworkClient::kRetiredTypeId, CInstNetworkServer::kRetiredTypeId})
    {
        std::unique_ptr<CInst> component(CreateInstById(id, nullptr, {0, 0}));
        ASSERT_NE(component, nullptr);
        // The component is made from the retired id but reports the current one, so saving it
        // writes the current id.
        EXPECT_EQ(component->GetTypeId(), id == CInstNetworkClient::kRetiredTypeId
                                              ? CInstNetworkClient::kTypeId
                                              : CInstNetworkServer::kTypeId);
    }
}

TEST(SocketPeers, TheListKeepsTheNewestPeers)
{
    CSocketComm socket;
    socket.SetDatagram(true);
    // Port "0" lets the system choose a free one, which is then read back from the socket.
    ASSERT_TRUE(socket.OpenLocal("127.0.0.1", "0", AF_INET, SOCK_DGRAM, 0));
    sockaddr_in local{};
    socket.GetSockName(local);
    const uint16_t port = ntohs(local.sin_port);
    // All open at once, so that no two share a port.
    std::vector<std::unique_ptr<Socket>> sockets;
    std::vector<uint16_t> senders;
    uint8_t buffer[64];
    // Four more senders than the list holds, so that the oldest entries have to go.
    for (size_t i = 0; i < CSocketComm::kMaxPeers + 4; ++i)
    {
        sockets.push_back(std::make_unique<Socket>(SOCK_DGRAM));
        sockets.back()->SendTo(port, "x");
        senders.push_back(sockets.back()->Port());
        // Each datagram is received before the next is sent, so the order of the peers is the
        // order of sending.
        ASSERT_GT(socket.Receive(buffer, sizeof buffer, 5000), 0);
    }
    std::vector<sockaddr_in> peers = socket.GetPeers();
    ASSERT_EQ(peers.size(), CSocketComm::kMaxPeers);
    // The first four senders, 0 to 3, have dropped out, so the list starts with number 4 and ends
    // with the last.
    EXPECT_EQ(ntohs(peers.front().sin_port), senders[4]);
    EXPECT_EQ(ntohs(peers.back().sin_port), senders.back());
}

} // namespace
