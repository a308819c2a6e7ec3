/*
 * Creates a view window component on an X server, links a sink that fills a rectangle, and
 * compares the picture composed by the window system with the pixels read back through Xlib. The
 * component is triggered under the GUI mutex, and pending events must settle before either picture
 * is taken.
 */
#include "ViewWindowBench.h"
#include "platform/ui/X11TestSupport.h"

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11_view_window_test
{

using testsupport::ChannelDistance;

class X11ViewWindow : public testsupport::X11BackendTest
{
};

TEST_F(X11ViewWindow, RealWindowShowsTheDrawnView)
{
    TestSchematic schematic;
    auto* window = static_cast<CInstViewWindow*>(
        CreateInstById(CInstViewWindow::kTypeId, schematic.root, {0, 0}));
    schematic.root->m_content->AddComponent(window);
    // Inputs 1 and 2 set the client size to 64 by 48, which the screenshot and the comparison
    // loops below rely on.
    for (auto [input, value] : {std::pair{0, B(true)}, std::pair{1, I(64)}, std::pair{2, I(48)}})
    {
        auto* source = new ValueSource(schematic.root, value);
        schematic.root->m_content->AddComponent(source);
        LinkNotified(schematic.root, source->GetOutput(0), window->GetInput(input));
    }
    auto* sink = new FillSink(schematic.root);
    schematic.root->m_content->AddComponent(sink);
    sink->area = {1, 1, 2, 3};
    sink->colour = platform::Color(0xFFE04010);
    schematic.Link(window, 0, sink, 0);
    {
        // As the GUI thread triggers it: the window is made at once.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        window->L2R_TriggerId(window->NewPassId(), 0);
    }
    Settle();

    const platform::WindowHandle handle = window->GetWindow()->GetHandle();
    std::unique_ptr<platform::Bitmap> expected = System().ComposeImage(handle);
    // The sink's area is not in pixels: (12, 12) already lies inside the fill, while (40, 40)
    // shows the white background.
    EXPECT_EQ(expected->GetPixel(12, 12), 0xFFE04010u);
    EXPECT_EQ(expected->GetPixel(40, 40), 0xFFFFFFFFu);
    XImage* shot =
        XGetImage(m_client, m_backend->GetXWindow(handle), 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // Keeps the largest distance over the whole client area, so a single pixel more than 2 off
    // fails the test.
    uint32_t worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(
                worst, ChannelDistance(uint32_t(XGetPixel(shot, x, y)), expected->GetPixel(x, y)));
    XDestroyImage(shot);
    EXPECT_LE(worst, 2u);
    window->GetWindow()->Destroy();
}

} // namespace x11_view_window_test
