/*
 * Checks what the graphics of schematic primitives draw, by comparing recorded drawing steps,
 * their order, colours and bounds with numbers worked out from the layout rectangles. Objects are
 * laid out in schematic units, and drawing adds an offset in those units and multiplies by the
 * scale, so most expected pixels have the form (position + offset) * s. The first group of tests
 * builds graphics directly and draws them through one helper. The second group takes whole
 * descriptors from the shared symbol table, or builds one with the registry's functions, and ends
 * by probing pixels of a real bitmap. Expected colours come from the shared style, which is reset
 * before each test, and the symbol table is reset around the descriptor tests.
 */
#include "editor/support/FakeTextMeasurer.h"
#include "editor/support/TextMeasurer.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "graph/GraphFixture.h"
#include "graph/InstProperty.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/RecordingGraphics.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"
#include "registry/SymbolBuilders.h"
#include "style/SchematicStyle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using LookKind = platform::RecordingGraphics::Kind;
using LookRecords = std::vector<platform::RecordingGraphics::Record>;

constexpr float kLookScales[] = {4, 8, 16};

// Draws into a fresh recorder on every call, so index 0 is the first step of this one drawing and
// nothing is left over from an earlier state. The records come back by value and outlive the
// recorder.
LookRecords Recorded(CGraphicsObj& object, float scale, platform::PointF offset = {0, 0})
{
    platform::RecordingGraphics graphics;
    object.Draw(&graphics, scale, offset);
    return graphics.GetRecords();
}

platform::RectF PathBounds(const platform::GraphicsPath& path)
{
    platform::RectF bounds;
    path.GetBounds(&bounds);
    return bounds;
}

// Looks the colour up in the live style rather than fixing a number here, so a changed default
// colour does not break the tests, while a graphic that uses the wrong key does, as long as the
// two keys differ in colour.
uint32_t Colour(const char* key)
{
    return GetSchematicColourByKey(key);
}

// The tolerance is absolute and in the unit of the rectangles. Callers that compare pixels mostly
// pass 0.05f * s, which allows the same 0.05 schematic units at every zoom.
void ExpectNear(const platform::RectF& actual, const platform::RectF& expected, float tolerance)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Width, expected.Width, tolerance);
    EXPECT_NEAR(actual.Height, expected.Height, tolerance);
}

size_t Count(const LookRecords& records, LookKind kind)
{
    size_t count = 0;
    for (const auto& record : records)
        count += record.kind == kind ? 1 : 0;
    return count;
}

class PrimitiveLook : public testing::Test
{
protected:
    // The style is one shared object, so without this reset a colour or size changed by an earlier
    // test would leak into the expectations.
    void SetUp() override { GetSchematicStyle().ResetForTest(); }
};

