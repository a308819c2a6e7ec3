// Front-panel controls in a view window on a virtual X server: the popup list paints
// translucent colours at its inputs opaque on every repaint, and a password field shows one
// black circle per character.

#include "EditFieldPicture.h"
#include "ViewWindowBench.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/X11TestSupport.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/InstGuiPopupList.h"
#include "support/ManualGuiLoop.h"

#include <algorithm>
#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11_panel_controls_test
{

using testsupport::ChannelDistance;

class X11PanelControls : public testsupport::X11BackendTest
{
protected:
    void Feed(CInst* component, int input, Value value)
    {
        auto* source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
    }
    // A shown view window of 200 by 100 pixels in the schematic.
    CInstViewWindow* ViewWindow()
    {
        auto* window = static_cast<CInstViewWindow*>(
            CreateInstById(CInstViewWindow::kTypeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(window);
        Feed(window, 0, B(true));
        Feed(window, 1, I(200));
        Feed(window, 2, I(100));
        return window;
    }
    CInst* Control(int typeId, CInstViewWindow* window)
    {
        CInst* control = CreateInstById(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(control);
        schematic.Link(window, 0, control, 0);
        Feed(control, 1, A(1, 1, 10, 2));
        return control;
    }
    // The window's client area as the X server shows it, pixel by pixel (x, y); empty when it
    // has none.
    std::vector<std::vector<uint32_t>> Shown(platform::Window& window)
    {
        const platform::WindowRect client = window.GetClientRect();
        XImage* shot =
            XGetImage(m_client, m_backend->GetXWindow(window.GetHandle()), 0, 0,
                      unsigned(client.Width()), unsigned(client.Height()), AllPlanes, ZPixmap);
        std::vector<std::vector<uint32_t>> pixels;
        if (shot == nullptr)
            return pixels;
        pixels.assign(size_t(client.Width()), std::vector<uint32_t>(size_t(client.Height())));
        for (int x = 0; x < client.Width(); ++x)
            for (int y = 0; y < client.Height(); ++y)
                pixels[size_t(x)][size_t(y)] = uint32_t(XGetPixel(shot, x, y));
        XDestroyImage(shot);
        return pixels;
    }

    TestSchematic schematic;
};

TEST_F(X11PanelControls, TranslucentColoursArePaintedOpaqueOnEveryRepaint)
{
    CInstViewWindow* window = ViewWindow();
    auto* popup = static_cast<CInstGuiPopupList*>(Control(CInstGuiPopupList::kTypeId, window));
    // A quarter-opaque red background and a nearly clear blue text.
    Feed(popup, 3, ColourValue(0x100000FF));
    Feed(popup, 4, ColourValue(0x40FF0000));
    Feed(popup, 5, S("a,b,c"));
    popup->L2R_TriggerId(popup->NewPassId(), 5);
    TriggerAsGuiThread(window, 0);
    Settle();

    CMouseEventInfo press(kMouseLeftDown, {2, 2}, 8);
    popup->L2R_Mouse(popup->NewPassId(), press, 0);
    CQMGuiPopupList& list = popup->GetList();
    ASSERT_TRUE(list.Exists());
    Settle();
    // Right of the text of the last row, which is not highlighted.
    const int x = list.GetClientRect().Width() - 6;
    const int y = 2 * list.GetRowHeight() + list.GetRowHeight() / 2;
    for (int paint = 0; paint < 4; ++paint)
    {
        SCOPED_TRACE(paint);
        const auto shown = Shown(list);
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(ChannelDistance(shown[size_t(x)][size_t(y)], 0xFFFF0000), 2u);
        // The text of that row: its bluest pixel is the opaque blue.
        uint32_t bluest = 0xFFFFFFFF;
        for (int column = 2; column < x; ++column)
            for (int row = 2 * list.GetRowHeight(); row < 3 * list.GetRowHeight(); ++row)
            {
                const uint32_t pixel = shown[size_t(column)][size_t(row)];
                if (ChannelDistance(pixel, 0xFF0000FF) < ChannelDistance(bluest, 0xFF0000FF))
                    bluest = pixel;
            }
        EXPECT_LE(ChannelDistance(bluest, 0xFF0000FF), 40u);
        list.Invalidate();
        Settle();
    }
    list.Close();
    window->GetWindow()->Destroy();
}

TEST_F(X11PanelControls, APasswordFieldShowsOneBlackCirclePerCharacter)
{
    CInstViewWindow* window = ViewWindow();
    CInst* edit = Control(CInstGuiEdit::kTypeId, window);
    Feed(edit, 5, S("abc"));
    Feed(edit, 9, B(true));
    edit->L2R_TriggerId(edit->NewPassId(), 5);
    TriggerAsGuiThread(window, 0);
    Settle();
    const auto shown = Shown(*window->GetWindow());
    ASSERT_FALSE(shown.empty());

    auto worst = [&](const platform::Bitmap& expected)
    {
        uint32_t distance = 0;
        for (uint32_t x = 0; x < 120; ++x)
            for (uint32_t y = 0; y < 40; ++y)
                distance =
                    std::max(distance, ChannelDistance(shown[x][y], expected.GetPixel(x, y)));
        return distance;
    };
    EXPECT_LE(worst(*EditFieldPicture(std::u8string(u8"\u25CF\u25CF\u25CF"))), 2u);
    // Not the smaller bullets (U+2022) of the edit control.
    EXPECT_GT(worst(*EditFieldPicture(std::string(3, platform::kPasswordBullet))), 2u);
    window->GetWindow()->Destroy();
}

} // namespace x11_panel_controls_test
