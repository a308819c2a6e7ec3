// The link gestures of the schematic window on a virtual X server, with the pointer and keys
// driven through the server (XTest): the schematic and the undo list are checked after each
// step, and the read-out preview of a Ctrl drag follows the keys.

#include "X11SchematicFixture.h"

#include "graph/Link.h"
#include "graph/ModuleContent.h"

#include <chrono>
#include <thread>
#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/extensions/Xfixes.h>

namespace
{

// Boxes at the root's zoom of 8 in a window at the screen's origin: a (0, 0) with an output
// at (40, 8), b (40, 0) with an input at (312, 8), d (40, 10) with an input at (312, 88).
class X11LinkGesturesTest : public X11SchematicTest
{
protected:
    // The serial of the cursor the server shows at the pointer; 0 when it cannot tell.
    unsigned long PointerCursor() const
    {
        XFixesCursorImage* image = XFixesGetCursorImage(m_client);
        if (image == nullptr)
            return 0;
        const unsigned long serial = image->cursor_serial;
        XFree(image);
        return serial;
    }
    // The server's cursor once it meets the test, asked again for up to a minute: the
    // window's cursor reaches the server over the window system's own connection, so this
    // connection can see the change late, later still on a loaded machine.
    template <typename Test> unsigned long PointerCursorOnceItIs(Test test)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        unsigned long serial = PointerCursor();
        while (!test(serial) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Settle();
            serial = PointerCursor();
        }
        return serial;
    }
    size_t LinksAt(CInst* component, int number) const
    {
        return CInstHandle(component).GetConnectorLinks(number).size();
    }

    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 40, 0);
    BoxInst* d = s.Box(1, 0, 40, 10);
};

TEST_F(X11LinkGesturesTest, ALinkDraggedThroughTheServerIsAddedRoutedAndDeletedByUndoSteps)
{
    // From a's output onto b's input: one link, one step.
    Move(36, 8);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModeNewLink);
    Move(200, 60);
    EXPECT_TRUE(window->IsLinkEndValid());
    Move(316, 10);
    EXPECT_EQ(window->GetLinkEnd(), (platform::PointF{312, 8}));
    Button(false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    ASSERT_EQ(LinksAt(b, 0), 1u);
    CLink* link = CInstHandle(b).GetConnectorLinks(0).front();

    // Its input end re-routed onto d's input.
    Move(316, 8);
    Button(true);
    Move(300, 50);
    Move(316, 90);
    Button(false);
    EXPECT_EQ(LinksAt(b, 0), 0u);
    EXPECT_EQ(CInstHandle(d).GetConnectorLinks(0), std::vector<CLink*>{link});

    // Released in empty space it goes.
    Move(316, 90);
    Button(true);
    Move(250, 250);
    Button(false);
    EXPECT_EQ(LinksAt(d, 0), 0u);

    // Each step undoes on its own.
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(CInstHandle(d).GetConnectorLinks(0), std::vector<CLink*>{link});
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(CInstHandle(b).GetConnectorLinks(0), std::vector<CLink*>{link});
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(LinksAt(b, 0), 0u);
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11LinkGesturesTest, ALinkBentThroughTheServerRecordsOneChangeOfPoints)
{
    s.Link(a, 0, b, 0);
    CLink* link = CInstHandle(b).GetConnectorLinks(0).front();
    Move(200, 8);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModeBendLink);
    Move(200, 40);
    Move(200, 60);
    Button(false);
    EXPECT_EQ(CLinkHandle(link).GetBendPoints(1), (std::vector<platform::PointF>{{25, 8}}));
    ASSERT_TRUE(list.Undo());
    EXPECT_FALSE(CLinkHandle(link).HasPoints());
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11LinkGesturesTest, AMoveAndABandThroughTheServerChangeTheSchematicAndTheSelection)
{
    // b's body covers (312, 0, 48, 32): moved two units left and five down as one step.
    Move(336, 20);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModeMoveSelection);
    Move(330, 40);
    Move(320, 60);
    Button(false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_EQ((platform::PointF{float(b->m_x), float(b->m_y)}), (platform::PointF{38, 5}));
    // A band dragged leftwards over part of d selects it alone.
    Move(390, 150);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModeSelectionBand);
    Move(300, 90);
    Button(false);
    EXPECT_EQ(window->GetCanvas().GetSelection(), std::vector<CInstHandle>{CInstHandle(d)});
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ((platform::PointF{float(b->m_x), float(b->m_y)}), (platform::PointF{40, 0}));
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11LinkGesturesTest, ThePointersXCursorFollowsTheTargetUnderInjectedMoves)
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(m_client, &eventBase, &errorBase))
        GTEST_SKIP() << "no XFIXES on the server";
    const unsigned long before = PointerCursor();
    // Over a's output, which shows its ring.
    Move(36, 8);
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5010u);
    const unsigned long ring = PointerCursorOnceItIs([&](unsigned long c) { return c != before; });
    // Over empty space the arrow.
    Move(200, 200);
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), platform::kIdcArrow);
    const unsigned long arrow = PointerCursorOnceItIs([&](unsigned long c) { return c != ring; });
    EXPECT_NE(arrow, ring);
    // Over a's body, which can be moved.
    Move(10, 20);
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5014u);
    const unsigned long movable =
        PointerCursorOnceItIs([&](unsigned long c) { return c != ring && c != arrow; });
    EXPECT_NE(movable, ring);
    EXPECT_NE(movable, arrow);
    // Back over the output and over empty space: the same cursors again.
    Move(36, 9);
    EXPECT_EQ(PointerCursorOnceItIs([&](unsigned long c) { return c == ring; }), ring);
    Move(200, 210);
    EXPECT_EQ(PointerCursorOnceItIs([&](unsigned long c) { return c == arrow; }), arrow);
}

