/*
 * Feeds SVG texts to the parser and checks the CSvgImage that comes back: shapes in document
 * order, their paths, paints, bounds and gradients. Most tests wrap their elements with ParseBody,
 * whose view box equals the picture size, so one user unit is one pixel and expected numbers can
 * be read off the markup. Tests about the root element, the text around it or broken input call
 * Parse directly. Tables of cases drive the parametrised suites, while number, colour and
 * transform readers are also called on their own.
 */
#include "primitives/gui/svg/SvgImage.h"
#include "primitives/gui/svg/SvgNumbers.h"
#include "support/AddressSpaceLimit.h"
#include "support/CommaLocale.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace svg_parser_test
{

using namespace svg;

// Fixes the unit at px and the resolution at 96 dots per inch, so the expected lengths in the
// tests that parse a picture rest on these two values.
std::unique_ptr<CSvgImage> Parse(const std::string& text)
{
    return ParseSvg(text, "px", 96);
}

// A picture of a 100 x 100 view box at its own size, holding the body elements.
std::unique_ptr<CSvgImage> ParseBody(const std::string& body)
{
    return Parse("<svg width='100' height='100' viewBox='0 0 100 100'>" + body + "</svg>");
}

// Points are a flat run of x, y floats: a start point, then three points for each segment, two
// controls and an end. Lines are stored in that form too, so n segments give 2 + 6n floats. The
// result is a copy and may outlive the image, and at() throws on a missing shape or path instead
// of reading past the end.
std::vector<float> PointsOf(const CSvgImage& image, size_t shape = 0, size_t path = 0)
{
    return image.shapes.at(shape).paths.at(path).points;
}

// Colours -------------------------------------------------------------------------------------

struct ColourCase
{
    const char* text;
    SvgColour colour;
};

// Red sits in the lowest byte and the top byte, the opacity, stays 0: Rgb(10, 11, 12) is 0x0C0B0A.
// Parts are not masked, so a value above 255 would run into the next byte.
constexpr SvgColour Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

class ColourForms : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(ColourForms, ReadAsTheyShould)
{
    EXPECT_EQ(ParseColour(GetParam().text), GetParam().colour) << GetParam().text;
}

// Two kinds of failure differ here: a hash with two or four digits gives 0, while an unknown or
// empty name gives mid grey. Names are matched by case, which is why "Red" is grey and "red" is
// not. Percentages scale to 255. For the rgb(300, 0, 0) case, 300 is 256 + 44, hence 44 in red and
// 1 in green.
INSTANTIATE_TEST_SUITE_P(
    Svg, ColourForms,
    ::testing::Values(
        ColourCase{"#ff0000", Rgb(255, 0, 0)}, ColourCase{"#fff", Rgb(255, 255, 255)},
        ColourCase{"#ffff", 0}, ColourCase{"#12", 0}, ColourCase{"#0a0B0c", Rgb(10, 11, 12)},
        ColourCase{"  #00f", Rgb(0, 0, 255)}, ColourCase{"rgb(100%, 0%, 0%)", Rgb(255, 0, 0)},
        ColourCase{"rgb(1,2,3)", Rgb(1, 2, 3)},
        // 300 spills into the green byte.
        ColourCase{"rgb(300, 0, 0)", Rgb(44, 1, 0)}, ColourCase{"red", Rgb(255, 0, 0)},
        ColourCase{"Red", Rgb(128, 128, 128)}, ColourCase{"green", Rgb(0, 128, 0)},
        ColourCase{"gray", Rgb(128, 128, 128)}, ColourCase{"white", Rgb(255, 255, 255)},
        ColourCase{"nonsense", Rgb(128, 128, 128)}, ColourCase{"", Rgb(128, 128, 128)}));

TEST(SvgParser, FillColourCarriesTheFillOpacity)
{
    auto image = ParseBody("<rect width='10' height='10' fill='#ff0000' fill-opacity='0.5'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].fill.kind, CSvgPaint::kColour);
    // An opacity of 0.5 gives 127.5 on the scale to 255, and the fraction is cut, not rounded,
    // before the value goes into the top byte.
    EXPECT_EQ(image->shapes[0].fill.colour, Rgb(255, 0, 0) | (127u << 24));
    EXPECT_EQ(image->shapes[0].stroke.kind, CSvgPaint::kNone);
}

TEST(SvgParser, DefaultFillIsOpaqueBlackAndStrokeNone)
{
    auto image = ParseBody("<rect width='10' height='10' />");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].fill.colour, 0xFF000000u);
    EXPECT_EQ(image->shapes[0].stroke.kind, CSvgPaint::kNone);
}