TEST_F(PrimitiveLook, LabelsPlaceTheirTextsInsideTheirTabs)
{
    CGOStdPrimitiveInputLabel input(0, "In", 0);
    CGOStdPrimitiveOutputLabel output(0, "Out", 0);
    CGOStdPrimitiveInputGroupLabel inputGroup(1, 2, "Axis");
    CGOStdPrimitiveOutputGroupLabel outputGroup(1, 2, "Axis");
    const platform::RectF rect{1, 2.2f, 8, 1.6f};
    for (CGraphicsObj* label :
         std::initializer_list<CGraphicsObj*>{&input, &output, &inputGroup, &outputGroup})
        EXPECT_TRUE(label->SetRect(rect));
    // The tab runs from 1 to 9. An input text starts 1.25 inside the left edge and stops 0.5
    // before the right one: 1 + 1.25 = 2.25 and 8 - 1.75 = 6.25. The four kinds share a drop of
    // 0.11, from 2.2 to 2.31.
    ExpectNear(input.GetTextObject().GetRect(), {2.25f, 2.31f, 6.25f, 1.6f}, 1e-5f);
    // The output text keeps the full width of 8 and is moved left by 1.25 instead, so it starts
    // outside the tab at -0.25 and ends at 7.75, which is 1.25 before the tab's right edge.
    ExpectNear(output.GetTextObject().GetRect(), {-0.25f, 2.31f, 8, 1.6f}, 1e-5f);
    // Group labels only give up 0.5 on one side: the input group ends at 8.5 instead of 9, and the
    // output group starts at 1.5 instead of 1.
    ExpectNear(inputGroup.GetTextObject().GetRect(), {1, 2.31f, 7.5f, 1.6f}, 1e-5f);
    ExpectNear(outputGroup.GetTextObject().GetRect(), {1.5f, 2.31f, 7.5f, 1.6f}, 1e-5f);
    EXPECT_EQ(input.GetTextObject().GetHorizontalAlignment(), 0);
    EXPECT_EQ(output.GetTextObject().GetHorizontalAlignment(), 2);
    EXPECT_EQ(inputGroup.GetTextObject().GetHorizontalAlignment(), 2);
    EXPECT_EQ(outputGroup.GetTextObject().GetHorizontalAlignment(), 0);
    EXPECT_EQ(input.GetTextObject().GetFontRole(), 8);
    EXPECT_EQ(inputGroup.GetTextObject().GetFontRole(), 10);
}

TEST_F(PrimitiveLook, LabelsAndGroupLabelsMeasureTheirTextsPlusTheirMargins)
{
    FakeTextMeasurer measurer;
    // Puts the fake in place for this scope, so the widths below do not depend on installed fonts.
    // The fake is declared first and is therefore destroyed after the scope that points to it.
    ScopedTextMeasurer scope(&measurer);
    CGOStdPrimitiveInputLabel label(0, "Four", 0);
    // The fake makes "Four" 2 wide. The margin of 1.75 is the same 1.25 indent plus 0.5 that the
    // text rectangle loses in the placement test, so a tab of the measured width just holds its
    // text.
    EXPECT_FLOAT_EQ(label.MeasureSize(measurer.Graphics()).Width, 2 + 1.75f);
    CGOStdPrimitiveOutputGroupLabel group(0, 1, "Four");
    EXPECT_FLOAT_EQ(group.MeasureSize(measurer.Graphics()).Width, 2 + 1.5f);
    // The fake remembers only its latest request, so this check has to stay after the group's
    // measurement and before another one.
    EXPECT_EQ(measurer.lastFont, ITextMeasurer::Font::kGroupLabel);
    // Measuring leaves the group's own rectangle alone; it still has the height it was constructed
    // with.
    EXPECT_FLOAT_EQ(group.GetRect().Height, 1.6f);
}

// The measured height is the text's, not the height the object was laid out with.
TEST_F(PrimitiveLook, LabelsGroupLabelsAndTitlesMeasureTheirTextsHeight)
{
    FakeTextMeasurer measurer;
    ScopedTextMeasurer scope(&measurer);
    CGOStdPrimitiveInputLabel label(0, "Four", 0);
    CGOStdPrimitiveOutputGroupLabel group(0, 3, "Four");
    CGOStdPrimitiveTitle title({0, 0, 9, 0}, "Four", true);
    for (CGraphicsObj* object : std::initializer_list<CGraphicsObj*>{&label, &group, &title})
    {
        // Guards the check below: if the laid-out height happened to equal the fake's line height,
        // a MeasureSize that wrongly returned the laid-out height would pass unnoticed.
        EXPECT_NE(object->GetRect().Height, FakeTextMeasurer::kLineHeight);
        EXPECT_FLOAT_EQ(object->MeasureSize(measurer.Graphics()).Height,
                        FakeTextMeasurer::kLineHeight);
    }
}

