// The component bodies drawn through a recording graphics: shapes, fills in the variant's
// colours (a variant out of range as the first), shadows, the property icon's tab and letter,
// the in/out captions, the inline steps and texts, and the trigger button.

#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInOutPrimitiveBackground.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOTriggerPrimitiveButton.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/RecordingGraphics.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using Kind = platform::RecordingGraphics::Kind;
using Records = std::vector<platform::RecordingGraphics::Record>;

// In grid units. At kScale it becomes the pixel rectangle (10, 20, 60, 40), so its right edge is
// at 70 and its bottom edge at 60; the pixel numbers in the tests come from these.
const platform::RectF kBody{1, 2, 6, 4};
constexpr float kScale = 10;

// Draws the object or its shadow into a fresh recorder. With shadow set, the object must be a
// CGOPrimitiveBackground: the cast is not checked, so passing another kind, such as the trigger
// button, would be undefined behaviour.
Records DrawRecords(CGraphicsObj& object, bool shadow = false)
{
    platform::RecordingGraphics graphics;
    if (shadow)
        static_cast<CGOPrimitiveBackground&>(object).DrawShadowIfVisible(&graphics, kScale, {0, 0});
    else
        object.Draw(&graphics, kScale, {0, 0});
    return graphics.GetRecords();
}

platform::RectF Bounds(const platform::GraphicsPath& path)
{
    platform::RectF bounds;
    path.GetBounds(&bounds);
    return bounds;
}

// One body under test: how to make it, and the style keys of the colours its fill and its shadow
// must use. A factory is kept instead of an object so that each test gets a new, visible one.
struct Body
{
    std::function<std::unique_ptr<CGOPrimitiveBackground>()> make;
    const char* fill;
    const char* shadow;
};

// The number passed to a constructor picks the colour keys. The in/out body with 7 and the inline
// body with -1 have no variant of their own and expect the first variant's colours. Captions are
// empty here so that a body draws its fill and nothing more.
const Body kBodies[] = {
    {[] { return std::make_unique<CGOStdPrimitiveBackground>(kBody); }, "ColorPrimitiveBackground",
     "ColorPrimitiveShadow"},
    {[] { return std::make_unique<CGOEditPrimitiveBackground>(3, kBody); },
     "ColorDspPrimitiveBackground", "ColorDspPrimitiveShadow"},
    {[] { return std::make_unique<CGOEditPrimitiveBackground>(9, kBody); },
     "ColorEditPrimitiveBackground", "ColorEditPrimitiveShadow"},
    {[] { return std::make_unique<CGOInOutPrimitiveBackground>(2, "", kBody); },
     "ColorInOutPrimitiveGoalBackground", "ColorInOutPrimitiveGoalShadow"},
    {[] { return std::make_unique<CGOInOutPrimitiveBackground>(7, "", kBody); },
     "ColorInOutPrimitiveModuleIOBackground", "ColorInOutPrimitiveModuleIOShadow"},
    {[] { return std::make_unique<CGORoundPrimitiveBackground>(1, "", kBody); },
     "ColorRoundPrimitiveStreamBackground", "ColorRoundPrimitiveStreamShadow"},
    {[] { return std::make_unique<CGOInlinePrimitiveBackground>(2, "", kBody); },
     "ColorInlinePrimitiveRuleBackground", "ColorInlinePrimitiveRuleShadow"},
    {[] { return std::make_unique<CGOInlinePrimitiveBackground>(-1, "", kBody); },
     "ColorInlinePrimitiveGrayBackground", "ColorInlinePrimitiveGrayShadow"},
};

class PrimitiveBackgrounds : public testing::Test
{
protected:
    // The style is one shared object, so it is reset before and after each test; otherwise offsets
    // read from one test's settings file would carry over into the next.
    void SetUp() override { GetSchematicStyle().ResetForTest(); }
    void TearDown() override { GetSchematicStyle().ResetForTest(); }
    // Writes both offsets to the settings file and then resets the style, in that order, so that
    // the next use reads the new values. A failed write ends this helper but not the test that
    // called it.
    void SetShadowOffsets(const char* x, const char* y)
    {
        CreateFolderPath(GetSettingsFolder());
        ASSERT_TRUE(
            WriteTextFile(GetSchematicSettingsPath(), std::string("ColorPrimitiveShadowX = ") + x +
                                                          "\nColorPrimitiveShadowY = " + y + "\n"));
        GetSchematicStyle().ResetForTest();
    }

    // Being a member, it is in place before SetUp and lasts until after TearDown, so the resets
    // and the written settings file all fall within its lifetime.
    ScopedUserFolders m_folders;
};

} // namespace

TEST_F(PrimitiveBackgrounds, FillInTheVariantsColourAndShadowMovedByTheOffsets)
{
    for (const Body& body : kBodies)
    {
        auto background = body.make();
        SCOPED_TRACE(testing::Message() << background->GetKind() << " " << body.fill);
        EXPECT_TRUE(background->IsBackground());
        Records records = DrawRecords(*background);
        // One record: without a caption or a property icon there is nothing to draw after the
        // fill.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, Kind::Fill);
        EXPECT_EQ(records[0].color.GetValue(), GetSchematicColourByKey(body.fill));
        const platform::RectF filled = Bounds(records[0].path);
        EXPECT_NEAR(filled.X, 10, 0.01);
        EXPECT_NEAR(filled.Y, 20, 0.01);
        EXPECT_NEAR(filled.Width, 60, 0.01);
        EXPECT_NEAR(filled.Height, 40, 0.01);

        // The default offsets are 0.4 grid units.
        records = DrawRecords(*background, true);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].color.GetValue(), GetSchematicColourByKey(body.shadow));
        // An offset of 0.4 units is 4 pixels at scale 10, so the shadow starts at 10 + 4 = 14 and
        // 20 + 4 = 24.
        EXPECT_NEAR(Bounds(records[0].path).X, 14, 0.01);
        EXPECT_NEAR(Bounds(records[0].path).Y, 24, 0.01);
        // A hidden body must not leave its shadow behind, although the shadow is drawn by a
        // separate call.
        background->SetVisible(false);
        EXPECT_TRUE(DrawRecords(*background, true).empty());
    }
}

