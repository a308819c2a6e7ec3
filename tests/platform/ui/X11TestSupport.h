#pragma once
// The window layer on a virtual X server: one server per suite, the X11 back end installed
// for each test, and a second client connection of the test's own (to look, or to inject
// input with XTest). Tests skip with a message when Xvfb is not installed.
//
// Xlib's macros come after every header of ours: files that include this one are compiled on
// their own.

#include "WindowTestSupport.h"
#include "platform/ui/X11Backend.h"
#include "support/PixelDistance.h"
#include "support/XvfbServer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace testsupport
{

class X11BackendTest : public WindowLayerTest
{
protected:
    // One server for the suite: every test leaves no window behind.
    static void SetUpTestSuite()
    {
        if (XvfbServer::IsInstalled())
            s_server = std::make_unique<XvfbServer>();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!XvfbServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(s_server->GetDisplayName().empty()) << "Xvfb did not start";
        m_client = XOpenDisplay(s_server->GetDisplayName().c_str());
        ASSERT_NE(m_client, nullptr);
        std::unique_ptr<platform::X11Backend> backend =
            platform::X11Backend::Open(s_server->GetDisplayName());
        ASSERT_NE(backend, nullptr);
        m_backend = backend.get();
        System().SetBackend(std::move(backend));
    }
    void TearDown() override
    {
        System().Reset();
        System().SetBackend(nullptr);
        if (m_client)
            XCloseDisplay(m_client);
    }

    // Paints what is marked and lets both connections catch up.
    void Settle()
    {
        Pump();
        XSync(m_client, False);
        m_backend->Sync();
    }

    static inline std::unique_ptr<XvfbServer> s_server;
    ::Display* m_client = nullptr;
    platform::X11Backend* m_backend = nullptr;
};

} // namespace testsupport
