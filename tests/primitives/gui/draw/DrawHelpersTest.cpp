/*
 * Checks the drawing helpers in three ways: by pixels in small bitmaps, by the points of a path,
 * and by the text calls noted by a recording graphics object. The scope objects and the
 * flicker-free surface do their final work on destruction, so their tests use nested blocks and
 * look at the target after each block ends. The back buffer follows a cycle: set a size, let the
 * first copy create the bitmap, paint it, copy again, and drop the cached copy after repainting.
 */
#include "platform/draw/Brush.h"
#include "platform/draw/DrawTestSupport.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/draw/Region.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/BackBuffer.h"
#include "primitives/gui/draw/DrawImages.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/FlickerFreeDC.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using platform::PointF;
using platform::RectF;

// The mask strips flags such as the close mark, which would otherwise hide the type of a figure's
// last point. A quarter arc adds three Bezier points, so a third of the result is the number of
// round corners.
int BezierPoints(const platform::GraphicsPath& path)
{
    const std::vector<uint8_t>& types = path.GetTypes();
    return int(std::count_if(types.begin(), types.end(),
                             [](uint8_t type) {
                                 return (type & platform::PathPointTypePathTypeMask) ==
                                        platform::PathPointTypeBezier;
                             }));
}

RectF Bounds(const platform::GraphicsPath& path)
{
    RectF bounds;
    path.GetBounds(&bounds);
    return bounds;
}

TEST(RoundRect, NegativeDiametersTakeThePreviousCorner)
{
    platform::GraphicsPath path;
    // Each -1 copies the corner before it, so the first diameter of 10 spreads to all four
    // corners.
    AddRoundRectToPath(path, RectF{0, 0, 40, 30}, 10, -1, -1, -1);
    EXPECT_EQ(BezierPoints(path), 12); // four quarter arcs
    EXPECT_EQ(Bounds(path), (RectF{0, 0, 40, 30}));
    EXPECT_TRUE(path.GetTypes().back() & platform::PathPointTypeCloseSubpath);
}

TEST(RoundRect, SquareCornersForDiametersUpToOne)
{
    platform::GraphicsPath path;
    // The leading -5 has no earlier corner to copy, and 0 and 1 are too small to round. That
    // leaves the 20 in second place, which belongs to the top-right corner.
    AddRoundRectToPath(path, RectF{0, 0, 40, 30}, -5, 20, 0, 1);
    EXPECT_EQ(BezierPoints(path), 3); // only the top-right corner is round
    const std::vector<PointF>& points = path.GetPoints();
    // A square corner keeps its corner point in the path, while an arc starts and ends beside it,
    // so (40, 0) must be missing.
    EXPECT_NE(std::find(points.begin(), points.end(), PointF{0, 0}), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), PointF{40, 30}), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), PointF{0, 30}), points.end());
    EXPECT_EQ(std::find(points.begin(), points.end(), PointF{40, 0}), points.end());
}

TEST(RoundRect, DiametersAreCutToTheSmallerSide)
{
    platform::Bitmap picture = drawtest::Picture(40, 20);
    platform::Graphics graphics(&picture);
    const platform::SolidBrush red(platform::Color(0xFFFF0000));
    FillRoundRect(graphics, &red, RectF{0, 0, 40, 20}, 100, 100, 100, 100);
    // Arcs of diameter 20: the corners are empty, the middle of each end is filled.
    EXPECT_EQ(drawtest::Alpha(picture, 0, 0), 0);
    EXPECT_EQ(drawtest::Alpha(picture, 39, 19), 0);
    EXPECT_EQ(drawtest::Alpha(picture, 1, 10), 255);
    // With a radius of 10 the straight top edge runs from x = 10 to x = 30, so this pixel is fully
    // covered.
    EXPECT_EQ(drawtest::Alpha(picture, 20, 0), 255);

    platform::Bitmap square = drawtest::Picture(40, 20);
    platform::Graphics squareGraphics(&square);
    // One diameter serves the rounded corners; the bottom-left pixel must be filled because that
    // corner stays square.
    FillRoundRectSquareBottomLeft(squareGraphics, &red, RectF{0, 0, 40, 20}, 10);
    EXPECT_EQ(drawtest::Alpha(square, 0, 0), 0);
    EXPECT_EQ(drawtest::Alpha(square, 0, 19), 255);
    EXPECT_EQ(drawtest::Alpha(square, 39, 19), 0);
}

