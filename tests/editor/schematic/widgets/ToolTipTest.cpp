/*
 * Runs a tooltip against an owner window on a clock the tests move by hand. A mouse move is
 * injected and then relayed to the tip; Show gives the text and the anchor, and the tip appears
 * once the pointer has rested inside the anchor for the show delay. From then on a hide timer
 * runs, and a move, a button or the wheel dismisses the tip until Show is called again. The later
 * tests set a text and check the measured size, or paint the tip and read pixels.
 */
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/schematic/UiFont.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowTestSupport.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

#include <cmath>
#include <string>
#include <vector>

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

// An owner that keeps the notifications it gets.
class OwnerWindow : public RecordingWindow
{
public:
    std::vector<uint32_t> notifications;
    std::vector<WindowHandle> senders;

protected:
    intptr_t OnNotify(uint32_t id, std::unique_ptr<NotifyPayload>& payload) override
    {
        // The id is kept for any notification, the sender only for a tooltip payload. The payload
        // is merely looked at and stays with the caller.
        notifications.push_back(id);
        if (auto* header = dynamic_cast<CToolTipNotify*>(payload.get()))
            senders.push_back(header->m_from);
        return 0;
    }
};

class ToolTipTest : public WindowLayerTest
{
protected:
    ToolTipTest()
    {
        // The owner's corner at (100, 100) turns the usual anchor (0, 0, 200, 100) into x 100 to
        // 300 and y 100 to 200 on the screen.
        EXPECT_TRUE(m_owner.Create("owner", kWsVisible, {100, 100, 500, 400}, 0));
        m_tip.OnOwnerCreated();
    }

    // The mouse moves over the owner, which relays the move to its tip.
    void MoveTo(WindowPoint screen)
    {
        System().InjectMouseMove(screen);
        // The relayed message carries zeros instead of a position, so the pointer must have been
        // moved in the window system first.
        m_tip.RelayEvent({m_owner.GetHandle(), kWmMouseMove, 0, 0});
    }
    // A shown tip, at rest over the anchor (0, 0, 200, 100) of the owner.
    void ShowTip(const std::string& text, WindowPoint screen = {150, 150})
    {
        MoveTo(screen);
        m_tip.Show(text, {0, 0, 200, 100});
        Advance(CToolTip::kShowDelay);
    }
    static float Measure(const std::string& text, int32_t role, float width)
    {
        Bitmap bitmap(1, 1);
        Graphics graphics(&bitmap);
        return MeasureTextRect(graphics, text, CreateUiFont(role, 11.0f).get(), width).Width;
    }

    OwnerWindow m_owner;
    CToolTip m_tip{&m_owner};
};

TEST_F(ToolTipTest, TheTextIsSplitAtLineFeedsWithoutEmptyLines)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"\n\nA\n\nB\n", {"A", "B"}},
        {"one", {"one"}},
        {"", {}},
        {"\n", {}},
        {"title\nbody\nmore", {"title", "body", "more"}},
    };
    for (const Case& c : cases)
    {
        m_tip.SetText(c.text);
        EXPECT_EQ(m_tip.GetLines(), c.lines) << c.text;
    }
}

TEST_F(ToolTipTest, ShowsAfterTheDelayBesideTheMouseAndTellsItsOwner)
{
    MoveTo({150, 150});
    m_tip.Show("Hint", {0, 0, 200, 100});
    EXPECT_TRUE(m_tip.IsActive());
    EXPECT_EQ(m_tip.GetRunningTimer(), CToolTip::kShowTimer);
    Advance(CToolTip::kShowDelay - 1);
    EXPECT_FALSE(m_tip.IsShown());
    Advance(1);
    ASSERT_TRUE(m_tip.IsShown());
    EXPECT_EQ(m_tip.GetRunningTimer(), CToolTip::kHideTimer);
    const WindowPoint size = m_tip.MeasureSize();
    // The tip's corner is 8 to the right of the pointer and 24 below it: 150 + 8 = 158 and 150 +
    // 24 = 174.
    EXPECT_EQ(m_tip.GetRect(), (WindowRect{158, 174, 158 + size.x, 174 + size.y}));
    EXPECT_EQ(m_owner.notifications, (std::vector<uint32_t>{CToolTip::kNotifyShowing}));
    EXPECT_EQ(m_owner.senders, (std::vector<WindowHandle>{m_tip.GetHandle()}));
}

