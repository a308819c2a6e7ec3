#include "VisionBench.h"

#include "media/vision/InstImShow.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace
{

class ImShow : public VisionFixture
{
protected:
    void SetUp() override
    {
        show = AddVision<CInstImShow>();
        Feed(show, 1, S("Frames"));
        frames->image = cv::Mat(120, 160, CV_8UC3, cv::Scalar(40, 200, 90));
    }

    CInstImShow* show = nullptr;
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

} // namespace

TEST_F(ImShow, WithoutADisplayNothingIsShown)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string kept = saved != nullptr ? saved : "";
    unsetenv("DISPLAY");
    EXPECT_TRUE(Step(show).empty());
    EXPECT_EQ(show->R2L_GetImage(show->NewPassId(), 0), nullptr);
    if (!kept.empty())
        setenv("DISPLAY", kept.c_str(), 1);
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
    // The server ends before the child does: it would hold the child's output open.
    auto showOnServer = [&]() -> int
    {
        XvfbServer server;
        if (server.GetDisplayName().empty())
            return 2;
        setenv("DISPLAY", server.GetDisplayName().c_str(), 1);
        if (LitPixels(server.GetDisplayName()) != 0)
            return 3;
        const int32_t passId = show->NewPassId();
        show->L2R_TriggerId(passId, 0);
        if (TriggeredInputs(watcher) != std::vector<int>{0})
            return 4;
        if (show->R2L_GetImage(passId, 0) == nullptr)
            return 5;
        // The window paints once the library has run its events.
        for (int round = 0; round < 50 && LitPixels(server.GetDisplayName()) <= 1000; ++round)
            show->L2R_TriggerId(show->NewPassId(), 0);
        return LitPixels(server.GetDisplayName()) > 1000 ? 0 : 6;
    };
    EXPECT_EXIT(std::_Exit(showOnServer()), ::testing::ExitedWithCode(0), "");
}