TEST_F(PrimitiveLook, LabelTabsAreRoundTowardsTheBodysMiddle)
{
    for (float s : kLookScales)
    {
        SCOPED_TRACE(s);
        // A new label for each scale, because the disabled state set further down would otherwise
        // carry over into the next round.
        CGOStdPrimitiveInputLabel input(0, "In", 0);
        input.SetRect({1, 2.2f, 6, 1.6f});
        const LookRecords records = Recorded(input, s, {2, 1});
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].kind, LookKind::Fill);
        EXPECT_EQ(records[0].color.GetValue(), Colour("ColorPrimitiveInputLabelEnabledBackground"));
        // The rectangle's corner {1, 2.2} plus the offset {2, 1} gives {3, 3.2}. At scale 8 the
        // tab is therefore expected at pixel 24, 25.6 with a size of 48 by 12.8.
        ExpectNear(PathBounds(records[0].path), {3 * s, 3.2f * s, 6 * s, 1.6f * s}, 0.05f * s);
        ASSERT_EQ(Count(records, LookKind::Text), 1u);
        EXPECT_EQ(records.back().color.GetValue(), Colour("ColorPrimitiveInputLabelEnabledText"));
        // The text starts past the indent.
        EXPECT_GE(records.back().textBounds.X, (3 + 1.25f) * s - 0.5f);
        // Disabling has to change the colour of both the tab and the text. The first and last
        // records are used because the tab is painted before its text.
        input.SetDisabled(true);
        const LookRecords disabled = Recorded(input, s, {2, 1});
        EXPECT_EQ(disabled[0].color.GetValue(),
                  Colour("ColorPrimitiveInputLabelDisabledBackground"));
        EXPECT_EQ(disabled.back().color.GetValue(), Colour("ColorPrimitiveInputLabelDisabledText"));
    }
}

TEST_F(PrimitiveLook, TitleKeepsItsHeightAndClearsTheBadge)
{
    CGOStdPrimitiveTitle plain({0, 0, 10, 0}, "Name", true);
    CGOStdPrimitiveTitle badge({0, 0, 10, 0}, "Name", false);
    // The call succeeds although the height of 5 is not taken over: a title accepts the new
    // position and width but stays 1.5 high. The constructor's height of 0 is replaced in the same
    // way.
    EXPECT_TRUE(badge.SetRect({0, 0, 10, 5}));
    EXPECT_FLOAT_EQ(badge.GetRect().Height, 1.5f);
    // Slack = 10 - (width + 3).
    EXPECT_FLOAT_EQ(badge.GetBadgeShift(5.5f), 0.25f);
    // Widths 5, 7 and 8 leave a slack of 2, 0 and -1, and none of them shifts. Only the 5.5 above,
    // with a slack of 1.5, gives a shift, so both ends of the range from 0 to 2 are covered.
    EXPECT_FLOAT_EQ(badge.GetBadgeShift(5), 0);
    EXPECT_FLOAT_EQ(badge.GetBadgeShift(7), 0);
    EXPECT_FLOAT_EQ(badge.GetBadgeShift(8), 0);
    // Without a badge there is nothing to make room for, so the width that shifts the other title
    // gives 0 here.
    EXPECT_FLOAT_EQ(plain.GetBadgeShift(5.5f), 0);
    for (float s : kLookScales)
    {
        SCOPED_TRACE(s);
        const LookRecords plainRecords = Recorded(plain, s);
        ASSERT_EQ(plainRecords.size(), 2u);
        EXPECT_EQ(plainRecords[0].color.GetValue(), Colour("ColorPrimitiveTitleBackground"));
        ExpectNear(PathBounds(plainRecords[0].path), {0, 0, 10 * s, 1.5f * s}, 0.05f * s);
        EXPECT_EQ(plainRecords[1].kind, LookKind::Text);
        const LookRecords badgeRecords = Recorded(badge, s, {1, 1});
        // The order is bar, badge, badge text, title text. The indexes below rely on it, and the
        // badge would vanish if it were painted before the bar.
        ASSERT_EQ(badgeRecords.size(), 4u);
        EXPECT_EQ(badgeRecords[1].color.GetValue(), Colour("ColorPrimitiveTitle32BitBackground"));
        // With the offset of {1, 1} taken off, the badge sits at {0.2, 0.15} and is 2 by 1.2,
        // which leaves 0.15 above and below it in the 1.5 high bar.
        ExpectNear(PathBounds(badgeRecords[1].path), {1.2f * s, 1.15f * s, 2 * s, 1.2f * s},
                   0.05f * s);
        EXPECT_EQ(badgeRecords[2].kind, LookKind::Text);
        EXPECT_EQ(badgeRecords[2].color.GetValue(), Colour("ColorPrimitiveTitle32BitText"));
        // The middle of the badge is 1.2 + 2 / 2 = 2.2. Comparing centres keeps the check
        // independent of how wide the font makes the text.
        EXPECT_NEAR(badgeRecords[2].textBounds.X + badgeRecords[2].textBounds.Width / 2, 2.2f * s,
                    0.1f * s);
        EXPECT_EQ(badgeRecords[3].color.GetValue(), Colour("ColorPrimitiveTitleText"));
    }
}