TEST_F(ToolTipTest, EveryMoveInsideTheAnchorRestartsTheDelay)
{
    MoveTo({150, 150});
    m_tip.Show("Hint", {0, 0, 200, 100});
    Advance(600);
    MoveTo({151, 150});
    // 1200 have now passed since Show, yet the tip is still hidden because the delay counts from
    // the move. Another 400 make 1000 after that move, which is enough.
    Advance(600);
    EXPECT_FALSE(m_tip.IsShown());
    Advance(400);
    EXPECT_TRUE(m_tip.IsShown());
    EXPECT_EQ(m_tip.GetRect().left, 159);
}

TEST_F(ToolTipTest, OutsideTheAnchorNoDelayStarts)
{
    MoveTo({350, 300});
    m_tip.Show("Hint", {0, 0, 200, 100});
    EXPECT_EQ(m_tip.GetRunningTimer(), 0u);
    Advance(2000);
    EXPECT_FALSE(m_tip.IsShown());
    // Coming into the anchor starts it; right and bottom edges are outside.
    MoveTo({300, 150});
    EXPECT_EQ(m_tip.GetRunningTimer(), 0u);
    // The anchor's right and bottom edges are at 300 and 200 on the screen, so (299, 199) is the
    // last pixel inside.
    MoveTo({299, 199});
    EXPECT_EQ(m_tip.GetRunningTimer(), CToolTip::kShowTimer);
}

TEST_F(ToolTipTest, StaysInsideTheVirtualScreensWidth)
{
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create("edge", kWsVisible, {1700, 100, 1920, 400}, 0));
    CToolTip tip(&owner);
    System().InjectMouseMove({1910, 150});
    tip.Show("A rather long hint near the edge", {0, 0, 220, 100});
    Advance(CToolTip::kShowDelay);
    ASSERT_TRUE(tip.IsShown());
    const WindowPoint size = tip.MeasureSize();
    // Placed 8 to the right of the pointer the tip would start at 1918, so it is shifted left
    // until it ends at 1920. Its top, 150 + 24, is not affected.
    EXPECT_EQ(tip.GetRect().left, 1920 - size.x);
    EXPECT_EQ(tip.GetRect().top, 174);
}

TEST_F(ToolTipTest, AOnePixelMoveHidesTheShownTipUntilShowIsCalledAgain)
{
    ShowTip("Hint");
    ASSERT_TRUE(m_tip.IsShown());
    MoveTo({151, 150});
    EXPECT_FALSE(m_tip.IsShown());
    EXPECT_FALSE(m_tip.IsActive());
    // Moving back does not revive the tip: it is inactive now, unlike a waiting one, for which a
    // move restarts the delay.
    MoveTo({150, 150});
    Advance(2 * CToolTip::kShowDelay);
    EXPECT_FALSE(m_tip.IsShown());
    m_tip.Show("Hint", {0, 0, 200, 100});
    Advance(CToolTip::kShowDelay);
    EXPECT_TRUE(m_tip.IsShown());
}

TEST_F(ToolTipTest, AfterTheHideTimeTheTipHidesAndForgetsItsAnchor)
{
    ShowTip("Hint");
    m_clock.Advance(CToolTip::kHideTime - 1);
    Pump();
    EXPECT_TRUE(m_tip.IsShown());
    Advance(1);
    EXPECT_FALSE(m_tip.IsShown());
    EXPECT_FALSE(m_tip.IsActive());
    EXPECT_TRUE(m_tip.GetAnchor().IsEmpty());
    // Activation alone brings nothing back without an anchor.
    m_tip.SetText("Hint");
    m_tip.Activate();
    Advance(2 * CToolTip::kShowDelay);
    EXPECT_FALSE(m_tip.IsShown());
}