TEST_F(PrimitiveBackgrounds, NoShadowWhenBothOffsetsAreZero)
{
    SetShadowOffsets("0", "0");
    for (const Body& body : kBodies)
        EXPECT_TRUE(DrawRecords(*body.make(), true).empty());
    // One offset that is not zero is enough to bring the shadow back.
    SetShadowOffsets("0", "0.5");
    for (const Body& body : kBodies)
        EXPECT_EQ(DrawRecords(*body.make(), true).size(), 1u);
}

TEST_F(PrimitiveBackgrounds, PropertyIconAddsATabAndItsLetter)
{
    CGOStdPrimitiveBackground background(kBody);
    background.SetPropertyIcon(true);
    // The icon box: 2.8 x 2.5 grid units centred on the right end of the bottom edge.
    EXPECT_EQ(background.GetPropertyIconRect(kScale, {0, 0}),
              (platform::RectF{70 - 28, 60 - 12.5f, 28, 25}));
    const Records records = DrawRecords(background);
    // Still two records: the tab is part of the body's own path, filled in one go, and the letter
    // is the second.
    ASSERT_EQ(records.size(), 2u);
    const platform::RectF body = Bounds(records[0].path);
    // The filled path now reaches down to the lower side of the icon box, 72.5, where the body
    // alone would end at 60.
    EXPECT_NEAR(body.Y + body.Height, 72.5f, 0.5f);
    EXPECT_EQ(records[1].kind, Kind::Stroke);
    EXPECT_EQ(records[1].color.GetValue(), GetSchematicColourByKey("ColorPrimitivePropertyIcon"));
    EXPECT_FLOAT_EQ(records[1].penWidth, 1.8f);
    // The letter's stem starts below the body's bottom edge.
    const platform::RectF letter = Bounds(records[1].path);
    // The letter stays in the part of the tab that sticks out, between 60 and 72.5.
    EXPECT_GT(letter.Y, 60);
    EXPECT_LT(letter.Y + letter.Height, 72.5f);
}

TEST_F(PrimitiveBackgrounds, SystemPinsAreRoundOnTheLeftOnly)
{
    CGOInOutPrimitiveBackground system(1, "", kBody);
    CGOInOutPrimitiveBackground plain(0, "", kBody);
    platform::GraphicsPath round;
    system.AddShapeToPath(round, kScale, {0, 0});
    platform::GraphicsPath square;
    plain.AddShapeToPath(square, kScale, {0, 0});
    // The probe lies half a pixel inside the top left corner (10, 20). Rounding cuts that corner
    // off the path, while the matching point at the top right, (69.5, 20.5), is still inside.
    EXPECT_FALSE(round.IsVisible(10.5f, 20.5f));
    EXPECT_TRUE(round.IsVisible(69.5f, 20.5f));
    EXPECT_TRUE(square.IsVisible(10.5f, 20.5f));
}

TEST_F(PrimitiveBackgrounds, CaptionsAndInlineTextsAndSteps)
{
    CGOInOutPrimitiveBackground caption(0, "In", kBody);
    Records records = DrawRecords(caption);
    // A caption that is not empty adds one text record after the fill.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, Kind::Text);
    EXPECT_EQ(records[1].color.GetValue(),
              GetSchematicColourByKey("ColorInOutPrimitiveModuleIOText"));
    // These two texts are drawn as a step line instead of as letters. The match depends on case:
    // "b2t" further down comes out as ordinary text.
    for (const char* step : {"B2T", "B2F"})
    {
        SCOPED_TRACE(step);
        CGOInlinePrimitiveBackground inlineBody(1, step, kBody);
        records = DrawRecords(inlineBody);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].kind, Kind::Stroke);
        EXPECT_FLOAT_EQ(records[1].penWidth, 2);
        const auto& points = records[1].path.GetPoints();
        // Four points make the step: along one level, up or down, and along the other. Y grows
        // downwards, so a rising step ends with a smaller Y than it began with.
        ASSERT_EQ(points.size(), 4u);
        // Rising: the step's right half is higher.
        EXPECT_EQ(points[3].Y < points[0].Y, std::string(step) == "B2T");
    }
    CGOInlinePrimitiveBackground text(0, "b2t", kBody);
    records = DrawRecords(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].kind, Kind::Text);
}

TEST_F(PrimitiveBackgrounds, TriggerButtonIsARoundedBoxWithABorder)
{
    CGOTriggerPrimitiveButton button(kBody);
    const Records records = DrawRecords(button);
    // The fill comes first and the border second, so that the border is not covered.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].color.GetValue(),
              GetSchematicColourByKey("ColorTriggerPrimitiveButtonBackground"));
    EXPECT_EQ(records[1].color.GetValue(),
              GetSchematicColourByKey("ColorTriggerPrimitiveButtonBorder"));
    EXPECT_FLOAT_EQ(records[1].penWidth, 2);
}