TEST(SvgParser, StyleDeclarationsAreApplied)
{
    // The spaces around names, colons and values and the semicolon at the end must not become part
    // of a name or value, or the lookups would miss.
    auto image = ParseBody(
        "<rect width='10' height='10' style=' fill : blue ; stroke:#00ff00;stroke-width: 3;'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].fill.colour, 0xFF000000u | Rgb(0, 0, 255));
    EXPECT_EQ(image->shapes[0].stroke.colour, 0xFF000000u | Rgb(0, 255, 0));
    EXPECT_FLOAT_EQ(image->shapes[0].strokeWidth, 3);
}

TEST(SvgParser, AStyleDeclarationWithoutAColonHasAnEmptyValue)
{
    // "opacity" alone sets the opacity from no text: 0, so the shape is not seen.
    auto image = ParseBody("<rect width='10' height='10' style='fill:blue; opacity ;'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].opacity, 0.0f);
    // The shape's opacity is kept apart from the paint, so the fill still has its full alpha of
    // 255.
    EXPECT_EQ(image->shapes[0].fill.colour, 0xFF000000u | Rgb(0, 0, 255));
}

// Markup --------------------------------------------------------------------------------------

TEST(SvgParser, ASlashGluedToTheNameHidesTheElement)
{
    EXPECT_TRUE(ParseBody("<rect/>").get()->shapes.empty());
    EXPECT_TRUE(ParseBody("<rect width='5' height='5'/><rect/>")->shapes.size() == 1);
    EXPECT_EQ(ParseBody("<rect width='5' height='5'/>")->shapes.size(), 1u);
}

TEST(SvgParser, CommentsDeclarationsAndTextAreSkipped)
{
    // The closing tag must not make a second rectangle, and the angle brackets of the skipped
    // markup must not swallow the element that follows the text.
    auto image = ParseBody("<?xml version='1.0'?><!-- a comment --><!DOCTYPE svg>text"
                           "<rect width='5' height='5'></rect>");
    EXPECT_EQ(image->shapes.size(), 1u);
}

// Display rules ---------------------------------------------------------------------------

TEST(SvgParser, DisplayNoneOnAGroupHidesItsChildren)
{
    // The child's own display='inline' cannot undo the group's none. A hidden shape is still
    // stored and merely flagged, so the count stays 2 and later shapes keep their index.
    auto image = ParseBody("<g display='none'><rect width='5' height='5' display='inline'/></g>"
                           "<rect width='5' height='5'/>");
    ASSERT_EQ(image->shapes.size(), 2u);
    EXPECT_FALSE(image->shapes[0].IsVisible());
    EXPECT_TRUE(image->shapes[1].IsVisible());
}

// Dash arrays -----------------------------------------------------------------------------

struct DashCase
{
    const char* value;
    int count;
    // Compared when count is above 0; with no dashes the value is not looked at.
    float first;
};

class DashArrays : public ::testing::TestWithParam<DashCase>
{
};

TEST_P(DashArrays, AreRead)
{
    auto image = ParseBody(std::string("<rect width='5' height='5' stroke-dasharray='") +
                           GetParam().value + "'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_EQ(image->shapes[0].dashCount, GetParam().count) << GetParam().value;
    if (GetParam().count > 0)
    {
        EXPECT_FLOAT_EQ(image->shapes[0].dashes[0], GetParam().first);
    }
}

// Dashes that sum to 0 mean a solid stroke, so the count is 0. A ninth value is dropped, a
// negative one loses its sign, and a single value stays single instead of being doubled into a
// dash and a gap. 10% resolves to 10 against the 100 x 100 view box.
INSTANTIATE_TEST_SUITE_P(Svg, DashArrays,
                         ::testing::Values(DashCase{"0 0", 0, 0}, DashCase{"none", 0, 0},
                                           DashCase{"1,2,3,4,5,6,7,8,9", 8, 1},
                                           DashCase{"-4 2", 2, 4}, DashCase{"3", 1, 3},
                                           DashCase{"10%", 1, 10}));

// Transform lists -------------------------------------------------------------------------

struct TransformCase
{
    const char* text;
    float x, y; // where (1, 1) goes
};

class TransformLists : public ::testing::TestWithParam<TransformCase>
{
};

// Sends (1, 1) through the parsed matrix, a point that shows scaling and skewing as well as
// shifts; the origin would hide the first two.
TEST_P(TransformLists, MapAPoint)
{
    float x = 1, y = 1;
    MapPoint(ParseTransform(GetParam().text), x, y);
    EXPECT_NEAR(x, GetParam().x, 1e-4) << GetParam().text;
    EXPECT_NEAR(y, GetParam().y, 1e-4) << GetParam().text;
}

// The rightmost item acts on the point first: "translate(10) scale(2)" gives 1 * 2 + 10 = 12, the
// other order (1 + 10) * 2 = 22. A missing second value of translate is 0, so y is just doubled to
// 2. An item that is skipped leaves its neighbours working: the three-value translate is dropped
// and scale(2) still yields (2, 2).
INSTANTIATE_TEST_SUITE_P(
    Svg, TransformLists,
    ::testing::Values(TransformCase{"translate(10) scale(2)", 12, 2},
                      TransformCase{"scale(2) translate(10)", 22, 2},
                      TransformCase{"translate(3,4)", 4, 5}, TransformCase{"scale(2,3)", 2, 3},
                      TransformCase{"matrix(1 0 0 1 5 6)", 6, 7},
                      TransformCase{"rotate(90)", -1, 1}, TransformCase{"rotate(180 1 0)", 1, -1},
                      TransformCase{"skewX(45)", 2, 1}, TransformCase{"skewY(45)", 1, 2},
                      // Items with a count of values they do not take are skipped.
                      TransformCase{"matrix(1 0 0 1 5)", 1, 1},
                      TransformCase{"translate(1 2 3) scale(2)", 2, 2},
                      TransformCase{"rotate(90 1)", 1, 1}, TransformCase{"scale()", 1, 1},
                      TransformCase{"translate", 1, 1}, TransformCase{"translate(5", 1, 1},
                      TransformCase{"bogus(7) translate(1e1,-1.5e0)", 11, -0.5f}));

// A transform list reads in time proportional to its text, also when its names lack their
// parentheses: each such name once searched the rest of the attribute for them.
TEST(SvgParser, TransformListsWithoutParenthesesReadInTimeProportionalToThem)
{
    // Three ways to lack a pair: no parenthesis, an opening one without its end, and a closing one
    // without its start.
    for (const char* item : {"matrix", "scale(", "rotate)"})
    {
        // Keeps one text for each count, so asking again for the same count does not build the
        // long string anew.
        std::map<size_t, std::shared_ptr<const std::string>> documents;
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                // A reference into the map, so the text made below is stored for later calls;
                // operator[] puts in a null pointer on first use.
                std::shared_ptr<const std::string>& document = documents[count];
                if (document == nullptr)
                {
                    std::string list;
                    for (size_t k = 0; k < count; ++k)
                        list += item;
                    document = std::make_shared<const std::string>(
                        "<svg width='100' height='100' viewBox='0 0 100 100'><g transform='"
                        "translate(1) " +
                        list + "'><rect width='5' height='5' fill='red'/></g></svg>");
                }
                // The copied shared pointer keeps the text alive for as long as the returned work
                // exists. Building the text stays outside that work, which just parses. It returns
                // nothing, as the fatal ASSERT macros require.
                return [document]
                {
                    auto image = Parse(*document);
                    ASSERT_NE(image, nullptr);
                    ASSERT_EQ(image->shapes.size(), 1u);
                };
            },
            100000);
        EXPECT_LT(growth, kMostLinearGrowth) << item;
    }
}

TEST(SvgParser, ATransformScalesTheStrokeWidth)
{
    auto image = ParseBody("<g transform='scale(3)'><rect width='5' height='5' stroke='red' "
                           "stroke-width='2'/></g>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The scale acts on both: 2 * 3 is a stroke of 6, and 5 * 3 puts the right edge at 15. Bounds
    // are left, top, right, bottom and follow the outline alone; half the stroke would have moved
    // the edge to 18.
    EXPECT_FLOAT_EQ(image->shapes[0].strokeWidth, 6);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[2], 15);
}

// Numbers ---------------------------------------------------------------------------------

TEST(SvgParser, NumbersReadTheSameInAnyLocale)
{
    ScopedCommaLocale comma;
    // Without a locale that writes a decimal comma in force, the checks below would pass even for
    // a reader that depends on the locale.
    ASSERT_TRUE(ScopedCommaLocale::Active());
    EXPECT_DOUBLE_EQ(ConvertNumber("1.5"), 1.5);
    float value = 0;
    // Space before the number is passed over and the unit behind it does not make the read fail.
    EXPECT_TRUE(ReadFloat(" 2.25px", value));
    EXPECT_FLOAT_EQ(value, 2.25f);
    auto image = Parse("<svg width='10.5' height='2.5'/>");
    EXPECT_FLOAT_EQ(image->width, 10.5f);
}

struct NumberCase
{
    const char* text;
    double value;
};

class NumberConversion : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(NumberConversion, Converts)
{
    EXPECT_NEAR(ConvertNumber(GetParam().text), GetParam().value, 1e-9) << GetParam().text;
}

// A point may stand first or last, and both letters for the exponent work. Text without a digit,
// such as a lone sign, point or letter, converts to 0 instead of failing.
INSTANTIATE_TEST_SUITE_P(Svg, NumberConversion,
                         ::testing::Values(NumberCase{"12", 12}, NumberCase{"-1.25", -1.25},
                                           NumberCase{".5", 0.5}, NumberCase{"5.", 5},
                                           NumberCase{"1e2", 100}, NumberCase{"-2E-1", -0.2},
                                           NumberCase{"+", 0}, NumberCase{"e", 0},
                                           NumberCase{".", 0}));

TEST(SvgParser, UnitsConvertToPixels)
{
    // After the coordinate come the start and length that percentages refer to, the dots per inch
    // and the font size. 72 points and 25.4 mm are both one inch, so 96 pixels; 50% of 200 from a
    // start of 10 is 110; 2em at size 12 is 24. Letters after px change nothing, and text without
    // a number is 0.
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("1in"), 0, 0, 96, 0), 96);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("72pt"), 0, 0, 96, 0), 96);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("25.4 mm"), 0, 0, 96, 0), 96);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("50%"), 10, 200, 96, 0), 110);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("2em"), 0, 0, 96, 12), 24);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("1pxyz"), 0, 0, 96, 0), 1);
    EXPECT_FLOAT_EQ(ToPixels(ReadCoordinate("abc"), 0, 0, 96, 0), 0);
}

