#include "editor/support/export/StaticLink.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/WindowTestSupport.h"
#include "primitives/system/AppCursor.h"

#include <string>
#include <vector>

using namespace platform;
using testsupport::WindowLayerTest;

namespace
{

constexpr uint32_t kLinkId = 7510;

class LinkDialog : public Dialog
{
public:
    // The style is a parameter because it decides whether the control is drawn as a link at all;
    // the default is a text style.
    explicit LinkDialog(uint32_t style = kSsLeft) : Dialog(7500, "Link", 300, 120)
    {
        DialogControl link{kLinkId,
                           DialogControlKind::Static,
                           "https://example.invalid/drivers",
                           {10, 10, 290, 30}};
        link.style = style;
        AddControl(link);
    }
};

// Stands in for the desktop's opener: answers by verb and records every request.
class StandInOpener
{
public:
    StandInOpener(bool openSucceeds, bool defaultSucceeds)
    {
        // The installed function holds a pointer to this object, so the object must stay where it
        // is until the destructor puts the previous opener back.
        m_previous = SetShellOpener(
            [this, openSucceeds, defaultSucceeds](const ShellOpenRequest& request)
            {
                requests.push_back(request);
                // A verb other than "open" gets the second answer, which lets a test fail the
                // first attempt and choose the result of the fallback separately.
                return request.verb == "open" ? openSucceeds : defaultSucceeds;
            });
    }
    ~StandInOpener() { SetShellOpener(m_previous); }
    // Requests in the order they were made, including those that were answered with failure.
    std::vector<ShellOpenRequest> requests;

private:
    ShellOpener m_previous;
};

class StaticLinkTest : public WindowLayerTest
{
protected:
    // Drawn once, as the dialog's window does before the user can click.
    static DialogControlPaint Paint(LinkDialog& dialog)
    {
        DialogControl& control = *dialog.GetDlgItem(kLinkId);
        DialogControlPaint paint;
        // The handler is null until a link has taken the control over; the paint then comes back
        // with its default values.
        if (control.handler != nullptr)
            control.handler->OnCtlColor(control, paint);
        return paint;
    }
};

TEST_F(StaticLinkTest, AnOpenedLinkTurnsFromBlueToPurple)
{
    StandInOpener opener(true, true);
    LinkDialog dialog;
    CStaticLink link;
    ASSERT_TRUE(link.SubclassDlgItem(kLinkId, dialog));
    DialogControlPaint before = Paint(dialog);
    EXPECT_TRUE(before.underline);
    EXPECT_EQ(before.textColour, 0xFF0000FFu);
    EXPECT_TRUE(dialog.Click(kLinkId));
    // A successful "open" ends the matter: there is no second request with the default verb.
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].verb, "open");
    EXPECT_EQ(opener.requests[0].target, "https://example.invalid/drivers");
    // A web address has no folder to start in, unlike the file path in the fallback test below.
    EXPECT_EQ(opener.requests[0].workingFolder, "");
    EXPECT_TRUE(link.m_visited);
    EXPECT_EQ(Paint(dialog).textColour, 0xFF800080u);
}

TEST_F(StaticLinkTest, AFailedOpenFallsBackToTheDefaultVerbAndStaysUnvisited)
{
    struct Case
    {
        bool defaultSucceeds;
    };
    // Both outcomes of the fallback are tried, because the link must stay unvisited even when the
    // default verb succeeds.
    for (Case c : {Case{true}, Case{false}})
    {
        StandInOpener opener(false, c.defaultSucceeds);
        LinkDialog dialog;
        // The text is replaced before the first click, since that click is what reads the target.
        dialog.SetText(kLinkId, "/music/drivers/setup.txt");
        CStaticLink link;
        link.SubclassDlgItem(kLinkId, dialog);
        Paint(dialog);
        dialog.Click(kLinkId);
        // The refused "open" comes first, then the same target with an empty verb.
        ASSERT_EQ(opener.requests.size(), 2u);
        EXPECT_EQ(opener.requests[1].verb, "");
        EXPECT_EQ(opener.requests[1].target, "/music/drivers/setup.txt");
        // For a file the working folder is the path without its last part:
        // "/music/drivers/setup.txt" gives "/music/drivers".
        EXPECT_EQ(opener.requests[1].workingFolder, "/music/drivers");
        EXPECT_FALSE(link.m_visited);
        EXPECT_EQ(Paint(dialog).textColour, 0xFF0000FFu);
    }
}