TEST_F(ToolTipTest, AnyButtonOrTheWheelHidesAnActiveTip)
{
    const uint32_t messages[] = {kWmLButtonDown, kWmRButtonDown, kWmMButtonDown, kWmMouseWheel};
    for (uint32_t message : messages)
    {
        ShowTip("Hint");
        ASSERT_TRUE(m_tip.IsShown());
        m_tip.RelayEvent({m_owner.GetHandle(), message, 0, 0});
        EXPECT_FALSE(m_tip.IsShown()) << message;
        EXPECT_FALSE(m_tip.IsActive());
        // A waiting tip is dismissed too.
        m_tip.Show("Hint", {0, 0, 200, 100});
        EXPECT_EQ(m_tip.GetRunningTimer(), CToolTip::kShowTimer);
        m_tip.RelayEvent({m_owner.GetHandle(), message, 0, 0});
        EXPECT_EQ(m_tip.GetRunningTimer(), 0u);
        EXPECT_FALSE(m_tip.IsActive());
        // Letting the delay pass shows that the dismissed tip has no show still pending.
        Advance(CToolTip::kShowDelay);
        EXPECT_FALSE(m_tip.IsShown());
    }
}

TEST_F(ToolTipTest, HideStopsAWaitingTipAndShowWhileShownOnlyChangesTheText)
{
    MoveTo({150, 150});
    m_tip.Show("Hint", {0, 0, 200, 100});
    m_tip.Hide();
    Advance(CToolTip::kShowDelay);
    EXPECT_FALSE(m_tip.IsShown());
    ShowTip("Hint");
    // Show on a visible tip swaps the lines in place; the hide timer stays the running one and no
    // new delay starts.
    m_tip.Show("Other\ntext", {0, 0, 200, 100});
    EXPECT_TRUE(m_tip.IsShown());
    EXPECT_EQ(m_tip.GetLines(), (std::vector<std::string>{"Other", "text"}));
    EXPECT_EQ(m_tip.GetRunningTimer(), CToolTip::kHideTimer);
}

TEST_F(ToolTipTest, NotShownWhenTheMouseIsOverAnotherWindowWhenTheDelayEnds)
{
    RecordingWindow cover;
    MoveTo({150, 150});
    m_tip.Show("Hint", {0, 0, 200, 100});
    ASSERT_TRUE(cover.Create("cover", kWsVisible, {120, 120, 200, 200}, 0));
    Advance(CToolTip::kShowDelay);
    EXPECT_FALSE(m_tip.IsShown());
    // The tip stays hidden but active, which is why one move after the cover is gone starts a new
    // delay without another Show.
    EXPECT_TRUE(m_tip.IsActive());
    cover.Destroy();
    MoveTo({151, 150});
    Advance(CToolTip::kShowDelay);
    EXPECT_TRUE(m_tip.IsShown());
}

TEST_F(ToolTipTest, ShowForRectRoundsTheAnchor)
{
    // The last two numbers are a size: the right edge is 10.4 + 30.5 = 40.9, rounded to 41, and
    // the bottom 20.6 + 0.4 = 21, so this anchor has no height.
    m_tip.ShowForRect("Hint", 10.4f, 20.6f, 30.5f, 0.4f);
    EXPECT_EQ(m_tip.GetAnchor(), (WindowRect{10, 21, 41, 21}));
}

TEST_F(ToolTipTest, WithoutOwnerNothingIsMade)
{
    CToolTip tip(nullptr);
    tip.OnOwnerCreated();
    EXPECT_FALSE(tip.Create());
    tip.Show("Hint", {0, 0, 10, 10});
    EXPECT_FALSE(tip.Exists());
    EXPECT_FALSE(tip.IsActive());
    EXPECT_EQ(tip.MeasureSize(), (WindowPoint{0, 0}));
}