TEST(Arrow, PointsInFourDirections)
{
    const RectF rect{10, 20, 40, 20};
    // Of the seven points, number 3 is the tip and number 0 an end of the shaft. For the right
    // arrow the shaft is half of the height 20, centred on y = 30, so it begins at y = 25. The
    // unknown direction 9 gives the same points as kArrowDown.
    const struct
    {
        int direction;
        PointF tip;
        PointF tail; // the first point, on the shaft's end
    } cases[] = {
        {kArrowRight, {50, 30}, {10, 25}}, {kArrowLeft, {10, 30}, {50, 35}},
        {kArrowDown, {30, 40}, {20, 20}},  {kArrowUp, {30, 20}, {40, 40}},
        {9, {30, 40}, {20, 20}},
    };
    for (const auto& c : cases)
    {
        platform::GraphicsPath path;
        AddArrowToPath(path, rect, c.direction, 0.5f, 0.5f);
        ASSERT_EQ(path.GetPointCount(), 7) << c.direction;
        EXPECT_EQ(path.GetPoints()[3], c.tip) << c.direction;
        EXPECT_EQ(path.GetPoints()[0], c.tail) << c.direction;
        EXPECT_TRUE(path.GetTypes()[6] & platform::PathPointTypeCloseSubpath);
    }
    platform::Bitmap picture = drawtest::Picture(60, 50);
    platform::Graphics graphics(&picture);
    const platform::SolidBrush blue(platform::Color(0xFF0000FF));
    FillArrow(graphics, &blue, rect, kArrowRight, 0.5f, 0.5f);
    EXPECT_EQ(drawtest::Alpha(picture, 15, 30), 255); // shaft
    EXPECT_EQ(drawtest::Alpha(picture, 15, 22), 0);   // beside the shaft
    // The head starts at x = 30 and narrows to the tip at x = 50. At x = 32 it still reaches 10 *
    // 18 / 20 = 9 to each side of y = 30, so y = 22 is inside.
    EXPECT_EQ(drawtest::Alpha(picture, 32, 22), 255); // head
}

TEST(ClearRectTransparent, ReplacesPixelsAndRestoresTheMode)
{
    platform::Bitmap picture = drawtest::Picture(8, 8);
    platform::Graphics graphics(&picture);
    graphics.Clear(platform::Color(0xFFFF0000));
    ClearRectTransparent(graphics, RectF{2, 2, 3, 3});
    EXPECT_EQ(drawtest::Alpha(picture, 3, 3), 0);
    EXPECT_EQ(picture.GetPixel(6, 6), 0xFFFF0000u);
    // Blending a transparent colour with SourceOver would change nothing, so clearing needs
    // another mode. If that mode stayed set, later drawing on the same graphics would overwrite
    // instead of blend.
    EXPECT_EQ(graphics.GetCompositingMode(), platform::CompositingMode::SourceOver);
}

// Judges text placement by the bounds the recorder noted, so no pixels have to be searched for
// glyphs.
class TextPlacement : public testing::Test
{
protected:
    // Returns the bounds of the single recorded text. With a different count or kind of record the
    // result is an empty rectangle, which the callers' width checks turn into a failure. A
    // reference into the records may not outlive the next ClearRecords, so callers copy the
    // rectangle.
    const RectF& OnlyText()
    {
        const auto& records = m_graphics.GetRecords();
        EXPECT_EQ(records.size(), 1u);
        // Static because a reference to it is returned.
        static const RectF none;
        if (records.size() != 1 || records[0].kind != platform::RecordingGraphics::Kind::Text)
            return none;
        return records[0].textBounds;
    }

    platform::RecordingGraphics m_graphics;
    platform::Font m_font{"Arial", 12};
};

