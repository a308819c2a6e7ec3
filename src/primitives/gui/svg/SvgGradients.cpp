// Gradient definitions, their stops and the gradient paints of shapes.

#include "primitives/gui/svg/SvgParser.h"

#include <algorithm>
#include <cmath>

namespace svg
{

namespace
{

constexpr size_t kMaxGradientId = 63;
constexpr size_t kMaxGradientReference = 62;
constexpr float kGradientSqrt2 = 1.4142135f;

// Linear and radial gradients share the slots of CSvgGradientDef::geometry, so the values repeat
// on purpose: slot 0 holds x1 or cx, and the definition's kind tells which.
enum GradientGeometry
{
    kX1 = 0,
    kY1 = 1,
    kX2 = 2,
    kY2 = 3,
    kCx = 0,
    kCy = 1,
    kR = 2,
    kFx = 3,
    kFy = 4,
};

} // namespace

// Fills a definition with the defaults of its kind, lets the attributes overwrite them, and
// appends it. AddGradientStop attaches stops to the last definition, so this has to run before the
// element's stops are read.
void CSvgParser::AddGradientDef(uint8_t kind, const Attributes& attributes)
{
    CSvgGradientDef def;
    def.kind = kind;
    // Defaults stay in percent until ResolveGradient knows the box: a linear gradient runs from 0%
    // to 100% along x, a radial one has its centre and radius at 50%.
    if (kind == CSvgPaint::kLinearGradient)
        def.geometry = {SvgCoordinate{0, kUnitPercent}, SvgCoordinate{0, kUnitPercent},
                        SvgCoordinate{100, kUnitPercent}, SvgCoordinate{0, kUnitPercent},
                        SvgCoordinate{}};
    else
        def.geometry = {SvgCoordinate{50, kUnitPercent}, SvgCoordinate{50, kUnitPercent},
                        SvgCoordinate{50, kUnitPercent}, SvgCoordinate{}, SvgCoordinate{}};
    const bool linear = kind == CSvgPaint::kLinearGradient;
    for (const auto& [name, value] : attributes)
    {
        // The id is taken here first because ApplyStyleAttribute also accepts "id" and would store
        // it in the current style instead.
        if (name == "id")
        {
            def.id = std::string(value.substr(0, std::min(value.size(), kMaxGradientId)));
            continue;
        }
        if (ApplyStyleAttribute(name, value))
            continue;
        if (name == "gradientUnits")
            def.objectUnits = value == "objectBoundingBox";
        else if (name == "gradientTransform")
            def.matrix = ParseTransform(value);
        else if (name == "spreadMethod")
        {
            // An unknown word leaves the spread as it was.
            if (value == "pad")
                def.spread = 0;
            else if (value == "reflect")
                def.spread = 1;
            else if (value == "repeat")
                def.spread = 2;
        }
        else if (name == "xlink:href")
        {
            // Drops the first character, so "#a" becomes "a". The empty case needs its own branch
            // because substr(1) on an empty view throws.
            const std::string_view reference = value.empty() ? value : value.substr(1);
            def.reference =
                std::string(reference.substr(0, std::min(reference.size(), kMaxGradientReference)));
        }
        else
        {
            // Coordinates of the element's own kind; a radial name on a linear gradient (or
            // the reverse) has nowhere to go.
            constexpr std::pair<const char*, int> kLinear[] = {
                {"x1", kX1}, {"y1", kY1}, {"x2", kX2}, {"y2", kY2}};
            constexpr std::pair<const char*, int> kRadial[] = {
                {"cx", kCx}, {"cy", kCy}, {"r", kR}, {"fx", kFx}, {"fy", kFy}};
            if (linear)
            {
                for (const auto& [coordinate, index] : kLinear)
                    if (name == coordinate)
                        def.geometry[index] = ReadCoordinate(value);
            }
            else
            {
                for (const auto& [coordinate, index] : kRadial)
                    if (name == coordinate)
                        def.geometry[index] = ReadCoordinate(value);
            }
        }
    }
    // The index is taken before the push, so it names the element about to be added. A repeated id
    // leads to the newest definition. Indexes stay valid when the vector grows, where pointers
    // would not.
    m_gradientIds[def.id] = m_gradients.size();
    m_gradients.push_back(std::move(def));
}

void CSvgParser::AddGradientStop(const Attributes& attributes)
{
    CSvgStyle& style = Style();
    // A stop gets no style level of its own, so without this reset it would take over offset,
    // colour and opacity from the stop before it.
    style.stopOffset = 0;
    style.stopColour = 0;
    style.stopOpacity = 1;
    ApplyAttributes(attributes);
    if (m_gradients.empty())
        return;
    const CSvgStyle& applied = Style();
    CSvgGradientStop stop;
    // ParseColour leaves the alpha bits 0, so the opacity can be merged in with an or. The product
    // is truncated: 0.5 * 255 = 127.5 gives 127.
    stop.colour = applied.stopColour | (static_cast<uint32_t>(applied.stopOpacity * 255) << 24);
    // An offset that is no number has no place among the others: it counts as 0.
    stop.offset = std::isnan(applied.stopOffset) ? 0.0f : applied.stopOffset;
    CSvgGradientDef& def = m_gradients.back();
    // A paint shares the stops it took: a later stop joins a copy of them. Appending and
    // sorting once when a paint takes them keeps a long list from costing its square.
    const size_t held = def.stops ? def.stops->size() : 0;
    const bool shared = def.stops && def.stops.use_count() > 1;
    // A shared list of 10 stops costs 11, the copy plus the new stop; an unshared one costs 1.
    // Both count against kMostStoredStops, and a stop that does not fit is dropped.
    const size_t added = shared ? held + 1 : 1;
    if (added > kMostStoredStops - m_storedStops)
        return;
    m_storedStops += added;
    if (!def.stops)
        def.stops = std::make_shared<CSvgStopList::Stops>();
    else if (shared)
        def.stops = std::make_shared<CSvgStopList::Stops>(*def.stops);
    // Comparing with the last stop is enough: offsets 0, 0.5, 0.3 clear the flag at 0.3, and it
    // stays cleared until ResolveGradient sorts.
    if (!def.stops->empty() && stop.offset < def.stops->back().offset)
        def.stopsSorted = false;
    def.stops->push_back(stop);
}

// The pointer leads into m_gradients and holds only until the next definition is appended.
CSvgGradientDef* CSvgParser::FindGradientDef(std::string_view id)
{
    const auto found = m_gradientIds.find(std::string(id));
    return found != m_gradientIds.end() ? &m_gradients[found->second] : nullptr;
}

// Units, geometry, transform and spread come from the named definition itself; the references
// supply nothing but stops. AddShape must call this while m_pending still holds the shape's
// sub-paths, since their box may be needed.
void CSvgParser::ResolveGradient(std::string_view id, CSvgPaint& paint)
{
    // Set first, so that each early return below leaves the shape without this paint.
    paint.kind = CSvgPaint::kNone;
    CSvgGradientDef* def = FindGradientDef(id);
    if (def == nullptr)
        return;
    // Follow the references to the first definition with stops; a chain that comes back to a
    // definition already visited, or longer than any picture needs, has none.
    CSvgGradientDef* withStops = def;
    for (int step = 0; withStops != nullptr && !withStops->HasStops(); ++step)
    {
        if (step == kMostGradientReferences)
            return;
        withStops = FindGradientDef(withStops->reference);
    }
    if (withStops == nullptr)
        return;
    // Sorting in place does not disturb earlier paints: the list they hold was sorted when they
    // took it, and AddGradientStop copies a shared list before it appends.
    if (!withStops->stopsSorted)
    {
        // Equal offsets keep document order.
        std::stable_sort(withStops->stops->begin(), withStops->stops->end(),
                         [](const CSvgGradientStop& a, const CSvgGradientStop& b)
                         { return a.offset < b.offset; });
        withStops->stopsSorted = true;
    }

    float ox, oy, sw, sh;
    const SvgMatrix& transform = m_styles[m_current].transform;
    if (def->objectUnits)
    {
        // The box of the sub-paths in the element's own space; with a transform that cannot
        // be inverted, the box as drawn.
        SvgMatrix inverse;
        const bool invertible = Invert(transform, inverse);
        std::array<float, 4> box{};
        bool first = true;
        for (const CSvgPath& path : m_pending)
        {
            // Works on a copy, because m_pending must keep its points as drawn for the shape.
            std::vector<float> points = path.points;
            if (invertible)
                for (size_t i = 0; i + 1 < points.size(); i += 2)
                    MapPoint(inverse, points[i], points[i + 1]);
            const std::array<float, 4> pathBox = PathBounds(points);
            // The first box is taken as it is; merging it with the zeros of box would stretch the
            // result to the origin.
            if (first)
                box = pathBox;
            else
                box = {std::min(box[0], pathBox[0]), std::min(box[1], pathBox[1]),
                       std::max(box[2], pathBox[2]), std::max(box[3], pathBox[3])};
            first = false;
        }
        ox = box[0];
        oy = box[1];
        sw = box[2] - box[0];
        sh = box[3] - box[1];
    }
    else
    {
        ox = m_viewMinX;
        oy = m_viewMinY;
        sw = m_viewWidth;
        sh = m_viewHeight;
    }
    // Percentages of a radius refer to this length, the diagonal divided by the square root of 2:
    // a box of 100 by 100 gives 100.
    const float length = std::sqrt(sw * sw + sh * sh) / kGradientSqrt2;

    auto gradient = std::make_unique<CSvgGradient>();
    const auto& g = def->geometry;
    SvgMatrix matrix;
    if (def->kind == CSvgPaint::kLinearGradient)
    {
        const float x1 = Pixels(g[kX1], ox, sw), y1 = Pixels(g[kY1], oy, sh);
        const float x2 = Pixels(g[kX2], ox, sw), y2 = Pixels(g[kY2], oy, sh);
        const float dx = x2 - x1, dy = y2 - y1;
        // Sends (0, 0) to (x1, y1) and (0, 1) to (x1 + dx, y1 + dy), which is (x2, y2); the other
        // axis is perpendicular and equally long.
        matrix = {dy, -dx, dx, dy, x1, y1};
    }
    else
    {
        const float cx = Pixels(g[kCx], ox, sw), cy = Pixels(g[kCy], oy, sh);
        const float r = Pixels(g[kR], 0, length);
        const float fx = Pixels(g[kFx], ox, sw), fy = Pixels(g[kFy], oy, sh);
        matrix = {r, 0, 0, r, cx, cy};
        gradient->focalX = r != 0 ? fx / r : 0;
        gradient->focalY = r != 0 ? fy / r : 0;
    }
    // The order matters: gradient space to geometry, then gradientTransform, then the element's
    // own transform. The matrix therefore leads from gradient space to the picture at this point.
    gradient->matrix = Multiply(Multiply(matrix, def->matrix), transform);
    gradient->spread = def->spread;
    // Takes a share of the list, not a copy; the raised use count is what AddGradientStop checks.
    gradient->stops = CSvgStopList(withStops->stops);
    paint.kind = def->kind;
    paint.gradient = std::move(gradient);
}

} // namespace svg
