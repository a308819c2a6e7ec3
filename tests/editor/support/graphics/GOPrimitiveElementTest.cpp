/*
 * Checks the parts of a component as plain objects, without drawing them: their kind codes, which
 * of them count as backgrounds, what they keep from their constructors, and where titles and
 * labels place themselves. Sizes that depend on text are asked for through a fake measurer,
 * installed for the length of a test, so they do not vary with the fonts of the machine. The last
 * test covers the shortening of label texts, with a callback that decides by length alone what
 * fits.
 */
#include "editor/support/FakeTextMeasurer.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInOutPrimitiveBackground.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "editor/support/graphics/GOTriggerPrimitiveButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(GOPrimitiveElement, KindsAndBackgroundTest)
{
    const platform::RectF rect{1, 2, 3, 4};
    struct Case
    {
        // Owning pointers make a case impossible to copy, so the table is built in place and the
        // loop below takes its entries by reference.
        std::unique_ptr<CGOPrimitiveElement> object;
        int kind;
        bool background;
    };
    // Being a background does not follow from the position in a group of codes alone: 2100 is one
    // and its neighbours 2101 and 2102 are not, and the trigger button is not one although it has
    // 2500 to itself.
    Case cases[] = {
        {std::make_unique<CGOStdPrimitiveBackground>(rect), 2001, true},
        {std::make_unique<CGOStdPrimitiveInputGroupLabel>(0u, 1u, "g"), 2003, false},
        {std::make_unique<CGOStdPrimitiveOutputGroupLabel>(0u, 1u, "g"), 2004, false},
        {std::make_unique<CGOStdPrimitiveInputLabel>(0u, "l", 0.0f), 2006, false},
        {std::make_unique<CGOStdPrimitiveOutputLabel>(0u, "l", 0.0f), 2007, false},
        {std::make_unique<CGOStdPrimitiveTitle>(rect, "t", true), 2008, false},
        {std::make_unique<CGOEditPrimitiveBackground>(0, rect), 2100, true},
        {std::make_unique<CGOEditPrimitiveEditArea>(0, rect), 2101, false},
        {std::make_unique<CGOEditPrimitiveDragArea>(rect), 2102, false},
        {std::make_unique<CGOInlinePrimitiveBackground>(0, "t", rect), 2200, true},
        {std::make_unique<CGORoundPrimitiveBackground>(0, "t", rect), 2300, true},
        {std::make_unique<CGOInOutPrimitiveBackground>(0, "t", rect), 2400, true},
        {std::make_unique<CGOTriggerPrimitiveButton>(rect), 2500, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.object->GetKind(), c.kind);
        EXPECT_EQ(c.object->IsBackground(), c.background) << c.kind;
        EXPECT_TRUE(c.object->IsVisible()) << c.kind;
    }
}

TEST(GOPrimitiveElement, ShapesKeepTheirRectangleKindAndText)
{
    const platform::RectF rect{0.5f, 1, 3, 2};
    CGOInlinePrimitiveBackground inlineBackground(1, ">>", rect);
    EXPECT_EQ(inlineBackground.GetRect(), rect);
    EXPECT_EQ(inlineBackground.GetStyle(), 1);
    EXPECT_EQ(inlineBackground.GetText(), ">>");
    CGOEditPrimitiveBackground edit(4, rect);
    EXPECT_EQ(edit.GetEditKind(), 4);
    EXPECT_EQ(edit.GetRect(), rect);
    CGOEditPrimitiveEditArea area(2, rect);
    // The edit area and the trigger button are given no text when they are made, and report an
    // empty one.
    EXPECT_EQ(area.GetText(), "");
    CGOTriggerPrimitiveButton button(rect);
    EXPECT_EQ(button.GetText(), "");
    CGOStdPrimitiveBackground background(rect);
    EXPECT_FALSE(background.HasPropertyIcon());
}

TEST(GOStdPrimitiveTitle, HeightIsFixed)
{
    CGOStdPrimitiveTitle title({0, 0, 9, 0}, "Name", true);
    // The height passed in is ignored: 0 here and 7 below both become 1.5, while position and
    // width are kept.
    EXPECT_EQ(title.GetRect(), (platform::RectF{0, 0, 9, 1.5f}));
    EXPECT_TRUE(title.SetRect({1, 2, 12, 7}));
    EXPECT_EQ(title.GetRect(), (platform::RectF{1, 2, 12, 1.5f}));
    // Every layout call reports a change: the title places its text again.
    EXPECT_TRUE(title.SetRect({1, 2, 12, 3}));
}

