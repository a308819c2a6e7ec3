// Connector glyphs drawn into pictures: the shape's fill and outline and the icon of every
// type at two zooms and positions, the shadow pass, nothing for the types without a glyph,
// the link colours, and a component's connectors drawn as far as a paint's clip shows them.

#include "DrawingFixture.h"
#include "GraphFixture.h"

#include "graph/GOConnectorSymbol.h"
#include "platform/draw/RecordingGraphics.h"
#include "primitives/gui/draw/DrawColors.h"
#include "registry/ConnectorTypes.h"
#include "support/WorkGrowth.h"

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace connector_glyph_test
{

// Any two of these colours differ by the full 255 in at least one channel, which leaves room for
// blended edge pixels within the tolerance.
constexpr uint32_t kFill = 0xff0000ff;
constexpr uint32_t kBorder = 0xffff0000;
constexpr uint32_t kIcon = 0xff00ff00;
constexpr uint32_t kShadow = 0xff000000;
constexpr int kTolerance = 90;

// Writes a colour in the text form the style takes, leading zeros kept: 0xff0000ff becomes
// "#ff0000ff". The ten characters with the final zero fit the buffer.
std::string Hex(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", argb);
    return text;
}

// Every glyph in the same four colours, so that a probe tells fill, outline and icon apart.
class ConnectorGlyph : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        std::vector<std::pair<int32_t, std::string>> values;
        // One index runs through the four style blocks together, so whatever type a test draws,
        // its fill, outline, icon and shadow have the colours above.
        for (int32_t i = 0; i < kStyleTypeBlockSize; ++i)
        {
            values.push_back({kStyleConnectorBackgroundBlock + i, Hex(kFill)});
            values.push_back({kStyleConnectorBorderBlock + i, Hex(kBorder)});
            values.push_back({kStyleConnectorIconBlock + i, Hex(kIcon)});
            values.push_back({kStyleConnectorShadowBlock + i, Hex(kShadow)});
        }
        SetStyle(values);
    }
};

// A point in glyph units relative to the glyph box's corner, as a pixel of the picture.
platform::PointF Pixel(platform::PointF position, float zoom, float dx, float dy)
{
    // A glyph's position is the middle of a box 2 units wide, hence the - 1 to reach the corner.
    // Position (3.25, 6.5) at zoom 20 with offset (1, 1) gives pixel (65, 130), the middle of the
    // glyph.
    return {std::floor((position.X - 1 + dx) * zoom), std::floor((position.Y - 1 + dy) * zoom)};
}

// Probe points for one outline shape. The table below is indexed directly by a record's shape
// kind, so its rows must stand in the order of the kinds' values; a new kind needs its row in the
// matching place.
struct ShapeProbes
{
    int shape;
    platform::PointF fill;
    platform::PointF border;
};

// Inside the shape clear of every icon, and on its left edge.
constexpr ShapeProbes kShapeProbes[] = {
    {CGOConnectorSymbol::kCircle, {0.35f, 1.0f}, {0.1f, 1.0f}},
    {CGOConnectorSymbol::kArray, {0.45f, 1.0f}, {0.15f, 1.0f}},
    {CGOConnectorSymbol::kDouble, {0.35f, 1.0f}, {0.1f, 1.0f}},
    {CGOConnectorSymbol::kMemory, {0.35f, 1.0f}, {0.1f, 1.0f}},
    {CGOConnectorSymbol::kMemoryArray, {0.3f, 0.6f}, {0.1f, 0.6f}},
};

// Found by type code, so the order of the rows does not matter. A type without a row is taken to
// have no icon, and the test then allows no icon pixel at all.
struct IconProbe
{
    int code;
    platform::PointF point;
};

