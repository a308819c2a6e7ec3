// The network client inside the built plug-in: loading connects it to a TCP server that the
// test runs on the loopback, the connection sends a text, and the server's answer, a number,
// becomes the left channel while the connected flag is the right one.

#include "EditorRender.h"
#include "SchematicBuilder.h"
#include "TextConstant.h"
#include "TwoChannelCode.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstModuleGui.h"
#include "primitives/system/InstNetworkClient.h"
#include "support/PluginFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace
{

constexpr int kClientInHost = 0;
constexpr int kClientInPort = 1;
constexpr int kClientInConnect = 4;
constexpr int kClientInData = 6;
constexpr int kClientInSend = 8;
constexpr int kClientOutConnected = 0;
constexpr int kClientOutReceived = 1;

// Each wait of the server is bounded: a loaded machine starts the host slowly.
constexpr int kWaitMilliseconds = 30000;

std::vector<uint8_t> BuildClientSchematic(uint16_t port)
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 30, 20));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 2);
    auto* client = schematic.Add<CInstNetworkClient>(20, 2, "Client");
    schematic.Link(AddTextConstant(schematic, "127.0.0.1", 10, 2)->GetOutput(0),
                   client->GetInput(kClientInHost));
    schematic.Link(AddTextConstant(schematic, std::to_string(port), 10, 6)->GetOutput(0),
                   client->GetInput(kClientInPort));
    schematic.Link(AddTextConstant(schematic, "hello", 10, 10)->GetOutput(0),
                   client->GetInput(kClientInData));
    schematic.Link(afterLoad->GetOutput(0), client->GetInput(kClientInConnect));
    schematic.Link(client->GetOutput(kClientOutConnected), client->GetInput(kClientInSend));
    AddTwoChannelCode(schematic, client->GetOutput(kClientOutReceived),
                      client->GetOutput(kClientOutConnected),
                      "streamin answer; streamin connected; streamout left; streamout right;\n"
                      "left = answer;\n"
                      "right = connected;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmNc";
    schematic.header.m_effectName = "Network Client";
    return schematic.Save();
}

// A TCP server on the loopback: each connection's first text is kept and answered with "0.5".
class AnsweringServer
{
public:
    AnsweringServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(m_listener, 4) == 0 &&
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~AnsweringServer() { close(m_listener); }

    uint16_t Port() const { return m_port; }

    // Serves one connection; answers the text it received (empty when none came in time).
    std::string ServeOne()
    {
        if (!WaitReadable(m_listener))
            return {};
        int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return {};
        std::string text;
        char bytes[64];
        while (text.size() < 5 && WaitReadable(connection))
        {
            ssize_t count = recv(connection, bytes, sizeof bytes, 0);
            if (count <= 0)
                break;
            text.append(bytes, static_cast<size_t>(count));
        }
        send(connection, "0.5", 3, MSG_NOSIGNAL);
        // Held open until the plug-in closes its end, so that it stays connected.
        WaitReadable(connection);
        close(connection);
        return text;
    }

private:
    static bool WaitReadable(int descriptor)
    {
        pollfd ready{descriptor, POLLIN, 0};
        return poll(&ready, 1, kWaitMilliseconds) > 0;
    }

    int m_listener = -1;
    uint16_t m_port = 0;
};

TEST(HostNetwork, ClientSendsAtLoadAndItsAnswerReachesTheAudioAtEitherRate)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    AnsweringServer server;
    ASSERT_NE(server.Port(), 0);
    TempFolder temp;
    const std::string plugin =
        MakePluginFile(temp, BuildClientSchematic(server.Port()), "NetworkClient.so");
    for (int rate : {44100, 96000})
    {
        std::string received;
        std::thread serving([&] { received = server.ServeOne(); });
        auto channels = RenderAfterEditor(temp, plugin, rate, 0.5f);
        serving.join();
        EXPECT_EQ(received, "hello") << rate;
        ASSERT_EQ(channels.size(), 2u) << rate;
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            ASSERT_EQ(channels[0][i], 0.5f) << rate << " " << i;
            ASSERT_EQ(channels[1][i], 1.0f) << rate << " " << i;
        }
    }
}

} // namespace
