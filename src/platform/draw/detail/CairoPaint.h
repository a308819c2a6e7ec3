#pragma once
// The bridge from drawing objects to Cairo: colours, brushes as patterns, pictures as
// surfaces, paths as Cairo paths. Only the drawing targets include it.

#include "platform/draw/Color.h"
#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"

#include <cairo.h>

namespace platform
{

class Bitmap;
class Brush;
class GraphicsPath;
class ImageAttributes;
class Matrix;

namespace detail
{

cairo_matrix_t ToCairoMatrix(const Matrix& matrix);
void SetSourceColor(cairo_t* cairo, Color color);
// Appends the path's figures, each point moved by the offset on both axes.
void AppendPath(cairo_t* cairo, const GraphicsPath& path, float offset = 0);

// Where a brush's pattern lies: the world transform, the offset of the pixel grid (geometric
// patterns such as gradients follow it, pictures and hatches lie on pixel edges) and the
// device pixel where hatches start.
struct PatternPlacement
{
    const Matrix* worldToDevice;
    float pixelOffset;
    int originX;
    int originY;
    InterpolationMode interpolation;
};

// A new pattern that paints as the brush does, to be set as source while the Cairo matrix is
// the identity; null when the brush cannot be placed (its transform has no inverse).
cairo_pattern_t* CreateBrushPattern(const Brush& brush, const PatternPlacement& placement);

// A new premultiplied image surface of the pixels of the picture in [left, right) x [top,
// bottom), with the attributes' colour changes applied.
cairo_surface_t* CreateImageSurface(const Bitmap& image, int left, int top, int right, int bottom,
                                    const ImageAttributes* attributes);

cairo_filter_t FilterFor(InterpolationMode mode);

} // namespace detail
} // namespace platform