// Keys held through the server for a scope, let go at its end even when a check fails.
class HeldKeys
{
public:
    explicit HeldKeys(Display* display) : m_display(display) {}
    ~HeldKeys()
    {
        for (const KeySym key : m_keys)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        XSync(m_display, False);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    void Set(KeySym key, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), down ? True : False,
                          CurrentTime);
        XSync(m_display, False);
        if (down)
            m_keys.push_back(key);
    }

private:
    Display* m_display;
    std::vector<KeySym> m_keys;
};

TEST_F(X11LinkGesturesTest, ACtrlDragThroughTheServerPreviewsTheReadOutThatItsReleaseMakes)
{
    HeldKeys keys(m_client);
    keys.Set(XK_Control_L, true);
    Settle();
    Move(36, 8);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModeNewLink);
    Move(200, 160);
    EXPECT_TRUE(window->IsReadoutPreviewShown());
    ASSERT_NE(window->GetReadoutPreview(), nullptr);
    // Shift asks for a module pin, which the top module does not take: no picture.
    keys.Set(XK_Shift_L, true);
    Settle();
    EXPECT_EQ(window->GetReadoutPreview(), nullptr);
    keys.Set(XK_Shift_L, false);
    Settle();
    EXPECT_NE(window->GetReadoutPreview(), nullptr);
    Button(false);
    EXPECT_EQ(window->GetReadoutPreview(), nullptr);
    EXPECT_FALSE(window->IsReadoutPreviewShown());
    // The release made the previewed edit, linked to a's output.
    ASSERT_EQ(s.root->m_content->m_components.size(), 4u);
    const CInstHandle made(s.root->m_content->m_components.back());
    EXPECT_EQ(made.GetTypeId(), 11);
    ASSERT_EQ(made.GetConnectorLinks(0).size(), 1u);
    EXPECT_EQ(made.GetConnectorLinks(0).front()->GetOutput(), a->GetOutput(0));
}

} // namespace
