/*
 * Checks text in the drawing layer: which installed family a font name resolves to, how large a
 * string measures, where its ink lands and which input is refused. Measure asks for a layout box
 * without drawing, while Draw paints into a fresh bitmap that InkOf reduces to the edges of its
 * ink, so tests compare edges with numbers, with a measured box or with a second picture. Where
 * the amount of layout work matters, RecordingGraphics stands in for the bitmap and reports lines
 * and text laid out. Tests share only the black brush; the expected names and sizes rest on the
 * Liberation and DejaVu families being installed.
 */
#include "DrawTestSupport.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/draw/StringFormat.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace
{

// Fully opaque, because InkOf looks at alpha alone: a translucent brush could leave glyph pixels
// at or under its threshold.
const SolidBrush kBlack(Color(0xFF000000u));

// The pixels with more than a quarter of full coverage, as edges: left and top inside, right
// and bottom outside; all -1 for a picture without ink.
struct Ink
{
    // Right and bottom being outside makes right - left the width: ink in columns 3 to 5 gives
    // left 3, right 6, width 3.
    int left = -1, top = -1, right = -1, bottom = -1;
    // Testing one edge is enough, since InkOf sets all four together and a real left edge is 0 or
    // more.
    bool Empty() const { return left < 0; }
    float CentreX() const { return (left + right) / 2.0f; }
    float CentreY() const { return (top + bottom) / 2.0f; }
};

// Scans the whole picture and grows the box pixel by pixel. Ink at (3, 2) and (5, 4) gives left 3,
// top 2, right 6, bottom 5.
Ink InkOf(const Bitmap& picture)
{
    Ink ink;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (drawtest::Alpha(picture, x, y) > 64)
            {
                // The first pixel has to replace all four edges. Without this, std::min would keep
                // the -1 of left and top, and the result would still count as empty.
                if (ink.Empty())
                    ink = {x, y, x + 1, y + 1};
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

// The flags can only go in through the constructor here, the two alignments through setters;
// callers get their own format and pass its address on.
StringFormat Aligned(StringAlignment horizontal, StringAlignment vertical, int32_t flags = 0)
{
    StringFormat format(flags);
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical);
    return format;
}

// A null format asks for the default layout, and a rectangle without width and height places the
// text around a point. Ink beyond the picture is not seen, so edges never exceed width and height.
// The status check is an EXPECT because ASSERT would need a function returning void.
Ink Draw(const std::string& text, const Font& font, const RectF& rect, const StringFormat* format,
         int width = 200, int height = 100)
{
    Bitmap picture = drawtest::Picture(width, height);
    Graphics graphics(&picture);
    EXPECT_EQ(graphics.DrawString(text, &font, rect, format, &kBlack), Ok);
    return InkOf(picture);
}

// The default rectangle has no size and so sets no limit: the result is the natural size of the
// text. The counters may stay null when a test has no use for them.
RectF Measure(const std::string& text, const Font& font, const RectF& rect = {},
              const StringFormat* format = nullptr, int* characters = nullptr, int* lines = nullptr)
{
    // One pixel is enough of a target, as the box comes from the font, text, rectangle and format;
    // the tests expect boxes far larger than this picture.
    Bitmap picture = drawtest::Picture(1, 1);
    Graphics graphics(&picture);
    RectF box;
    EXPECT_EQ(graphics.MeasureString(text, &font, rect, format, &box, characters, lines), Ok);
    return box;
}

// The share of the free space that goes before the text. With 180 pixels for a box of 30, Center
// shifts by 150 * 0.5 = 75 and Far by 150.
float Fraction(StringAlignment alignment)
{
    return alignment == StringAlignment::Near     ? 0.0f
           : alignment == StringAlignment::Center ? 0.5f
                                                  : 1.0f;
}

} // namespace

// Families ----------------------------------------------------------------------------------

struct FamilyCase
{
    const char* name;
    const char* installed; // empty: not available
    // 0 where the name asks for no particular weight; only a name that carries one, such as "Arial
    // Black", gives a value.
    int weight;
};

class FontFamilies : public testing::TestWithParam<FamilyCase>
{
};

// A family keeps the name it was asked for, with its case, next to the name it resolved to. An
// unresolved one still constructs and reports FontFamilyNotFound instead of throwing.
TEST_P(FontFamilies, ResolveToInstalledFamiliesOrStayInvalid)
{
    const FamilyCase& c = GetParam();
    FontFamily family(c.name);
    EXPECT_EQ(family.GetFamilyName(), c.name);
    EXPECT_EQ(family.GetInstalledName(), c.installed);
    // An empty string starts with its terminator, so the first character tells whether the row
    // expects a family.
    EXPECT_EQ(family.IsAvailable(), *c.installed != 0);
    EXPECT_EQ(family.GetWeight(), c.weight);
    EXPECT_EQ(family.GetLastStatus(), *c.installed != 0 ? Ok : FontFamilyNotFound);
}

// The lower-case rows show that case does not matter, for mapped and for installed names alike.
// "Segoe UI Black" must fail although "Segoe UI" is mapped: a known beginning of a name is not a
// match.
INSTANTIATE_TEST_SUITE_P(Mapped, FontFamilies,
                         testing::Values(FamilyCase{"Arial", "Liberation Sans", 0},
                                         FamilyCase{"Times New Roman", "Liberation Serif", 0},
                                         FamilyCase{"Courier New", "Liberation Mono", 0},
                                         FamilyCase{"arial", "Liberation Sans", 0},
                                         FamilyCase{"Arial Black", "DejaVu Sans", 900},
                                         FamilyCase{"Verdana", "DejaVu Sans", 0},
                                         FamilyCase{"Tahoma", "DejaVu Sans", 0},
                                         FamilyCase{"Segoe UI", "Liberation Sans", 0},
                                         FamilyCase{"Consolas", "DejaVu Sans Mono", 0},
                                         FamilyCase{"Liberation Serif", "Liberation Serif", 0},
                                         FamilyCase{"dejavu sans", "DejaVu Sans", 0},
                                         FamilyCase{"No Such Family", "", 0},
                                         FamilyCase{"Segoe UI Black", "", 0},
                                         FamilyCase{"", "", 0}));

TEST(FontFamilyList, HoldsTheInstalledFamiliesSortedWithoutCase)
{
    const std::vector<std::string> names = FontFamily::GetInstalledFamilyNames();
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                               "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"})
        EXPECT_NE(std::find(names.begin(), names.end(), family), names.end()) << family;
    // Mapped Windows names are not installed families.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Arial"), names.end());
    // The sort key ignores blanks as well as case: "DejaVu Sans Mono" becomes "dejavusansmono" and
    // so comes before "dejavuserif". A key that kept the blanks could order some names
    // differently.
    const auto folded = [](std::string name)
    {
        std::string out;
        // The cast to unsigned char below is needed because std::tolower is undefined for negative
        // values, which a plain char above 127 can have.
        for (char c : name)
            if (c != ' ')
                out += char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    // Strictly less, so the list may not hold a family twice either, not even in two spellings
    // that differ only in case or blanks. Starting at 1 leaves lists of no or one name alone.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(folded(names[i - 1]), folded(names[i]));
}