// A point on each type's icon, in glyph units.
constexpr IconProbe kIconProbes[] = {
    {1, {0.8f, 0.8f}},  {33, {0.8f, 0.8f}},   {2, {0.9f, 1.2f}},    {23, {0.9f, 1.2f}},
    {3, {1.0f, 1.2f}},  {24, {1.0f, 1.2f}},   {34, {1.0f, 1.2f}},   {4, {0.7f, 1.1f}},
    {5, {0.75f, 0.7f}}, {39, {0.75f, 0.7f}},  {45, {0.75f, 0.7f}},  {46, {0.75f, 0.7f}},
    {6, {1.0f, 1.0f}},  {38, {1.0f, 1.0f}},   {47, {1.0f, 1.0f}},   {7, {0.8f, 1.0f}},
    {42, {0.8f, 1.0f}}, {51, {0.8f, 1.0f}},   {8, {0.85f, 1.0f}},   {9, {1.0f, 1.0f}},
    {12, {1.0f, 1.2f}}, {13, {0.6f, 1.0f}},   {14, {0.8f, 0.9f}},   {15, {1.0f, 0.7f}},
    {25, {1.0f, 0.7f}}, {31, {1.0f, 0.7f}},   {44, {1.0f, 0.7f}},   {16, {0.6f, 1.0f}},
    {32, {0.6f, 1.0f}}, {17, {1.0f, 1.1f}},   {18, {1.2f, 1.0f}},   {21, {0.85f, 1.2f}},
    {27, {0.9f, 1.3f}}, {28, {0.75f, 0.75f}}, {48, {0.75f, 0.75f}}, {29, {0.8f, 1.0f}},
    {52, {0.8f, 1.0f}}, {37, {0.7f, 1.0f}},   {43, {0.65f, 1.0f}},
};

// Returns null for a type without an icon, which the caller treats as an expectation of its own
// and not as an error.
const IconProbe* FindIconProbe(int code)
{
    for (const IconProbe& probe : kIconProbes)
        if (probe.code == code)
            return &probe;
    return nullptr;
}

// The second position puts the glyph's middle between pixels at zoom 10, at 32.5, so placing at
// fractions of a pixel is covered as well as whole ones.
constexpr float kZooms[] = {10, 20};
constexpr platform::PointF kPositions[] = {{5, 5}, {3.25f, 6.5f}};

TEST_F(ConnectorGlyph, FloatGlyphFillsItsPixelBoxAndDrawsItsF)
{
    // Position (5, 5) at zoom 10 gives a box from pixel 40 to 60 in both directions. The probes at
    // 38 and 62 therefore lie just outside the box.
    Canvas canvas;
    GetConnectorSymbol(kCtFloat)->Draw(&canvas.graphics, 10, {5, 5});
    // The circle in (41, 41, 18, 18): outline on its edge, fill inside, white outside.
    EXPECT_TRUE(drawtest::Near(canvas.At(41, 50), kBorder, kTolerance));
    // The circle starts at 41 and is 18 wide, so 58 is the last pixel inside its right edge.
    EXPECT_TRUE(drawtest::Near(canvas.At(58, 50), kBorder, kTolerance));
    EXPECT_TRUE(drawtest::Near(canvas.At(44, 50), kFill, kTolerance));
    EXPECT_EQ(canvas.At(38, 50), Canvas::kWhite);
    EXPECT_EQ(canvas.At(62, 50), Canvas::kWhite);
    // The F's stem from (49, 45) to (49, 55), its bars at 45 and 50.
    for (int y : {46, 50, 54})
        EXPECT_TRUE(drawtest::Near(canvas.At(49, float(y)), kIcon, kTolerance)) << y;
    EXPECT_TRUE(drawtest::Near(canvas.At(52, 45), kIcon, kTolerance));
    EXPECT_TRUE(drawtest::Near(canvas.At(51, 50), kIcon, kTolerance));
    // Right of the stem and below the middle bar, where an F is open: the fill must show here, or
    // the letter would have a third bar.
    EXPECT_TRUE(drawtest::Near(canvas.At(52, 53), kFill, kTolerance));
}

