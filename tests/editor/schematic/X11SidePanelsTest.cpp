// The navigator and bookmark panels beside a schematic window on a virtual X server: a digit
// key and a click on a navigator entry, both through the server (XTest), change the module
// shown, the panels follow, and the window on the server shows its offscreen render.

#include "HandleFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/X11TestSupport.h"
#include "support/PixelDistance.h"

#include <memory>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using testsupport::ChannelDistance;
using testsupport::X11BackendTest;

namespace
{

constexpr int32_t kPanelTop = 210;

class X11SidePanelsTest : public X11BackendTest
{
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        outer = s.AddModule();
        outer->m_x = 20;
        outer->m_y = 10;
        inner = s.AddModule(outer);
        inner->m_x = 5;
        inner->m_y = 5;
        s.Box(0, 0, 4, 4, inner);
        s.synth.m_currentModule = inner;
        window = std::make_unique<CSchematicWnd>();
        window->AttachEngine(&s.synth);
        ASSERT_TRUE(window->Create("schematic", platform::kWsPopup | platform::kWsVisible, 0, 0,
                                   300, 200, 0));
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
            window->Destroy();
            window.reset();
        }
        s.synth.m_schematicWnd = nullptr;
        X11BackendTest::TearDown();
    }

    void PressKey(KeySym key)
    {
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), True, CurrentTime);
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), False, CurrentTime);
        XSync(m_client, False);
        Settle();
    }
    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
        XSync(m_client, False);
        Settle();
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

    HandleSchematic s;
    CInstCustom* outer = nullptr;
    CInstCustom* inner = nullptr;
    std::unique_ptr<CSchematicWnd> window;
    std::unique_ptr<CViewportPanelWnd> navigator;
    std::unique_ptr<CViewportPanelWnd> bookmarks;
};

TEST_F(X11SidePanelsTest, ADigitKeyAndAClickOnAnEntryChangeTheModuleAndThePanelsFollow)
{
    ASSERT_EQ(window->GetCanvas().GetNavigatorList().GetCount(), 3u);
    EXPECT_EQ(Selected(), 2);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // "1": the outermost module.
    PressKey(XK_1);
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(window->GetCanvas().GetNavigatorList().GetCount(), 3u);
    EXPECT_LE(ScreenDistance(*window), 2u);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // Shift+F2 bookmarks the module shown: the bookmark panel gets its entry.
    XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, XK_Shift_L), True, CurrentTime);
    PressKey(XK_F2);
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
    PressKey(XK_F2);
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
    PressKey(XK_1);
    ASSERT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    window->GetCanvas().SetSelected(H(out), true);
    PressKey(XK_Tab);
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
    EXPECT_EQ(window->GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(in)}));
    EXPECT_EQ(Selected(), 2);
    EXPECT_LE(ScreenDistance(*window), 2u);
    EXPECT_LE(ScreenDistance(*navigator), 2u);
    // Tab again: back to the source in the outermost module.
    PressKey(XK_Tab);
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    EXPECT_EQ(window->GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(out)}));
    window->GetCanvas().ClearFollowWireless();
}

} // namespace