// Fonts -------------------------------------------------------------------------------------

TEST(Font, KeepsSizeStyleAndFamily)
{
    const FontFamily family("Arial");
    // 12.5 has an exact binary form, so the size can be compared with EXPECT_EQ here and on the
    // clone.
    Font font(&family, 12.5f, FontStyleBold | FontStyleUnderline);
    EXPECT_TRUE(font.IsAvailable());
    EXPECT_EQ(font.GetSize(), 12.5f);
    EXPECT_EQ(font.GetStyle(), FontStyleBold | FontStyleUnderline);
    EXPECT_EQ(font.GetUnit(), Unit::Pixel);
    // Starts as a default family and is overwritten by GetFamily; the name that comes back is the
    // requested "Arial", not the installed one.
    FontFamily copy;
    EXPECT_EQ(font.GetFamily(&copy), Ok);
    EXPECT_EQ(copy.GetFamilyName(), "Arial");
    std::unique_ptr<Font> clone = font.Clone();
    EXPECT_EQ(clone->GetSize(), 12.5f);
    EXPECT_EQ(clone->GetFamily().GetInstalledName(), "Liberation Sans");
    EXPECT_EQ(font.GetLastStatus(), Ok);
}

TEST(Font, UnknownFamilyOrBadSizeIsNotAvailable)
{
    // Construction itself never reports the failure; callers have to ask IsAvailable or
    // GetLastStatus. A height of 0 keeps line arithmetic defined for such a font.
    Font unknown("No Such Family", 12);
    EXPECT_FALSE(unknown.IsAvailable());
    EXPECT_EQ(unknown.GetLastStatus(), FontFamilyNotFound);
    EXPECT_EQ(unknown.GetHeight(), 0);
    // The cast selects the constructor that takes a family pointer, as Font can also be built from
    // a name.
    Font none(static_cast<const FontFamily*>(nullptr), 12);
    EXPECT_FALSE(none.IsAvailable());
    // NaN needs its own case: each ordered comparison with it is false, so a check written as size
    // <= 0 would let it through. The family is valid here, so the status can only come from the
    // size.
    for (float size : {0.0f, -3.0f, std::nanf(""), INFINITY})
    {
        Font font("Arial", size);
        EXPECT_FALSE(font.IsAvailable()) << size;
        EXPECT_EQ(font.GetLastStatus(), InvalidParameter) << size;
    }
}