TEST_F(PrimitiveLook, EditAreaDrawsItsFillAndItsTextFromTheTopLeft)
{
    // The first constructor argument selects the colours: 3 gives the code colours, while the 9
    // used at the end of this test gives those of an ordinary edit.
    CGOEditPrimitiveEditArea area(3, {1, 1, 10, 2});
    const LookRecords empty = Recorded(area, 10);
    // An area without text leaves only its fill; no empty text step is recorded.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].color.GetValue(), Colour("ColorDspCodeBackground"));
    area.SetText("x = 1;");
    const LookRecords text = Recorded(area, 10);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[1].kind, LookKind::Text);
    EXPECT_EQ(text[1].color.GetValue(), Colour("ColorDspCodeForeground"));
    // The corner {1, 1} lies at pixel 10, 10 at this scale. The 3 pixels of tolerance leave room
    // for the padding a font puts around its glyphs, yet would catch a text centred in the area,
    // which is 100 pixels wide.
    EXPECT_NEAR(text[1].textBounds.X, 10, 3);
    EXPECT_NEAR(text[1].textBounds.Y, 10, 3);
    CGOEditPrimitiveEditArea other(9, {1, 1, 10, 2});
    EXPECT_EQ(Recorded(other, 10)[0].color.GetValue(), Colour("ColorEditPrimitiveEditBackground"));
}

TEST_F(PrimitiveLook, DragAreaShowsTwoArrowsInTheColoursOfItsState)
{
    for (float s : kLookScales)
    {
        CGOEditPrimitiveDragArea drag({0, 0, 2, 3});
        LookRecords records = Recorded(drag, s);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].color.GetValue(), Colour("ColorEditPrimitiveDragBackground"));
        EXPECT_EQ(records[1].kind, LookKind::Stroke);
        // The pen grows with the zoom instead of keeping a fixed pixel width: 1.2 at scale 4 and
        // 4.8 at scale 16.
        EXPECT_FLOAT_EQ(records[1].penWidth, 0.3f * s);
        EXPECT_EQ(records[1].color.GetValue(), Colour("ColorEditPrimitiveDragIcon"));
        // The state is read when drawing, so the same object only needs to be recorded again.
        // Index 2 is the second arrow, which shows that the new colour is not limited to the first
        // one.
        drag.SetDragDown(true);
        records = Recorded(drag, s);
        EXPECT_EQ(records[0].color.GetValue(), Colour("ColorEditPrimitiveDragDownBackground"));
        EXPECT_EQ(records[2].color.GetValue(), Colour("ColorEditPrimitiveDragDownIcon"));
    }
}

