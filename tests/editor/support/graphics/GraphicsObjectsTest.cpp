// The graphics-object base and the connector-modifier buttons: change reports, visibility,
// half-open hit tests, kind codes, texts measured independently of the zoom, connector icons
// with one bitmap per size, and the buttons' icon layout, frame and icon looks.

#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/GOButton.h"
#include "editor/support/graphics/GOConnectorCommandIcons.h"
#include "editor/support/graphics/GOIOModifierButtons.h"
#include "editor/support/graphics/GOIconConnector.h"
#include "editor/support/graphics/GOSingleLineText.h"
#include "graph/GOConnectorSymbol.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"
#include "style/SchematicStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{

using Records = std::vector<platform::RecordingGraphics::Record>;

// The button base with a drawing of its own.
class CGOButtonProbe : public CGOButton
{
public:
    // The empty Draw keeps the probe to what the base provides: flags, rectangle, visibility and
    // hit tests.
    CGOButtonProbe() : CGOButton({}, true) {}
    void Draw(platform::Graphics*, float, platform::PointF) override {}
};

Records Record(const std::function<void(platform::Graphics*)>& draw)
{
    platform::RecordingGraphics graphics;
    draw(&graphics);
    return graphics.GetRecords();
}

// One kind of object, with the code it must report and how it answers a SetRect that changes
// nothing.
struct Made
{
    std::function<std::unique_ptr<CGraphicsObj>()> make;
    int kind;
    // Laying-out overrides report every SetRect as a change.
    bool laysOut;
};

// Right edge 4 + 16 = 20 and bottom edge 4 + 22 = 26, the limits used in the hit tests. The centre
// (12, 15) is where the command icons are placed.
const platform::RectF kRect{4, 4, 16, 22};

// Icons have codes from 20, the modifier buttons from 800. The buttons lay out an icon inside
// themselves, so a repeated rectangle counts as a change for them and not for the others.
const Made kObjects[] = {
    {[] { return std::make_unique<CGOButtonProbe>(); }, 0, false},
    {[] { return std::make_unique<CGOIconConnector>(kCtFloat, kRect, true); }, 20, false},
    {[] { return std::make_unique<CGOIconMoveConnector>(0, kRect); }, 21, false},
    {[] { return std::make_unique<CGOIconRenameConnector>(kRect); }, 22, false},
    {[] { return std::make_unique<CGOIconAddConnector>(kRect); }, 23, false},
    {[] { return std::make_unique<CGOIconRemoveConnector>(kRect); }, 24, false},
    {[] { return std::make_unique<CGOIOModifierConnectorBtn>(kCtFloat, kRect, true); }, 800, true},
    {[] { return std::make_unique<CGOIOModifierAddBtn>(kRect, true); }, 801, true},
    {[] { return std::make_unique<CGOIOModifierRemoveBtn>(kRect, true); }, 802, true},
    {[] { return std::make_unique<CGOIOModifierRenameBtn>(kRect, true); }, 803, true},
    {[] { return std::make_unique<CGOIOModifierMoveUpBtn>(kRect, true); }, 804, true},
    {[] { return std::make_unique<CGOIOModifierMoveDownBtn>(kRect, true); }, 805, true},
    {[] { return std::make_unique<CGOSingleLineText>("Title", 6, 1.5f, 1); }, 1, false},
};

} // namespace

TEST(GraphicsObject, ChangeReportsVisibilityHitTestsAndKinds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Made& made : kObjects)
    {
        SCOPED_TRACE(made.kind);
        auto object = made.make();
        EXPECT_EQ(object->GetKind(), made.kind);
        // The result is ignored because it depends on the object: some were made with this
        // rectangle already, while the probe and the text were not.
        object->SetRect(kRect);
        EXPECT_EQ(object->GetRect(), kRect);
        EXPECT_EQ(object->SetRect(kRect), made.laysOut);
        EXPECT_TRUE(object->SetRect({5, 4, 16, 22}));
        // NaN is unequal to itself, so setting the same rectangle a second time is reported as a
        // change again, even by objects that do not lay anything out.
        EXPECT_TRUE(object->SetRect({nan, 4, 16, 22}));
        EXPECT_TRUE(object->SetRect({nan, 4, 16, 22}));
        // Puts usable numbers back, since no comparison with NaN can succeed in the hit tests
        // below.
        object->SetRect(kRect);

        EXPECT_TRUE(object->IsVisible());
        // Objects start visible, so showing one again changes nothing and reports false.
        EXPECT_FALSE(object->SetVisible(true));
        // Half-open: left and top edges hit, right and bottom edges do not.
        EXPECT_EQ(object->HitTest({4, 4}), object.get());
        EXPECT_EQ(object->HitTest({19.99f, 25.99f}), object.get());
        EXPECT_EQ(object->HitTest({20, 10}), nullptr);
        EXPECT_EQ(object->HitTest({10, 26}), nullptr);
        EXPECT_EQ(object->HitTest({3.99f, 10}), nullptr);
        EXPECT_TRUE(object->SetVisible(false));
        // The point is well inside the rectangle; it is missed because the object is hidden.
        EXPECT_EQ(object->HitTest({10, 10}), nullptr);
    }
}

