/*
 * Turns brushes, paths, matrices and bitmaps into their cairo counterparts. CreateBrushPattern
 * picks a builder by brush type; the builder makes a pattern, sets its matrix and passes it
 * through Finish, which answers a usable pattern or null. Colours given to cairo as separate
 * channels have straight alpha, while pixels written into surfaces are premultiplied. Patterns and
 * surfaces handed out belong to the caller, who must destroy them.
 */
#include "platform/draw/detail/CairoPaint.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/HatchPatterns.h"
#include "platform/draw/ImageAttributes.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/TextureBrush.h"
#include "platform/draw/detail/PathGeometry.h"

namespace platform::detail
{

namespace
{

// Scales one byte of the colour to cairo's range of 0 to 1: for 0x80FF0000, shift 24 gives 128 /
// 255, about 0.502, and shift 16 gives 1.
double Channel(uint32_t argb, int shift)
{
    return double((argb >> shift) & 0xFF) / 255.0;
}

void AddStop(cairo_pattern_t* pattern, double offset, Color color)
{
    const uint32_t argb = color.GetValue();
    cairo_pattern_add_color_stop_rgba(pattern, offset, Channel(argb, 16), Channel(argb, 8),
                                      Channel(argb, 0), Channel(argb, 24));
}

// Maps device space to the brush's own: the inverse of brush, world and grid offset.
bool PlacePattern(cairo_pattern_t* pattern, const Matrix& brushTransform,
                  const PatternPlacement& placement, bool followGrid)
{
    // Steps are appended in the order a point meets them. With a brush scale of 2, a world shift
    // of 10 and a pixel offset of 0.5, brush x 3 goes to 6, 16 and then 16.5; the inverse takes
    // 16.5 back to 3.
    Matrix toDevice = brushTransform;
    toDevice.Multiply(placement.worldToDevice, MatrixOrder::Append);
    if (followGrid)
        toDevice.Translate(placement.pixelOffset, placement.pixelOffset, MatrixOrder::Append);
    // A transform that flattens the plane, such as a scale of 0, has no inverse, and the brush
    // then gives no pattern.
    if (toDevice.Invert() != Ok)
        return false;
    // Cairo applies a pattern's matrix to user-space points, so this fits device space only while
    // the context's own transform is the identity.
    const cairo_matrix_t matrix = ToCairoMatrix(toDevice);
    cairo_pattern_set_matrix(pattern, &matrix);
    return true;
}

// Takes over the pattern: it is either handed on or destroyed here. Cairo's create calls answer an
// object in an error state rather than null, so the status has to be asked for.
cairo_pattern_t* Finish(cairo_pattern_t* pattern, bool placed)
{
    if (!placed || cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
    {
        cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return pattern;
}

// Draws the hatch once into an 8 by 8 tile and lets cairo repeat it. Neither the brush nor the
// world transform is used, so the hatch keeps its size and direction under any drawing transform.
cairo_pattern_t* HatchPattern(const HatchBrush& brush, const PatternPlacement& placement)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS)
        return cairo_surface_destroy(tile), nullptr;
    // Cairo needs a flush before its pixels are touched directly and a dirty mark afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(tile);
    const std::array<uint8_t, 8>& rows = GetHatchPattern(brush.GetHatchStyle());
    const uint32_t fore = PremultiplyArgb(brush.GetForegroundColor().GetValue());
    const uint32_t back = PremultiplyArgb(brush.GetBackgroundColor().GetValue());
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < 8; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // The highest bit is the leftmost pixel: a row of 0x81 puts the foreground in columns 0
        // and 7.
        for (int x = 0; x < 8; ++x)
            row[x] = (rows[size_t(y)] >> (7 - x)) & 1 ? fore : back;
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile, so this gives up just the one held here.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t matrix;
    // Puts the tile's corner at the origin: with an origin of (3, 5), device point (3, 5) reads
    // tile pixel (0, 0).
    cairo_matrix_init_translate(&matrix, -placement.originX, -placement.originY);
    cairo_pattern_set_matrix(pattern, &matrix);
    return Finish(pattern, true);
}

cairo_pattern_t* LinearPattern(const LinearGradientBrush& brush, const PatternPlacement& placement)
{
    PointF start, end;
    brush.GetGradientLine(&start, &end);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.X, start.Y, end.X, end.Y);
    for (const ColorStop& stop : brush.GetColorStops())
        AddStop(pattern, stop.position, stop.color);
    // The colour changes along one line only, so the flipping modes all come down to mirroring the
    // gradient.
    cairo_pattern_set_extend(pattern, brush.GetWrapMode() == WrapMode::Tile ? CAIRO_EXTEND_REPEAT
                                                                            : CAIRO_EXTEND_REFLECT);
    return Finish(pattern, PlacePattern(pattern, brush.GetTransform(), placement, true));
}

// Quadrilateral patches from the boundary in to the focus outline (the centre point when the
// focus scales are 0), and the focus area in the centre colour.
cairo_pattern_t* PathPattern(const PathGradientBrush& brush, const PatternPlacement& placement)
{
    std::vector<PointF> boundary;
    std::vector<Color> colors;
    brush.GetBoundary(&boundary, &colors);
    PointF center;
    brush.GetCenterPoint(&center);
    float focusX = 0, focusY = 0;
    brush.GetFocusScales(&focusX, &focusY);
    const Color centerColor = brush.GetCenterColor();
    // Moves a boundary point towards the centre by the focus scales: with centre x 10, point x 30
    // and focusX 0.5 the result is 20, and with focusX 0 it is the centre itself.
    const auto focus = [&](PointF p) {
        return PointF{center.X + (p.X - center.X) * focusX, center.Y + (p.Y - center.Y) * focusY};
    };
    cairo_pattern_t* pattern = cairo_pattern_create_mesh();
    // Adds one patch with straight sides; cairo draws the fourth side back to corners[0] itself.
    // Colours go by corner index, so both arrays must use the same order.
    const auto patch = [&](const PointF(&corners)[4], const Color(&cornerColors)[4])
    {
        cairo_mesh_pattern_begin_patch(pattern);
        cairo_mesh_pattern_move_to(pattern, corners[0].X, corners[0].Y);
        for (int i = 1; i < 4; ++i)
            cairo_mesh_pattern_line_to(pattern, corners[i].X, corners[i].Y);
        for (unsigned i = 0; i < 4; ++i)
        {
            const uint32_t argb = cornerColors[i].GetValue();
            cairo_mesh_pattern_set_corner_color_rgba(pattern, i, Channel(argb, 16),
                                                     Channel(argb, 8), Channel(argb, 0),
                                                     Channel(argb, 24));
        }
        cairo_mesh_pattern_end_patch(pattern);
    };
    // Bands between the rings of the blend, from the boundary in to the focus outline.
    const std::vector<PathGradientBrush::Ring> rings = brush.GetRings();
    // Position 0 is the boundary and 1 the focus outline: from x 30 with its focus point at 20,
    // position 0.25 gives 27.5.
    const auto ringPoint = [&](PointF p, float position)
    {
        const PointF inner = focus(p);
        return PointF{p.X + (inner.X - p.X) * position, p.Y + (inner.Y - p.Y) * position};
    };
    // Each boundary edge gets its own set of patches, and the last point joins back to the first.
    // With fewer than two points the mesh stays empty and paints nothing.
    for (size_t i = 0; i < boundary.size() && boundary.size() >= 2; ++i)
    {
        const size_t next = (i + 1) % boundary.size();
        for (size_t r = 0; r + 1 < rings.size(); ++r)
        {
            const PathGradientBrush::Ring &outer = rings[r], &inner = rings[r + 1];
            // Corners run inner, outer, outer, inner, and the colours below follow them. Where the
            // inner ring is at position 1 and both focus scales are 0, the two inner corners meet
            // at the centre and the patch is a triangle.
            patch({ringPoint(boundary[i], inner.position), ringPoint(boundary[i], outer.position),
                   ringPoint(boundary[next], outer.position),
                   ringPoint(boundary[next], inner.position)},
                  {inner.ColorAt(colors[i], centerColor), outer.ColorAt(colors[i], centerColor),
                   outer.ColorAt(colors[next], centerColor),
                   inner.ColorAt(colors[next], centerColor)});
        }
        // Needs at least one ring from GetRings, as back() of an empty vector is undefined.
        const Color focusColor = rings.back().ColorAt(centerColor, centerColor);
        // A triangle from the centre to this edge of the focus outline, written as a patch whose
        // first and last corners coincide. With both scales 0 the area is a single point and is
        // left out.
        if (focusX != 0 || focusY != 0)
            patch({center, focus(boundary[i]), focus(boundary[next]), center},
                  {focusColor, focusColor, focusColor, focusColor});
    }
    return Finish(pattern, PlacePattern(pattern, brush.GetTransform(), placement, true));
}

cairo_pattern_t* TexturePattern(const TextureBrush& brush, const PatternPlacement& placement)
{
    const Bitmap* image = brush.GetImage();
    if (image == nullptr)
        return nullptr;
    const WrapMode wrap = brush.GetWrapMode();
    const bool flipX = wrap == WrapMode::TileFlipX || wrap == WrapMode::TileFlipXY;
    const bool flipY = wrap == WrapMode::TileFlipY || wrap == WrapMode::TileFlipXY;
    cairo_surface_t* picture =
        CreateImageSurface(*image, 0, 0, image->GetWidth(), image->GetHeight(), nullptr);
    if (picture == nullptr)
        return nullptr;
    // Flipping tiles repeat a tile of the picture and its mirror images.
    cairo_surface_t* tile = picture;
    if (flipX || flipY)
    {
        const int width = image->GetWidth(), height = image->GetHeight();
        // Doubled along each flipped axis, so that plain repetition shows picture and mirror image
        // in turn. No status check is needed: a failed tile makes a failed pattern, which Finish
        // turns into null.
        tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * (flipX ? 2 : 1),
                                          height * (flipY ? 2 : 1));
        cairo_t* cairo = cairo_create(tile);
        // Replaces the tile's pixels instead of blending, so partly transparent ones arrive
        // unchanged.
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        for (int mirrorY = 0; mirrorY <= int(flipY); ++mirrorY)
            for (int mirrorX = 0; mirrorX <= int(flipX); ++mirrorX)
            {
                // Without the save and restore, each mirror would be applied on top of the one
                // before.
                cairo_save(cairo);
                cairo_matrix_t mirror;
                // Maps x to 2 * width - x: for a picture 10 wide, its columns from 0 to 10 land
                // from 20 back to 10, the second half of the tile.
                cairo_matrix_init(&mirror, mirrorX ? -1 : 1, 0, 0, mirrorY ? -1 : 1,
                                  mirrorX ? 2.0 * width : 0, mirrorY ? 2.0 * height : 0);
                cairo_transform(cairo, &mirror);
                cairo_set_source_surface(cairo, picture, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
                cairo_rectangle(cairo, 0, 0, width, height);
                cairo_fill(cairo);
                cairo_restore(cairo);
            }
        cairo_destroy(cairo);
        // The copies are drawn, so the picture can go. Without flipping, tile is the picture
        // itself and is released once, below.
        cairo_surface_destroy(picture);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    // Clamp leaves everything outside the picture transparent.
    cairo_pattern_set_extend(pattern,
                             wrap == WrapMode::Clamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, FilterFor(placement.interpolation));
    // Unlike the gradients, a texture is not shifted by the placement's pixel offset.
    return Finish(pattern, PlacePattern(pattern, brush.GetTransform(), placement, false));
}

} // namespace

cairo_matrix_t ToCairoMatrix(const Matrix& matrix)
{
    const std::array<float, 6> m = matrix.GetElements();
    cairo_matrix_t result;
    // The elements go over in the same order, so x becomes m[0] * x + m[2] * y + m[4], and y
    // becomes m[1] * x + m[3] * y + m[5].
    cairo_matrix_init(&result, m[0], m[1], m[2], m[3], m[4], m[5]);
    return result;
}

void SetSourceColor(cairo_t* cairo, Color color)
{
    const uint32_t argb = color.GetValue();
    cairo_set_source_rgba(cairo, Channel(argb, 16), Channel(argb, 8), Channel(argb, 0),
                          Channel(argb, 24));
}

// Adds to whatever path the context already holds; a caller who wants this path alone must start a
// new one first. The offset is added to both coordinates of every point.
void AppendPath(cairo_t* cairo, const GraphicsPath& path, float offset)
{
    const std::vector<PointF>& points = path.GetPoints();
    const std::vector<uint8_t>& types = path.GetTypes();
    for (const PathFigure& figure : SplitFigures(types))
    {
        cairo_move_to(cairo, points[figure.begin].X + offset, points[figure.begin].Y + offset);
        for (size_t i = figure.begin + 1; i < figure.end; ++i)
        {
            // A curve takes three points after the current one: in a figure of points 0 to 3, i =
            // 1 uses 1, 2 and 3, and the loop moves past them. Curve points too few to make a full
            // curve are joined by lines.
            if ((types[i] & PathPointTypePathTypeMask) == PathPointTypeBezier && i + 2 < figure.end)
            {
                cairo_curve_to(cairo, points[i].X + offset, points[i].Y + offset,
                               points[i + 1].X + offset, points[i + 1].Y + offset,
                               points[i + 2].X + offset, points[i + 2].Y + offset);
                i += 2;
            }
            else
                cairo_line_to(cairo, points[i].X + offset, points[i].Y + offset);
        }
        if (figure.closed)
            cairo_close_path(cairo);
    }
}

// Answers null when the type is unknown, the transform cannot be inverted, a texture has no
// picture or cairo fails, so callers must test the result. The casts rely on GetType naming the
// brush's real class.
cairo_pattern_t* CreateBrushPattern(const Brush& brush, const PatternPlacement& placement)
{
    switch (brush.GetType())
    {
    case BrushType::SolidColor:
    {
        const uint32_t argb = static_cast<const SolidBrush&>(brush).GetColor().GetValue();
        return Finish(cairo_pattern_create_rgba(Channel(argb, 16), Channel(argb, 8),
                                                Channel(argb, 0), Channel(argb, 24)),
                      true);
    }
    case BrushType::HatchFill:
        return HatchPattern(static_cast<const HatchBrush&>(brush), placement);
    case BrushType::LinearGradient:
        return LinearPattern(static_cast<const LinearGradientBrush&>(brush), placement);
    case BrushType::PathGradient:
        return PathPattern(static_cast<const PathGradientBrush&>(brush), placement);
    case BrushType::TextureFill:
        return TexturePattern(static_cast<const TextureBrush&>(brush), placement);
    }
    return nullptr;
}

// Copies the pixels from left and top up to, but not including, right and bottom. The rectangle is
// not clipped to the picture here. Null means that cairo could not make the surface.
cairo_surface_t* CreateImageSurface(const Bitmap& image, int left, int top, int right, int bottom,
                                    const ImageAttributes* attributes)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool premultiplied = image.GetPixelFormat() == kPixelFormat32bppPArgb;
    const bool changes = attributes != nullptr && attributes->ChangesBitmaps();
    for (int y = top; y < bottom; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + (y - top) * stride);
        for (int x = left; x < right; ++x)
        {
            uint32_t argb = image.GetPixel(x, y);
            // The attributes work on straight colours, so premultiplied pixels are converted
            // before and all results premultiplied after. Without attributes, premultiplied pixels
            // are copied as they are.
            if (changes)
                argb = PremultiplyArgb(
                    attributes->ApplyToBitmapColor(premultiplied ? UnpremultiplyArgb(argb) : argb));
            else if (!premultiplied)
                argb = PremultiplyArgb(argb);
            row[x - left] = argb;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_filter_t FilterFor(InterpolationMode mode)
{
    switch (mode)
    {
    case InterpolationMode::NearestNeighbor:
        return CAIRO_FILTER_NEAREST;
    case InterpolationMode::HighQuality:
    case InterpolationMode::HighQualityBilinear:
    case InterpolationMode::HighQualityBicubic:
    case InterpolationMode::Bicubic:
        return CAIRO_FILTER_GOOD;
    default:
        return CAIRO_FILTER_BILINEAR;
    }
}

} // namespace platform::detail