TEST_F(ConnectorGlyph, EveryShapeAndIconAtTwoZoomsAndPositions)
{
    int drawn = 0;
    for (CGOConnectorSymbol* record : GetConnectorSymbolTable())
    {
        // The table has null entries and records without a shape. Both must be skipped before the
        // shape kind serves as an index into the probe table.
        if (record == nullptr || record->GetShapeKind() == CGOConnectorSymbol::kNone)
            continue;
        const int code = record->GetCode();
        const ShapeProbes& shape = kShapeProbes[record->GetShapeKind()];
        const IconProbe* icon = FindIconProbe(code);
        for (float zoom : kZooms)
            for (platform::PointF position : kPositions)
            {
                SCOPED_TRACE(testing::Message() << "code " << code << " zoom " << zoom << " at "
                                                << position.X << "," << position.Y);
                // Every combination gets its own picture, since the check for a missing icon
                // counts pixels over the whole canvas.
                Canvas canvas;
                record->Draw(&canvas.graphics, zoom, position);
                const auto fill = Pixel(position, zoom, shape.fill.X, shape.fill.Y);
                const auto border = Pixel(position, zoom, shape.border.X, shape.border.Y);
                EXPECT_TRUE(drawtest::Near(canvas.At(fill.X, fill.Y), kFill, kTolerance));
                EXPECT_TRUE(drawtest::Near(canvas.At(border.X, border.Y), kBorder, kTolerance));
                // Nothing beyond the glyph box.
                const auto outside = Pixel(position, zoom, 2.2f, 1.0f);
                // The box is 2 units wide, so 2.2 is 0.2 beyond its right edge: pixel 62 for a box
                // from 40 to 60.
                EXPECT_EQ(canvas.At(outside.X, outside.Y), Canvas::kWhite);
                if (icon != nullptr)
                {
                    const auto at = Pixel(position, zoom, icon->point.X, icon->point.Y);
                    EXPECT_TRUE(drawtest::Near(canvas.At(at.X, at.Y), kIcon, kTolerance));
                }
                else
                {
                    EXPECT_EQ(canvas.CountNear(kIcon, 40), 0);
                }
            }
        ++drawn;
    }
    // Keeps the loop from passing by skipping records. A new type with a glyph changes this number
    // and, if it has an icon, needs a row among the icon probes.
    EXPECT_EQ(drawn, 45);
}

TEST_F(ConnectorGlyph, MemArrayFillsItsFrontBarInTheBackgroundColour)
{
    // At zoom 20 the box runs from pixel 80 to 120, so the probe at (1, 1) below is pixel (100,
    // 100), its middle.
    Canvas canvas;
    GetConnectorSymbol(kCtMemArray)->Draw(&canvas.graphics, 20, {5, 5});
    // Inside the front bar where the two bars overlap.
    const auto overlap = Pixel({5, 5}, 20, 1.0f, 1.0f);
    EXPECT_TRUE(drawtest::Near(canvas.At(overlap.X, overlap.Y), kFill, kTolerance));
    EXPECT_EQ(canvas.CountNear(kIcon, 40), 0);
}

