#pragma once
// A drawing target of the 2-D drawing API: a bitmap or a window's Cairo surface. Every drawing
// call reduces to filling or stroking a path, drawing a picture or clearing, in world
// coordinates carried to the device by the world transform and cut to the clip region.
//
// Pixel convention: with the default pixel-offset modes (Default, HighSpeed, None) pixel (x, y)
// is centred on the point (x, y), so a one-unit line along y = 2 covers pixel row 2 exactly;
// with Half and HighQuality the pixel covers the square from (x, y) to (x + 1, y + 1). Pictures,
// textures, hatches and clips always use pixel edges. Smoothing is set explicitly on every
// call (AntiAlias and HighQuality smooth, the others do not), so output is the same on every
// machine.
//
// Bad input never reaches Cairo: a NaN or infinite coordinate, a coordinate past
// +-4194304 pixels, a singular transform or a negative size fails that call with a status and
// draws nothing, and the next call draws as before.
//
// Text is laid out over Pango (detail/TextLayout.h) and painted through the same per-call
// Cairo context; the text rendering hint chooses smoothing and grid fitting of the glyphs,
// never positions or sizes.

#include "platform/draw/Color.h"
#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/Region.h"
#include "platform/draw/Status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform
{

class Bitmap;
class Brush;
class Font;
class StringFormat;
class GraphicsPath;
class ImageAttributes;
class Pen;

namespace detail
{
class TextLayout;
}

using GraphicsState = uint32_t;

class Graphics : public StatusHolder
{
public:
    // Draws into the bitmap, which must outlive the graphics.
    explicit Graphics(Bitmap* bitmap);
    // Draws onto a Cairo surface (a window's); keeps a reference to it.
    explicit Graphics(cairo_surface_t* surface);
    static std::unique_ptr<Graphics> FromImage(Bitmap* bitmap);
    virtual ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // State ---------------------------------------------------------------------------------
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrder::Prepend);
    Status TranslateTransform(float dx, float dy, MatrixOrder order = MatrixOrder::Prepend);
    Status ScaleTransform(float sx, float sy, MatrixOrder order = MatrixOrder::Prepend);
    Status RotateTransform(float angle, MatrixOrder order = MatrixOrder::Prepend);

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_state.smoothing; }
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const { return m_state.compositing; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const { return m_state.pixelOffset; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_state.interpolation; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_state.textHint; }
    // Where hatch patterns start, in device pixels.
    Status SetRenderingOrigin(int x, int y);
    Status GetRenderingOrigin(int* x, int* y) const;
    float GetDpiX() const { return 96; }
    float GetDpiY() const { return 96; }

    // Saves transform, clip and modes; Restore goes back to that point, dropping later saves.
    GraphicsState Save();
    Status Restore(GraphicsState state);

    // Clipping (clips are kept in device coordinates) --------------------------------------
    Status SetClip(const RectF& rect, CombineMode mode = CombineMode::Replace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineMode::Replace);
    Status SetClip(const Region* region, CombineMode mode = CombineMode::Replace);
    Status SetClip(const Graphics* graphics, CombineMode mode = CombineMode::Replace);
    Status IntersectClip(const RectF& rect);
    Status IntersectClip(const Region* region);
    Status ExcludeClip(const RectF& rect);
    Status ExcludeClip(const Region* region);
    Status ResetClip();
    Status TranslateClip(float dx, float dy);
    // The clip in world coordinates.
    Status GetClip(Region* region) const;
    Status GetClipBounds(RectF* rect) const;
    bool IsClipEmpty() const { return m_state.clip.IsEmpty(); }
    bool IsClipInfinite() const { return m_state.clip.IsInfinite(); }
    bool IsVisible(const PointF& point) const;

    // Drawing -------------------------------------------------------------------------------
    Status DrawLine(const Pen* pen, float x1, float y1, float x2, float y2);
    Status DrawLine(const Pen* pen, const PointF& point1, const PointF& point2);
    Status DrawLines(const Pen* pen, const PointF* points, int count);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, float x, float y, float width, float height);
    Status DrawRectangles(const Pen* pen, const RectF* rects, int count);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, float x, float y, float width, float height);
    Status DrawArc(const Pen* pen, const RectF& rect, float startAngle, float sweepAngle);
    Status DrawPie(const Pen* pen, const RectF& rect, float startAngle, float sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& point1, const PointF& point2,
                      const PointF& point3, const PointF& point4);
    Status DrawBeziers(const Pen* pen, const PointF* points, int count);
    Status DrawPolygon(const Pen* pen, const PointF* points, int count);
    Status DrawCurve(const Pen* pen, const PointF* points, int count, float tension = 0.5f);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, int count, float tension = 0.5f);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);

    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, float x, float y, float width, float height);
    Status FillRectangles(const Brush* brush, const RectF* rects, int count);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, float x, float y, float width, float height);
    Status FillPie(const Brush* brush, const RectF& rect, float startAngle, float sweepAngle);
    Status FillPolygon(const Brush* brush, const PointF* points, int count,
                       FillMode fillMode = FillMode::Alternate);
    Status FillClosedCurve(const Brush* brush, const PointF* points, int count,
                           FillMode fillMode = FillMode::Alternate, float tension = 0.5f);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);

    // Sets every pixel of the clip to the colour.
    Status Clear(Color color);

    // The picture at its pixel size with its upper left corner at the point.
    Status DrawImage(const Bitmap* image, float x, float y);
    Status DrawImage(const Bitmap* image, const RectF& dest);
    // The part of the picture in the source rectangle (pixels) stretched over the destination.
    Status DrawImage(const Bitmap* image, const RectF& dest, float srcX, float srcY, float srcWidth,
                     float srcHeight, Unit srcUnit = Unit::Pixel,
                     const ImageAttributes* attributes = nullptr);

    // Text (Windows-1252, up to its first NUL) ------------------------------------------------
    // In the layout rectangle, clipped to it unless the format says NoClip; a width or height
    // of 0 leaves that axis open. Null format: the default format.
    Status DrawString(const std::string& text, const Font* font, const RectF& layoutRect,
                      const StringFormat* format, const Brush* brush);
    // Placed by the alignments around the point: near starts there, centre centres on it.
    Status DrawString(const std::string& text, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    // A text in UTF-8, for characters beyond Windows-1252, in the layout rectangle.
    Status DrawString(const std::u8string& text, const Font* font, const RectF& layoutRect,
                      const StringFormat* format, const Brush* brush);
    // The box the text takes in the layout rectangle, the characters shown and the lines.
    Status MeasureString(const std::string& text, const Font* font, const RectF& layoutRect,
                         const StringFormat* format, RectF* boundingBox,
                         int* codepointsFitted = nullptr, int* linesFilled = nullptr) const;
    Status MeasureString(const std::string& text, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* boundingBox) const;

    // Drawing is done as each call returns; kept for callers that ask for it.
    Status Flush() { return Ok; }

protected:
    // A graphics that paints nothing itself: for targets that override the painting steps.
    Graphics();

    struct State
    {
        Matrix transform;
        Region clip;
        SmoothingMode smoothing = SmoothingMode::None;
        CompositingMode compositing = CompositingMode::SourceOver;
        PixelOffsetMode pixelOffset = PixelOffsetMode::Default;
        InterpolationMode interpolation = InterpolationMode::Bilinear;
        TextRenderingHint textHint = TextRenderingHint::SystemDefault;
        int originX = 0;
        int originY = 0;
    };
    const State& GetState() const { return m_state; }
    // Whether smoothing is on and where the pixel grid lies (0 or 0.5 units off the device).
    bool IsSmoothing() const;
    float PixelOffset() const;

    // The painting steps, called with valid, finite input inside the coordinate range.
    // Fills a path given in device coordinates.
    virtual Status PaintFill(const GraphicsPath& devicePath, const Brush& brush);
    // Strokes a path given in world coordinates with the current transform.
    virtual Status PaintStroke(const GraphicsPath& worldPath, const Pen& pen);
    // Draws the source rectangle (pixels) of the picture over the parallelogram of the
    // destination's upper left, upper right and lower left corners (device coordinates).
    virtual Status PaintImage(const Bitmap& image, const RectF& source, const PointF* corners,
                              const ImageAttributes* attributes);
    virtual Status PaintClear(Color color);
    // Draws laid-out text (world coordinates, with the current transform) with the brush.
    virtual Status PaintText(const detail::TextLayout& layout, const Brush& brush);

private:
    class Canvas;

    // The checks, layout and painting of either kind of text.
    template <typename Text>
    Status DrawText(const Text& text, const Font* font, const RectF& layoutRect,
                    const StringFormat* format, const Brush* brush);
    // What the target can show, in world coordinates: the clip within the target's extent.
    bool GetShownArea(RectF& world) const;
    Status ChangeTransform(const Matrix& changed);
    Status CombineClip(const Region& deviceRegion, CombineMode mode);
    Status FillShape(const Brush* brush, GraphicsPath& path);
    Status StrokeShape(const Pen* pen, GraphicsPath& path);

    Bitmap* m_bitmap = nullptr;
    cairo_surface_t* m_surface = nullptr;
    State m_state;
    std::vector<std::pair<GraphicsState, State>> m_saved;
    GraphicsState m_nextState = 1;
};

// The intersection of two rectangles; zero width or height when they do not overlap.
RectF IntersectRects(const RectF& a, const RectF& b);

} // namespace platform