TEST_F(TextPlacement, InARectanglePerAlignment)
{
    const RectF rect{10, 10, 200, 60};
    // The centre of the rectangle: 10 + 200 / 2 and 10 + 60 / 2.
    const float centreX = 110, centreY = 40;
    for (int horizontal = 0; horizontal < 3; ++horizontal)
    {
        for (int vertical = 0; vertical < 3; ++vertical)
        {
            SCOPED_TRACE(testing::Message() << horizontal << ' ' << vertical);
            // OnlyText accepts exactly one record, so the previous round's must go first.
            m_graphics.ClearRecords();
            DrawStringInRect(m_graphics, rect, "Middle", &m_font, 0xFF000000, horizontal, vertical,
                             true);
            const RectF text = OnlyText();
            ASSERT_GT(text.Width, 0);
            // The alignment code doubles as the index: 0 compares the near edges, 1 the centres
            // and 2 the far edges of text and rectangle.
            const float x[] = {text.X, text.X + text.Width / 2, text.X + text.Width};
            const float y[] = {text.Y, text.Y + text.Height / 2, text.Y + text.Height};
            const float wantX[] = {rect.X, centreX, rect.X + rect.Width};
            const float wantY[] = {rect.Y, centreY, rect.Y + rect.Height};
            EXPECT_NEAR(x[horizontal], wantX[horizontal], 1.5f);
            EXPECT_NEAR(y[vertical], wantY[vertical], 1.5f);
        }
    }
}

TEST_F(TextPlacement, AtAPointPerAlignment)
{
    const PointF point{100, 50};
    for (int alignment = 0; alignment < 3; ++alignment)
    {
        m_graphics.ClearRecords();
        DrawStringAtPoint(m_graphics, point, "Point", &m_font, 0xFF000000, alignment, alignment);
        const RectF text = OnlyText();
        ASSERT_GT(text.Width, 0);
        // Here the alignment says which part of the text lands on the point: its near edge for 0,
        // its centre for 1, its far edge for 2.
        const float x[] = {text.X, text.X + text.Width / 2, text.X + text.Width};
        const float y[] = {text.Y, text.Y + text.Height / 2, text.Y + text.Height};
        EXPECT_NEAR(x[alignment], point.X, 1.5f) << alignment;
        EXPECT_NEAR(y[alignment], point.Y, 1.5f) << alignment;
    }
    m_graphics.ClearRecords();
    DrawStringAtPointWithFamily(m_graphics, point, "Family", "Arial", 12, 0, 0xFF000000, 1, 1);
    const RectF text = OnlyText();
    EXPECT_NEAR(text.X + text.Width / 2, point.X, 1.5f);
}

TEST_F(TextPlacement, GuardsAndWrapping)
{
    // None of these four calls may draw: a height of almost zero, an empty text, and a null font
    // in both functions. A record from any one of them would fail the check below.
    DrawStringInRect(m_graphics, RectF{0, 0, 100, 1e-8f}, "x", &m_font, 0xFF000000, 0, 0, true);
    DrawStringInRect(m_graphics, RectF{0, 0, 100, 20}, "", &m_font, 0xFF000000, 0, 0, true);
    DrawStringInRect(m_graphics, RectF{0, 0, 100, 20}, "x", nullptr, 0xFF000000, 0, 0, true);
    DrawStringAtPoint(m_graphics, PointF{}, "x", nullptr, 0xFF000000, 0, 0);
    EXPECT_TRUE(m_graphics.GetRecords().empty());
    // Half a unit is far too low for a line of text but still draws, so the guard rejects only
    // practically empty rectangles.
    DrawStringInRect(m_graphics, RectF{0, 0, 100, 0.5f}, "x", &m_font, 0xFF000000, 0, 0, true);
    EXPECT_EQ(m_graphics.GetRecords().size(), 1u);

    // Both calls use the same text and width; only the last argument differs, which allows or
    // forbids line breaks.
    const std::string words = "several words that cannot fit on one line";
    m_graphics.ClearRecords();
    DrawStringInRect(m_graphics, RectF{0, 0, 60, 400}, words, &m_font, 0xFF000000, 0, 0, true);
    ASSERT_EQ(m_graphics.GetRecords().size(), 1u);
    EXPECT_GT(m_graphics.GetRecords()[0].textLines, 1);
    m_graphics.ClearRecords();
    DrawStringInRect(m_graphics, RectF{0, 0, 60, 400}, words, &m_font, 0xFF000000, 0, 0, false);
    ASSERT_EQ(m_graphics.GetRecords().size(), 1u);
    EXPECT_EQ(m_graphics.GetRecords()[0].textLines, 1);
}