TEST(SvgParser, APercentageBeforeTheViewBoxResolvesAgainstZero)
{
    // Coordinates turn into pixels as soon as their element is read. No view box is known at that
    // time, so 50% is half of 0, and the one that follows does not reach back. An element outside
    // the svg element still makes a shape.
    auto image = Parse("<rect x='50%' width='10' height='10'/>"
                       "<svg viewBox='0 0 100 100' width='100' height='100'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[0], 0);
}

// Path commands ---------------------------------------------------------------------------

TEST(SvgParser, PairsAfterAMoveAreLines)
{
    auto image = ParseBody("<path d='M 10 10 20 20'/>");
    const std::vector<float> points = PointsOf(*image);
    // One start point and one line in cubic form: 2 + 6 floats, with the end point at 6 and 7.
    ASSERT_EQ(points.size(), 8u);
    EXPECT_FLOAT_EQ(points[0], 10);
    EXPECT_FLOAT_EQ(points[6], 20);
    EXPECT_FLOAT_EQ(points[7], 20);
}

TEST(SvgParser, ALeftoverNumberCountsTowardTheNextCommand)
{
    // L needs two numbers and gets one, so the 10 waits and C completes its six with it: controls
    // (10, 1) and (2, 3), end (4, 5). The line itself is never drawn.
    auto image = ParseBody("<path d='M0 0 L 10 C 1 2 3 4 5'/>");
    const std::vector<float> points = PointsOf(*image);
    ASSERT_EQ(points.size(), 8u);
    EXPECT_FLOAT_EQ(points[2], 10);
    EXPECT_FLOAT_EQ(points[3], 1);
    EXPECT_FLOAT_EQ(points[6], 4);
    EXPECT_FLOAT_EQ(points[7], 5);
}

TEST(SvgParser, DrawingContinuesFromTheFirstPointAfterZ)
{
    auto image = ParseBody("<path d='M10 10 h10 v10 z l 5 0'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    // The Z finishes one path and the relative l starts another within the same shape.
    ASSERT_EQ(image->shapes[0].paths.size(), 2u);
    // Newest first: the line after the Z starts at (10, 10).
    const std::vector<float> last = PointsOf(*image, 0, 0);
    EXPECT_FLOAT_EQ(last[0], 10);
    EXPECT_FLOAT_EQ(last[6], 15);
    // The older path, the one the Z closed, comes second because newer paths are put in front.
    EXPECT_TRUE(image->shapes[0].paths[1].closed);
}

TEST(SvgParser, SmoothCurvesReflectTheControlPoint)
{
    // After an L the reflection of the current point is itself.
    auto afterLine = ParseBody("<path d='M0 0 L10 0 S 20 10 30 0'/>");
    std::vector<float> points = PointsOf(*afterLine);
    // Floats 0 and 1 are the start and 2 to 7 the line, so the first control point of the S curve
    // is at 8 and 9.
    EXPECT_FLOAT_EQ(points[8], 10);
    EXPECT_FLOAT_EQ(points[9], 0);
    // After a Q the quadratic control point (15, 10) reflects to (25, -10).
    auto afterQuad = ParseBody("<path d='M0 0 Q 15 10 20 0 T 40 0'/>");
    points = PointsOf(*afterQuad);
    ASSERT_EQ(points.size(), 14u);
    // A quadratic becomes a cubic whose first control lies two thirds of the way from the start to
    // the quadratic's control point. From (20, 0) towards (25, -10) that is about (23.33, -6.67).
    EXPECT_NEAR(points[8], 20 + 0.6666667f * 5, 1e-4);
    EXPECT_NEAR(points[9], 0 + 0.6666667f * -10, 1e-4);
}

TEST(SvgParser, ArcsBecomeCubicSegments)
{
    // A half circle of radius 10 from (0, 10) to (20, 10): two quarter segments.
    auto image = ParseBody("<path d='M0 10 A 10 10 0 0 1 20 10'/>");
    std::vector<float> points = PointsOf(*image);
    // Start point plus two segments of three points with two floats each, 14 in all. The first
    // quarter ends at the top of the circle, (10, 0), as y grows downwards.
    ASSERT_EQ(points.size(), 2u + 2 * 3 * 2);
    EXPECT_NEAR(points[6], 10, 1e-3);
    EXPECT_NEAR(points[7], 0, 1e-3);
    EXPECT_NEAR(points[12], 20, 1e-3);
    // Radii too small are enlarged until they reach the end point.
    auto small = ParseBody("<path d='M0 10 a 1 1 0 0 1 20 0'/>");
    points = PointsOf(*small);
    EXPECT_NEAR(points[points.size() - 2], 20, 1e-3);
    // The ends are 20 apart, so the radius of 1 has to grow to 10, and the arc then peaks at y =
    // 0.
    EXPECT_NEAR(small->shapes[0].bounds[1], 0, 1e-2);
    // A zero radius is a straight line.
    auto flat = ParseBody("<path d='M0 10 A 0 10 0 0 1 20 10'/>");
    EXPECT_EQ(PointsOf(*flat).size(), 8u);
}

TEST(SvgParser, PointListsDropALoneNumber)
{
    // The polygon keeps three points and drops the 5, then adds the closing line: 2 + 3 * 6
    // floats. The polyline has one point and so no line to draw, which is why a single shape comes
    // back.
    auto image = ParseBody("<polygon points='0,0 10,0 10,10 5'/><polyline points='1 1'/>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_TRUE(image->shapes[0].paths[0].closed);
    EXPECT_EQ(PointsOf(*image).size(), 2u + 3 * 6);
}

// Rectangle thresholds --------------------------------------------------------------------

struct RectCase
{
    const char* attributes;
    // Counts x, y pairs, not floats.
    size_t pointCount; // 0 without a shape
};

class RectangleThresholds : public ::testing::TestWithParam<RectCase>
{
};

// A square rectangle has 4 segments, so 1 + 4 * 3 = 13 points; a round one has 9, so 28. The two
// radii are not treated alike: a tiny rx with a large ry still builds round corners, a tiny ry
// with a large rx builds square ones. A radius given alone serves for both. A negative width still
// builds a shape, a width of 0 does not.
TEST_P(RectangleThresholds, Build)
{
    auto image = ParseBody(std::string("<rect ") + GetParam().attributes + " />");
    if (GetParam().pointCount == 0)
    {
        EXPECT_TRUE(image->shapes.empty()) << GetParam().attributes;
        return;
    }
    ASSERT_EQ(image->shapes.size(), 1u) << GetParam().attributes;
    EXPECT_EQ(PointsOf(*image).size() / 2, GetParam().pointCount) << GetParam().attributes;
}

// Square corners: 1 + 3 lines + the closing line; round corners: 1 + 4 lines + 4 curves +
// the closing line.
INSTANTIATE_TEST_SUITE_P(
    Svg, RectangleThresholds,
    ::testing::Values(RectCase{"width='10' height='10'", 13},
                      RectCase{"width='10' height='10' rx='0.00005' ry='5'", 28},
                      RectCase{"width='10' height='10' rx='5' ry='0.00005'", 13},
                      RectCase{"width='10' height='10' ry='2'", 28},
                      RectCase{"x='20' width='-10' height='10'", 13},
                      RectCase{"width='0' height='10'", 0}));

TEST(SvgParser, CirclesAndEllipsesNeedPositiveRadii)
{
    EXPECT_EQ(ParseBody("<circle cx='5' cy='5' r='5'/>")->shapes.size(), 1u);
    EXPECT_EQ(ParseBody("<circle cx='5' cy='5' r='0'/>")->shapes.size(), 0u);
    EXPECT_EQ(ParseBody("<ellipse rx='5' ry='0'/>")->shapes.size(), 0u);
    // A line of no length still makes a shape, unlike a circle or ellipse with a zero radius.
    EXPECT_EQ(ParseBody("<line x1='1' y1='1' x2='1' y2='1'/>")->shapes.size(), 1u);
}

// View box and alignment ------------------------------------------------------------------

struct ViewCase
{
    const char* aspect;
    float left; // where x = 0 of the view box lands
};

class ViewBoxAlignment : public ::testing::TestWithParam<ViewCase>
{
};

TEST_P(ViewBoxAlignment, PlacesTheContent)
{
    // The picture is 100 wider than the view box and equally high, so the content keeps its scale
    // and there are 100 pixels to share out: half of them on the left for xMid, all for xMax, none
    // for xMin.
    auto image = Parse(std::string("<svg width='200' height='100' viewBox='0 0 100 100' "
                                   "preserveAspectRatio='") +
                       GetParam().aspect + "'><rect width='100' height='100'/></svg>");
    ASSERT_EQ(image->shapes.size(), 1u);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[0], GetParam().left) << GetParam().aspect;
    // The width stays 100 in each of the cases, those with none and slice included.
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[2] - image->shapes[0].bounds[0], 100);
}

INSTANTIATE_TEST_SUITE_P(Svg, ViewBoxAlignment,
                         ::testing::Values(ViewCase{"xMidYMid", 50}, ViewCase{"none", 0},
                                           ViewCase{"xMidYMid slice", 50},
                                           ViewCase{"xMaxYMax", 100}, ViewCase{"xMinYMin", 0}));

TEST(SvgParser, WithoutSizeTheBoundsAreTheViewBox)
{
    // With neither a size nor a view box, the drawing's own extent, from (10, 20) to (40, 60),
    // sets the size, and the content moves so that its corner lands on 0, 0.
    auto image = Parse("<svg><rect x='10' y='20' width='30' height='40'/></svg>");
    EXPECT_FLOAT_EQ(image->width, 30);
    EXPECT_FLOAT_EQ(image->height, 40);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[0], 0);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[1], 0);
}