TEST_F(ConnectorGlyph, ShadowIsTheGrownShapeMovedByTheOffsets)
{
    for (CGOConnectorSymbol* record : GetConnectorSymbolTable())
    {
        if (record == nullptr || record->GetShapeKind() == CGOConnectorSymbol::kNone)
            continue;
        SCOPED_TRACE(record->GetCode());
        Canvas canvas;
        // The shadow is drawn without the glyph, so any fill or outline colour in the picture
        // would come from the shadow pass itself.
        record->DrawShadow(&canvas.graphics, 10, {5, 5});
        // Offsets 0.4 by default: the shadow's middle lies at (1.4, 1.4) of the glyph box.
        const auto middle = Pixel({5, 5}, 10, 1.4f, 1.4f);
        EXPECT_TRUE(drawtest::Near(canvas.At(middle.X, middle.Y), kShadow, kTolerance));
        EXPECT_EQ(canvas.CountNear(kFill, 40) + canvas.CountNear(kBorder, 40), 0);
        // Grown by 0.15 beyond the moved shape's left edge, not further.
        const auto left = Pixel({5, 5}, 10, 0.4f + 0.1f - 0.05f, 1.4f);
        // Take a shape whose left edge is at 0.1. Moved by 0.4 the edge is at 0.5, pixel 45, and
        // grown by 0.15 it reaches 0.35. The probe at 0.45 is pixel 44, which the moved shape
        // covers only because it has grown.
        EXPECT_TRUE(drawtest::Near(canvas.At(left.X, left.Y), kShadow, kTolerance));
        const auto clear = Pixel({5, 5}, 10, 0.1f, 1.4f);
        // 0.1 is where the left edge of such a shape lies before the move, so a shadow left in
        // place or grown too far would colour this pixel.
        EXPECT_EQ(canvas.At(clear.X, clear.Y), Canvas::kWhite);
    }
}

TEST_F(ConnectorGlyph, NoShadowWhenBothOffsetsAreZeroOrTheGlyphIsHidden)
{
    // One offset of zero would still leave a shadow to the side or below, so both are set to zero.
    std::vector<std::pair<int32_t, std::string>> values{{kStylePrimitiveShadowX, "0"},
                                                        {kStylePrimitiveShadowY, "0"}};
    SetStyle(values);
    for (CGOConnectorSymbol* record : GetConnectorSymbolTable())
    {
        // Records without a shape stay in this loop, unlike in the loops above, as they must not
        // cast a shadow either.
        if (record == nullptr)
            continue;
        Canvas canvas;
        record->DrawShadow(&canvas.graphics, 10, {5, 5});
        platform::GraphicsPath path;
        // The last argument asks for the outline of the shadow. A false result says that nothing
        // was added to the path, which is the same answer the drawing gives by leaving no ink.
        EXPECT_FALSE(record->AddOutlineToPath(path, record->GetShapeKind(), 10, {5, 5}, true));
        EXPECT_FALSE(canvas.HasInk()) << record->GetCode();
    }
    SetStyle({});
    // A record made for this test, so hiding it does not touch the float record of the shared
    // table that other tests draw.
    CGOConnectorSymbol hidden(kCtFloat, "Float");
    hidden.SetVisible(false);
    Canvas canvas;
    hidden.DrawShadow(&canvas.graphics, 10, {5, 5});
    EXPECT_FALSE(canvas.HasInk());
}

TEST_F(ConnectorGlyph, CodesWithoutGlyphDrawNothingAndHaveNoLinkColours)
{
    for (int code : {kCtNone, kCtInvisible})
    {
        SCOPED_TRACE(code);
        // Built straight from the code, so the checks do not depend on the table having a record
        // for it.
        CGOConnectorSymbol record(code, "");
        Canvas canvas;
        record.Draw(&canvas.graphics, 10, {5, 5});
        record.DrawShadow(&canvas.graphics, 10, {5, 5});
        EXPECT_FALSE(canvas.HasInk());
        platform::GraphicsPath path;
        EXPECT_FALSE(record.AddOutlineToPath(path, record.GetShapeKind(), 10, {5, 5}, false));
        // Values below 0 and above 1 are included, so the answer of 0 is checked at the ends of
        // the range and outside it too.
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
        {
            EXPECT_EQ(record.GetLinkColour(t), 0u);
            EXPECT_EQ(record.GetLinkContrastColour(t), 0u);
        }
    }
}

