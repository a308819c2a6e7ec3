#pragma once
// The state of one SVG parse: the markup reader, the inherited style records, the sub-path
// under construction, the gradient definitions and the view box. ParseSvg makes one per text.

#include "primitives/gui/svg/SvgNumbers.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace svg
{

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

// Inherited drawing state; a group or shape element pushes a copy.
struct CSvgStyle
{
    enum PaintKind : uint8_t
    {
        kPaintNone = 0,
        kPaintColour = 1,
        kPaintGradient = 2,
    };
    std::string id;
    SvgMatrix transform = IdentityMatrix();
    SvgColour fillColour = 0;
    SvgColour strokeColour = 0;
    float opacity = 1;
    float fillOpacity = 1;
    float strokeOpacity = 1;
    std::string fillGradient;
    std::string strokeGradient;
    float strokeWidth = 1;
    float dashOffset = 0;
    std::array<float, CSvgShape::kMaxDashes> dashes{};
    uint8_t dashCount = 0;
    uint8_t lineJoin = 0;
    uint8_t lineCap = 0;
    float miterLimit = 4;
    uint8_t fillRule = 0;
    float fontSize = 0;
    SvgColour stopColour = 0;
    float stopOpacity = 1;
    float stopOffset = 0;
    uint8_t fillKind = kPaintColour;
    uint8_t strokeKind = kPaintNone;
    bool visible = true;
};

struct CSvgGradientDef
{
    std::string id;
    std::string reference;
    uint8_t kind = CSvgPaint::kLinearGradient;
    // Linear: x1, y1, x2, y2; radial: cx, cy, r, fx, fy.
    std::array<SvgCoordinate, 5> geometry{};
    uint8_t spread = 0;
    bool objectUnits = true;
    SvgMatrix matrix = IdentityMatrix();
    // In document order until a paint takes them sorted; shared with the paints that took
    // them, and copied before a later stop joins them.
    std::shared_ptr<CSvgStopList::Stops> stops;
    bool stopsSorted = true;

    bool HasStops() const { return stops && !stops->empty(); }
};

class CSvgParser
{
public:
    static constexpr int kStyleDepth = 128;
    // The most stops a text stores, copies for later stops included (32 MiB): further stops
    // are skipped, as stops that cannot be allocated.
    static constexpr size_t kMostStoredStops = size_t(4) << 20;
    // The most reference ids followed from a gradient to the one that gives its stops.
    static constexpr int kMostGradientReferences = 32;

    CSvgParser(float dpi);

    // Reads the markup, scales to the view box and hands over the picture.
    std::unique_ptr<CSvgImage> Parse(std::string_view text, std::string_view units);

    // The point buffer and sub-path operations (coordinates in the element's own space).
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float x1, float y1, float x2, float y2, float x, float y);
    void CommitSubPath(bool closed);
    // Moves the pending sub-paths into a new shape styled by the current record.
    void AddShape();

    // Applies one style attribute to the current record; false for a name it does not know.
    bool ApplyStyleAttribute(std::string_view name, std::string_view value);
    void ApplyStyleDeclarations(std::string_view declarations);
    void ApplyAttributes(const Attributes& attributes);

    CSvgStyle& Style() { return m_styles[m_current]; }

private:
    void ReadMarkup(std::string_view text);
    void ParseTag(std::string_view tag);
    void StartElement(std::string_view name, const Attributes& attributes);
    void EndElement(std::string_view name);
    void PushStyle();
    void PopStyle();

    // The length that percentages of sizes without a direction refer to.
    float ActualLength() const;
    float Coordinate(std::string_view text, float origin, float length) const;
    float Pixels(SvgCoordinate coordinate, float origin, float length) const;
    void ReadDashes(std::string_view value);
    void ReadPaint(std::string_view value, uint8_t& kind, SvgColour& colour, std::string& id);

    // Geometry (SvgGeometry.cpp).
    void BuildPath(const Attributes& attributes);
    void RunPathCommand(char command, const float* args, float& cx, float& cy, float& qx,
                        float& qy);
    void ArcTo(const float* args, float& cx, float& cy);
    void BuildRect(const Attributes& attributes);
    void BuildEllipse(const Attributes& attributes, bool circle);
    void BuildLine(const Attributes& attributes);
    void BuildPoly(const Attributes& attributes, bool closed);
    void ReadRoot(const Attributes& attributes);
    // Geometry attributes after the style: x-like, y-like, sizes and the radius.
    float ShapeCoordinate(std::string_view name, std::string_view value) const;
    void ScaleToViewBox(std::string_view units);

    // Gradients (SvgGradients.cpp).
    void AddGradientDef(uint8_t kind, const Attributes& attributes);
    void AddGradientStop(const Attributes& attributes);
    CSvgGradientDef* FindGradientDef(std::string_view id);
    // The paint of the gradient id for the pending sub-paths; kind none when it cannot be
    // resolved.
    void ResolveGradient(std::string_view id, CSvgPaint& paint);

    std::vector<CSvgStyle> m_styles;
    int m_current = 0;
    std::vector<float> m_points;
    std::vector<CSvgPath> m_pending; // newest first
    std::unique_ptr<CSvgImage> m_image;
    std::vector<CSvgGradientDef> m_gradients; // newest last
    // The newest definition of each id, as an index into m_gradients.
    std::unordered_map<std::string, size_t> m_gradientIds;
    // Stops held by all definitions together, copies included.
    size_t m_storedStops = 0;
    float m_viewMinX = 0, m_viewMinY = 0, m_viewWidth = 0, m_viewHeight = 0;
    uint8_t m_alignX = 0, m_alignY = 0, m_alignType = 0;
    float m_dpi;
    bool m_inDefs = false;
};

// The box of a cubic segment (four x, y pairs): min x, min y, max x, max y.
std::array<float, 4> CurveBounds(const float* p);
// The union of the boxes of the cubic segments of points.
std::array<float, 4> PathBounds(const std::vector<float>& points);

} // namespace svg
