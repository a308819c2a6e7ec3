// The navigator and bookmark panels beside a schematic window on a virtual X server: a digit
// key and a click on a navigator entry, both through the server (XTest), change the module
// shown, the panels follow, and the window on the server shows its offscreen render.

#include "X11SchematicFixture.h"

#include "editor/schematic/ViewportPanelWnd.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "support/PixelDistance.h"

#include <algorithm>
#include <memory>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xutil.h>

using testsupport::ChannelDistance;

namespace
{

constexpr int32_t kPanelTop = 210;

class X11SidePanelsTest : public X11SchematicTest
{
protected:
    // The window shows the innermost of two nested modules, which holds a box.
    X11SidePanelsTest() : X11SchematicTest(300, 200)
    {
        outer = s.AddModule();
        outer->m_x = 20;
        outer->m_y = 10;
        inner = s.AddModule(outer);
        inner->m_x = 5;
        inner->m_y = 5;
        s.Box(0, 0, 4, 4, inner);
        s.synth.m_currentModule = inner;
    }
    void SetUp() override
    {
        X11SchematicTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        navigator = std::make_unique<CViewportPanelWnd>();
        ASSERT_TRUE(navigator->Create("navigator", platform::kWsPopup | platform::kWsVisible,
                                      {0, kPanelTop, 300, kPanelTop + 60}, 0));
        bookmarks = std::make_unique<CViewportPanelWnd>();
        ASSERT_TRUE(bookmarks->Create("bookmarks", platform::kWsPopup | platform::kWsVisible,
                                      {310, kPanelTop, 610, kPanelTop + 60}, 0));
        window->GetCanvas().AttachNavigatorPanel(navigator.get());
        window->GetCanvas().AttachBookmarkPanel(bookmarks.get());
        window->SetFocus();
        Settle();
    }
    void TearDown() override
    {
        if (window)
        {
            window->GetCanvas().AttachNavigatorPanel(nullptr);
            window->GetCanvas().AttachBookmarkPanel(nullptr);
            navigator.reset();
            bookmarks.reset();
        }
        X11SchematicTest::TearDown();
    }

    // The largest channel difference between the window on the server and its own picture.
    uint32_t ScreenDistance(const platform::Window& shown)
    {
        const platform::WindowRect rect = shown.GetRect();
        XImage* shot =
            XGetImage(m_client, m_backend->GetXWindow(shown.GetHandle()), 0, 0,
                      unsigned(rect.Width()), unsigned(rect.Height()), AllPlanes, ZPixmap);
        if (shot == nullptr)
            return 255;
        uint32_t worst = 0;
        for (int row = 0; row < rect.Height(); ++row)
            for (int column = 0; column < rect.Width(); ++column)
                worst = std::max(worst, ChannelDistance(uint32_t(XGetPixel(shot, column, row)),
                                                        shown.GetSurface().GetPixel(column, row)));
        XDestroyImage(shot);
        return worst;
    }
    int Selected() { return window->GetCanvas().GetNavigatorList().GetSelectedIndex(); }

    CInstCustom* outer = nullptr;
    CInstCustom* inner = nullptr;
    std::unique_ptr<CViewportPanelWnd> navigator;
    std::unique_ptr<CViewportPanelWnd> bookmarks;
};

TEST_F(X11SidePanelsTest, ADigitKeyAndAClickOnAnEntryChangeTheModuleAndThePanelsFollow)
{
    ASSERT_EQ(window->GetCanvas().GetNavigatorList().GetCount(), 3u);
    EXPECT_EQ(Selected(), 2);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // "1": the outermost module.
    Type({XK_1});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(window->GetCanvas().GetNavigatorList().GetCount(), 3u);
    EXPECT_LE(ScreenDistance(*window), 2u);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // Shift+F2 bookmarks the module shown: the bookmark panel gets its entry.
    XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, XK_Shift_L), True, CurrentTime);
    Type({XK_F2});
    XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, XK_Shift_L), False, CurrentTime);
    XSync(m_client, False);
    Settle();
    EXPECT_EQ(window->GetCanvas().GetBookmarkName(H(s.root)), "F2");
    EXPECT_EQ(bookmarks->GetItemCount(), 1);
    // A click on the third entry (x 161 to 240) opens the innermost module again.
    Click(200, kPanelTop + 30);
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
    EXPECT_EQ(Selected(), 2);
    EXPECT_LE(ScreenDistance(*window), 2u);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // F2 jumps back to the bookmarked module.
    Type({XK_F2});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_LE(ScreenDistance(*window), 2u);
}

TEST_F(X11SidePanelsTest, TabFromASelectedWirelessOutOpensThePartnersModule)
{
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, s.root, {2, 2});
    out->m_label = "Gain";
    s.root->m_content->AddComponent(out);
    auto* in = new CInstWirelessIn(kTypeIdWirelessIn, inner, {8, 2});
    in->m_label = "Gain";
    inner->m_content->AddComponent(in);
    out->UpdateLinks();
    Type({XK_1});
    ASSERT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    window->GetCanvas().SetSelected(H(out), true);
    Type({XK_Tab});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
    EXPECT_EQ(window->GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(in)}));
    EXPECT_EQ(Selected(), 2);
    EXPECT_LE(ScreenDistance(*window), 2u);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // Tab again: back to the source in the outermost module.
    Type({XK_Tab});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_EQ(window->GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(out)}));
    window->GetCanvas().ClearFollowWireless();
}

} // namespace