// Expected number of steps of each kind for one body text. The fills include the background, so 1
// means that the symbol itself has no filled part, and the 3 of "Mod" means two.
struct RoundCase
{
    const char* text;
    size_t strokes;
    size_t fills;
    size_t texts;
};

TEST_F(PrimitiveLook, RoundBodiesDrawOperatorSymbolsAndOtherTextsAsText)
{
    // Names are matched with their case: "Add" gives a symbol, while "add" is written out as text.
    // An empty string is neither and leaves the background alone.
    const RoundCase cases[] = {
        {"Add", 2, 1, 0},   {"Sub", 1, 1, 0},   {"Div", 1, 1, 0},   {"Mul", 2, 1, 0},
        {"Mod", 1, 3, 0},   {"Star", 4, 1, 0},  {"Pow", 1, 1, 0},   {"<", 1, 1, 0},
        {">=", 2, 1, 0},    {"<<", 2, 1, 0},    {"Or", 2, 1, 0},    {"Xor", 3, 1, 0},
        {"BitOr", 1, 1, 0}, {"Atan2", 3, 1, 0}, {"Hypot", 2, 1, 0}, {"PointInPolygon", 1, 2, 0},
        {"add", 0, 1, 1},   {"", 0, 1, 0},
    };
    for (const RoundCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CGORoundPrimitiveBackground round(1, c.text, {0, 0, 4, 4});
        const LookRecords records = Recorded(round, 8);
        EXPECT_EQ(Count(records, LookKind::Stroke), c.strokes);
        EXPECT_EQ(Count(records, LookKind::Fill), c.fills);
        EXPECT_EQ(Count(records, LookKind::Text), c.texts);
        EXPECT_EQ(records[0].color.GetValue(), Colour("ColorRoundPrimitiveStreamBackground"));
        // Rows without strokes must skip this: the empty text records a single step, so reading
        // index 1 would run past the end, and for "add" index 1 is the text.
        if (c.strokes > 0)
        {
            EXPECT_EQ(records[1].color.GetValue(), Colour("ColorRoundPrimitiveStreamIcon"));
        }
    }
    // The plus spans half the body's height, centred.
    CGORoundPrimitiveBackground plus(0, "Add", {0, 0, 4, 4});
    const LookRecords records = Recorded(plus, 8);
    // The body is 32 pixels wide and high. Half of that is 16, so the first stroke starts at 8 and
    // lies on the middle line at 16. Its height is 0 because the bounds are those of the bare
    // path, without the pen's width.
    ExpectNear(PathBounds(records[1].path), {8, 16, 16, 0}, 0.01f);
    // A lone "a" is drawn 0.1 units higher than another letter.
    CGORoundPrimitiveBackground a(0, "a", {0, 0, 4, 4});
    CGORoundPrimitiveBackground c(0, "c", {0, 0, 4, 4});
    // At scale 10 the 0.1 units are 1 pixel, and Y grows downwards, so the higher "a" has the
    // smaller Y. Index 1 is the text, after the background.
    EXPECT_NEAR(Recorded(c, 10)[1].textBounds.Y - Recorded(a, 10)[1].textBounds.Y, 1, 0.01f);
}

// Descriptors of the registry --------------------------------------------------------------------

class PrimitiveLookDescriptors : public PrimitiveLook
{
protected:
    // This override replaces the base version, which must be called explicitly or the style would
    // not be reset. The table is reset last, once the style and the run mode are in place.
    void SetUp() override
    {
        PrimitiveLook::SetUp();
        SetRunMode(0);
        ResetPrimitiveSymbolTable();
    }
    // Tests change graphics that live in the shared table, such as the property icon, so it is
    // reset again for whatever runs next.
    void TearDown() override { ResetPrimitiveSymbolTable(); }
};

// The type ids whose descriptors show each look: the standard look with labels, group labels
// and a badge title; an in/out pin; a round operator; an inline body; a value edit; a code
// component; a trigger button.
constexpr int kLookIds[] = {1025, 804, 622, 623, 197, 11, 22, 17};