TEST_F(TextPlacement, MeasuresAndMakesFontsByName)
{
    const RectF one = MeasureTextRect(m_graphics, "Wide text", &m_font, 1000);
    EXPECT_GT(one.Width, 20);
    EXPECT_GT(one.Height, 5);
    EXPECT_EQ(MeasureTextRect(m_graphics, "Wide text", nullptr, 1000), RectF{});
    const platform::FontFamily family("Arial");
    // Measuring through a family object or a family name must match the result for the ready-made
    // font exactly.
    EXPECT_EQ(MeasureTextRectWithFamily(m_graphics, "Wide text", family, 12, 0, 1000), one);
    EXPECT_EQ(MeasureTextRectWithFamilyName(m_graphics, "Wide text", "Arial", 12, 0, 1000), one);
    // An unknown family gives an empty rectangle, not the measurements of a substitute font.
    EXPECT_EQ(MeasureTextRectWithFamilyName(m_graphics, "Wide text", "No Such Family", 12, 0, 1000),
              RectF{});
    std::unique_ptr<platform::Font> font = CreateGdipFont("Arial", 20, platform::FontStyleBold);
    EXPECT_TRUE(font->IsAvailable());
    EXPECT_FLOAT_EQ(font->GetSize(), 20);
    EXPECT_EQ(font->GetStyle(), platform::FontStyleBold);
    EXPECT_FALSE(EnumerateFontFamilyNames().empty());
}

TEST(TabStops, OneStopOfTheFontSizeTimesTheCount)
{
    platform::StringFormat format;
    const platform::Font font("Arial", 10);
    SetTabStopWidth(format, &font, 4);
    // The -1 shows that the first offset is really written as 0. The stop is the count times the
    // font size, 4 * 10 = 40.
    float first = -1, stop = 0;
    format.GetTabStops(1, &first, &stop);
    EXPECT_FLOAT_EQ(first, 0);
    EXPECT_FLOAT_EQ(stop, 40);
}

platform::Bitmap RedImage()
{
    platform::Bitmap image(4, 4);
    for (uint32_t& pixel : image.GetPixels())
        pixel = 0xFFFF0000;
    return image;
}

// The image covers pixels 2 to 5 both ways, so (3, 3) lies one pixel inside its corner. The
// picture starts transparent, which makes the result the faded image alone.
uint32_t FadedPixel(float opacity, float greying)
{
    const platform::Bitmap image = RedImage();
    platform::Bitmap picture(8, 8);
    platform::Graphics graphics(&picture);
    DrawImageFaded(graphics, &image, 2, 2, opacity, greying);
    return picture.GetPixel(3, 3);
}

TEST(DrawImageFaded, FadesAndGreys)
{
    // Opacity is limited to 0 to 1, so 2 draws like 1 and -1 like 0. Half opacity halves the alpha
    // and keeps the red. Full greying spreads the red over three channels: 255 / 3 = 85, or 0x55.
    EXPECT_EQ(FadedPixel(2, 0), 0xFFFF0000u);
    EXPECT_TRUE(drawtest::Near(FadedPixel(0.5f, 0), 0x80FF0000, 3));
    EXPECT_TRUE(drawtest::Near(FadedPixel(1, 1), 0xFF555555, 3));
    EXPECT_EQ(FadedPixel(0, 0), 0u);
    EXPECT_EQ(FadedPixel(-1, 0), 0u);
    platform::Bitmap picture(8, 8);
    platform::Graphics graphics(&picture);
    // A null image must leave the picture untouched.
    DrawImageFaded(graphics, nullptr, 0, 0, 1, 0);
    EXPECT_EQ(picture.GetPixel(0, 0), 0u);
    EXPECT_EQ(FadedPixel(1, 0), 0xFFFF0000u); // nothing outside the image moves
}

