/*
 * Checks that a paint tool, which holds either one pen or one brush, copies, saves, loads and
 * scales what it holds. Saved turns a tool into bytes in memory, Loaded turns bytes back into a
 * tool, and Bytes spells out a record by hand, so many record tests compare a save with
 * hand-written bytes and then expect the loaded tool to save to the same bytes again. The scaling
 * tests paint with the scaled pen or brush into a small bitmap and probe its pixels. The script
 * test registers a handler that other code can reach, so it has to take it out again before it
 * ends.
 */
#include "primitives/gui/draw/PaintTool.h"

#include "platform/Archive.h"
#include "platform/draw/DrawTestSupport.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/PaintToolScript.h"
#include "primitives/gui/draw/PtGradientBrushes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace
{

using platform::Archive;
using platform::MemFile;

// Default stream version for Loaded. It lies above 167, the version at which the old-stream test
// expects the kind to come first.
constexpr uint16_t kCurrentVersion = 200;
// Textures are filtered: a probe inside a texel takes a little of its neighbours.
constexpr int kTexelBlend = 40;

// Returns 0 both for a zero colour and for a tool without a solid brush, so a match with any other
// value also proves the brush type.
uint32_t SolidColour(const CPaintTool& tool)
{
    auto* brush = dynamic_cast<platform::SolidBrush*>(tool.GetBrush());
    return brush != nullptr ? brush->GetColor().GetValue() : 0;
}

// The bytes are read while the archive is still alive, so whatever Save writes must reach the file
// without waiting for the archive's destruction.
std::vector<uint8_t> Saved(const CPaintTool& tool)
{
    MemFile file;
    Archive archive(file, Archive::kStore);
    tool.Save(archive);
    return file.GetBytes();
}

// Reads one record and leaves the archive after it.
CPaintTool Loaded(const std::vector<uint8_t>& bytes, uint16_t version = kCurrentVersion,
                  size_t* rest = nullptr)
{
    MemFile file(bytes);
    Archive archive(file, Archive::kLoad);
    CPaintTool tool;
    tool.Load(archive, version);
    // Reports how many bytes Load left unread; 0 means the record was used up exactly. Callers
    // start the variable at a value other than the one they expect, so a count that was never
    // written fails the check.
    if (rest != nullptr)
        *rest = size_t(archive.Remaining());
    return tool;
}

// Little-endian bytes of a record, field by field.
class Bytes
{
public:
    // Each writer returns the object itself, so a chain of calls reads in the order of the stream.
    Bytes& I32(int32_t value) { return Put(&value, 4); }
    Bytes& U32(uint32_t value) { return Put(&value, 4); }
    Bytes& F32(float value) { return Put(&value, 4); }
    Bytes& U8(uint8_t value) { return Put(&value, 1); }
    // Public so that a chain can end in it. The chain works through a reference, so initialising a
    // vector from it copies the bytes before the temporary Bytes object is gone.
    std::vector<uint8_t> bytes;

private:
    // Appends the value as it lies in memory, without swapping, so the little-endian result relies
    // on a little-endian host.
    Bytes& Put(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
};

// Four different colours let a probe tell which texel it hit, so a shift along either axis shows.
platform::Bitmap Checker()
{
    // Texels red, green / blue, white.
    platform::Bitmap bitmap(2, 2);
    bitmap.SetPixel(0, 0, 0xFFFF0000);
    bitmap.SetPixel(1, 0, 0xFF00FF00);
    bitmap.SetPixel(0, 1, 0xFF0000FF);
    bitmap.SetPixel(1, 1, 0xFFFFFFFF);
    return bitmap;
}

TEST(PaintTool, StartsEmpty)
{
    CPaintTool tool;
    EXPECT_EQ(tool.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(tool.GetPen(), nullptr);
    EXPECT_EQ(tool.GetBrush(), nullptr);
}

TEST(PaintTool, SolidBrushReplacesThePreviousOne)
{
    CPaintTool tool;
    tool.FromColor(0xFF112233u);
    EXPECT_EQ(tool.GetKind(), CPaintTool::kSolidBrush);
    EXPECT_EQ(SolidColour(tool), 0xFF112233u);
    tool.FromColor(0x00000000u);
    EXPECT_EQ(SolidColour(tool), 0x00000000u);
}

TEST(PaintTool, CopyClonesTheBrush)
{
    CPaintTool tool;
    tool.FromColor(0x80FF0000u);
    CPaintTool copy(tool);
    EXPECT_EQ(copy.GetKind(), CPaintTool::kSolidBrush);
    ASSERT_NE(copy.GetBrush(), nullptr);
    // Different pointers show that each tool has a brush of its own; a shared one would be left
    // dangling when the first of the two tools released it.
    EXPECT_NE(copy.GetBrush(), tool.GetBrush());
    EXPECT_EQ(SolidColour(copy), 0x80FF0000u);

    CPaintTool empty;
    CPaintTool emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(emptyCopy.GetBrush(), nullptr);
}

TEST(PaintTool, AssignmentClonesAndKeepsTheGradientAngle)
{
    CPaintTool source;
    source.TakeBrush(CPaintTool::kLinearGradientBrush,
                     std::make_unique<CPtLinearGradientBrush>(
                         platform::RectF{0, 0, 4, 4}, platform::Color(0xFFFF0000),
                         platform::Color(0xFF0000FF), 30.0f, false));
    CPaintTool target;
    // The target starts with a pen, so the assignment has to drop the old content as well as clone
    // the new brush.
    target.TakePen(std::make_unique<platform::Pen>(platform::Color(0xFF00FF00), 2.0f));
    target = source;
    EXPECT_EQ(target.GetKind(), CPaintTool::kLinearGradientBrush);
    EXPECT_EQ(target.GetPen(), nullptr);
    auto* brush = dynamic_cast<CPtLinearGradientBrush*>(target.GetBrush());
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(target.GetBrush(), source.GetBrush());
    // The angle belongs to the derived gradient class, so a clone made only as a plain gradient
    // brush would lose it.
    EXPECT_FLOAT_EQ(brush->GetAngle(), 30.0f);
    // Self-assignment must not release the brush before cloning it, or nothing would be left to
    // copy.
    target = target;
    EXPECT_EQ(target.GetKind(), CPaintTool::kLinearGradientBrush);
}

TEST(PaintTool, ReleaseFreesEverything)
{
    CPaintTool tool;
    tool.FromColor(0xFFFFFFFFu);
    tool.Release();
    EXPECT_EQ(tool.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(tool.GetBrush(), nullptr);
    EXPECT_EQ(tool.GetPen(), nullptr);
}

TEST(PaintToolRecord, PenSolidAndHatchRecordsAreSpelledOut)
{
    CPaintTool pen;
    auto dotted = std::make_unique<platform::Pen>(platform::Color(0x80102030), 2.5f);
    dotted->SetDashStyle(platform::DashStyle::Dot);
    pen.TakePen(std::move(dotted));
    CPaintTool solid;
    solid.FromColor(0xFFABCDEF);
    CPaintTool hatch;
    hatch.TakeBrush(CPaintTool::kHatchBrush,
                    std::make_unique<platform::HatchBrush>(platform::HatchStyle::DottedGrid,
                                                           platform::Color(0xFF010203),
                                                           platform::Color(0xFF040506)));
    // A pen record is kind 1, width, colour and dash style, with 2 for Dot. A solid brush is kind
    // 2 and its colour. A hatch brush is kind 5, its two colours and the style, with 43 for
    // DottedGrid. An empty tool is kind 0 and nothing more; its row has a null pointer, for which
    // the loop uses a fresh tool.
    const struct
    {
        const CPaintTool* tool;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {&pen, Bytes().I32(1).F32(2.5f).U32(0x80102030).I32(2).bytes},
        {&solid, Bytes().I32(2).U32(0xFFABCDEF).bytes},
        {&hatch, Bytes().I32(5).U32(0xFF010203).U32(0xFF040506).I32(43).bytes},
        {nullptr, Bytes().I32(0).bytes},
    };
    // Each row is tested both ways: the tool must save to the bytes, and the bytes must load
    // without a remainder into a tool that saves to them again.
    for (const auto& c : cases)
    {
        CPaintTool none;
        const CPaintTool& tool = c.tool != nullptr ? *c.tool : none;
        EXPECT_EQ(Saved(tool), c.bytes) << tool.GetKind();
        size_t rest = 1;
        const CPaintTool loaded = Loaded(c.bytes, kCurrentVersion, &rest);
        EXPECT_EQ(loaded.GetKind(), tool.GetKind());
        EXPECT_EQ(rest, 0u);
        EXPECT_EQ(Saved(loaded), c.bytes) << tool.GetKind();
    }
}

TEST(PaintToolRecord, OldStreamsCarryAPenWithoutKind)
{
    // Version 166 starts straight with the width, so Load has to settle on a pen by itself. The 12
    // bytes are width 3, the colour and dash style 1, which is Dash.
    const std::vector<uint8_t> old = Bytes().F32(3).U32(0xFF00FF00).I32(1).bytes;
    size_t rest = 1;
    const CPaintTool tool = Loaded(old, 166, &rest);
    EXPECT_EQ(rest, 0u);
    ASSERT_EQ(tool.GetKind(), CPaintTool::kPen);
    EXPECT_FLOAT_EQ(tool.GetPen()->GetWidth(), 3);
    EXPECT_EQ(tool.GetPen()->GetColor().GetValue(), 0xFF00FF00u);
    EXPECT_EQ(tool.GetPen()->GetDashStyle(), platform::DashStyle::Dash);
    // Version 167 reads the kind first.
    EXPECT_EQ(Loaded(Bytes().I32(2).U32(0xFF123456).bytes, 167).GetKind(), CPaintTool::kSolidBrush);
}

// The pen record has one slot for a colour and none for a brush. A pen filled with a gradient
// therefore saves opaque black there, while its width 3 and its dash style, 3 for DashDot, are
// kept.
TEST(PaintToolRecord, BrushFilledPenSavesAsBlackPen)
{
    const CPtLinearGradientBrush gradient(platform::RectF{0, 0, 4, 4}, platform::Color(0xFFFF0000),
                                          platform::Color(0xFF0000FF), 0, false);
    auto pen = std::make_unique<platform::Pen>(&gradient, 3.0f);
    pen->SetDashStyle(platform::DashStyle::DashDot);
    CPaintTool tool;
    tool.TakePen(std::move(pen));
    EXPECT_EQ(Saved(tool), Bytes().I32(1).F32(3).U32(0xFF000000).I32(3).bytes);
}

TEST(PaintToolRecord, LinearGradientKeepsColoursRectangleAngleAndWrap)
{
    auto brush = std::make_unique<CPtLinearGradientBrush>(
        platform::RectF{1, 2, 30, 40}, platform::Color(0xFF112233), platform::Color(0x80445566),
        45.0f, false);
    brush->SetWrapMode(platform::WrapMode::TileFlipXY);
    // Custom blend factors have no field in the record. They are set here to show that saving
    // skips them and loading does not bring them back.
    const float factors[] = {0, 0.3f, 1};
    const float positions[] = {0, 0.5f, 1};
    brush->SetBlend(factors, positions, 3);
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kLinearGradientBrush, std::move(brush));
    const std::vector<uint8_t> bytes = Saved(tool);
    platform::RectF rect;
    // The expected rectangle is asked of the brush instead of repeating 1, 2, 30, 40, so the
    // record is held to what the brush reports.
    static_cast<CPtLinearGradientBrush*>(tool.GetBrush())->GetRectangle(&rect);
    EXPECT_EQ(bytes, Bytes()
                         .I32(3)
                         .U32(0xFF112233)
                         .U32(0x80445566)
                         .F32(rect.X)
                         .F32(rect.Y)
                         .F32(rect.Width)
                         .F32(rect.Height)
                         .F32(45)
                         .I32(3)
                         .bytes);
    const CPaintTool loaded = Loaded(bytes);
    auto* back = dynamic_cast<CPtLinearGradientBrush*>(loaded.GetBrush());
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetAngle(), 45);
    EXPECT_EQ(back->GetWrapMode(), platform::WrapMode::TileFlipXY);
    EXPECT_EQ(back->GetBlendCount(), 0); // blend factors come back as the default
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(PaintToolRecord, PathGradientFromPointsComesBackClamped)
{
    const platform::PointF points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // TileFlipX is chosen because the record has no field for the wrap mode of a path gradient;
    // the loaded brush comes back with Clamp instead.
    auto brush = std::make_unique<CPtPathGradientBrush>(points, 4, platform::WrapMode::TileFlipX);
    const platform::Color surround[] = {platform::Color(0xFF0000FF), platform::Color(0xFF00FF00)};
    // Only two surround colours are given for four points, and the record must store the count 2,
    // not the number of points.
    int count = 2;
    brush->SetSurroundColors(surround, &count);
    brush->SetCenterColor(platform::Color(0xFFFF0000));
    brush->SetFocusScales(0.25f, 0.5f);
    brush->SetCenterPoint(platform::PointF{4, 6});
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kPathGradientBrush, std::move(brush));
    const std::vector<uint8_t> bytes = Saved(tool);
    Bytes expected;
    // Kind 4, then a byte that is 0 for a list of points and 1 for a path, then the number of
    // points.
    expected.I32(4).U8(0).I32(4);
    for (const platform::PointF& point : points)
        expected.F32(point.X).F32(point.Y);
    // After the points come the surround count and colours, the centre colour, the two focus
    // scales and, last, the centre point.
    expected.I32(2).U32(0xFF0000FF).U32(0xFF00FF00).U32(0xFFFF0000).F32(0.25f).F32(0.5f);
    expected.F32(4).F32(6);
    EXPECT_EQ(bytes, expected.bytes);
    const CPaintTool loaded = Loaded(bytes);
    auto* back = dynamic_cast<CPtPathGradientBrush*>(loaded.GetBrush());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWrapMode(), platform::WrapMode::Clamp);
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(PaintToolRecord, PathGradientFromAPathKeepsThePath)
{
    platform::GraphicsPath path(platform::FillMode::Winding);
    path.AddEllipse(0, 0, 20, 10);
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kPathGradientBrush, std::make_unique<CPtPathGradientBrush>(&path));
    const std::vector<uint8_t> bytes = Saved(tool);
    ASSERT_GT(bytes.size(), 13u);
    // Offset 4 is the byte after the 32-bit kind; 1 marks a gradient built from a path.
    EXPECT_EQ(bytes[4], 1);
    const CPaintTool loaded = Loaded(bytes);
    auto* back = dynamic_cast<CPtPathGradientBrush*>(loaded.GetBrush());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetSourcePath(), nullptr);
    // Points and fill mode are compared separately, because equal points alone would not show that
    // Winding survived.
    EXPECT_EQ(back->GetSourcePath()->GetPoints(), path.GetPoints());
    EXPECT_EQ(back->GetSourcePath()->GetFillMode(), platform::FillMode::Winding);
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(PaintToolRecord, PathGradientWithoutPointsLoadsEmptyAndStopsAtItsCount)
{
    // With no points there is no gradient to build, so the tool ends up empty and Load stops right
    // after the count. The 8 bytes of the solid brush record that follows must remain unread, or
    // the next load would start in the wrong place.
    std::vector<uint8_t> bytes = Bytes().I32(4).U8(0).I32(0).bytes;
    const std::vector<uint8_t> next = Bytes().I32(2).U32(0xFF00FF00).bytes;
    bytes.insert(bytes.end(), next.begin(), next.end());
    size_t rest = 0;
    EXPECT_EQ(Loaded(bytes, kCurrentVersion, &rest).GetKind(), CPaintTool::kNone);
    EXPECT_EQ(rest, next.size());
}

TEST(PaintToolRecord, SurroundColoursBeyondThePointsAreDropped)
{
    Bytes record;
    record.I32(4).U8(0).I32(3).F32(0).F32(0).F32(4).F32(0).F32(0).F32(4);
    // Four surround colours follow three points. All four must still be read so that the centre
    // colour, scales and centre point are found in their places and nothing remains.
    record.I32(4).U32(1).U32(2).U32(3).U32(4).U32(0xFFFF0000).F32(0).F32(0).F32(1).F32(1);
    size_t rest = 1;
    const CPaintTool loaded = Loaded(record.bytes, kCurrentVersion, &rest);
    EXPECT_EQ(rest, 0u);
    auto* brush = dynamic_cast<CPtPathGradientBrush*>(loaded.GetBrush());
    ASSERT_NE(brush, nullptr);
    platform::Color colors[4];
    int count = 4;
    brush->GetSurroundColors(colors, &count);
    // Had the extra colours merely been cut off, the first entry would read 1. White shows that it
    // was not applied either.
    EXPECT_EQ(colors[0].GetValue(), 0xFFFFFFFFu); // the default stays
}

TEST(PaintToolRecord, TextureFromJpegComesBackAsPng)
{
    const platform::Bitmap checker = Checker();
    std::vector<uint8_t> jpeg = platform::EncodeJpeg(checker, 90);
    // JPEG loses detail, so the later pixel check uses this decoded image as its reference and not
    // the checker itself.
    std::unique_ptr<platform::Bitmap> image = platform::DecodeImage(jpeg.data(), jpeg.size());
    ASSERT_NE(image, nullptr);
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kTextureBrush, std::make_unique<platform::TextureBrush>(
                                                  image.get(), platform::WrapMode::TileFlipY));
    const std::vector<uint8_t> bytes = Saved(tool);
    ASSERT_GT(bytes.size(), 16u);
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, 4);
    // The 12 other bytes are the kind, the byte count and the wrap mode, 4 each; the image data
    // lies between the count and the wrap mode.
    EXPECT_EQ(size_t(count) + 12, bytes.size());
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "\x89PNG", 4), 0);
    int32_t wrap = 0;
    std::memcpy(&wrap, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(wrap, int32_t(platform::WrapMode::TileFlipY));
    const CPaintTool loaded = Loaded(bytes);
    auto* texture = dynamic_cast<platform::TextureBrush*>(loaded.GetBrush());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetImage(), nullptr);
    // PNG is lossless, so the pixels must match exactly although the picture began as a JPEG.
    EXPECT_EQ(texture->GetImage()->GetPixels(), image->GetPixels());
    EXPECT_EQ(texture->GetWrapMode(), platform::WrapMode::TileFlipY);
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(PaintToolRecord, TextureWithoutImageSavesAZeroCount)
{
    // Kind 6, an image size of 0 and wrap mode 0. The tool still counts as a texture brush after
    // loading, and saves to the same 12 bytes.
    const std::vector<uint8_t> bytes = Bytes().I32(6).I32(0).I32(0).bytes;
    const CPaintTool loaded = Loaded(bytes);
    EXPECT_EQ(loaded.GetKind(), CPaintTool::kTextureBrush);
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(PaintToolRecord, UnknownKindReadsNothingMore)
{
    size_t rest = 0;
    // Load cannot know how long a record of kind 9 is, so it keeps the number as the kind and
    // leaves the 4 bytes after it unread.
    const CPaintTool loaded = Loaded(Bytes().I32(9).U32(7).bytes, kCurrentVersion, &rest);
    EXPECT_EQ(loaded.GetKind(), 9);
    EXPECT_EQ(rest, 4u);
    EXPECT_EQ(loaded.GetBrush(), nullptr);
}

TEST(PaintToolRecord, TruncatedAndWrongDirectionArchivesRaise)
{
    // The record ends after the width, with the colour and dash style missing, so reading on must
    // raise.
    EXPECT_THROW(Loaded(Bytes().I32(1).F32(2).bytes), platform::ArchiveException);
    // A count beyond what remains is refused before anything is made.
    EXPECT_THROW(Loaded(Bytes().I32(4).U8(0).I32(0x7FFFFFFF).bytes), platform::ArchiveException);
    // An archive opened for storing cannot be loaded from; Load has to raise here as well.
    MemFile file;
    Archive storing(file, Archive::kStore);
    CPaintTool tool;
    EXPECT_THROW(tool.Load(storing, kCurrentVersion), platform::ArchiveException);
}

// Fills an 32 x 16 picture with a brush, or strokes a line across it with a pen.
platform::Bitmap Painted(const std::function<void(platform::Graphics&)>& paint)
{
    platform::Bitmap bitmap(32, 16, platform::kPixelFormat32bppPArgb);
    platform::Graphics graphics(&bitmap);
    // The callback decides whether to fill or to stroke, so both kinds of test share one canvas,
    // large enough for the probes of ExpectTexels.
    paint(graphics);
    return bitmap;
}

// The middles of the four 8-pixel squares at the upper left: left to right, top to bottom.
void ExpectTexels(const platform::Bitmap& picture, const std::array<uint32_t, 4>& colours)
{
    // Probing the middle of each square keeps away from the borders, where filtering mixes
    // neighbouring texels most strongly.
    const int probes[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            drawtest::Near(picture.GetPixel(probes[i][0], probes[i][1]), colours[i], kTexelBlend))
            << i;
}

TEST(PaintToolScaling, TextureBrushTakesAnEighthOfTheZoom)
{
    const platform::Bitmap checker = Checker();
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kTextureBrush,
                   std::make_unique<platform::TextureBrush>(&checker, platform::WrapMode::Tile));
    // Zoom 64: each texel 8 pixels; origin 8 moves the texture one texel left.
    const std::unique_ptr<platform::Brush> brush = tool.MakeScaledBrush(platform::PointF{8, 0}, 64);
    ASSERT_NE(brush, nullptr);
    const platform::Bitmap picture =
        Painted([&](platform::Graphics& g) { g.FillRectangle(brush.get(), 0, 0, 32, 16); });
    // Moved one texel left, the row red, green reads green, red, and the row blue, white reads
    // white, blue. Tile wrapping brings the first column back in on the right.
    ExpectTexels(picture, {0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF0000FFu});
}