TEST(Font, UnknownFamilyDrawsAndMeasuresNothing)
{
    Font font("No Such Family", 20);
    Bitmap picture = drawtest::Picture(100, 40);
    Graphics graphics(&picture);
    // Drawing reports InvalidParameter, not the FontFamilyNotFound that the font itself holds.
    EXPECT_EQ(graphics.DrawString("Text", &font, RectF{0, 0, 100, 40}, nullptr, &kBlack),
              InvalidParameter);
    EXPECT_TRUE(InkOf(picture).Empty());
    // The outputs start with values that are not zero, so the checks below prove that a failing
    // call clears them rather than leaving them untouched.
    RectF box{1, 2, 3, 4};
    int characters = 7, lines = 7;
    EXPECT_EQ(graphics.MeasureString("Text", &font, RectF{0, 0, 100, 40}, nullptr, &box,
                                     &characters, &lines),
              InvalidParameter);
    EXPECT_EQ(box, RectF{});
    EXPECT_EQ(characters, 0);
    EXPECT_EQ(lines, 0);
}

// Measuring ---------------------------------------------------------------------------------

// Sizes the layout gives on every machine with the project's packages: the advances of the
// metric-compatible fonts (Arial's own advance widths) plus a sixth of the em at both ends,
// and their line spacing.
struct GoldenCase
{
    const char* family;
    float size;
    int32_t style;
    const char* text;
    // Width and height are in pixels and include the padding. Courier New at 100: five advances of
    // 60 make 300, plus 2 * 100 / 6 gives 333.33.
    float width;
    float height;
};

class GoldenSizes : public testing::TestWithParam<GoldenCase>
{
};

// One pixel of tolerance absorbs small differences in the advances, but the second measurement
// must equal the first exactly: a repeated layout may not drift.
TEST_P(GoldenSizes, MeasureTheSameEverywhere)
{
    const GoldenCase& c = GetParam();
    Font font(c.family, c.size, c.style);
    const RectF box = Measure(c.text, font);
    EXPECT_EQ(box.X, 0);
    EXPECT_EQ(box.Y, 0);
    EXPECT_NEAR(box.Width, c.width, 1.0) << c.family << " " << c.text;
    EXPECT_NEAR(box.Height, c.height, 1.0) << c.family << " " << c.text;
    EXPECT_EQ(Measure(c.text, font), box);
}

// Height is line spacing times lines: "Two\nlines" at 12 gives 2 * 13.80 = 27.60. The explicit
// break also limits the width to the wider of the two lines.
INSTANTIATE_TEST_SUITE_P(
    MetricCompatible, GoldenSizes,
    testing::Values(GoldenCase{"Arial", 100, 0, "Hello", 261.21f, 114.99f},
                    GoldenCase{"Times New Roman", 100, 0, "Hello", 255.50f, 114.99f},
                    GoldenCase{"Courier New", 100, 0, "Hello", 333.33f, 113.28f},
                    GoldenCase{"Arial", 8.8f, 0, "Velmorant", 43.04f, 10.12f},
                    GoldenCase{"Arial", 12, FontStyleBold, "Bold text", 55.33f, 13.80f},
                    GoldenCase{"Arial", 12, 0, "Two\nlines", 28.68f, 27.60f},
                    // Trailing blanks do not count.
                    GoldenCase{"Arial", 100, 0, "Hello   ", 261.21f, 114.99f}));

// Empty text is a success, not an error. The box keeps the rectangle's corner but gets no padding
// and no line height, and the counters, started at 1, must be reset.
TEST(MeasureString, EmptyTextIsAnEmptyBoxAtTheRectangle)
{
    Font font("Arial", 12);
    int characters = 1, lines = 1;
    EXPECT_EQ(Measure("", font, RectF{5, 6, 100, 100}, nullptr, &characters, &lines),
              (RectF{5, 6, 0, 0}));
    EXPECT_EQ(characters, 0);
    EXPECT_EQ(lines, 0);
}

TEST(MeasureString, NarrowRectangleWrapsAtWords)
{
    Font font("Arial", 20);
    const float alpha = Measure("alpha", font).Width;
    const float gamma = Measure("gamma", font).Width;
    // Two pixels of slack let the widest word fit despite rounding, yet leave no room for a blank
    // and a second word, so each word gets its own line.
    const float narrow = std::max(alpha, gamma) + 2;
    int characters = 0, lines = 0;
    const RectF box = Measure("alpha beta gamma", font, RectF{10, 20, narrow, 1000}, nullptr,
                              &characters, &lines);
    EXPECT_EQ(lines, 3);
    // The blanks at the wraps are counted: 5 + 1 + 4 + 1 + 5 = 16. They do not widen the box,
    // which is as wide as the widest word.
    EXPECT_EQ(characters, 16);
    EXPECT_EQ(box.X, 10);
    EXPECT_EQ(box.Y, 20);
    EXPECT_NEAR(box.Width, std::max(alpha, gamma), 0.01);
    EXPECT_NEAR(box.Height, 3 * font.GetHeight(), 0.01);
}