TEST(SvgParser, AViewBoxScalesEverything)
{
    auto image = Parse("<svg width='50' height='50' viewBox='10 10 100 100'>"
                       "<rect x='10' y='10' width='100' height='100' stroke='red' "
                       "stroke-width='4'/></svg>");
    // The view box origin is taken off first, then the scale of 50 / 100 applies: (110 - 10) * 0.5
    // = 50 for the right edge, and a stroke of 4 becomes 2.
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[0], 0);
    EXPECT_FLOAT_EQ(image->shapes[0].bounds[2], 50);
    EXPECT_FLOAT_EQ(image->shapes[0].strokeWidth, 2);
}

// Gradients -------------------------------------------------------------------------------

const CSvgGradient& FillGradient(const CSvgImage& image, size_t shape = 0)
{
    // Reads through the pointer without a check, so the fill must hold a gradient; tests that are
    // unsure assert its kind first. The reference points into the image, which has to stay alive
    // while it is used.
    return *image.shapes.at(shape).fill.gradient;
}

TEST(SvgParser, StopsAreSortedAndEqualOffsetsKeepDocumentOrder)
{
    auto image = ParseBody("<linearGradient id='g'><stop offset='0.5' stop-color='red'/>"
                           "<stop offset='20%' stop-color='blue'/>"
                           "<stop offset='0.5' stop-color='white' stop-opacity='0'/>"
                           "</linearGradient><rect width='10' height='10' fill='url(#g)'/>");
    ASSERT_EQ(image->shapes[0].fill.kind, CSvgPaint::kLinearGradient);
    const auto& stops = FillGradient(*image).stops;
    // The blue stop at 20% moves to the front. Red and white share 0.5 and stay in written order,
    // which sets the colour on each side of a hard edge. White has opacity 0, so its top byte is
    // 0.
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_FLOAT_EQ(stops[0].offset, 0.2f);
    EXPECT_EQ(stops[1].colour, 0xFF000000u | Rgb(255, 0, 0));
    EXPECT_EQ(stops[2].colour, Rgb(255, 255, 255));
}