TEST(DrawScopes, RestoreWhatTheyFoundInOrder)
{
    platform::Bitmap picture = drawtest::Picture(20, 20);
    platform::Graphics graphics(&picture);
    // Neither start value is one that the scopes set, so a scope that restored a fixed default
    // instead of what it found would be caught.
    graphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
    graphics.SetTextRenderingHint(platform::TextRenderingHint::SingleBitPerPixel);
    {
        CSmoothingScope smooth(graphics, false);
        // The flag affects the text hint: true selects ClearTypeGridFit, while false gives
        // AntiAlias here and SystemDefault in CNoSmoothingScope.
        EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::HighQuality);
        EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::AntiAlias);
        {
            CNoSmoothingScope plain(graphics, true);
            EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::None);
            EXPECT_EQ(graphics.GetTextRenderingHint(),
                      platform::TextRenderingHint::ClearTypeGridFit);
        }
        // The inner scope puts back the outer scope's values, not the ones from before both.
        EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::HighQuality);
        EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::AntiAlias);
        // Shares a block with the outer scope. Locals are destroyed in reverse order, so this one
        // restores first and the outer one then brings back the start values.
        CNoSmoothingScope plain(graphics, false);
        EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::SystemDefault);
    }
    EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::AntiAlias);
    EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::SingleBitPerPixel);
    {
        CSmoothingScope smooth(graphics, true);
        EXPECT_EQ(graphics.GetTextRenderingHint(), platform::TextRenderingHint::ClearTypeGridFit);
    }

    graphics.SetClip(RectF{0, 0, 10, 10});
    RectF bounds;
    {
        CClipRectScope rect(graphics, RectF{5, 5, 10, 10}, platform::CombineMode::Intersect);
        graphics.GetClipBounds(&bounds);
        // The clip from 0 to 10 meets the rectangle from 5 to 15 in 5 to 10.
        EXPECT_EQ(bounds, (RectF{5, 5, 5, 5}));
        {
            platform::GraphicsPath path;
            path.AddRectangle(RectF{1, 2, 3, 4});
            // Replace ignores the clip in force, so the new one may reach outside it.
            CClipPathScope byPath(graphics, &path, platform::CombineMode::Replace);
            graphics.GetClipBounds(&bounds);
            EXPECT_EQ(bounds, (RectF{1, 2, 3, 4}));
            const platform::Region region(RectF{12, 12, 2, 2});
            CClipRegionScope byRegion(graphics, &region, platform::CombineMode::Union);
            graphics.GetClipBounds(&bounds);
            // The union runs from the path's corner (1, 2) to the region's far corner (14, 14),
            // hence 13 by 12.
            EXPECT_EQ(bounds, (RectF{1, 2, 13, 12}));
        }
        // Both inner scopes have ended, region before path, which brings back the intersected
        // clip.
        graphics.GetClipBounds(&bounds);
        EXPECT_EQ(bounds, (RectF{5, 5, 5, 5}));
    }
    graphics.GetClipBounds(&bounds);
    EXPECT_EQ(bounds, (RectF{0, 0, 10, 10}));
}

// ASSERT_NE returns from the enclosing function and therefore needs a void one. On null only this
// helper stops; the calling test goes on with the failure recorded.
void Fill(platform::Graphics* graphics, uint32_t argb)
{
    ASSERT_NE(graphics, nullptr);
    graphics->Clear(platform::Color(argb));
}

TEST(BackBuffer, FirstDrawReportsItsCreation)
{
    CBackBuffer buffer;
    platform::Bitmap target = drawtest::Picture(10, 8);
    platform::Graphics graphics(&target);
    EXPECT_TRUE(buffer.DrawTo(graphics)); // no size yet: nothing to draw
    // One zero dimension counts as no size at all: Create returns null, and DrawTo still answers
    // true.
    buffer.SetSize(10, 0);
    EXPECT_TRUE(buffer.DrawTo(graphics));
    EXPECT_EQ(buffer.Create(), nullptr);
    buffer.SetSize(10, 8);
    EXPECT_EQ(buffer.GetGraphics(), nullptr);
    // SetSize allocates nothing; this first copy creates the bitmap. The false result tells the
    // caller to paint through GetGraphics and copy again.
    EXPECT_FALSE(buffer.DrawTo(graphics));
    ASSERT_NE(buffer.GetBitmap(), nullptr);
    EXPECT_EQ(buffer.GetBitmap()->GetPixelFormat(), platform::kPixelFormat32bppPArgb);
    Fill(buffer.GetGraphics(), 0xFFFF0000);
    EXPECT_TRUE(buffer.DrawTo(graphics));
    // The last pixel of the 10 by 8 target shows that the full size was copied.
    EXPECT_EQ(target.GetPixel(9, 7), 0xFFFF0000u);
}

