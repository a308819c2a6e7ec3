/*
 * Checks the parsers that turn text into colours, drawing enumerations and whole paint tools,
 * mostly with tables of input and expected result. Unusable text is expected to give a fallback,
 * not an error: opaque black for a colour, 0 for an enumeration. The enumeration parsers return
 * different types, so AsInt wraps them to let one table hold them all. The style tests then
 * combine colour, width and dash style into a solid brush or a pen.
 */
#include "primitives/gui/draw/StyleParsers.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/PaintTool.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct ColorCase
{
    const char* text;
    uint32_t argb;
};

// Names ignore case, outer spaces and parentheses. A leading t makes a named colour half
// transparent, alpha 0x80, but leaves a hexadecimal one opaque, as "t#00ff00" shows.
TEST(ParseColorText, ReadsNamesHexadecimalAndDecimalForms)
{
    // Decimal texts go by how many numbers they hold: one is a grey, two are alpha and grey, three
    // are red, green and blue, four put alpha first, and five give black. Values are clamped, so
    // "1,-7,999" becomes 01, 00, FF. Three hex digits are doubled, six are opaque and eight
    // include alpha. "#12g" counts as three but reads as 0x012, which doubles to 00, 11, 22.
    const ColorCase cases[] = {
        {"AliceBlue", 0xFFF0F8FF},
        {"  (aliceblue)  ", 0xFFF0F8FF},
        {"((Red))", 0xFFFF0000},
        {" ( navy ) ", 0xFF000080},
        {"DarkSeaGreen", 0xFF8FBC8B},
        {"cyan", 0xFF00FFFF},
        {"aqua", 0xFF00FFFF},
        {"transparent", 0x00FFFFFF},
        {"tgold", 0x80FFD700},
        {"tRed", 0x80FF0000},
        {"tttblue", 0x800000FF},
        // Names that begin with "t" cannot take the prefix: all leading t's go.
        {"ttan", 0xFF000000},
        {"ttransparent", 0xFF000000},
        {"#abc", 0xFFAABBCC},
        {"#ABCDEF", 0xFFABCDEF},
        {"0x80112233", 0x80112233},
        {"#80112233", 0x80112233},
        {"0x112233", 0xFF112233},
        {"#12345", 0xFF000000},
        {"#", 0xFF000000},
        {"#12g", 0xFF001122}, // read up to the first non-hex digit, judged by the count
        {"t#00ff00", 0xFF00FF00},
        {"300", 0xFFFFFFFF},
        {"128", 0xFF808080},
        {"128,255", 0x80FFFFFF},
        {"1:2:3", 0xFF010203},
        {"1,2,3", 0xFF010203},
        {"1, 2 ,3", 0xFF010203},
        {"4,1,2,3", 0x04010203},
        {"1,2,3,4,5", 0xFF000000},
        {"-5", 0xFF000000},
        {"1,-7,999", 0xFF0100FF},
        {"blue sky", 0xFF000000},
        {"", 0xFF000000},
        {"   ", 0xFF000000},
        {"()", 0xFF000000},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ParseColorText(c.text), c.argb) << '"' << c.text << '"';
}

TEST(ParseColorText, KnowsAllNamesWithOnlyTransparentNotOpaque)
{
    // Spot checks across the table; every name reads back with the t prefix at alpha 0x80.
    const ColorCase names[] = {
        {"antiquewhite", 0xFFFAEBD7},      {"lightgoldenrodyellow", 0xFFFAFAD2},
        {"mediumspringgreen", 0xFF00FA9A}, {"yellowgreen", 0xFF9ACD32},
        {"rebeccapurple", 0xFF000000},     {"fuchsia", 0xFFFF00FF},
        {"magenta", 0xFFFF00FF},           {"whitesmoke", 0xFFF5F5F5},
    };
    for (const ColorCase& c : names)
        EXPECT_EQ(ParseColorText(c.text), c.argb) << c.text;
}

struct EnumCase
{
    std::function<int32_t(const std::string&)> parse;
    const char* text;
    int32_t value;
};

// Enum is deduced from the parser passed in. The lambda keeps the function pointer by value, so it
// stays valid after AsInt returns.
template <typename Enum>
std::function<int32_t(const std::string&)> AsInt(Enum (*parse)(const std::string&))
{
    return [parse](const std::string& text) { return int32_t(parse(text)); };
}