TEST(SvgParser, AGradientDefinedLaterIsNotFound)
{
    auto image = ParseBody("<rect width='10' height='10' fill='url(#g)'/>"
                           "<linearGradient id='g'><stop offset='0'/></linearGradient>");
    // Names are looked up when the shape is read. A name not found gives no paint at all, not the
    // default black.
    EXPECT_EQ(image->shapes[0].fill.kind, CSvgPaint::kNone);
}

TEST(SvgParser, AReferenceGivesStopsButNotGeometry)
{
    // The ring has no stops and takes those of base, but it keeps its own kind, centre, radius and
    // spread. Its name is found with or without the hash in url().
    auto image = ParseBody(
        "<defs><linearGradient id='base'><stop offset='0' stop-color='red'/></linearGradient>"
        "<radialGradient id='ring' xlink:href='#base' gradientUnits='userSpaceOnUse' "
        "cx='50' cy='50' r='10' spreadMethod='reflect'/></defs>"
        "<rect width='10' height='10' fill='url(ring)'/>"
        "<rect width='10' height='10' stroke='url(#ring)'/>");
    ASSERT_EQ(image->shapes.size(), 2u);
    ASSERT_EQ(image->shapes[0].fill.kind, CSvgPaint::kRadialGradient);
    const CSvgGradient& gradient = FillGradient(*image);
    EXPECT_EQ(gradient.stops.size(), 1u);
    EXPECT_EQ(gradient.spread, 1);
    // Pixel (60, 50) lies on the unit circle of the gradient's own space.
    float x = 60, y = 50;
    // The matrix leads from pixels to gradient space: (60 - 50) / 10 = 1 for x and 0 for y.
    MapPoint(gradient.matrix, x, y);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    EXPECT_EQ(image->shapes[1].stroke.kind, CSvgPaint::kRadialGradient);
}