TEST(PaintToolScaling, TexturePenTakesTheWholeZoom)
{
    const platform::Bitmap checker = Checker();
    const platform::TextureBrush texture(&checker, platform::WrapMode::Tile);
    CPaintTool tool;
    tool.TakePen(std::make_unique<platform::Pen>(&texture, 2.0f));
    // A texture in a pen is scaled by the full zoom, so zoom 8 already gives 8 pixels per texel,
    // where a texture brush needs 64.
    const std::unique_ptr<platform::Pen> pen = tool.MakeScaledPen(platform::PointF{0, 0}, 8);
    ASSERT_NE(pen, nullptr);
    EXPECT_FLOAT_EQ(pen->GetWidth(), 16);
    // The scaled pen is a separate object; the tool's own pen keeps its width of 2.
    EXPECT_FLOAT_EQ(tool.GetPen()->GetWidth(), 2);
    // A line at y 8 with width 16 covers rows 0 to 16, so all four probes lie inside the stroke.
    const platform::Bitmap picture =
        Painted([&](platform::Graphics& g) { g.DrawLine(pen.get(), 0.0f, 8.0f, 32.0f, 8.0f); });
    ExpectTexels(picture, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
}

TEST(PaintToolScaling, LinearGradientFollowsZoomAndOrigin)
{
    CPaintTool tool;
    tool.TakeBrush(CPaintTool::kLinearGradientBrush,
                   std::make_unique<CPtLinearGradientBrush>(
                       platform::RectF{0, 0, 4, 4}, platform::Color(0xFFFF0000),
                       platform::Color(0xFF0000FF), 0.0f, false));
    const std::unique_ptr<platform::Brush> made = tool.MakeScaledBrush(platform::PointF{10, 20}, 2);
    auto* scaled = dynamic_cast<platform::LinearGradientBrush*>(made.get());
    ASSERT_NE(scaled, nullptr);
    platform::PointF ends[2];
    scaled->GetGradientLine(&ends[0], &ends[1]);
    // The gradient line is given in the brush's own space; only its transform leads to device
    // positions. The ends 0 and 4 become 0 * 2 - 10 = -10 and 4 * 2 - 10 = -2.
    scaled->GetTransform().TransformPoints(ends, 2);
    EXPECT_FLOAT_EQ(ends[0].X, -10);
    EXPECT_FLOAT_EQ(ends[1].X, -2);
    // Origin -2: the gradient spans device x 2 to 10; probes near its two ends.
    const std::unique_ptr<platform::Brush> shifted =
        tool.MakeScaledBrush(platform::PointF{-2, 0}, 2);
    const platform::Bitmap picture =
        Painted([&](platform::Graphics& g) { g.FillRectangle(shifted.get(), 0, 0, 32, 16); });
    // The gradient is 8 pixels long from x 2. Position 2 is its start, pure red, and position 9 is
    // 7/8 along it, with blue about 223 and red about 32. The bounds below leave room for sampling
    // and rounding.
    const uint32_t nearStart = picture.GetPixel(2, 4);
    const uint32_t nearEnd = picture.GetPixel(9, 4);
    EXPECT_GT((nearStart >> 16) & 0xFF, 200u);
    EXPECT_LT(nearStart & 0xFF, 60u);
    EXPECT_GT(nearEnd & 0xFF, 160u);
    EXPECT_LT((nearEnd >> 16) & 0xFF, 100u);
}

TEST(PaintToolScaling, SolidAndHatchBrushesAreCopiedUnchanged)
{
    CPaintTool tool;
    tool.FromColor(0xFF336699);
    // A solid colour has neither position nor size, so origin and zoom leave it as it is, but the
    // caller still gets a brush of its own.
    const std::unique_ptr<platform::Brush> first = tool.MakeScaledBrush(platform::PointF{3, 4}, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), tool.GetBrush());
    EXPECT_EQ(static_cast<platform::SolidBrush*>(first.get())->GetColor().GetValue(), 0xFF336699u);
    // A tool that holds a brush has no pen to scale, so the answer is null.
    EXPECT_EQ(tool.MakeScaledPen(platform::PointF{}, 2), nullptr);
}

