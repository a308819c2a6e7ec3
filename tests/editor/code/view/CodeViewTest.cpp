// The code views' fixed colours, line colours by flags, margin markers and numbers (drawn into
// an image and probed), and the line flags kept with the editor's state.
#include "editor/code/MultiLineEditor.h"
#include "editor/code/view/CodeViewColors.h"
#include "editor/code/view/LineFlags.h"
#include "editor/code/view/LineMargin.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/TextBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

// Checks the colours, line flags and margin of the code views against fixed values and against
// pixels of drawn images. Colour values here have red in the lowest byte, and FixedArgb converts
// them to the ARGB form that drawing and probing use. Margins are painted into a bitmap, then
// searched with Near, CountNear and AnyNear, which allow a tolerance per channel. The flag tests
// move flags from a buffer to a map and back, then through an editor's state. The last test paints
// a whole editor and looks for the error marker in the right row.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

// It serves twice: as the colour lookup passed to the margin code, and as the source of the
// expected values, so both sides use the same table.
uint32_t FixedArgb(int index)
{
    return ColorRefToArgb(GetFixedColor(index));
}

TEST(CodeViewColors, FixedDefaultsAsWindowsColourValues)
{
    // An index with no colour of its own is no error: 26 and -1 both give plain red.
    struct Case
    {
        int index;
        uint32_t color;
    } cases[] = {
        {kCodeColorBackground, Rgb(255, 255, 255)},
        {kCodeColorText, Rgb(0, 0, 0)},
        {kCodeColorMarginBackground, Rgb(248, 248, 248)},
        {kCodeColorMarginText, Rgb(200, 200, 200)},
        {kCodeColorSelectionBackground, Rgb(50, 105, 195)},
        {kCodeColorWarningMarkerBackground, Rgb(220, 220, 0)},
        {kCodeColorErrorMarkerBackground, Rgb(220, 0, 0)},
        {kCodeColorCurrentLineBackground, Rgb(230, 250, 255)},
        {kCodeColorErrorLineText, kNoColor},
        {kCodeColorNumberedBookmarkLineBackground, Rgb(240, 240, 240)},
        {kCodeColorNumberedBookmarkLineText, kNoColor},
        {26, Rgb(255, 0, 0)},
        {-1, Rgb(255, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFixedColor(c.index), c.color) << c.index;
    // Red and blue change places and the alpha byte is filled: 50, 105, 195 are 0x32, 0x69, 0xC3,
    // so red moves from the lowest byte to the third and the result is 0xFF3269C3.
    EXPECT_EQ(ColorRefToArgb(Rgb(50, 105, 195)), 0xFF3269C3u);
}

// Each row with two flags pairs a group with the one that ranks next, so the rows together fix the
// whole order: error, warning, information, plain bookmark, numbered bookmark. Without flags both
// indexes are -1.
TEST(CodeViewColors, LineColoursFollowTheFlagsInOrderOfPrecedence)
{
    struct Case
    {
        uint32_t flags;
        int background;
        int text;
    } cases[] = {
        {0, -1, -1},
        {0x00000001 | 0x00000100, kCodeColorErrorLineBackground, kCodeColorErrorLineText},
        {0x00000100 | 0x00010000, kCodeColorWarningLineBackground, kCodeColorWarningLineText},
        {0x00010000 | 0x80000000, kCodeColorInfoLineBackground, kCodeColorInfoLineText},
        {0x80000000 | 0x00400000, kCodeColorBookmarkLineBackground, kCodeColorBookmarkLineText},
        {0x00400000, kCodeColorNumberedBookmarkLineBackground, kCodeColorNumberedBookmarkLineText},
    };
    for (const Case& c : cases)
    {
        const LineColorIndexes indexes = GetLineColorIndexes(c.flags);
        EXPECT_EQ(indexes.background, c.background) << std::hex << c.flags;
        EXPECT_EQ(indexes.text, c.text) << std::hex << c.flags;
    }
}

// The bookmark's number follows from its bit: bit 23 shows 2 and bit 24 shows 3. With several
// numbered bits the lowest wins, so 23 and 26 together show 2. A plain bookmark hides the number
// of a numbered one. An error sets the colours but keeps the number, giving "3!".
TEST(LineMargin, MarkersOfEachFlagGroup)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool present;
        int background;
        int text;
        const char* label;
    } cases[] = {
        {"none", 0, false, -1, -1, ""},
        {"error 0 and bookmark 3", 0x1u | (1u << 24), true, kCodeColorErrorMarkerBackground,
         kCodeColorErrorMarkerText, "3!"},
        {"the plain bookmark", 0x80000000u, true, kCodeColorBookmarkMarkerBackground,
         kCodeColorBookmarkMarkerText, ""},
        {"the plain and a numbered bookmark", 0x80000000u | (1u << 25), true,
         kCodeColorBookmarkMarkerBackground, kCodeColorBookmarkMarkerText, ""},
        {"the lowest numbered bookmark", (1u << 23) | (1u << 26), true,
         kCodeColorBookmarkMarkerBackground, kCodeColorBookmarkMarkerText, "2"},
        {"information and a warning", 0x00020000u | 0x00000200u, true,
         kCodeColorWarningMarkerBackground, kCodeColorWarningMarkerText, "??"},
        {"information", 0x00100000u, true, kCodeColorInfoMarkerBackground, kCodeColorInfoMarkerText,
         "?"},
    };
    for (const Case& c : cases)
    {
        const LineMarker marker = GetLineMarker(c.flags, FixedArgb);
        EXPECT_EQ(marker.present, c.present) << c.what;
        EXPECT_EQ(marker.label, c.label) << c.what;
        // A row without a marker has -1 for both colours, which FixedArgb would turn into red, so
        // the colours are compared only for a marker that is present.
        if (c.present)
        {
            EXPECT_EQ(marker.background, FixedArgb(c.background)) << c.what;
            EXPECT_EQ(marker.text, FixedArgb(c.text)) << c.what;
        }
    }
}