TEST_F(ConnectorGlyph, LinkColoursInterpolateTowardsHighlightAndContrast)
{
    CGOConnectorSymbol* record = GetConnectorSymbol(kCtString);
    // The style ids come from the record itself, so the test does not need to know where the
    // string type sits in its style blocks.
    SetStyle({{record->GetLinkId(), "#ff204060"},
              {record->GetLinkHighlightId(), "#80a0c0e0"},
              {record->GetLinkContrastId(), "#00000000"}});
    struct Case
    {
        float t;
        uint32_t colour;
        uint32_t contrast;
    };
    // Outside 0 to 1 the result stays at the nearer end: -1 gives the plain link colour and 2 the
    // full highlight or contrast. The row for 0.5 must remain at index 2, because the connector
    // check at the end reads it from there.
    const Case cases[] = {
        {-1, 0xff204060, 0xff204060},
        {0, 0xff204060, 0xff204060},
        {0.5f, InterpolateColor(0xff204060, 0x80a0c0e0, 0.5f),
         InterpolateColor(0xff204060, 0x00000000, 0.5f)},
        {0.25f, InterpolateColor(0xff204060, 0x80a0c0e0, 0.25f),
         InterpolateColor(0xff204060, 0x00000000, 0.25f)},
        {1, 0x80a0c0e0, 0x00000000},
        {2, 0x80a0c0e0, 0x00000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(record->GetLinkColour(c.t), c.colour);
        EXPECT_EQ(record->GetLinkContrastColour(c.t), c.contrast);
    }
    // A connector asks its type's record.
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtString);
    // The output was created with the string type, so it has to give the same colours as the
    // record asked directly above.
    EXPECT_EQ(component->m_outputs[0]->GetLinkColour(0.5f), cases[2].colour);
    EXPECT_EQ(component->m_outputs[0]->GetLinkContrastColour(1), 0x00000000u);
}

TEST_F(ConnectorGlyph, ConnectorsDrawTheirShadowInPhaseOneAndTheGlyphInPhaseZero)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(1, 0, kCtFloat);
    component->m_x = 5;
    component->m_y = 5;
    CConnectorIn* input = component->m_inputs[0];
    // The connector's own position in the schematic, not the component's (5, 5), is where the
    // glyph is centred, so the shadow probe starts from it.
    const platform::PointF at = input->GetPosition();
    Canvas shadow;
    input->Draw(&shadow.graphics, 10, 5, 5, 1);
    const auto middle = Pixel(at, 10, 1.4f, 1.4f);
    EXPECT_TRUE(drawtest::Near(shadow.At(middle.X, middle.Y), kShadow, kTolerance));
    // Each phase is checked for the absence of the other's colour: a glyph drawn in the shadow
    // phase could be covered by the shadow of a connector drawn later.
    EXPECT_EQ(shadow.CountNear(kFill, 40), 0);
    Canvas glyph;
    input->Draw(&glyph.graphics, 10, 5, 5, 0);
    EXPECT_EQ(glyph.CountNear(kShadow, 40), 0);
    EXPECT_GT(glyph.CountNear(kFill, 40), 0);
}

// Both phases of a component's connectors under the paint's clip (none: the whole picture),
// the drawing told of the clip or not (then every connector is drawn and the clip cuts it).
void PaintConnectors(CInst& component, Canvas& canvas, float zoom, const platform::RectF* clip,
                     bool toldOfClip)
{
    // The canvas is clipped in both modes. The two pictures can then differ only if the drawing,
    // told of the clip, leaves out something that would have shown inside it.
    if (clip != nullptr)
        canvas.graphics.SetClip(*clip);
    const platform::RectF* told = toldOfClip ? clip : nullptr;
    const platform::PointF at{float(component.m_x), float(component.m_y)};
    // Phase 1, the shadows, goes first so that the glyphs of phase 0 lie on top of them.
    component.DrawConnectorsAt(&canvas.graphics, at, zoom, 1, told, 0);
    component.DrawConnectorsAt(&canvas.graphics, at, zoom, 0, told, 0);
}

// The shadow offsets are text because they go into the style as they are.
struct ClippedCase
{
    float zoom;
    const char* shadowX;
    const char* shadowY;
};

