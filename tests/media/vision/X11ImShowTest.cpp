#include "VisionBench.h"

#include "media/vision/InstImShow.h"
#include "platform/AudioThread.h"
#include "support/EnvironmentVariable.h"
#include "support/XvfbServer.h"

#include <opencv2/highgui.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

class ImShow : public VisionFixture
{
protected:
    void SetUp() override
    {
        show = AddVision<CInstImShow>();
        name = Feed(show, 1, S("Frames"));
        frames->image = cv::Mat(120, 160, CV_8UC3, cv::Scalar(40, 200, 90));
    }

    // Runs the steps with a server of its own as the display; answers their exit code, 2 when
    // the server does not start. The server ends before the process does: it would hold the
    // process's output open.
    static int OnServer(const std::function<int(const std::string&)>& steps)
    {
        XvfbServer server;
        if (server.GetDisplayName().empty())
            return 2;
        ChangeEnvironment({{"DISPLAY", server.GetDisplayName()}});
        return steps(server.GetDisplayName());
    }

    CInstImShow* show = nullptr;
    ValueSource* name = nullptr;
};

// Pixels of the screen that are not black.
int LitPixels(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return -1;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image =
        XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    int lit = 0;
    for (int y = 0; image != nullptr && y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(display);
    return lit;
}

// The titles of the windows mapped on the screen, at any depth below the root: the library's
// toolkit may place its windows under a frame.
std::set<std::string> ShownTitles(const std::string& displayName)
{
    std::set<std::string> titles;
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return titles;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty())
    {
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        char* title = nullptr;
        if (XFetchName(display, window, &title) != 0 && title != nullptr)
        {
            titles.insert(title);
            XFree(title);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
        {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr)
                XFree(children);
        }
    }
    XCloseDisplay(display);
    return titles;
}

// Whether the screen comes to show windows of just these titles. The library's requests reach
// the server on a connection of its own: the answer is asked for again while the library runs
// its window events.
bool ComesToShow(const std::string& displayName, const std::set<std::string>& titles)
{
    for (int round = 0; round < 200; ++round)
    {
        if (ShownTitles(displayName) == titles)
            return true;
        cv::pollKey();
    }
    return false;
}

} // namespace

TEST_F(ImShow, WithoutADisplayNothingIsShown)
{
    ScopedEnvironmentVariable noDisplay("DISPLAY", std::nullopt);
    EXPECT_TRUE(Step(show).empty());
    EXPECT_EQ(show->R2L_GetImage(show->NewPassId(), 0), nullptr);
}

TEST_F(ImShow, APlainBitmapIsNotShown)
{
    frames->image.release();
    frames->bitmap = SolidBitmap(8, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Step(show).empty());
    EXPECT_EQ(show->R2L_GetImage(show->NewPassId(), 0), nullptr);
}

// The library's windows keep their connection to the server for the process: the window is
// shown in a process of its own.
TEST_F(ImShow, UnderAnXServerTheFrameIsShownInAWindow)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto showOnServer = [&](const std::string& display) -> int
    {
        if (LitPixels(display) != 0)
            return 3;
        const int32_t passId = show->NewPassId();
        TriggerOnGuiThread(show, 0, passId);
        if (TriggeredInputs(watcher) != std::vector<int>{0})
            return 4;
        if (show->R2L_GetImage(passId, 0) == nullptr)
            return 5;
        {
            // The GUI thread replaces the shown image: the audio thread gets none.
            platform::AudioThreadScope audio;
            if (show->R2L_GetImage(show->NewPassId(), 0) != nullptr)
                return 7;
        }
        // The window paints once the library has run its events.
        for (int round = 0; round < 50 && LitPixels(display) <= 1000; ++round)
            TriggerOnGuiThread(show, 0);
        return LitPixels(display) > 1000 ? 0 : 6;
    };
    EXPECT_EXIT(std::_Exit(OnServer(showOnServer)), ::testing::ExitedWithCode(0), "");
}

// A window whose name changes, and the window of a component that goes, leave the screen.
TEST_F(ImShow, TheWindowClosesWhenItsNameChangesAndWithTheComponent)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto showOnServer = [&](const std::string& display) -> int
    {
        TriggerOnGuiThread(show, 0);
        if (!ComesToShow(display, {"Frames"}))
            return 3;
        name->value.s = "Second";
        TriggerOnGuiThread(show, 0);
        if (!ComesToShow(display, {"Second"}))
            return 4;
        schematic.root->m_content->RemoveComponent(show);
        DeleteComponent(show);
        return ComesToShow(display, {}) ? 0 : 5;
    };
    EXPECT_EXIT(std::_Exit(OnServer(showOnServer)), ::testing::ExitedWithCode(0), "");
}