TEST(SvgParser, ALinearGradientRunsAlongYInItsOwnSpace)
{
    auto image = ParseBody("<linearGradient id='g'><stop offset='0'/></linearGradient>"
                           "<rect x='10' y='10' width='20' height='10' fill='url(#g)'/>");
    // By default the gradient runs from the left to the right edge of the shape, here x = 10 to
    // 30. The mapped y is the position along it: 1 at x = 30 and 0 at x = 10, whatever the pixel's
    // own y.
    const CSvgGradient& gradient = FillGradient(*image);
    float x = 30, y = 15;
    MapPoint(gradient.matrix, x, y);
    EXPECT_NEAR(y, 1, 1e-5);
    x = 10;
    y = 12;
    MapPoint(gradient.matrix, x, y);
    EXPECT_NEAR(y, 0, 1e-5);
}

TEST(SvgParser, AReferenceChainThatComesBackEndsWithoutAGradient)
{
    // Covers a loop of two, a definition that refers to itself, and a name that does not exist.
    // The search for stops has to give up in the loops, or the parse would not return.
    auto image = ParseBody("<linearGradient id='a' xlink:href='#b'/>"
                           "<linearGradient id='b' xlink:href='#a'/>"
                           "<linearGradient id='c' xlink:href='#c'/>"
                           "<rect width='10' height='10' fill='url(#a)'/>"
                           "<rect width='10' height='10' fill='url(#c)'/>"
                           "<rect width='10' height='10' fill='url(#missing)'/>");
    ASSERT_EQ(image->shapes.size(), 3u);
    for (const CSvgShape& shape : image->shapes)
        EXPECT_EQ(shape.fill.kind, CSvgPaint::kNone);
}