TEST(GOStdPrimitiveTitle, MeasuresTextPlusMargin)
{
    FakeTextMeasurer measurer;
    // Declared after the measurer, so it is removed first and the installed pointer never outlives
    // the object it points to.
    ScopedTextMeasurer scope(&measurer);
    CGOStdPrimitiveTitle plain({0, 0, 9, 0}, "Name", true);
    CGOStdPrimitiveTitle badge({0, 0, 9, 0}, "Name", false);
    // The constructor's flag changes the margin: the same text needs 3.0 units with true and 5.0
    // with false.
    EXPECT_FLOAT_EQ(plain.MeasureSize(measurer.Graphics(), 0, 0).Width, 3.0f);
    EXPECT_EQ(measurer.lastFont, ITextMeasurer::Font::kTitle);
    EXPECT_FLOAT_EQ(badge.MeasureSize(measurer.Graphics(), 0, 0).Width, 5.0f);
}

TEST(GOStdPrimitiveLabel, PlacesItselfOnItsRows)
{
    // Rows are 2 units apart and the first label starts at 2.2, so row 3 gives 2.2 + 3 * 2 = 8.2.
    // The height is 1.6, which leaves 0.4 between rows. The centre width is stored but does not
    // move the rectangle, and the label's own width starts at 0.
    struct Case
    {
        unsigned row;
        float centreWidth;
        platform::RectF rect;
    } cases[] = {
        {0, 0, {0, 2.2f, 0, 1.6f}},
        {3, 2, {0, 8.2f, 0, 1.6f}},
    };
    for (const Case& c : cases)
    {
        CGOStdPrimitiveInputLabel input(c.row, "In", c.centreWidth);
        EXPECT_EQ(input.GetRect(), c.rect);
        EXPECT_EQ(input.GetRowIndex(), c.row);
        EXPECT_EQ(input.GetCentreWidth(), c.centreWidth);
    }
    // A group covers its rows and the gaps between them: from row 2 it starts at 2.2 + 2 * 2 =
    // 6.2, and three rows are 3 * 2 - 0.4 = 5.6 high.
    CGOStdPrimitiveOutputGroupLabel group(2, 3, "Axis");
    EXPECT_FLOAT_EQ(group.GetRect().Y, 6.2f);
    EXPECT_FLOAT_EQ(group.GetRect().Height, 5.6f);
    EXPECT_EQ(group.GetFirstRowIndex(), 2u);
    EXPECT_EQ(group.GetRowCount(), 3u);
    EXPECT_EQ(group.GetText(), "Axis");
}

TEST(GOStdPrimitiveLabel, MeasuresTextPlusMargin)
{
    FakeTextMeasurer measurer;
    ScopedTextMeasurer scope(&measurer);
    CGOStdPrimitiveOutputLabel label(0, "Out", 0);
    EXPECT_FLOAT_EQ(label.MeasureSize(measurer.Graphics(), 0, 0).Width, 3.25f);
    EXPECT_FLOAT_EQ(label.MeasureSize(measurer.Graphics(), 0, 0).Height,
                    FakeTextMeasurer::kLineHeight);
}

// A text that fits is returned whole. Otherwise the result is the longest beginning that fits
// together with "...", and it is empty if not even one letter with the dots does.
TEST(GOStdPrimitiveLabel, FitLabelTextKeepsTheLongestPrefixThatFitsInFewMeasures)
{
    struct Case
    {
        size_t length;
        size_t widest; // the longest candidate that fits
        std::string expected;
    };
    const std::string letters(1000, 'a');
    // With room for 503 characters, 500 letters and three dots fit. With 4, one letter and the
    // dots do; with 3 they do not, and the dots are not shown alone. Two letters with room for 4
    // stay as they are, without dots.
    const std::vector<Case> cases = {
        {1000, 1000, letters},
        {1000, 503, letters.substr(0, 500) + "..."},
        {1000, 4, "a..."},
        {1000, 3, ""},
        {2, 4, "aa"},
        {5, 4, "a..."},
        {1, 0, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases)
    {
        int measures = 0;
        // The callback stands in for a real measurement: it counts its calls and accepts a
        // candidate by its length.
        const std::string fitted = FitLabelText(letters.substr(0, c.length),
                                                [&](const std::string& candidate)
                                                {
                                                    ++measures;
                                                    return candidate.size() <= c.widest;
                                                });
        EXPECT_EQ(fitted, c.expected) << c.length << " " << c.widest;
        // Halving the range finds one of 1000 lengths in about 10 steps, as 2 to the 10th is 1024,
        // so 12 leaves room for the whole text and an end case. Trying one length after another
        // would go far past it.
        EXPECT_LE(measures, 12) << c.length << " " << c.widest;
    }
}