TEST_F(StaticLinkTest, TheLinkIsReadOnTheFirstClickOnly)
{
    StandInOpener opener(true, true);
    LinkDialog dialog;
    CStaticLink link;
    link.SubclassDlgItem(kLinkId, dialog);
    Paint(dialog);
    dialog.Click(kLinkId);
    // The target was stored by the first click, so this new text changes what the control shows
    // but not what the second click opens.
    dialog.SetText(kLinkId, "https://example.invalid/other");
    dialog.Click(kLinkId);
    ASSERT_EQ(opener.requests.size(), 2u);
    EXPECT_EQ(opener.requests[1].target, "https://example.invalid/drivers");
}

TEST_F(StaticLinkTest, OnlyTextStylesAreDrawnAsLinks)
{
    struct Case
    {
        uint32_t style;
        bool drawnAsLink;
    };
    const Case cases[] = {{kSsLeft, true},  {kSsCenter, true}, {kSsRight, true},
                          {kSsIcon, false}, {0x07, false},     {0x0E, false}};
    for (const Case& c : cases)
    {
        LinkDialog dialog(c.style);
        CStaticLink link;
        link.SubclassDlgItem(kLinkId, dialog);
        DialogControl& control = *dialog.GetDlgItem(kLinkId);
        DialogControlPaint paint;
        // For a style that is not text the handler returns false and leaves the paint alone, so
        // the colour checked below is still the default opaque black and there is no underline.
        EXPECT_EQ(link.OnCtlColor(control, paint), c.drawnAsLink) << c.style;
        EXPECT_EQ(paint.underline, c.drawnAsLink);
        EXPECT_EQ(paint.textColour, c.drawnAsLink ? 0xFF0000FFu : 0xFF000000u);
        // Clicks are reported either way.
        EXPECT_TRUE(control.style & kSsNotify);
    }
}

TEST_F(StaticLinkTest, ThePointingHandShowsOverTheLink)
{
    LinkDialog dialog;
    CStaticLink link;
    link.SubclassDlgItem(kLinkId, dialog);
    // Compared with the loader's own result first; the next line then pins that result to 5007,
    // the value the window test reads back from the system cursor.
    EXPECT_EQ(link.OnSetCursor(*dialog.GetDlgItem(kLinkId)), LoadAppOrSystemCursor(5007));
    EXPECT_EQ(LoadAppOrSystemCursor(5007), 5007u);
    EXPECT_FALSE(link.SubclassDlgItem(999, dialog));
}

TEST_F(StaticLinkTest, ClickingTheDrawnLinkOpensIt)
{
    StandInOpener opener(true, true);
    LinkDialog dialog;
    CStaticLink link;
    link.SubclassDlgItem(kLinkId, dialog);
    DialogModelWindow window(dialog);
    ASSERT_TRUE(window.Open("Link"));
    window.Update();
    // Blue underlined text at first.
    bool blue = false;
    // The search covers the left part of the control, where left-aligned text begins. One pure
    // blue pixel is enough, as smoothed glyph edges may have other shades.
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 10; x < 100; ++x)
            blue = blue || window.GetSurface().GetPixel(x, y) == 0xFF0000FFu;
    EXPECT_TRUE(blue);
    // Client point (20, 20) lies inside the link's rectangle, which runs from 10 to 290 across and
    // from 10 to 30 down. Injected input takes screen coordinates, hence the conversion.
    const WindowPoint at = window.ClientToScreen({20, 20});
    // The move comes before the press so that the cursor can be checked while the pointer merely
    // rests over the link.
    System().InjectMouseMove(at);
    EXPECT_EQ(System().GetCursor(), 5007u);
    System().InjectMouseButton(MouseButton::Left, true, at);
    System().InjectMouseButton(MouseButton::Left, false, at);
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_TRUE(link.m_visited);
}

} // namespace