// Without wrapping the text stays on one line however narrow the rectangle is; the width is then
// the rectangle's, and the character count drops below the 16 of the text.
TEST(MeasureString, NoWrapKeepsOneLine)
{
    Font font("Arial", 20);
    StringFormat format(StringFormatFlagsNoWrap);
    int characters = 0, lines = 0;
    const RectF box =
        Measure("alpha beta gamma", font, RectF{0, 0, 60, 1000}, &format, &characters, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_NEAR(box.Height, font.GetHeight(), 0.01);
    // Cut to the rectangle, with the characters that fit before its end.
    EXPECT_EQ(box.Width, 60);
    EXPECT_GT(characters, 2);
    EXPECT_LT(characters, 10);
}

// There is no blank to wrap at, so more than one line can only come from breaking inside the word.
TEST(MeasureString, WordLongerThanTheLineBreaksBetweenCharacters)
{
    Font font("Arial", 20);
    int lines = 0;
    Measure("abcdefghijklmnop", font, RectF{0, 0, 60, 1000}, nullptr, nullptr, &lines);
    EXPECT_GT(lines, 1);
}

// Characters are counted for filled lines only, with the blank that ends each: "alpha " is 6 and
// "beta " is 5, so two lines give 11 and one gives 6.
TEST(MeasureString, LinesBelowTheRectangleAreNotFilled)
{
    Font font("Arial", 20);
    const float line = font.GetHeight();
    const float narrow = Measure("alpha", font).Width + 2;
    int lines = 0, characters = 0;
    // One and a half lines high: the partly visible line counts, unless lines are limited.
    Measure("alpha beta gamma", font, RectF{0, 0, narrow, 1.5f * line}, nullptr, &characters,
            &lines);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(characters, 11);
    StringFormat limited(StringFormatFlagsLineLimit);
    const RectF box = Measure("alpha beta gamma", font, RectF{0, 0, narrow, 1.5f * line}, &limited,
                              &characters, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(characters, 6);
    EXPECT_NEAR(box.Height, line, 0.01);
}

TEST(MeasureString, ATallTextInAShortRectangleLaysOutWhatShows)
{
    Font font("Arial", 20);
    const float line = font.GetHeight();
    // A megabyte of short lines in a rectangle two lines high, with each line alignment and
    // format: the lines that show and their characters are those of the two first lines, and
    // the layout takes in no more than the paragraphs that can reach the rectangle.
    std::string text;
    // Each round adds two lines and 14 characters: 7 and a two-character break, then 4 and a
    // one-character break. That is the 14 expected below, so line breaks count as characters.
    while (text.size() < (size_t(1) << 20))
        text += "1e30,-1\r\n\"a\" \n";
    for (StringAlignment alignment :
         {StringAlignment::Near, StringAlignment::Center, StringAlignment::Far})
        for (int32_t flags :
             {0, int32_t(StringFormatFlagsNoWrap), int32_t(StringFormatFlagsLineLimit),
              int32_t(StringFormatFlagsDirectionVertical)})
        {
            const StringFormat format = Aligned(StringAlignment::Near, alignment, flags);
            const bool vertical = flags == StringFormatFlagsDirectionVertical;
            // Vertical lines stack across the width, so the two-line limit moves from the height
            // to the width.
            const RectF rect = vertical ? RectF{0, 0, 2 * line, 200} : RectF{0, 0, 200, 2 * line};
            int lines = 0, characters = 0;
            Measure(text, font, rect, &format, &characters, &lines);
            EXPECT_EQ(lines, 2) << flags;
            EXPECT_EQ(characters, 14) << flags;
            // A new recorder for each combination keeps the record count at one, so index 0 is the
            // call just made.
            RecordingGraphics graphics;
            ASSERT_EQ(graphics.DrawString(text, &font, rect, &format, &kBlack), Ok);
            ASSERT_EQ(graphics.GetRecords().size(), 1u);
            EXPECT_EQ(graphics.GetRecords()[0].textLines, 2) << flags;
            // The bound is far above the 14 characters shown and far below the megabyte, so it
            // fails as soon as the layout walks the whole text.
            EXPECT_LT(graphics.GetRecords()[0].textLaidOut, 100u) << flags;
        }
    // The first lines show, placed by the alignment.
    StringFormat centred;
    centred.SetLineAlignment(StringAlignment::Center);
    int lines = 0;
    // Five lines in room for one and a half: the partly visible second line counts, as it does
    // with the default alignment.
    Measure("a\nb\nc\nd\ne", font, RectF{0, 0, 200, 1.5f * line}, &centred, nullptr, &lines);
    EXPECT_EQ(lines, 2);
}

// A text of many lines placed around a point, which leaves its height open.
std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i * 7919 % 100003) + (i % 3 == 0 ? "\r\n" : "\n");
    return text;
}

class OpenHeight : public testing::TestWithParam<StringAlignment>
{
};