TEST(BackBuffer, WholeCopiesShowTheCachedPixelsUntilDropped)
{
    CBackBuffer buffer;
    buffer.SetSize(6, 6);
    platform::Bitmap target = drawtest::Picture(6, 6);
    platform::Graphics graphics(&target);
    EXPECT_FALSE(buffer.DrawTo(graphics));
    Fill(buffer.GetGraphics(), 0xFFFF0000);
    EXPECT_TRUE(buffer.DrawTo(graphics));
    // The red copy above was cached, so painting the buffer blue does not reach the target until
    // the cached bitmap is dropped. Code that repaints the buffer has to call DropCachedBitmap
    // before a whole copy.
    Fill(buffer.GetGraphics(), 0xFF0000FF);
    EXPECT_TRUE(buffer.DrawTo(graphics));
    EXPECT_EQ(target.GetPixel(0, 0), 0xFFFF0000u);
    buffer.DropCachedBitmap();
    EXPECT_TRUE(buffer.DrawTo(graphics));
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF0000FFu);
}

TEST(BackBuffer, ClippedCopiesTakeOnlyTheIntersection)
{
    CBackBuffer buffer;
    buffer.SetSize(6, 6);
    platform::Bitmap target = drawtest::Picture(8, 8);
    platform::Graphics graphics(&target);
    EXPECT_FALSE(buffer.DrawTo(graphics));
    Fill(buffer.GetGraphics(), 0xFF00FF00);
    // The clip from 4 to 14 meets the buffer from 0 to 6 in 4 to 6, so (5, 5) is painted while (3,
    // 3) is not.
    const platform::Rect clip{4, 4, 10, 10};
    EXPECT_TRUE(buffer.DrawTo(graphics, &clip));
    EXPECT_EQ(target.GetPixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(3, 3), 0u);
    EXPECT_EQ(target.GetPixel(6, 6), 0u); // outside the buffer
    const platform::Rect outside{20, 20, 4, 4};
    // A clip that misses the buffer is no failure; false would ask the caller to paint again.
    EXPECT_TRUE(buffer.DrawTo(graphics, &outside));
}

TEST(BackBuffer, SizeChangesAndReleaseDropTheBitmaps)
{
    CBackBuffer buffer;
    buffer.SetSize(4, 4);
    ASSERT_NE(buffer.Create(), nullptr);
    platform::Bitmap* bitmap = buffer.GetBitmap();
    // Setting the same size keeps the bitmap and what was painted in it. A different size drops
    // bitmap and graphics, so pointers taken earlier must not be used after it.
    buffer.SetSize(4, 4);
    EXPECT_EQ(buffer.GetBitmap(), bitmap);
    buffer.SetSize(5, 4);
    EXPECT_EQ(buffer.GetBitmap(), nullptr);
    EXPECT_EQ(buffer.GetGraphics(), nullptr);
    ASSERT_NE(buffer.Create(), nullptr);
    buffer.Release();
    EXPECT_EQ(buffer.GetBitmap(), nullptr);
    // Release gives up the bitmaps but keeps the size.
    EXPECT_EQ(buffer.GetWidth(), 5);
    // A negative width is treated like zero: nothing is created, and there is nothing to draw.
    buffer.SetSize(-3, 4);
    EXPECT_EQ(buffer.Create(), nullptr);
    platform::Bitmap target = drawtest::Picture(2, 2);
    platform::Graphics graphics(&target);
    EXPECT_TRUE(buffer.DrawTo(graphics));
}

TEST(FlickerFreeDC, PaintsTheRectangleInOneStep)
{
    platform::Bitmap target = drawtest::Picture(10, 10);
    platform::Graphics graphics(&target);
    const RectF rect{2, 2, 4, 4};
    {
        CFlickerFreeDC dc(graphics, &rect);
        ASSERT_NE(dc.GetGraphics(), nullptr);
        const platform::SolidBrush green(platform::Color(0xFF00FF00));
        // The fill covers x from 0 to 4 and y from 0 to 10, reaching beyond the rectangle, which
        // spans 2 to 6. Only the rectangle is copied when the block ends, so (1, 1) stays empty
        // although it was filled, and (5, 5), inside but not filled, shows the white background.
        dc.GetGraphics()->FillRectangle(&green, RectF{0, 0, 4, 10});
        EXPECT_EQ(target.GetPixel(3, 3), 0u); // nothing shows before the end
    }
    EXPECT_EQ(target.GetPixel(3, 3), 0xFF00FF00u);
    EXPECT_EQ(target.GetPixel(5, 5), 0xFFFFFFFFu); // background
    EXPECT_EQ(target.GetPixel(1, 1), 0u);
    EXPECT_EQ(target.GetPixel(7, 3), 0u);
}

} // namespace