TEST(LineMargin, NumbersAreFilledWithZerosToTheDigitCount)
{
    EXPECT_EQ(GetLineNumberDigits(5), 2);
    EXPECT_EQ(GetLineNumberDigits(0), 2);
    EXPECT_EQ(GetLineNumberDigits(99), 2);
    EXPECT_EQ(GetLineNumberDigits(100), 3);
    EXPECT_EQ(GetLineNumberDigits(1000), 4);
    EXPECT_EQ(FormatLineNumber(8, 2), "09");
    EXPECT_EQ(FormatLineNumber(0, GetLineNumberDigits(1000)), "0001");
    EXPECT_EQ(FormatLineNumber(99, 2), "100");
    EXPECT_FLOAT_EQ(GetLineMarginWidth(true, 8, 2), 28);
    EXPECT_FLOAT_EQ(GetLineMarginWidth(true, 7.8f, 4), 38);
    EXPECT_FLOAT_EQ(GetLineMarginWidth(false, 8, 2), 4);
}

bool Near(uint32_t pixel, uint32_t argb, int tolerance)
{
    // Only the three colour bytes are compared, so alpha plays no part. The bytes are converted to
    // int before subtracting, because an unsigned difference such as 10 - 12 would wrap to a huge
    // value.
    for (int shift : {0, 8, 16})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((argb >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The pixels of the area within the tolerance of the colour.
int CountNear(const platform::Bitmap& image, int left, int top, int right, int bottom,
              uint32_t argb, int tolerance)
{
    int count = 0;
    // The right and bottom edges are excluded, so areas that share an edge have no pixel in
    // common.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += Near(image.GetPixel(x, y), argb, tolerance) ? 1 : 0;
    return count;
}

bool AnyNear(const platform::Bitmap& image, int left, int top, int right, int bottom, uint32_t argb,
             int tolerance)
{
    return CountNear(image, left, top, right, bottom, argb, tolerance) > 0;
}

// A margin of 40 x 16 pixels, characters 8 wide: the margin proper is 32 wide, a strip of 8
// keeps the line's background.
platform::Bitmap DrawMargin(int32_t line, uint32_t flags, int32_t lineCount = 20)
{
    platform::Bitmap image(40, 16);
    platform::Graphics graphics(&image);
    const platform::Font font("Courier New", 13);
    LineMarginView view;
    view.charWidth = 8;
    view.lineCount = lineCount;
    // The digits follow from the line count, so the default of 20 lines gives 2.
    view.digits = GetLineNumberDigits(lineCount);
    view.flags = flags;
    // White differs from the margin's background of 248 by 7 in each channel. Probes with a
    // tolerance of 2 can therefore tell the strip from the margin proper.
    view.lineBackground = 0xFFFFFFFF;
    // The view holds only the font's address, so the font has to live until the margin is drawn.
    view.font = &font;
    view.color = FixedArgb;
    DrawLineMargin(graphics, {0, 0, 40, 16}, line, view);
    return image;
}

TEST(LineMargin, ALineNumberInTheMarginColours)
{
    const platform::Bitmap image = DrawMargin(8, 0);
    EXPECT_TRUE(Near(image.GetPixel(1, 1), FixedArgb(kCodeColorMarginBackground), 2));
    EXPECT_TRUE(Near(image.GetPixel(31, 8), FixedArgb(kCodeColorMarginSeparator), 2));
    EXPECT_TRUE(Near(image.GetPixel(36, 8), 0xFFFFFFFF, 2)) << "the strip keeps the line's";
    // The digits, in the margin text colour; no marker.
    EXPECT_TRUE(AnyNear(image, 2, 0, 30, 16, FixedArgb(kCodeColorMarginText), 12));
    // A wide tolerance makes an absence harder to pass: even a pixel that is only roughly red
    // fails the test.
    EXPECT_FALSE(AnyNear(image, 0, 0, 40, 16, FixedArgb(kCodeColorErrorMarkerBackground), 40));
}

TEST(LineMargin, MarkersAreCirclesInTheirGroupsColours)
{
    // The circle's square: 14.4 pixels at the right of the margin proper (x 15.6 to 30, y 0
    // to 14.4).
    struct Case
    {
        uint32_t flags;
        int color;
    } cases[] = {
        {0x1u | (1u << 24), kCodeColorErrorMarkerBackground},
        {0x80000000u, kCodeColorBookmarkMarkerBackground},
        {0x00020000u | 0x00000200u, kCodeColorWarningMarkerBackground},
    };
    for (const Case& c : cases)
    {
        // A full circle of 14.4 pixels across covers about 163 pixels (pi times 7.2 squared), so
        // the 40 asked for below leave ample room for the label and the blended edge.
        const platform::Bitmap image = DrawMargin(8, c.flags);
        // The label covers part of the circle.
        EXPECT_GE(CountNear(image, 16, 0, 30, 14, FixedArgb(c.color), 8), 40)
            << std::hex << c.flags;
        // The circle begins at 15.6, so columns 0 to 14 must hold none of its colour.
        EXPECT_EQ(CountNear(image, 0, 0, 15, 16, FixedArgb(c.color), 8), 0) << std::hex << c.flags;
        EXPECT_TRUE(Near(image.GetPixel(3, 7), FixedArgb(kCodeColorMarginBackground), 2));
    }
    // The error marker's label in its text colour, inside the circle.
    const platform::Bitmap error = DrawMargin(8, 0x1u | (1u << 24));
    EXPECT_TRUE(AnyNear(error, 16, 0, 30, 14, FixedArgb(kCodeColorErrorMarkerText), 30));
}

TEST(LineMargin, ALinePastTheLineCountShowsItsNumber)
{
    // The line carries an error flag but lies past the count of 20. The number is drawn and the
    // flag is ignored, so no red may appear.
    const platform::Bitmap image = DrawMargin(25, 0x1u, 20);
    EXPECT_FALSE(AnyNear(image, 0, 0, 40, 16, FixedArgb(kCodeColorErrorMarkerBackground), 40));
    EXPECT_TRUE(AnyNear(image, 2, 0, 30, 16, FixedArgb(kCodeColorMarginText), 12));
}

TEST(LineMargin, AHiddenMarginOnlyFillsTheLinesBackground)
{
    platform::Bitmap image(40, 16);
    platform::Graphics graphics(&image);
    LineMarginView view;
    // No font is set for this view: a hidden margin draws no text. The probes use the places where
    // a shown margin has its background and its separator.
    view.marginShown = false;
    view.charWidth = 8;
    view.lineBackground = FixedArgb(kCodeColorErrorLineBackground);
    view.color = FixedArgb;
    DrawLineMargin(graphics, {0, 0, 40, 16}, 0, view);
    EXPECT_TRUE(Near(image.GetPixel(1, 1), FixedArgb(kCodeColorErrorLineBackground), 1));
    EXPECT_TRUE(Near(image.GetPixel(31, 8), FixedArgb(kCodeColorErrorLineBackground), 1));
}

TEST(LineFlags, SavedAndRestoredWithTheBuffer)
{
    platform::TextBuffer buffer;
    buffer.SetText("a\r\nb\r\nc\r\nd");
    buffer.SetLineFlags(0, 0x1u | (1u << 24));
    buffer.SetLineFlags(2, 0x80000000u);
    std::map<int32_t, int32_t> flags;
    SaveLineFlags(buffer, flags);
    // Only lines with flags get an entry, so 1 and 3 are absent. The map holds signed values, and
    // the casts bring the flag with the top bit into that form.
    EXPECT_EQ(flags, (std::map<int32_t, int32_t>{{0, int32_t(0x1u | (1u << 24))},
                                                 {2, int32_t(0x80000000u)}}));

    platform::TextBuffer other;
    other.SetText("w\r\nx\r\ny\r\nz");
    other.SetLineFlags(3, 0x100);
    EXPECT_TRUE(RestoreLineFlags(other, flags));
    std::map<int32_t, int32_t> restored;
    SaveLineFlags(other, restored);
    EXPECT_EQ(restored, flags);

    // An empty map leaves every line without flags and no bookmark.
    EXPECT_FALSE(RestoreLineFlags(other, {}));
    // The map is emptied first, so an entry found after the save can only come from the buffer.
    restored.clear();
    SaveLineFlags(other, restored);
    EXPECT_TRUE(restored.empty());
    // Lines the buffer does not have are passed over.
    EXPECT_FALSE(RestoreLineFlags(other, {{9, 0x4}, {-1, 0x4}}));
    SaveLineFlags(other, restored);
    EXPECT_TRUE(restored.empty());
}

// Setting a state puts its markers on the lines and getting it reads them back, so the map has to
// survive the round trip unchanged.
TEST(LineFlags, TravelWithTheEditorsState)
{
    CMultiLineEditor editor(nullptr);
    CMultiLineStateData state;
    state.text = "a\r\nb\r\nc";
    state.markers = {{0, int32_t(0x1u | (1u << 24))}, {2, int32_t(0x80000000u)}};
    editor.SetState(state);
    EXPECT_TRUE(editor.HasBookmarks());
    CMultiLineStateData saved;
    editor.GetState(saved);
    EXPECT_EQ(saved.markers, state.markers);
    EXPECT_TRUE(saved.IsSameAs(state));

    // The text stays the same here, so the flags and the bookmark state must be cleared by the
    // empty map alone.
    state.markers.clear();
    editor.SetState(state);
    EXPECT_FALSE(editor.HasBookmarks());
    editor.GetState(saved);
    EXPECT_TRUE(saved.markers.empty());
}

TEST(CodeEditorMargin, TheErrorLineShowsTheErrorMarkerInTheDrawnMargin)
{
    CMultiLineEditor editor(nullptr);
    CMultiLineStateData state;
    state.text = "a\r\nb\r\nc";
    editor.SetState(state);
    editor.SetErrorLine(1);
    // The font comes before painting and measuring, because the character width and line height
    // used below depend on it.
    editor.SetFont("Courier New", 13);
    platform::Bitmap image(200, 100);
    platform::Graphics graphics(&image);
    editor.PaintLines(graphics, {0, 0, 200, 100});
    const float width = editor.GetMarginWidth();
    // Three lines still get the smallest digit count, 2, which must agree with the width the
    // editor reports.
    EXPECT_FLOAT_EQ(width, GetLineMarginWidth(true, editor.GetCharWidth(), 2));
    const int lineHeight = int(editor.GetLineHeight());
    const uint32_t red = FixedArgb(kCodeColorErrorMarkerBackground);
    // The error line is 1, counted from 0, so red belongs in the second band only. Searching the
    // bands above and below as well shows that the marker stays within its own line.
    EXPECT_FALSE(AnyNear(image, 0, 0, int(width), lineHeight, red, 30));
    EXPECT_TRUE(AnyNear(image, 0, lineHeight, int(width), 2 * lineHeight, red, 30));
    EXPECT_FALSE(AnyNear(image, 0, 2 * lineHeight, int(width), 3 * lineHeight, red, 30));
}

} // namespace
