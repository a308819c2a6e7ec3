#pragma once
// A region of the 2-D drawing API: an area made of rectangles and paths combined by the six
// combine modes. It is held exactly as polygons (curves flattened), so any combination can
// clip drawing, test points and report its bounds.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Status.h"

#include <memory>

namespace platform
{

class GraphicsPath;
class Matrix;

class Region : public StatusHolder
{
public:
    // The infinite region: everything.
    Region();
    explicit Region(const RectF& rect);
    explicit Region(const GraphicsPath* path);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    std::unique_ptr<Region> Clone() const { return std::make_unique<Region>(*this); }

    Status MakeInfinite();
    Status MakeEmpty();

    Status Combine(const Region* region, CombineMode mode);
    Status Combine(const RectF& rect, CombineMode mode);
    Status Combine(const GraphicsPath* path, CombineMode mode);
    Status Intersect(const RectF& rect) { return Combine(rect, CombineMode::Intersect); }
    Status Intersect(const GraphicsPath* path) { return Combine(path, CombineMode::Intersect); }
    Status Intersect(const Region* region) { return Combine(region, CombineMode::Intersect); }
    Status Union(const RectF& rect) { return Combine(rect, CombineMode::Union); }
    Status Union(const GraphicsPath* path) { return Combine(path, CombineMode::Union); }
    Status Union(const Region* region) { return Combine(region, CombineMode::Union); }
    Status Xor(const RectF& rect) { return Combine(rect, CombineMode::Xor); }
    Status Xor(const GraphicsPath* path) { return Combine(path, CombineMode::Xor); }
    Status Xor(const Region* region) { return Combine(region, CombineMode::Xor); }
    // This region less the other.
    Status Exclude(const RectF& rect) { return Combine(rect, CombineMode::Exclude); }
    Status Exclude(const GraphicsPath* path) { return Combine(path, CombineMode::Exclude); }
    Status Exclude(const Region* region) { return Combine(region, CombineMode::Exclude); }
    // The other less this region.
    Status Complement(const RectF& rect) { return Combine(rect, CombineMode::Complement); }
    Status Complement(const GraphicsPath* path) { return Combine(path, CombineMode::Complement); }
    Status Complement(const Region* region) { return Combine(region, CombineMode::Complement); }

    Status Translate(float dx, float dy);
    Status Transform(const Matrix* matrix);

    // The infinite region reaches from -4194304 to 4194304 on both axes.
    Status GetBounds(RectF* bounds) const;
    bool IsEmpty() const;
    bool IsInfinite() const { return m_infinite; }
    bool IsVisible(const PointF& point) const;
    bool IsVisible(float x, float y) const { return IsVisible(PointF{x, y}); }
    bool Equals(const Region* region) const;
    // The region's outline as closed figures of lines (Alternate fill); nothing for the
    // infinite region.
    Status GetPath(GraphicsPath* path) const;

private:
    struct Shape;

    std::unique_ptr<Shape> m_shape;
    bool m_infinite = true;
};

} // namespace platform
