// The text calls of Graphics: checks, layout, and the painting step.
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/detail/PathGeometry.h"
#include "platform/draw/detail/TextLayout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{

// Maps the four corners to device space and requires each to lie within the coordinate limit. An
// affine map turns a rectangle into a parallelogram, so no inner point can lie further out than
// its corners.
bool InDeviceRange(const RectF& bounds, const Matrix& transform)
{
    PointF corners[] = {{bounds.X, bounds.Y},
                        {bounds.X + bounds.Width, bounds.Y},
                        {bounds.X, bounds.Y + bounds.Height},
                        {bounds.X + bounds.Width, bounds.Y + bounds.Height}};
    transform.TransformPoints(corners, 4);
    // The tests are written as "not within the limit" so that a NaN coordinate, which fails every
    // ordering comparison, is rejected just as an infinite one is.
    for (const PointF& corner : corners)
        if (!(std::fabs(corner.X) <= detail::kMaxCoordinate) ||
            !(std::fabs(corner.Y) <= detail::kMaxCoordinate))
            return false;
    return true;
}

} // namespace

// Shared body of the string overloads. Bad arguments are reported before the empty-text test, so a
// null font is an error even for empty text. Nothing to draw is a success, returned without going
// through SetStatus.
template <typename Text>
Status Graphics::DrawText(const Text& text, const Font* font, const RectF& layoutRect,
                          const StringFormat* format, const Brush* brush)
{
    if (font == nullptr || brush == nullptr || !detail::IsFiniteRect(layoutRect))
        return SetStatus(InvalidParameter);
    if (!font->IsAvailable())
        return SetStatus(InvalidParameter);
    if (text.empty() || m_state.clip.IsEmpty())
        return Ok;
    // Lines that cannot show are not laid out: a paint costs what shows, however long the text.
    RectF shown;
    // When no visible area can be worked out, the layout gets a null pointer instead of a
    // rectangle that was never filled in.
    const bool bounded = GetShownArea(shown);
    const detail::TextLayout layout(text, *font, layoutRect, format, m_state.textHint,
                                    bounded ? &shown : nullptr);
    if (layout.IsEmpty())
        return Ok;
    // The laid-out bounds are tested, not the layout rectangle: that rectangle may have zero size,
    // as in the PointF overload, while the text has extent.
    if (!InDeviceRange(layout.GetBounds(), m_state.transform))
        return SetStatus(ValueOverflow);
    return SetStatus(PaintText(layout, *brush));
}

// Finds the world-space box around what the target can show: clip bounds cut to the bitmap or
// surface, then taken back through the inverse transform. Under rotation the box is larger than
// the visible area, never smaller: a 100 x 100 device area turned by 45 degrees gives a box about
// 141 on a side.
bool Graphics::GetShownArea(RectF& world) const
{
    RectF device;
    if (m_state.clip.GetBounds(&device) != Ok)
        return false;
    if (m_bitmap != nullptr)
        device = IntersectRects(
            device, RectF{0, 0, float(m_bitmap->GetWidth()), float(m_bitmap->GetHeight())});
    else if (m_surface != nullptr)
    {
        // A new context has no clip of its own, so its clip extents are those of the surface. The
        // context is needed just for this question.
        cairo_t* cairo = cairo_create(m_surface);
        double left = 0, top = 0, right = 0, bottom = 0;
        cairo_clip_extents(cairo, &left, &top, &right, &bottom);
        cairo_destroy(cairo);
        device = IntersectRects(
            device, RectF{float(left), float(top), float(right - left), float(bottom - top)});
    }
    // Inverts a copy; the drawing state keeps its transform. A transform that flattens the plane
    // has no inverse, hence the failure path.
    Matrix inverse = m_state.transform;
    if (inverse.Invert() != Ok)
        return false;
    PointF corners[] = {{device.X, device.Y},
                        {device.X + device.Width, device.Y},
                        {device.X, device.Y + device.Height},
                        {device.X + device.Width, device.Y + device.Height}};
    if (inverse.TransformPoints(corners, 4) != Ok)
        return false;
    // Any corner may become the leftmost or topmost. With x scaled by -1, device 0 to 100 becomes
    // world 0 to -100, and the left edge comes from what was the right one.
    float left = corners[0].X, top = corners[0].Y, right = left, bottom = top;
    for (const PointF& corner : corners)
    {
        left = std::min(left, corner.X);
        right = std::max(right, corner.X);
        top = std::min(top, corner.Y);
        bottom = std::max(bottom, corner.Y);
    }
    world = {left, top, right - left, bottom - top};
    // An infinite edge makes the difference infinite or NaN, so testing the two sizes covers the
    // edges as well.
    return std::isfinite(world.Width) && std::isfinite(world.Height);
}

Status Graphics::DrawString(const std::string& text, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush)
{
    return DrawText(text, font, layoutRect, format, brush);
}

Status Graphics::DrawString(const std::u8string& text, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush)
{
    return DrawText(text, font, layoutRect, format, brush);
}

Status Graphics::DrawString(const std::string& text, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush)
{
    return DrawString(text, font, RectF{origin.X, origin.Y, 0, 0}, format, brush);
}

// Lays the text out as DrawText does, but passes no visible area, so clip and transform play no
// part in the result. The outputs are zeroed before the checks, so a rejected call leaves zeros
// and not old values. The box is required; the two counts may be null.
Status Graphics::MeasureString(const std::string& text, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* boundingBox,
                               int* codepointsFitted, int* linesFilled) const
{
    if (boundingBox != nullptr)
        *boundingBox = {};
    if (codepointsFitted != nullptr)
        *codepointsFitted = 0;
    if (linesFilled != nullptr)
        *linesFilled = 0;
    if (font == nullptr || boundingBox == nullptr || !detail::IsFiniteRect(layoutRect) ||
        !font->IsAvailable())
        return SetStatus(InvalidParameter);
    const detail::TextLayout layout(text, *font, layoutRect, format, m_state.textHint);
    *boundingBox = layout.GetBounds();
    if (codepointsFitted != nullptr)
        *codepointsFitted = layout.GetCharactersFitted();
    if (linesFilled != nullptr)
        *linesFilled = layout.GetLinesFilled();
    return Ok;
}

Status Graphics::MeasureString(const std::string& text, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* boundingBox) const
{
    return MeasureString(text, font, RectF{origin.X, origin.Y, 0, 0}, format, boundingBox);
}

} // namespace platform