TEST_F(PrimitiveLookDescriptors, DrawEveryGraphicAtEveryZoom)
{
    for (int id : kLookIds)
    {
        const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
        // Stops the test before a missing descriptor is dereferenced, and names the id, since the
        // scoped trace is not set up yet.
        ASSERT_NE(symbol, nullptr) << id;
        for (float s : kLookScales)
        {
            SCOPED_TRACE(testing::Message() << id << " at " << s);
            platform::RecordingGraphics recording;
            symbol->DrawGraphics(&recording, s, {1, 1}, false);
            // Counts visible graphics only, as a lower bound for the records: one graphic may
            // leave several, for example four for a title with a badge.
            size_t drawn = 0;
            for (const auto& graphic : symbol->GetGraphics())
                drawn += graphic->IsVisible() ? 1 : 0;
            // Every visible graphic leaves at least one step.
            EXPECT_GE(recording.GetRecords().size(), drawn);
            // The background comes first, filled over its rectangle.
            const CGOPrimitiveElement* background = symbol->FindBackground();
            ASSERT_NE(background, nullptr);
            const platform::RectF rect = background->GetRect();
            const auto& first = recording.GetRecords().front();
            EXPECT_EQ(first.kind, LookKind::Fill);
            ExpectNear(PathBounds(first.path),
                       {(rect.X + 1) * s, (rect.Y + 1) * s, rect.Width * s, rect.Height * s},
                       0.05f * s);
        }
    }
}