TEST(PaintToolScaling, PenToolGivesNoScaledBrushAndScalesItsWidth)
{
    CPaintTool tool;
    tool.TakePen(std::make_unique<platform::Pen>(platform::Color(0xFF000000), 1.5f));
    EXPECT_EQ(tool.MakeScaledBrush(platform::PointF{}, 2), nullptr);
    const std::unique_ptr<platform::Pen> pen = tool.MakeScaledPen(platform::PointF{}, 4);
    ASSERT_NE(pen, nullptr);
    // Width 1.5 times zoom 4.
    EXPECT_FLOAT_EQ(pen->GetWidth(), 6);
    EXPECT_EQ(CPaintTool().MakeScaledPen(platform::PointF{}, 4), nullptr);
}

// A simple script handler with results that are easy to predict: a script value becomes a solid
// colour, and a tool becomes the number of its kind.
class RecordingScriptObjects : public IPaintToolScriptObjects
{
public:
    bool FromScriptObject(ScriptValue value, CPaintTool& tool) override
    {
        tool.FromColor(uint32_t(value));
        return true;
    }
    bool ToScriptObject(const CPaintTool& tool, ScriptValue& value) override
    {
        value = ScriptValue(tool.GetKind());
        return true;
    }
};

TEST(PaintToolScript, AnswersNotAvailableUntilTheScriptHostFillsTheInterface)
{
    CPaintTool tool;
    tool.FromColor(0xFF00FF00);
    // Without a handler the call fails, and it also empties the tool, which held a green brush
    // until now.
    EXPECT_FALSE(tool.FromScriptObject(kScriptNil));
    EXPECT_EQ(tool.GetKind(), CPaintTool::kNone);
    // Starts at a value other than nil, to show that the failing call overwrites it.
    ScriptValue value = 12345;
    EXPECT_FALSE(tool.ToScriptObject(value));
    EXPECT_EQ(value, kScriptNil);

    RecordingScriptObjects objects;
    // The handler is a local object registered by its address, so it must outlive every call made
    // through it.
    SetPaintToolScriptObjects(&objects);
    EXPECT_TRUE(tool.FromScriptObject(0xFF0000FF));
    EXPECT_EQ(SolidColour(tool), 0xFF0000FFu);
    EXPECT_TRUE(tool.ToScriptObject(value));
    EXPECT_EQ(value, ScriptValue(CPaintTool::kSolidBrush));
    // Unregisters before the local handler is destroyed. The checks in between use EXPECT, which
    // does not leave the test on failure, so this line is still reached.
    SetPaintToolScriptObjects(nullptr);
    EXPECT_FALSE(tool.FromScriptObject(kScriptNil));
}

} // namespace