// Compares the recorded layout work with what fits the clip. With a rectangle of no size there is
// no height to stop at, so only the clip can limit the lines.
TEST_P(OpenHeight, LaysOutOnlyTheLinesTheTargetShows)
{
    Font font("Arial", 10);
    const float line = font.GetHeight();
    const std::string text = NumberedLines(20000);
    for (bool vertical : {false, true})
    {
        RecordingGraphics graphics;
        // The recorder has no picture, so this clip acts as the visible target; the text point
        // (100, 50) is its middle.
        graphics.SetClip(RectF{0, 0, 200, 100});
        const StringFormat format = Aligned(StringAlignment::Center, GetParam(),
                                            vertical ? StringFormatFlagsDirectionVertical : 0);
        ASSERT_EQ(graphics.DrawString(text, &font, RectF{100, 50, 0, 0}, &format, &kBlack), Ok);
        ASSERT_EQ(graphics.GetRecords().size(), 1u);
        const RecordingGraphics::Record& record = graphics.GetRecords()[0];
        // The lines across the clip (its width for vertical lines), and one more each side.
        const float across = (vertical ? 200 : 100) / line;
        // Half is the lower bound because Near and Far text covers only one side of the point. At
        // a line height of 11.5, a clip 100 high spans 8.7 lines: at least 4 and at most 9 + 4 =
        // 13 are allowed.
        EXPECT_GE(record.textLines, int(across / 2)) << vertical;
        EXPECT_LE(record.textLines, int(std::ceil(across)) + 4) << vertical;
        // A number has at most six digits and a break at most two characters, so 8 for each line
        // covers the longest one.
        EXPECT_LE(record.textLaidOut, size_t(record.textLines) * 8) << vertical;
        // The box still spans the whole block: the last break ends an empty line.
        EXPECT_NEAR(vertical ? record.textBounds.Width : record.textBounds.Height, 20001 * line,
                    line / 2);
    }
}

TEST_P(OpenHeight, DrawsTheLinesItShowsWhereTheWholeTextPutsThem)
{
    // The same text drawn in a short picture, which shows a few of its lines, and in one tall
    // enough to show them all (so every line is laid out): the short one's rows are the tall
    // one's rows at the same place around the text's position.
    Font font("Arial", 10);
    const std::string text = NumberedLines(1001);
    const StringFormat format = Aligned(StringAlignment::Center, GetParam());
    // The block lies below the point for Near and above it for Far, so the picture needs its
    // height on both sides. The extra 200 leave 100 rows of margin each way. The sum is even, so
    // tall / 2 is a whole pixel and glyphs get the same vertical fraction as at 50.
    const int tall = int(std::ceil(1001 * font.GetHeight())) * 2 + 200;
    Bitmap whole = drawtest::Picture(200, tall);
    Graphics wholeGraphics(&whole);
    ASSERT_EQ(
        wholeGraphics.DrawString(text, &font, RectF{100, float(tall / 2), 0, 0}, &format, &kBlack),
        Ok);
    Bitmap part = drawtest::Picture(200, 100);
    Graphics partGraphics(&part);
    ASSERT_EQ(partGraphics.DrawString(text, &font, RectF{100, 50, 0, 0}, &format, &kBlack), Ok);
    // The ink count guards the comparison: two blank pictures would match without proving
    // anything.
    int differing = 0, ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            ink += drawtest::Alpha(part, x, y) > 64 ? 1 : 0;
            // Row 50 of the short picture is the text's position and meets row tall / 2 of the
            // tall one. Alpha must match exactly, as skipping lines may not change how the others
            // are rasterised.
            differing +=
                drawtest::Alpha(part, x, y) != drawtest::Alpha(whole, x, tall / 2 - 50 + y);
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(LineAlignments, OpenHeight,
                         testing::Values(StringAlignment::Near, StringAlignment::Center,
                                         StringAlignment::Far));

struct TabCase
{
    float firstOffset;
    // Distances from the stop before, not positions: {30, 70} puts stops at 30, 100 and 170, each
    // moved on by firstOffset.
    std::vector<float> stops;
    const char* text; // ends with "b"
    float expected;   // where "b" starts, from the start of the line
};

class TabStops : public testing::TestWithParam<TabCase>
{
};

// Finds where "b" starts by subtraction, as Measure reports only whole widths: the width less both
// paddings and less the bare "b". For "a\tb" with a stop at 50, what remains is 50 whatever the
// width of "a", as long as "a" ends before the stop.
TEST_P(TabStops, TabsLandOnTheirStops)
{
    const TabCase& c = GetParam();
    Font font("Arial", 20);
    StringFormat format;
    ASSERT_EQ(format.SetTabStops(c.firstOffset, int32_t(c.stops.size()), c.stops.data()), Ok);
    const float padding = 20.0f / 6;
    const float b = Measure("b", font).Width - 2 * padding;
    const float start = Measure(c.text, font, RectF{}, &format).Width - 2 * padding - b;
    EXPECT_NEAR(start, c.expected, 0.5) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Stops, TabStops,
                         testing::Values(TabCase{0, {50}, "a\tb", 50},
                                         TabCase{0, {50}, "a\t\tb", 100},
                                         TabCase{10, {50}, "a\tb", 60},
                                         TabCase{0, {30, 70}, "a\t\tb", 100},
                                         // Past the given stops they repeat at the last distance.
                                         TabCase{0, {30, 70}, "\t\t\tb", 170}));

// Turning the text swaps the sides of the box and changes neither: the padding goes with the
// reading direction.
TEST(MeasureString, VerticalTextRunsDown)
{
    Font font("Arial", 20);
    StringFormat vertical(StringFormatFlagsDirectionVertical);
    const RectF across = Measure("Hello", font);
    const RectF down = Measure("Hello", font, RectF{}, &vertical);
    EXPECT_NEAR(down.Width, across.Height, 0.01);
    EXPECT_NEAR(down.Height, across.Width, 0.01);
}

// Drawing -----------------------------------------------------------------------------------

TEST(DrawString, NearAlignmentStartsAfterThePaddingAtTheTop)
{
    Font font("Arial", 20);
    const StringFormat format = Aligned(StringAlignment::Near, StringAlignment::Near);
    // The position is checked as a range because bearings and antialiasing decide which pixel
    // column first passes the ink threshold.
    const Ink ink = Draw("H", font, RectF{0, 0, 200, 100}, &format);
    ASSERT_FALSE(ink.Empty());
    // The padding is a sixth of the em; the H's own side bearing adds about 1.5 pixels.
    EXPECT_GE(ink.left, 3);
    EXPECT_LE(ink.left, 6);
    // The H's top lies at the ascent less its cap height.
    EXPECT_GE(ink.top, 3);
    EXPECT_LE(ink.top, 6);
}

struct AlignmentCase
{
    StringAlignment horizontal;
    StringAlignment vertical;
};

class Alignments : public testing::TestWithParam<AlignmentCase>
{
};

// Measures the shift against the same text drawn Near, so padding and side bearings cancel out and
// only the free space times the alignment's fraction remains.
TEST_P(Alignments, PlaceTheInkInTheRectangle)
{
    const AlignmentCase& c = GetParam();
    Font font("Arial", 20);
    const RectF rect{10, 5, 180, 90};
    const RectF box = Measure("Hx", font);
    const StringFormat nearFormat = Aligned(StringAlignment::Near, StringAlignment::Near);
    const StringFormat format = Aligned(c.horizontal, c.vertical);
    const Ink start = Draw("Hx", font, rect, &nearFormat);
    const Ink ink = Draw("Hx", font, rect, &format);
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.left - start.left, (rect.Width - box.Width) * Fraction(c.horizontal), 1.0);
    EXPECT_NEAR(ink.top - start.top, (rect.Height - box.Height) * Fraction(c.vertical), 1.0);
    // Glyphs at a fraction of a pixel may cover one pixel column more or less.
    EXPECT_NEAR(ink.right - ink.left, start.right - start.left, 1);
}