TEST(GraphicsObject, ButtonFlagsReportTheirChanges)
{
    // Each flag is set twice: the first call reports a change and the second does not. All three
    // can be on together, as setting one does not clear another.
    CGOButtonProbe button;
    EXPECT_FALSE(button.IsHover() || button.IsChecked() || button.IsPressed());
    EXPECT_TRUE(button.SetHover(true));
    EXPECT_FALSE(button.SetHover(true));
    EXPECT_TRUE(button.SetChecked(true));
    EXPECT_FALSE(button.SetChecked(true));
    EXPECT_TRUE(button.SetPressed(true));
    EXPECT_FALSE(button.SetPressed(true));
    EXPECT_TRUE(button.IsHover() && button.IsChecked() && button.IsPressed());
    EXPECT_TRUE(button.SetPressed(false));
}

TEST(GraphicsObject, TextsMeasureAtEightPixelsPerUnitWhateverTheZoom)
{
    CGOSingleLineText text("Oscillator", 6, 1.5f, 1);
    platform::Bitmap picture(400, 100);
    platform::Graphics graphics(&picture);
    const platform::SizeF plain = text.MeasureSize(&graphics);
    // A zoomed graphics must not alter the result, since layout is in grid units and would
    // otherwise shift with the zoom. The call without a graphics has to agree as well.
    graphics.ScaleTransform(3, 3);
    EXPECT_EQ(text.MeasureSize(&graphics), plain);
    EXPECT_EQ(text.MeasureSize(), plain);
    // The width of the text at 12 pixels, in grid units of 8 pixels.
    graphics.ResetTransform();
    // The text's height of 1.5 units at 8 pixels per unit gives the 12 pixels used here, and
    // dividing the measured box by 8 turns it back into units.
    const auto font = CreateUiFont(6, 12);
    const platform::RectF box = MeasureTextRect(graphics, "Oscillator", font.get(), 1000);
    EXPECT_FLOAT_EQ(plain.Width, box.Width / 8);
    EXPECT_FLOAT_EQ(plain.Height, box.Height / 8);
    // Rules out that the comparisons above hold merely because both sides are zero.
    EXPECT_GT(plain.Width, 0);
}

TEST(GraphicsObject, TextDrawsInItsRectangleAndNothingWhenEmpty)
{
    CGOSingleLineText text("", 8, 1.25f, 1);
    text.SetRect({1, 1, 10, 2});
    // An empty text gives no record at all, not a record with empty text, and measures zero in
    // both directions.
    EXPECT_TRUE(Record([&](platform::Graphics* g) { text.Draw(g, 10, {0, 0}); }).empty());
    EXPECT_EQ(text.MeasureSize(), (platform::SizeF{0, 0}));
    text.SetText("Gain");
    text.SetColour(0xff102030);
    // The offset is in grid units and is added before scaling: the left side is (1 + 2) * 10 = 30.
    // Downwards the rectangle runs from 10 to 30, which gives the limits below, with one pixel to
    // spare at the bottom.
    const Records records = Record([&](platform::Graphics* g) { text.Draw(g, 10, {2, 0}); });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, platform::RecordingGraphics::Kind::Text);
    EXPECT_EQ(records[0].color.GetValue(), 0xff102030u);
    // Near alignment: the text starts at the rectangle's left, moved by the offset.
    EXPECT_NEAR(records[0].textBounds.X, 30, 3);
    EXPECT_GT(records[0].textBounds.Y, 10);
    EXPECT_LT(records[0].textBounds.Y + records[0].textBounds.Height, 31);
}