TEST(SvgParser, StrayStopsJoinTheNewestDefinition)
{
    // The first stop comes before any gradient and is dropped; the second comes after g has closed
    // and still joins it.
    auto image = ParseBody("<stop offset='0'/><linearGradient id='g'/><stop offset='1'/>"
                           "<rect width='10' height='10' fill='url(#g)'/>");
    EXPECT_EQ(FillGradient(*image).stops.size(), 1u);
}

// One gradient of many stops, written in falling order, filling many shapes: the stops are
// sorted once and shared, not copied per shape, so a text under 1 MiB stays small and quick.
// Run with a bound on the memory the process may take.
TEST(SvgParser, ManyShapesShareTheStopsOfOneLargeGradient)
{
    // With a copy for each shape this would be 200 million stops, far beyond the 512 MiB allowed
    // below.
    constexpr int kStops = 20000;
    constexpr int kShapes = 10000;
    std::string body = "<linearGradient id='g'>";
    // Counts down from 19999 to 0, so each new stop belongs before those already read, the costly
    // case for sorting by insertion.
    for (int i = kStops; i-- > 0;)
        body += "<stop offset='" + std::to_string(double(i) / kStops) + "'/>";
    body += "</linearGradient>";
    for (int i = 0; i < kShapes; ++i)
        body += "<rect width='1' height='1' fill='url(#g)'/>";
    ASSERT_LT(body.size(), size_t(1) << 20);
    // The block runs in a child process, so the memory limit does not touch the other tests.
    // Failed expectations there would not reach the parent, so the verdict travels as the exit
    // code. Equal addresses of the first stop prove that the shapes share one list, which equal
    // contents would not.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(512) << 20);
            auto image = svg_parser_test::ParseBody(body);
            bool shared = image->shapes.size() == size_t(kShapes);
            for (const CSvgShape& shape : image->shapes)
                shared = shared && shape.fill.gradient &&
                         shape.fill.gradient->stops.size() == size_t(kStops) &&
                         &shape.fill.gradient->stops[0] == &FillGradient(*image).stops[0];
            const auto& stops = FillGradient(*image).stops;
            bool sorted = true;
            for (size_t i = 1; i < stops.size(); ++i)
                sorted = sorted && stops[i - 1].offset <= stops[i].offset;
            std::_Exit(shared && sorted ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A stop after a shape took the stops joins a copy: the shape keeps what it took. Every stop
// stored, copies included, counts towards one bound; past it stops are skipped.
TEST(SvgParser, StopsAfterAShapeJoinACopyWithinABound)
{
    auto image = ParseBody("<linearGradient id='g'><stop offset='0.5'/></linearGradient>"
                           "<rect width='1' height='1' fill='url(#g)'/><stop offset='0.2'/>"
                           "<rect width='1' height='1' fill='url(#g)'/>");
    ASSERT_EQ(image->shapes.size(), 2u);
    // The first shape keeps the single stop it took; the second sees both, with the late 0.2
    // sorted to the front.
    EXPECT_EQ(FillGradient(*image, 0).stops.size(), 1u);
    ASSERT_EQ(FillGradient(*image, 1).stops.size(), 2u);
    EXPECT_FLOAT_EQ(FillGradient(*image, 1).stops[0].offset, 0.2f);

    // n stops, each after a shape: n (n + 1) / 2 stored, more than the bound for 3000.
    std::string body = "<linearGradient id='g'/>";
    for (int i = 0; i < 3000; ++i)
        body += "<stop offset='0'/><rect width='1' height='1' fill='url(#g)'/>";
    image = ParseBody(body);
    // Going past the bound costs stops, not shapes.
    ASSERT_EQ(image->shapes.size(), 3000u);
    const size_t last = FillGradient(*image, 2999).stops.size();
    // The bound is 4194304 stops in total. 3000 rounds would store 4501500, so adding must end by
    // 2895, where the sum is 4191960. The check below makes sure that it does not end much too
    // early.
    EXPECT_LT(last * (last + 1) / 2, size_t(4) << 20);
    EXPECT_GT(last, 2000u);
}

// A chain of references longer than any picture needs ends without a gradient.
TEST(SvgParser, LongReferenceChainsEndWithoutAGradient)
{
    // 31 references still reach the stops of g0, 40 do not; the limit lies between them.
    for (const int links : {31, 40})
    {
        std::string body = "<linearGradient id='g0'><stop offset='0'/></linearGradient>";
        for (int i = 1; i <= links; ++i)
            body += "<linearGradient id='g" + std::to_string(i) + "' xlink:href='#g" +
                    std::to_string(i - 1) + "'/>";
        body += "<rect width='1' height='1' fill='url(#g" + std::to_string(links) + ")'/>";
        auto image = ParseBody(body);
        EXPECT_EQ(image->shapes[0].fill.kind,
                  links < 32 ? CSvgPaint::kLinearGradient : CSvgPaint::kNone)
            << links;
    }
}

// Broken input ----------------------------------------------------------------------------

class BrokenInput : public ::testing::TestWithParam<std::string>
{
};

TEST_P(BrokenInput, NeitherCrashesNorLoops)
{
    auto image = Parse(GetParam());
    // Even an empty text gives an image, though one without shapes, so callers get an object to
    // look at.
    ASSERT_NE(image, nullptr);
    // An odd count would mean that half a point was stored, and code that walks the floats in
    // pairs would read past the end.
    for (const CSvgShape& shape : image->shapes)
        for (const CSvgPath& path : shape.paths)
            EXPECT_EQ(path.points.size() % 2, 0u);
}

// Nests groups far deeper than a drawing would and then closes five more than were opened, so the
// stack of group states is pushed to both of its ends.
std::string Deep(int levels)
{
    std::string text = "<svg width='10' height='10'>";
    for (int i = 0; i < levels; ++i)
        text += "<g transform='translate(1)'>";
    text += "<rect width='1' height='1'/>";
    for (int i = 0; i < levels + 5; ++i)
        text += "</g>";
    return text + "</svg>";
}

// Needs sizeof for its length: built from the bare pointer, the string would end at the zero byte
// and lose the rectangle.
constexpr char kZeroInTag[] = "<svg\0<rect width='9' height='9'/>";

// The numbers are chosen to overflow at different places: 1e38 fits a float but its square does
// not, 1e40 is beyond a float, and 1e999 is beyond a double. The long runs of digits, points,
// letters and spaces press on fixed buffers and limits, and the rest leaves tags, quotes and
// parentheses open.
INSTANTIATE_TEST_SUITE_P(
    Svg, BrokenInput,
    ::testing::Values(std::string(), std::string("<"), std::string(">"), std::string("<<<>>>"),
                      std::string("<svg"), std::string("<svg width='10"),
                      std::string("<path d='M 1 2 3 4 5 6 7 8 9 10 11 12 Z z z A A A'/>"),
                      std::string("<path d='M0 0 A 1e38 1e38 1e38 1 1 1e38 -1e38'/>"),
                      std::string("<path d='M nan inf L 1e999 -1e999'/>"),
                      std::string("<path d='") + std::string(500, '9') + "'/>",
                      std::string("<path d='M0 0 ") + std::string(300, '.') + "'/>",
                      std::string("<rect width='1e40' height='-1e40' rx='1e40'/>"),
                      std::string("<svg viewBox='0 0 0 0' width='0' height='0'>"
                                  "<circle r='1e-30'/></svg>"),
                      std::string("<g transform='rotate(() scale(,,) matrix(a b c d e f)'>"
                                  "<rect width='1' height='1'/></g>"),
                      std::string("<rect width='1' height='1' fill='rgb(' stroke='#'/>"),
                      std::string("<rect width='1' height='1' fill='url(' stroke='url(#)'/>"),
                      std::string("<linearGradient xlink:href=''/><stop style=';;::;'/>"),
                      std::string("<rect ") + std::string(2000, 'a') + "='1' width='1'/>",
                      std::string("<rect") + std::string(400, ' ') + "x='1' y='1' " +
                          std::string(300 * 6, ' ') + "/>",
                      std::string(kZeroInTag, sizeof(kZeroInTag) - 1), Deep(300)));

TEST(SvgParser, TextAfterAZeroByteIsNotRead)
{
    constexpr char kTwoParts[] = "<svg width='9' height='9'/>\0<rect width='5' height='5'/>";
    // The length is given explicitly so that the zero byte and the rectangle behind it do reach
    // the parser.
    const std::string text(kTwoParts, sizeof(kTwoParts) - 1);
    EXPECT_TRUE(Parse(text)->shapes.empty());
}

TEST(SvgParser, ManyAttributesAreReadUpToTheLimit)
{
    std::string tag = "<rect";
    for (int i = 0; i < 130; ++i)
        tag += " a" + std::to_string(i) + "='1'";
    // The 130 fillers use up the room for attributes, so the size at the end is not taken in and
    // the rectangle has none.
    EXPECT_TRUE(ParseBody(tag + " width='5' height='5'/>")->shapes.empty());
    // With the size first it is read and the surplus is dropped. substr(5) cuts off "<rect" and
    // leaves the fillers.
    EXPECT_EQ(ParseBody("<rect width='5' height='5'" + tag.substr(5) + "/>")->shapes.size(), 1u);
}

} // namespace svg_parser_test