TEST_F(PrimitiveLookDescriptors, AValueEditInAPropertyPanelShowsTheIconOnItsEditBody)
{
    TestSchematic schematic;
    CInst* edit = CreateInstById(11, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(edit);
    // The graphic is taken from the descriptor of type 11, not from the component. Switching the
    // icon through the component is expected to show up here, so the state is shared by whatever
    // draws with this descriptor.
    auto* body = dynamic_cast<CGOEditPrimitiveBackground*>(
        GetPrimitiveSymbol(11)->FindGraphic(CGOEditPrimitiveBackground::kKind));
    ASSERT_NE(body, nullptr);
    const float s = 8;
    // Builds a new path on each call, so the outlines before and after the switch can be compared
    // without one adding to the other.
    auto outline = [&]
    {
        platform::GraphicsPath path;
        body->AddShapeToPath(path, s, {0, 0});
        return PathBounds(path);
    };
    const platform::RectF plain = outline();
    ShowPropertyIcon(*edit, true);
    EXPECT_TRUE(body->HasPropertyIcon());
    // The icon's tab hangs below the body's bottom edge.
    const platform::RectF tabbed = outline();
    // Only the bottom edge is compared: 1.25 units are 10 pixels at scale 8, with 0.4 pixels of
    // tolerance.
    EXPECT_NEAR(tabbed.Y + tabbed.Height, plain.Y + plain.Height + 1.25f * s, 0.05f * s);
    ShowPropertyIcon(*edit, false);
    EXPECT_FALSE(body->HasPropertyIcon());
}

TEST_F(PrimitiveLookDescriptors, LabelsAndTitlesShowTheirColoursInImages)
{
    // A descriptor of the standard look built as the registry builds one.
    CPrimitiveSymbol symbol(5);
    InitStdSymbol(&symbol, "Gain", false);
    AddLabelledInput(&symbol, 1, kCtFloat, "Level", "level", 0);
    AddLabelledInput(&symbol, 2, kCtFloat, "Mute", "mute", 0);
    AddInputGroupLabel(&symbol, 3, 2, "Pair");
    AddLabelledOutput(&symbol, 1, kCtFloat, "Out", "out", 0);
    // This input has no text and so gets no label, which is why three inputs are added but only
    // two labels are expected below.
    AddSymbolInput(&symbol, 7, kCtFloat, "", "");
    {
        CMeasuringGraphicsScope measuring;
        // The width depends on the texts, so fitting comes after the last label is added and
        // before the rectangles are read for probing.
        FitSymbolWidth(measuring.Get(), &symbol);
    }
    const auto* title =
        static_cast<const CGOStdPrimitiveTitle*>(symbol.FindGraphic(CGOStdPrimitiveTitle::kKind));
    ASSERT_NE(title, nullptr);
    const auto inputs = symbol.GetConnectorLabels(true);
    const auto outputs = symbol.GetConnectorLabels(false);
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 1u);
    const CGOPrimitiveElement* group = symbol.FindGraphic(CGOStdPrimitiveInputGroupLabel::kKind);
    ASSERT_NE(group, nullptr);
    for (float s : kLookScales)
    {
        SCOPED_TRACE(s);
        const platform::RectF body = symbol.FindBackground()->GetRect();
        // Leaves a margin of one unit on each side, matching the offset of {1, 1} used for
        // drawing. Rounding up keeps a fractional size from cutting off the last pixel column or
        // row.
        platform::Bitmap image(int32_t(std::ceil((body.Width + 2) * s)),
                               int32_t(std::ceil((body.Height + 2) * s)));
        {
            // The inner block ends the drawing object before pixels are read from the bitmap.
            platform::Graphics graphics(&image);
            symbol.DrawGraphics(&graphics, s, {1, 1}, false);
        }
        // Takes a point in symbol units, adds the same margin of 1 and cuts to a whole pixel. At
        // scale 4, x = 2.6 becomes 14.4 and reads column 14.
        const auto probe = [&](float x, float y)
        { return image.GetPixel(int32_t((x + 1) * s), int32_t((y + 1) * s)); };
        // The title bar under the badge's right end, and (where the badge is wide enough in
        // pixels for its edge to stay clear) the badge left of its text.
        const platform::RectF bar = title->GetRect();
        EXPECT_EQ(probe(bar.X + 2.6f, bar.Y + 0.05f), Colour("ColorPrimitiveTitleBackground"));
        // The probe is 0.25 units inside a badge that starts at 0.2. That is one pixel at scale 4,
        // where a smoothed edge could tint it, and two pixels at scale 8.
        if (s >= 8)
        {
            EXPECT_EQ(probe(bar.X + 0.45f, bar.Y + 0.75f),
                      Colour("ColorPrimitiveTitle32BitBackground"));
        }
        // Tabs on their square edges, clear of their texts: a tab of a clear colour shows the
        // body through it.
        const uint32_t bodyColour = Colour("ColorPrimitiveBackground");
        const auto expectTab = [&](float x, float y, const char* key)
        {
            const uint32_t colour = Colour(key);
            // The top byte of the colour is its alpha. Opaque tabs must show their own colour and
            // clear ones the body's; a partly transparent one would give a blend, so it is not
            // compared.
            const uint32_t alpha = colour >> 24;
            if (alpha == 0xff || alpha == 0)
            {
                EXPECT_EQ(probe(x, y), alpha == 0xff ? colour : bodyColour) << key;
            }
        };
        // The probe points lie close to the outer edge, left for inputs and right for outputs,
        // because the tabs are rounded on the side towards the body's middle.
        const platform::RectF in = inputs.front()->GetRect();
        expectTab(in.X + 0.3f, in.Y + 0.2f, "ColorPrimitiveInputLabelEnabledBackground");
        const platform::RectF out = outputs.front()->GetRect();
        expectTab(out.X + out.Width - 0.3f, out.Y + 0.2f,
                  "ColorPrimitiveOutputLabelEnabledBackground");
        const platform::RectF pair = group->GetRect();
        expectTab(pair.X + 0.2f, pair.Y + 0.2f, "ColorPrimitiveInputGroupLabelBackground");
    }
}

} // namespace