TEST(GraphicsObject, ConnectorIconKeepsOneBitmapPerSize)
{
    CGOIconConnector icon(kCtFloat, {0, 0, 20, 20}, true);
    const platform::Bitmap* first = icon.GetBitmap(20, 20);
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the bitmap is kept and not drawn again for a size already asked
    // for.
    EXPECT_EQ(icon.GetBitmap(20, 20), first);
    const platform::Bitmap* larger = icon.GetBitmap(40, 30);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->GetWidth(), 40);
    EXPECT_EQ(larger->GetHeight(), 30);
    // The glyph centred, filling 80 % of the smaller side: drawn in the middle, nothing in the
    // corners.
    EXPECT_NE(larger->GetPixel(15, 15) >> 24, 0u);
    EXPECT_EQ(larger->GetPixel(1, 1) >> 24, 0u);
    EXPECT_EQ(larger->GetPixel(38, 28) >> 24, 0u);

    // Drawn at the rectangle's place.
    platform::Bitmap picture(60, 60);
    platform::Graphics graphics(&picture);
    // The offset is added before scaling: the icon starts at (0 + 5) * 2 = 10 and is 40 pixels
    // wide, so its middle is at 30 and pixel (5, 5) lies outside it.
    icon.Draw(&graphics, 2, {5, 5});
    EXPECT_NE(picture.GetPixel(30, 30) >> 24, 0u);
    EXPECT_EQ(picture.GetPixel(5, 5) >> 24, 0u);
}

TEST(GraphicsObject, ConnectorIconWithoutGlyphDrawsAndKeepsNothing)
{
    // This type code has no glyph, so there is no bitmap to return, and Draw has to cope with the
    // null pointer by drawing nothing.
    CGOIconConnector icon(60, {0, 0, 20, 20}, true);
    EXPECT_EQ(icon.GetBitmap(20, 20), nullptr);
    EXPECT_TRUE(Record([&](platform::Graphics* g) { icon.Draw(g, 1, {0, 0}); }).empty());
}

TEST(GraphicsObject, ConnectorIconFadesByItsOpacity)
{
    CGOIconConnector icon(kCtFloat, {0, 0, 20, 20}, true);
    icon.SetOpacity(0);
    platform::Bitmap picture(30, 30);
    platform::Graphics graphics(&picture);
    icon.Draw(&graphics, 1, {0, 0});
    // No pixel may be touched at opacity 0. The picture therefore stays empty and can be used
    // again for the half-faded drawing.
    for (uint32_t pixel : picture.GetPixels())
        EXPECT_EQ(pixel >> 24, 0u);
    icon.SetOpacity(0.5f);
    icon.Draw(&graphics, 1, {0, 0});
    // Half of 255 is about 128. The limits leave room on both sides for rounding and for smoothing
    // at the middle of the glyph.
    const uint32_t alpha = picture.GetPixel(10, 10) >> 24;
    EXPECT_GT(alpha, 100u);
    EXPECT_LT(alpha, 160u);
}