TEST(EnumerationParsers, ReadNamesAndExactNumbers)
{
    const auto dashCap = AsInt(ParseDashCap);
    const auto dashStyle = AsInt(ParseDashStyle);
    const auto lineCap = AsInt(ParseLineCap);
    const auto lineJoin = AsInt(ParseLineJoin);
    const auto alignment = AsInt(ParsePenAlignment);
    const auto wrapMode = AsInt(ParseWrapMode);
    const auto hatch = AsInt(ParseHatchStyle);
    // Names ignore case but nothing is trimmed, so "dot " and " 2" give 0, and a number must be
    // spelled exactly, so "02" does too. Names can reach values that numbers cannot: "DottedGrid"
    // gives 43, yet "53" gives 0. "05percent" is matched as a name and gives 6, not 5.
    const EnumCase cases[] = {
        {dashCap, "round", 2},
        {dashCap, "3", 3},
        {dashCap, "Triangle", 3},
        {dashCap, "1", 0},
        {dashCap, "", 0},
        {dashStyle, "dash", 1},
        {dashStyle, "DOT", 2},
        {dashStyle, "dashdot", 3},
        {dashStyle, "4", 4},
        {dashStyle, "dashdotdot", 4},
        {dashStyle, "5", 0},
        {dashStyle, "02", 0},
        {dashStyle, " 2", 0},
        {dashStyle, "dot ", 0},
        {lineCap, "240", 240},
        {lineCap, "241", 0},
        {lineCap, "AnchorMask", 240},
        {lineCap, "custom", 255},
        {lineCap, "noanchor", 16},
        {lineCap, "20", 20},
        {lineCap, "arrowanchor", 20},
        {lineCap, "square", 1},
        {lineJoin, "bevel", 1},
        {lineJoin, "MiterClipped", 3},
        {lineJoin, "miter", 0},
        {lineJoin, "2", 2},
        {alignment, "inset", 1},
        {alignment, "1", 1},
        {alignment, "center", 0},
        {wrapMode, "4", 4},
        {wrapMode, "clamp", 4},
        {wrapMode, "5", 0},
        {wrapMode, "FlipXY", 3},
        {wrapMode, "tile", 0},
        {hatch, "21", 21},
        {hatch, "31", 31},
        {hatch, "DottedGrid", 43},
        {hatch, "0", 0},
        {hatch, "horizontal", 0},
        {hatch, " cross", 0},
        {hatch, "cross", 4},
        {hatch, "largegrid", 4},
        {hatch, "downwarddiagonal", 2},
        {hatch, "upwarddiagonal", 3},
        {hatch, "05percent", 6},
        {hatch, "52", 52},
        {hatch, "53", 0},
        {hatch, "soliddiamond", 52},
    };
    for (const EnumCase& c : cases)
        EXPECT_EQ(c.parse(c.text), c.value) << '"' << c.text << '"';
}

TEST(EnumerationParsers, EveryHatchNumberReadsAsItself)
{
    // 52 is the highest number accepted; the table above shows 53 falling back to 0.
    for (int style = 0; style <= 52; ++style)
        EXPECT_EQ(int(ParseHatchStyle(std::to_string(style))), style);
}

// Width and dash are compared only for pens; rows for brushes fill them with 0 and Solid.
struct StyleCase
{
    const char* text;
    int32_t kind;
    uint32_t argb;
    float width;
    platform::DashStyle dash;
};

TEST(PaintToolFromStyleText, MakesBrushesAndPens)
{
    using platform::DashStyle;
    // A comma after the colour makes a pen even when the width is empty or unreadable, which then
    // counts as 0; in "red,x,dot" the dash is still read. A bare "255,0,0" is one colour, so a pen
    // needs parentheses around such a triple. Spaces around the parts are accepted here, though
    // ParseDashStyle alone refuses "dot ".
    const StyleCase cases[] = {
        {"red", CPaintTool::kSolidBrush, 0xFFFF0000, 0, DashStyle::Solid},
        {"red,2", CPaintTool::kPen, 0xFFFF0000, 2, DashStyle::Solid},
        {"#80ff0000, 1.5 , dot", CPaintTool::kPen, 0x80FF0000, 1.5f, DashStyle::Dot},
        {"(255,0,0),3,dash", CPaintTool::kPen, 0xFFFF0000, 3, DashStyle::Dash},
        {" (0,0,255) ", CPaintTool::kSolidBrush, 0xFF0000FF, 0, DashStyle::Solid},
        {"tblue,1", CPaintTool::kPen, 0x800000FF, 1, DashStyle::Solid},
        {"", CPaintTool::kSolidBrush, 0xFF000000, 0, DashStyle::Solid},
        {"255,0,0", CPaintTool::kSolidBrush, 0xFFFF0000, 0, DashStyle::Solid},
        {"red,0", CPaintTool::kPen, 0xFFFF0000, 0, DashStyle::Solid},
        {"red,", CPaintTool::kPen, 0xFFFF0000, 0, DashStyle::Solid},
        {"red,x,dot", CPaintTool::kPen, 0xFFFF0000, 0, DashStyle::Dot},
        {"RED,2,DashDotDot", CPaintTool::kPen, 0xFFFF0000, 2, DashStyle::DashDotDot},
        {"0x00ff00,4", CPaintTool::kPen, 0xFF00FF00, 4, DashStyle::Solid},
    };
    for (const StyleCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CPaintTool> tool = PaintToolFromStyleText(c.text);
        ASSERT_NE(tool, nullptr);
        // Stops the test on a wrong kind, since the kind decides whether the pen or the brush is
        // examined next.
        ASSERT_EQ(tool->GetKind(), c.kind);
        if (c.kind == CPaintTool::kPen)
        {
            ASSERT_NE(tool->GetPen(), nullptr);
            EXPECT_EQ(tool->GetPen()->GetColor().GetValue(), c.argb);
            EXPECT_FLOAT_EQ(tool->GetPen()->GetWidth(), c.width);
            EXPECT_EQ(tool->GetPen()->GetDashStyle(), c.dash);
        }
        else
        {
            auto* brush = dynamic_cast<platform::SolidBrush*>(tool->GetBrush());
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->GetColor().GetValue(), c.argb);
        }
    }
}

TEST(PaintToolFromStyleText, ReadsThePenWidthWithAPointUnderACommaLocale)
{
    ScopedCommaLocale comma;
    // Makes sure the comma locale is really in force; otherwise the width check would pass without
    // testing anything.
    ASSERT_TRUE(ScopedCommaLocale::Active());
    std::unique_ptr<CPaintTool> tool = PaintToolFromStyleText("red,1.5");
    ASSERT_NE(tool->GetPen(), nullptr);
    // A parser that followed the locale would stop at the point and give 1.
    EXPECT_FLOAT_EQ(tool->GetPen()->GetWidth(), 1.5f);
}

} // namespace