// The same rule with a rectangle of no size: the free space becomes minus the box, so the text
// moves back over the point. A box 30 wide moves 15 to the left for Center and 30 for Far.
TEST_P(Alignments, PlaceTheInkAroundAPoint)
{
    const AlignmentCase& c = GetParam();
    Font font("Arial", 20);
    const PointF point{100, 50};
    const RectF box = Measure("Hx", font);
    const StringFormat nearFormat = Aligned(StringAlignment::Near, StringAlignment::Near);
    const StringFormat format = Aligned(c.horizontal, c.vertical);
    const Ink start = Draw("Hx", font, RectF{point.X, point.Y, 0, 0}, &nearFormat);
    const Ink ink = Draw("Hx", font, RectF{point.X, point.Y, 0, 0}, &format);
    ASSERT_FALSE(ink.Empty());
    // 100 + 3.33 + 1.5 = 104.83, so columns 104 to 106 pass. This pins the reference itself, on
    // which the two relative checks below depend.
    EXPECT_NEAR(start.left, 100 + 20.0f / 6 + 1.5f, 1.5);
    EXPECT_NEAR(ink.left - start.left, -box.Width * Fraction(c.horizontal), 1.0);
    EXPECT_NEAR(ink.top - start.top, -box.Height * Fraction(c.vertical), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    AllNine, Alignments,
    testing::Values(AlignmentCase{StringAlignment::Near, StringAlignment::Near},
                    AlignmentCase{StringAlignment::Center, StringAlignment::Near},
                    AlignmentCase{StringAlignment::Far, StringAlignment::Near},
                    AlignmentCase{StringAlignment::Near, StringAlignment::Center},
                    AlignmentCase{StringAlignment::Center, StringAlignment::Center},
                    AlignmentCase{StringAlignment::Far, StringAlignment::Center},
                    AlignmentCase{StringAlignment::Near, StringAlignment::Far},
                    AlignmentCase{StringAlignment::Center, StringAlignment::Far},
                    AlignmentCase{StringAlignment::Far, StringAlignment::Far}));

// Compares whole pictures rather than edges, so a difference of a single pixel value between the
// two overloads would show.
TEST(DrawString, PointOverloadEqualsAnEmptyRectangle)
{
    Font font("Arial", 20);
    Bitmap atPoint = drawtest::Picture(200, 100);
    Bitmap inRect = drawtest::Picture(200, 100);
    Graphics(&atPoint).DrawString("Point", &font, PointF{30, 40}, nullptr, &kBlack);
    Graphics(&inRect).DrawString("Point", &font, RectF{30, 40, 0, 0}, nullptr, &kBlack);
    EXPECT_EQ(atPoint.GetPixels(), inRect.GetPixels());
}

// Near alignment follows the reading direction: the padding now lies at the right edge, which puts
// the end of the ink near 200 - 3.33 = 196.67.
TEST(DrawString, RightToLeftStartsAtTheRight)
{
    Font font("Arial", 20);
    StringFormat format(StringFormatFlagsDirectionRightToLeft);
    const Ink ink = Draw("Hx", font, RectF{0, 0, 200, 100}, &format);
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.right, 200 - 20.0f / 6, 2.0);
}