TEST(ModifierButtons, CommandIconsAreLaidOutInTheButton)
{
    struct Case
    {
        std::function<std::unique_ptr<CGOIOModifierCommandBtn>()> make;
        platform::RectF icon;
    };
    // Each icon is centred on the button's middle, (12, 15). The 8 by 8 plus starts at 12 - 4 = 8
    // and 15 - 4 = 11, the 6 by 6 cross at 9 and 12, and the 8 by 10 letter at 8 and 10.
    const Case cases[] = {
        {[] { return std::make_unique<CGOIOModifierAddBtn>(kRect, true); }, {8, 11, 8, 8}},
        {[] { return std::make_unique<CGOIOModifierRemoveBtn>(kRect, true); }, {9, 12, 6, 6}},
        {[] { return std::make_unique<CGOIOModifierRenameBtn>(kRect, true); }, {8, 10, 8, 10}},
        {[] { return std::make_unique<CGOIOModifierMoveUpBtn>(kRect, true); }, {8, 11, 8, 8}},
        {[] { return std::make_unique<CGOIOModifierMoveDownBtn>(kRect, true); }, {8, 11, 8, 8}},
    };
    for (const Case& c : cases)
    {
        auto button = c.make();
        SCOPED_TRACE(button->GetKind());
        EXPECT_EQ(button->GetIcon().GetRect(), c.icon);
        EXPECT_TRUE(button->GetIcon().IsVisible());
        // Every icon line a pixel wide at this size.
        const Records records = Record([&](platform::Graphics* g) { button->Draw(g, 1, {0, 0}); });
        // Without this check an icon that drew nothing would pass, as the loop would have no
        // records to look at.
        ASSERT_FALSE(records.empty());
        for (const auto& record : records)
            if (record.kind == platform::RecordingGraphics::Kind::Stroke)
            {
                EXPECT_FLOAT_EQ(record.penWidth, 1);
                EXPECT_EQ(record.color.GetValue(), 0xff969696u);
            }
    }
    CGOIOModifierConnectorBtn type(kCtString, {30, 4, 22, 22}, true);
    // The type icon is not a fixed size but fills the button less one unit on each side: 22 - 2 =
    // 20, starting at 30 + 1 and 4 + 1.
    EXPECT_EQ(type.GetIcon().GetRect(), (platform::RectF{31, 5, 20, 20}));
    EXPECT_EQ(type.GetTypeCode(), kCtString);
}

TEST(ModifierButtons, FrameShowsTheFlagsAsFillAndBorderAlphas)
{
    struct Case
    {
        bool hover, checked, pressed;
        uint32_t fillAlpha, borderAlpha;
    };
    // The flags add up: hover gives 40, checked 100 and pressed 20 for the fill, so all three give
    // 160. For the border they give 20, 40 and 10, together 70.
    const Case cases[] = {
        {false, false, false, 0, 0},  {true, false, false, 40, 20}, {false, true, false, 100, 40},
        {false, false, true, 20, 10}, {true, true, true, 160, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hover << c.checked << c.pressed);
        CGOIOModifierAddBtn button(kRect, true);
        button.SetHover(c.hover);
        button.SetChecked(c.checked);
        button.SetPressed(c.pressed);
        const Records records = Record(
            [&](platform::Graphics* g) {
                button.DrawFrame(g, 1, {0, 0});
            });
        // With no flag set the frame is left out altogether, not drawn with an alpha of 0.
        if (c.fillAlpha == 0)
        {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].kind, platform::RecordingGraphics::Kind::Fill);
        // The shift binds tighter than the bar, so the alpha lands in the top byte over white. The
        // border below has the alpha alone, which makes it black.
        EXPECT_EQ(records[0].color.GetValue(), c.fillAlpha << 24 | 0xffffffu);
        EXPECT_EQ(records[1].kind, platform::RecordingGraphics::Kind::Stroke);
        EXPECT_EQ(records[1].color.GetValue(), c.borderAlpha << 24);
        EXPECT_FLOAT_EQ(records[1].penWidth, 1.1f);
    }
}

TEST(ModifierButtons, TypeButtonIconLookFollowsTheFlags)
{
    struct Case
    {
        bool hover, checked, pressed;
        float opacity, desaturation;
    };
    // At rest the icon is faded to 0.7 and loses a third of its colour; any flag brings the full
    // colour back. Hover alone gives 0.75, checked or pressed alone 0.9, and hover together with
    // either of them 1.
    const Case cases[] = {
        {false, false, false, 0.7f, 0.33f}, {true, false, false, 0.75f, 0},
        {true, true, false, 1, 0},          {false, true, false, 0.9f, 0},
        {true, false, true, 1, 0},          {false, false, true, 0.9f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hover << c.checked << c.pressed);
        CGOIOModifierConnectorBtn button(kCtFloat, {0, 0, 22, 22}, true);
        button.SetHover(c.hover);
        button.SetChecked(c.checked);
        button.SetPressed(c.pressed);
        platform::RecordingGraphics graphics;
        // DrawIcon works out the look from the flags and stores it in the icon, so the getters
        // below are meaningful only after this call.
        button.DrawIcon(&graphics, 1, {0, 0});
        EXPECT_FLOAT_EQ(button.GetIcon().GetOpacity(), c.opacity);
        EXPECT_FLOAT_EQ(button.GetIcon().GetDesaturation(), c.desaturation);
        EXPECT_EQ(graphics.GetRecords().size(), 1u);
    }
}