TEST_F(ToolTipTest, ASingleLineDoesNotWrapBefore1000Pixels)
{
    const std::string line(80, 'W');
    m_tip.SetText(line);
    const float width = Measure(line, 35, 1000.0f);
    // A short line would fit without wrapping anyway, so the width is a precondition. A lone line
    // is measured in role 35, the body font, and 14 is added for 7 pixels of margin on either
    // side.
    ASSERT_GT(width, 400.0f);
    EXPECT_EQ(m_tip.MeasureSize().x, int32_t(std::ceil(width)) + 14);
}

TEST_F(ToolTipTest, BodyLinesWrapAtTheWidestLineOrTwoHundredPixels)
{
    const std::string body =
        "a body line long enough to wrap several times at two hundred pixels of width";
    struct Case
    {
        std::string title;
    };
    const Case cases[] = {{"Short"}, {"A title that is wider than two hundred pixels in bold"}};
    for (const Case& c : cases)
    {
        m_tip.SetText(c.title + "\n" + body);
        const float titleWidth = Measure(c.title, 34, 1000.0f);
        // The short title leaves the limit at 200, the long one raises it to its own width. The
        // measured size must lie between title and limit, with the 14 of margin added to both.
        const float wrap = std::max(200.0f, titleWidth);
        const WindowPoint size = m_tip.MeasureSize();
        EXPECT_LE(size.x, int32_t(std::ceil(wrap)) + 14) << c.title;
        EXPECT_GE(size.x, int32_t(std::ceil(titleWidth)) + 14) << c.title;
        // The body took more than one line.
        EXPECT_GT(float(size.y), 10 + 6 + 3 * 11.0f) << c.title;
    }
    // The title is bold: wider than the same text in the body font.
    EXPECT_GT(Measure("Short", 34, 1000.0f), Measure("Short", 35, 1000.0f));
}

TEST_F(ToolTipTest, AnEmptyTextShowsAFourteenByTenWindowWithNothingDrawn)
{
    ShowTip("");
    ASSERT_TRUE(m_tip.IsShown());
    // Without text the margins alone make up the size.
    EXPECT_EQ(m_tip.GetRect().Width(), 14);
    EXPECT_EQ(m_tip.GetRect().Height(), 10);
    m_tip.Update();
    const uint32_t border = GetUiSetting(kUiStyleColorTooltipBorder)->colour;
    EXPECT_NE(m_tip.GetSurface().GetPixel(0, 0), border);
}

TEST_F(ToolTipTest, PaintsBackgroundBorderTitleAndBodyInTheStyleColours)
{
    ShowTip("Title\nBody");
    m_tip.Update();
    const Bitmap& surface = m_tip.GetSurface();
    const WindowRect rect = m_tip.GetRect();
    EXPECT_EQ(surface.GetPixel(0, 0), GetUiSetting(kUiStyleColorTooltipBorder)->colour);
    EXPECT_EQ(surface.GetPixel(rect.Width() - 1, rect.Height() - 1),
              GetUiSetting(kUiStyleColorTooltipBorder)->colour);
    // Three pixels in from the corner is past the border and still inside the margin of 7, so no
    // text covers the background.
    EXPECT_EQ(surface.GetPixel(rect.Width() - 3, rect.Height() - 3),
              GetUiSetting(kUiStyleColorTooltipBackground)->colour);
    // Dark text pixels in both lines: the title from y 5, the body below it.
    auto darkestIn = [&](int32_t top, int32_t bottom)
    {
        // Looks at the lowest byte of a pixel, where a smaller value means darker, and skips 7
        // columns on either side so that the border cannot pass for text.
        int32_t darkest = 255;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 7; x < rect.Width() - 7; ++x)
                darkest = std::min<int32_t>(darkest, int32_t(surface.GetPixel(x, y) & 0xFF));
        return darkest;
    };
    EXPECT_LT(darkestIn(5, 15), 0x60);
    EXPECT_LT(darkestIn(22, rect.Height() - 3), 0x60);
}

} // namespace