// A paint clipped to a band shows in the band what the paint of every connector shows there,
// wherever the band's edges cut or pass the glyphs and their shadows: every glyph shape, a
// fractional zoom, shadows moved either way.
TEST_F(ConnectorGlyph, AClippedPaintShowsInItsClipWhatTheWholePaintShows)
{
    const int codes[] = {kCtFloat, kCtFloatArray, kCtStreamDouble, kCtMem, kCtMemArray};
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(5, 5);
    // Outputs take the types in reverse order, so a row has two different shapes, apart from the
    // middle one: row 0 pairs the float with the memory array.
    for (size_t k = 0; k < 5; ++k)
    {
        component->m_inputs[k]->SetType(codes[k]);
        component->m_outputs[k]->SetType(codes[4 - k]);
    }
    component->m_x = 2;
    component->m_y = 1;
    const ClippedCase cases[] = {{7.3f, "1.5", "-0.75"}, {10, "-1", "0.9"}};
    for (const ClippedCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        SetStyle({{kStylePrimitiveShadowX, c.shadowX}, {kStylePrimitiveShadowY, c.shadowY}});
        // The picture for zoom 7.3 is 80 by 102 pixels, as the fractions of 80.3 and 102.2 are cut
        // off.
        const int32_t width = int32_t(11 * c.zoom);
        const int32_t height = int32_t(14 * c.zoom);
        std::vector<platform::RectF> bands;
        // Bands are 3 pixels wide but start at every pixel, so they overlap and an edge falls on
        // each column once. Starting at -2 makes the first band show just column 0, a clip that
        // hangs over the picture's edge.
        for (int32_t x = -2; x < width; ++x)
            bands.push_back({float(x), 0, 3, float(height)});
        for (int32_t y = -2; y < height; ++y)
            bands.push_back({0, float(y), float(width), 3});
        int inked = 0;
        for (const platform::RectF& band : bands)
        {
            Canvas whole(width, height);
            // The reference picture: every connector is drawn and the canvas cuts them to the
            // band.
            PaintConnectors(*component, whole, c.zoom, &band, false);
            Canvas clipped(width, height);
            PaintConnectors(*component, clipped, c.zoom, &band, true);
            EXPECT_EQ(clipped.picture.GetPixels(), whole.picture.GetPixels())
                << "band at " << band.X << "," << band.Y;
            inked += whole.HasInk();
        }
        // Two empty pictures are equal too, so more than half of the bands must show ink. At zoom
        // 7.3 there are 82 upright and 104 level bands, and more than 93 of them must have some.
        EXPECT_GT(inked, int(bands.size()) / 2);
    }
}

// A paint's work follows the connectors its clip shows, not all the component has: a component
// of 4n connectors under the same clip costs about what one of n does.
TEST_F(ConnectorGlyph, APaintDrawsTheConnectorsItsClipShows)
{
    TestSchematic schematic;
    // Keeps one component for each size, so asking for the same count again does not build
    // another.
    std::map<size_t, RecordingInst*> made;
    // At zoom 10 this is 20 by 12 units, room for the first few rows whatever the number of
    // connectors.
    const platform::RectF clip{0, 0, 200, 120};
    const double growth = WorkGrowth(
        [&](size_t count) -> std::function<void()>
        {
            RecordingInst*& component = made[count];
            if (component == nullptr)
                component = schematic.Add(int(count), int(count));
            // The component is built before this function is returned, so running it costs drawing
            // alone. It copies the pointer, since the reference it is read through ends with the
            // enclosing call.
            return [component, &clip]
            {
                // Takes the drawing calls in place of a canvas, so the cost of filling pixels does
                // not hide the cost of going through the connectors.
                platform::RecordingGraphics graphics;
                const platform::PointF at{0, 0};
                component->DrawConnectorsAt(&graphics, at, 10, 1, &clip, 0);
                component->DrawConnectorsAt(&graphics, at, 10, 0, &clip, 0);
            };
        },
        512, 3, 2.0);
    // Work that followed the number of connectors would grow about fourfold when the count does,
    // well beyond this bound.
    EXPECT_LT(growth, 2.0);
}

} // namespace connector_glyph_test