TEST(ModifierButtons, CommandIconsDarkenWhenPressedOrCheckedAndMoveIconsFill)
{
    CGOIOModifierMoveUpBtn up(kRect, true);
    up.SetHover(true);
    Records records = Record([&](platform::Graphics* g) { up.DrawIcon(g, 1, {0, 0}); });
    // A move icon is filled first and outlined second, unlike the plus, the cross and the letter,
    // which are made of strokes alone.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, platform::RecordingGraphics::Kind::Fill);
    EXPECT_EQ(records[0].color.GetValue(), 0xffe1e1e1u);
    EXPECT_EQ(records[1].color.GetValue(), 0xff969696u);
    // The apex at the top for up, at the bottom for down.
    platform::RectF bounds;
    records[0].path.GetBounds(&bounds);
    EXPECT_EQ(bounds, (platform::RectF{8, 11, 8, 8}));
    // The path begins at the apex: the middle of the icon, x = 12, at its top edge 11. For the
    // down button it begins at the bottom edge, 11 + 8 = 19.
    EXPECT_EQ(records[0].path.GetPoints()[0], (platform::PointF{12, 11}));
    CGOIOModifierMoveDownBtn down(kRect, true);
    records = Record([&](platform::Graphics* g) { down.DrawIcon(g, 1, {0, 0}); });
    EXPECT_EQ(records[0].path.GetPoints()[0], (platform::PointF{12, 19}));

    CGOIOModifierRemoveBtn remove(kRect, true);
    remove.SetPressed(true);
    records = Record([&](platform::Graphics* g) { remove.DrawIcon(g, 1, {0, 0}); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].color.GetValue(), 0xff6e6e6eu);
    // Pressed is cleared before checked is set, so the second drawing shows that checked darkens
    // the icon by itself.
    remove.SetPressed(false);
    remove.SetChecked(true);
    records = Record([&](platform::Graphics* g) { remove.DrawIcon(g, 1, {0, 0}); });
    EXPECT_EQ(records[0].color.GetValue(), 0xff6e6e6eu);
}

TEST(ModifierButtons, CommandIconShapes)
{
    // Plus, cross and N in pixels of a 12 x 12 rectangle at (0, 0).
    const platform::RectF rect{0, 0, 12, 12};
    // The plus is two strokes, the level one first. A straight line has bounds without height or
    // width, so each of them crosses the rectangle through its middle at 6.
    CGOIconAddConnector add(rect);
    Records records = Record([&](platform::Graphics* g) { add.Draw(g, 1, {0, 0}); });
    ASSERT_EQ(records.size(), 2u);
    platform::RectF bounds;
    records[0].path.GetBounds(&bounds);
    EXPECT_EQ(bounds, (platform::RectF{0, 6, 12, 0}));
    records[1].path.GetBounds(&bounds);
    EXPECT_EQ(bounds, (platform::RectF{6, 0, 0, 12}));
    CGOIconRenameConnector rename(rect);
    records = Record([&](platform::Graphics* g) { rename.Draw(g, 1, {0, 0}); });
    ASSERT_EQ(records.size(), 1u);
    // One line drawn without lifting the pen: up the left side, across to the lower right, up the
    // right side. The slanting part starts and ends half a pixel inside the rectangle, at 0.5 and
    // 11.5.
    EXPECT_EQ(records[0].path.GetPoints(),
              (std::vector<platform::PointF>{{0, 12}, {0, 0.5f}, {12, 11.5f}, {12, 0}}));
    CGOIconRemoveConnector remove(rect);
    // With scale 2 and offset 1 the cross starts at (0 + 1) * 2 = 2 and is 12 * 2 = 24 pixels
    // wide. Its pen is 1.5 at this size, against 1 for the cross of 6 pixels in the button.
    records = Record([&](platform::Graphics* g) { remove.Draw(g, 2, {1, 1}); });
    ASSERT_EQ(records.size(), 2u);
    records[0].path.GetBounds(&bounds);
    EXPECT_EQ(bounds, (platform::RectF{2, 2, 24, 24}));
    EXPECT_FLOAT_EQ(records[0].penWidth, 1.5f);
}