TEST(DrawString, SameTextTwiceGivesIdenticalImages)
{
    Font font("Times New Roman", 17.5f, FontStyleItalic | FontStyleUnderline);
    const StringFormat format = Aligned(StringAlignment::Center, StringAlignment::Center);
    // Builds a new bitmap and graphics on each call, so equal results cannot come from pixels left
    // over from the first; only the font and format are shared.
    const auto draw = [&]
    {
        Bitmap picture(160, 80);
        Graphics graphics(&picture);
        graphics.SetTextRenderingHint(TextRenderingHint::AntiAliasGridFit);
        // \xE9 and \x80 are single Windows-1252 characters; read as UTF-8 they would be an
        // incomplete sequence. The text also has to wrap, to cover that path.
        graphics.DrawString("Velmorant \xE9\x80 text wraps here", &font, RectF{3, 4, 150, 70},
                            &format, &kBlack);
        return picture.GetPixels();
    };
    const PixelVector first = draw();
    EXPECT_EQ(draw(), first);
    // At least one pixel must differ from zero, or two blank images would pass as identical.
    EXPECT_NE(std::count(first.begin(), first.end(), 0u), long(first.size()));
}

TEST(DrawString, ClipsToTheLayoutRectangleUnlessNoClip)
{
    Font font("Arial", 20);
    StringFormat noWrap(StringFormatFlagsNoWrap);
    // The rectangle spans columns 10 to 60. Ink::right lies outside the ink, so exactly 60 is
    // still within the clip.
    const Ink clipped = Draw("Wide wide wide text", font, RectF{10, 10, 50, 40}, &noWrap);
    ASSERT_FALSE(clipped.Empty());
    EXPECT_GE(clipped.left, 10);
    EXPECT_LE(clipped.right, 60);
    StringFormat open(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
    EXPECT_GT(Draw("Wide wide wide text", font, RectF{10, 10, 50, 40}, &open).right, 100);
}

TEST(DrawString, Windows1252AccentsAndEuroRenderAsThemselves)
{
    Font font("Arial", 40);
    // "e" and its accented form share the letter shape, so bottom and left must match exactly and
    // only the top may move.
    const Ink plain = Draw("e", font, RectF{}, nullptr);
    const Ink acute = Draw("\xE9", font, RectF{}, nullptr);
    // The accent adds ink above the letter; the letter itself is the same.
    EXPECT_LT(acute.top, plain.top - 4);
    EXPECT_EQ(acute.bottom, plain.bottom);
    EXPECT_EQ(acute.left, plain.left);
    // The euro sign has the advance of the metric-compatible font (0.556 em) and ink of its
    // own, unlike a replacement glyph.
    EXPECT_NEAR(Measure("\x80", font).Width, 0.556f * 40 + 40.0f / 3, 0.5);
    Bitmap euro = drawtest::Picture(200, 100), question = drawtest::Picture(200, 100),
           undefined = drawtest::Picture(200, 100);
    Graphics(&euro).DrawString("\x80", &font, RectF{}, nullptr, &kBlack);
    Graphics(&question).DrawString("?", &font, RectF{}, nullptr, &kBlack);
    // 0x81 has no character in Windows-1252, so this picture shows what an undefined byte draws.
    Graphics(&undefined).DrawString("\x81", &font, RectF{}, nullptr, &kBlack);
    EXPECT_NE(euro.GetPixels(), question.GetPixels());
    EXPECT_NE(euro.GetPixels(), undefined.GetPixels());
}

// "Hello" has no descenders, so its regular ink ends at about the baseline and an underline must
// reach lower.
TEST(DrawString, StylesChangeTheInk)
{
    const Ink regular = Draw("Hello", Font("Arial", 20), RectF{}, nullptr);
    const Ink bold = Draw("Hello", Font("Arial", 20, FontStyleBold), RectF{}, nullptr);
    const Ink underlined = Draw("Hello", Font("Arial", 20, FontStyleUnderline), RectF{}, nullptr);
    EXPECT_GT(bold.right, regular.right);
    EXPECT_GT(underlined.bottom, regular.bottom);
}

TEST(DrawString, FollowsTheWorldTransform)
{
    Font font("Arial", 10);
    const Ink plain = Draw("Hx", font, RectF{}, nullptr);
    Bitmap picture = drawtest::Picture(200, 100);
    Graphics graphics(&picture);
    graphics.ScaleTransform(2, 2);
    graphics.DrawString("Hx", &font, RectF{}, nullptr, &kBlack);
    const Ink scaled = InkOf(picture);
    // Compares widths, not positions. The tolerance of 2 covers the rounding of both edges, which
    // doubling the plain width magnifies.
    EXPECT_NEAR(scaled.right - scaled.left, 2 * (plain.right - plain.left), 2);
}

// All five calls share one picture, so the last check covers each of them. A coordinate that is
// finite but too large gives ValueOverflow, unlike NaN, and empty text succeeds without ink.
TEST(DrawString, BadInputFailsAndDrawsNothing)
{
    Font font("Arial", 12);
    Bitmap picture = drawtest::Picture(50, 50);
    Graphics graphics(&picture);
    EXPECT_EQ(graphics.DrawString("x", nullptr, RectF{}, nullptr, &kBlack), InvalidParameter);
    EXPECT_EQ(graphics.DrawString("x", &font, RectF{}, nullptr, nullptr), InvalidParameter);
    EXPECT_EQ(graphics.DrawString("x", &font, RectF{NAN, 0, 1, 1}, nullptr, &kBlack),
              InvalidParameter);
    EXPECT_EQ(graphics.DrawString("x", &font, RectF{1e9f, 0, 0, 0}, nullptr, &kBlack),
              ValueOverflow);
    EXPECT_EQ(graphics.DrawString("", &font, RectF{}, nullptr, &kBlack), Ok);
    EXPECT_TRUE(InkOf(picture).Empty());
}

// String formats ----------------------------------------------------------------------------

TEST(StringFormat, KeepsItsSettingsAndRefusesBadOnes)
{
    StringFormat format(StringFormatFlagsNoWrap);
    EXPECT_EQ(format.GetFormatFlags(), StringFormatFlagsNoWrap);
    EXPECT_EQ(format.GetAlignment(), StringAlignment::Near);
    EXPECT_EQ(format.GetTrimming(), StringTrimming::Character);
    // The casts make values outside the enumerations. A refused setter returns the error and also
    // leaves it in GetLastStatus.
    EXPECT_EQ(format.SetAlignment(StringAlignment(3)), InvalidParameter);
    EXPECT_EQ(format.SetLineAlignment(StringAlignment(-1)), InvalidParameter);
    EXPECT_EQ(format.SetTrimming(StringTrimming(6)), InvalidParameter);
    EXPECT_EQ(format.GetLastStatus(), InvalidParameter);
    const float stops[] = {10, 20};
    EXPECT_EQ(format.SetTabStops(5, 2, stops), Ok);
    const float negative[] = {-1};
    // A refused call must keep the earlier stops: the clone taken afterwards still has two, with
    // first offset 5 and second distance 20.
    EXPECT_EQ(format.SetTabStops(0, 1, negative), InvalidParameter);
    std::unique_ptr<StringFormat> clone = format.Clone();
    float first = 0, read[2] = {};
    EXPECT_EQ(clone->GetTabStopCount(), 2);
    EXPECT_EQ(clone->GetTabStops(2, &first, read), Ok);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(read[1], 20);
}

TEST(StringFormat, EllipsisTrimmingShortensALineThatDoesNotFit)
{
    Font font("Arial", 20);
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetTrimming(StringTrimming::EllipsisCharacter);
    int lines = 0;
    const RectF box =
        Measure("a long line of text", font, RectF{0, 0, 80, 100}, &format, nullptr, &lines);
    EXPECT_EQ(lines, 1);
    // The ellipsis has to fit as well: the shortened line together with it may not exceed the
    // rectangle's 80.
    EXPECT_LE(box.Width, 80);
}

TEST(RecordingGraphics, RecordsTextWithItsBox)
{
    Font font("Arial", 12);
    RecordingGraphics graphics;
    ASSERT_EQ(graphics.DrawString("Two\nlines", &font, RectF{5, 6, 0, 0}, nullptr, &kBlack), Ok);
    ASSERT_EQ(graphics.GetRecords().size(), 1u);
    const RecordingGraphics::Record& record = graphics.GetRecords()[0];
    EXPECT_EQ(record.kind, RecordingGraphics::Kind::Text);
    EXPECT_EQ(record.color, Color(0xFF000000u));
    EXPECT_EQ(record.textLines, 2);
    // Exact equality, so recording and measuring must arrive at the same layout, including the
    // origin (5, 6).
    EXPECT_EQ(record.textBounds, Measure("Two\nlines", font, RectF{5, 6, 0, 0}));
}
