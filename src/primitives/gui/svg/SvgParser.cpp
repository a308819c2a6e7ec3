/*
 * Reads SVG markup in one pass and collects its shapes in a CSvgImage. ReadMarkup cuts out the
 * tags, ParseTag splits them into a name and attributes that are views into the input text, and
 * StartElement and EndElement act on them. Drawing settings live on a stack of styles, where a
 * group or shape starts from a copy of its parent's. AddShape combines the current style with the
 * sub-paths waiting in m_pending. Gradient paints are resolved at that moment, so a gradient
 * counts only if its definition has been read by then.
 */
#include "primitives/gui/svg/SvgParser.h"

#include <algorithm>
#include <cmath>

namespace svg
{

namespace
{

constexpr size_t kMaxIdLength = 63;
constexpr size_t kMaxDeclarationPart = 511;
// Name and value entries of one tag: at most 127 attributes.
constexpr size_t kMaxAttributeEntries = 253;
constexpr float kSqrt2 = 1.4142135f;

// The codes are those that CSvgShape lists for lineCap, lineJoin and fillRule, and the tables must
// stay in step with it.
struct WordCode
{
    const char* word;
    uint8_t code;
};

constexpr WordCode kLineCaps[] = {{"butt", 0}, {"round", 1}, {"square", 2}};
constexpr WordCode kLineJoins[] = {{"miter", 0}, {"round", 1}, {"bevel", 2}};
constexpr WordCode kFillRules[] = {{"nonzero", 0}, {"evenodd", 1}};

template <size_t N> uint8_t LookUpWord(const WordCode (&table)[N], std::string_view value)
{
    for (const WordCode& entry : table)
        if (value == entry.word)
            return entry.code;
    // Unknown words get 0, the code of "butt", "miter" and "nonzero" in the three tables.
    return 0;
}

std::string_view Clip(std::string_view text, size_t length)
{
    return text.substr(0, std::min(text.size(), length));
}

size_t SkipWhitespace(std::string_view text, size_t pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return pos;
}

// The reference inside "url(#id)": after "url(" and an optional "#", up to ")".
std::string GradientReference(std::string_view value)
{
    // The caller must have checked that the value starts with "url(", because remove_prefix does
    // not check the length.
    value.remove_prefix(4);
    if (!value.empty() && value[0] == '#')
        value.remove_prefix(1);
    // Without a ")" find returns npos and the rest of the value is taken. "url(#a)" gives "a".
    return std::string(Clip(value.substr(0, value.find(')')), kMaxIdLength));
}

} // namespace

// All style levels are allocated here, so pushing a style copies between existing slots and does
// not reallocate.
CSvgParser::CSvgParser(float dpi) : m_styles(kStyleDepth), m_dpi(dpi) {}

// Styles and gradients are not reset here, and the image is moved out at the end, so a parser is
// meant for one text; ParseSvg makes a new one per call.
std::unique_ptr<CSvgImage> CSvgParser::Parse(std::string_view text, std::string_view units)
{
    m_image = std::make_unique<CSvgImage>();
    ReadMarkup(text.substr(0, text.find('\0')));
    // Runs after the whole markup has been read, when the shapes and the root's values are all
    // there.
    ScaleToViewBox(units);
    return std::move(m_image);
}

// Works from one "<" to the next ">"; the text between tags is passed over.
void CSvgParser::ReadMarkup(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t open = text.find('<', pos);
        if (open == std::string_view::npos)
            return;
        const size_t close = text.find('>', open + 1);
        // A tag left open at the end of the text is not read.
        if (close == std::string_view::npos)
            return;
        ParseTag(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
}

void CSvgParser::ParseTag(std::string_view tag)
{
    size_t pos = SkipWhitespace(tag, 0);
    bool endTag = false;
    if (pos < tag.size() && tag[pos] == '/')
    {
        endTag = true;
        ++pos;
    }
    // Empty tags, processing instructions and everything beginning with "!", such as comments and
    // the document type, produce no element.
    if (pos >= tag.size() || tag[pos] == '?' || tag[pos] == '!')
        return;
    size_t nameEnd = pos;
    while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]))
        ++nameEnd;
    const std::string_view name = tag.substr(pos, nameEnd - pos);
    if (endTag)
    {
        EndElement(name);
        return;
    }

    Attributes attributes;
    bool selfClosing = false;
    pos = nameEnd;
    // Entries count in pairs: with 126 attributes 252 is still below 253, so one more is read and
    // the list ends at 127.
    while (attributes.size() * 2 < kMaxAttributeEntries)
    {
        pos = SkipWhitespace(tag, pos);
        if (pos >= tag.size())
            break;
        if (tag[pos] == '/')
        {
            selfClosing = true;
            break;
        }
        const size_t nameStart = pos;
        while (pos < tag.size() && !IsSpace(tag[pos]) && tag[pos] != '=')
            ++pos;
        const std::string_view attributeName = tag.substr(nameStart, pos - nameStart);
        // The value starts at the next quote of either kind, and the same kind has to close it, so
        // a value in double quotes may contain single ones.
        const size_t quotePos = tag.find_first_of("\"'", pos);
        if (quotePos == std::string_view::npos)
            break;
        const char quote = tag[quotePos];
        const size_t valueStart = quotePos + 1;
        size_t valueEnd = tag.find(quote, valueStart);
        // A value that is not closed runs to the end of the tag.
        if (valueEnd == std::string_view::npos)
            valueEnd = tag.size();
        attributes.emplace_back(attributeName, tag.substr(valueStart, valueEnd - valueStart));
        // Steps over the closing quote, but not past the end of the tag.
        pos = valueEnd < tag.size() ? valueEnd + 1 : valueEnd;
    }
    StartElement(name, attributes);
    // A self-closing tag goes through both handlers, so that "<g />" gives back the style level it
    // has pushed.
    if (selfClosing)
        EndElement(name);
}

// The order of the tests matters: gradients and stops are handled before the check of m_inDefs
// because they take effect inside "defs" too, while other elements there are passed over.
void CSvgParser::StartElement(std::string_view name, const Attributes& attributes)
{
    if (name == "linearGradient" || name == "radialGradient")
    {
        AddGradientDef(name[0] == 'l' ? CSvgPaint::kLinearGradient : CSvgPaint::kRadialGradient,
                       attributes);
        return;
    }
    if (name == "stop")
    {
        AddGradientStop(attributes);
        return;
    }
    if (m_inDefs)
        return;
    if (name == "g")
    {
        // The push has to come before the attributes, or they would change the parent's style and
        // reach the group's siblings.
        PushStyle();
        ApplyAttributes(attributes);
        return;
    }
    if (name == "defs")
    {
        m_inDefs = true;
        return;
    }
    if (name == "svg")
    {
        ReadRoot(attributes);
        return;
    }
    using Builder = void (*)(CSvgParser&, const Attributes&);
    // Lambdas without captures turn into plain function pointers, which lets the table be
    // constexpr. The flags separate circle from ellipse and a closed polygon from an open
    // polyline.
    static constexpr std::pair<const char*, Builder> kShapeBuilders[] = {
        {"path", [](CSvgParser& p, const Attributes& a) { p.BuildPath(a); }},
        {"rect", [](CSvgParser& p, const Attributes& a) { p.BuildRect(a); }},
        {"circle", [](CSvgParser& p, const Attributes& a) { p.BuildEllipse(a, true); }},
        {"ellipse", [](CSvgParser& p, const Attributes& a) { p.BuildEllipse(a, false); }},
        {"line", [](CSvgParser& p, const Attributes& a) { p.BuildLine(a); }},
        {"polyline", [](CSvgParser& p, const Attributes& a) { p.BuildPoly(a, false); }},
        {"polygon", [](CSvgParser& p, const Attributes& a) { p.BuildPoly(a, true); }},
    };
    for (const auto& [shapeName, build] : kShapeBuilders)
        if (name == shapeName)
        {
            // Each shape gets its own style level, so its attributes are gone again after the pop.
            PushStyle();
            build(*this, attributes);
            PopStyle();
            return;
        }
}

void CSvgParser::EndElement(std::string_view name)
{
    if (name == "g")
        PopStyle();
    else if (name == "defs")
        m_inDefs = false;
}

// Inheritance works by copying: the new level starts with all the settings of its parent. At the
// last level nothing happens, which keeps m_current below kStyleDepth.
void CSvgParser::PushStyle()
{
    if (m_current >= kStyleDepth - 1)
        return;
    m_styles[m_current + 1] = m_styles[m_current];
    ++m_current;
}

// Level 0 stays in place, so surplus end tags cannot take m_current below it.
void CSvgParser::PopStyle()
{
    if (m_current > 0)
        --m_current;
}

// Attributes take effect in document order. Lengths are turned into pixels as they are read, so a
// font-size affects only the em and ex lengths that come after it.
void CSvgParser::ApplyAttributes(const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        ApplyStyleAttribute(name, value);
}

// Called by ApplyStyleAttribute for "style", and hands each declaration back to it, so a
// declaration works like the attribute of the same name and overrides those applied earlier.
void CSvgParser::ApplyStyleDeclarations(std::string_view declarations)
{
    size_t pos = 0;
    // The "<=" lets the last round see an empty rest. pos is then one past the size, which ends
    // the loop before substr could be given a position out of range.
    while (pos <= declarations.size())
    {
        size_t end = declarations.find(';', pos);
        if (end == std::string_view::npos)
            end = declarations.size();
        const std::string_view declaration = TrimSpace(declarations.substr(pos, end - pos));
        pos = end + 1;
        if (declaration.empty())
            continue;
        // A declaration without ":" is all name, with an empty value.
        const size_t colon = std::min(declaration.find(':'), declaration.size());
        const std::string_view name = TrimSpace(declaration.substr(0, colon));
        // Without a ":" colon equals the size, and the min keeps the start within the declaration.
        // The end needs no trimming because the declaration was already trimmed.
        std::string_view value = declaration.substr(std::min(colon + 1, declaration.size()));
        while (!value.empty() && IsSpace(value.front()))
            value.remove_prefix(1);
        ApplyStyleAttribute(Clip(name, kMaxDeclarationPart), Clip(value, kMaxDeclarationPart));
    }
}

// The length that percentages without a direction refer to, such as a stroke width. A view of 300
// by 400 gives 500 / 1.414, about 353.6, so 10% is about 35.4.
float CSvgParser::ActualLength() const
{
    return std::sqrt(m_viewWidth * m_viewWidth + m_viewHeight * m_viewHeight) / kSqrt2;
}

// em and ex use the font size of the style that is current at the time of the call.
float CSvgParser::Pixels(SvgCoordinate coordinate, float origin, float length) const
{
    return ToPixels(coordinate, origin, length, m_dpi, m_styles[m_current].fontSize);
}

float CSvgParser::Coordinate(std::string_view text, float origin, float length) const
{
    return Pixels(ReadCoordinate(text), origin, length);
}

void CSvgParser::ReadDashes(std::string_view value)
{
    CSvgStyle& style = Style();
    // The first letter decides: a value that begins with "n" is taken as "none" and makes the line
    // solid.
    if (!value.empty() && value[0] == 'n')
    {
        style.dashCount = 0;
        return;
    }
    uint8_t count = 0;
    float sum = 0;
    size_t pos = 0;
    // Entries beyond kMaxDashes are ignored.
    while (pos < value.size() && count < CSvgShape::kMaxDashes)
    {
        while (pos < value.size() && (IsSpace(value[pos]) || value[pos] == ','))
            ++pos;
        const size_t start = pos;
        while (pos < value.size() && !IsSpace(value[pos]) && value[pos] != ',')
            ++pos;
        // An empty item means that only separators were left at the end of the value.
        if (pos == start)
            break;
        // Negative lengths count by their size, so the sum below cannot cancel out to 0.
        const float dash = std::fabs(
            Coordinate(Clip(value.substr(start, pos - start), kMaxIdLength), 0, ActualLength()));
        style.dashes[count++] = dash;
        sum += dash;
    }
    // A pattern with practically no length, such as "0,0", becomes a solid line, so a dash count
    // above 0 comes with a pattern that advances.
    style.dashCount = sum > 1e-6f ? count : 0;
}

// A gradient is noted by its id alone; AddShape resolves it later, when the sub-paths and the
// final transform are known.
void CSvgParser::ReadPaint(std::string_view value, uint8_t& kind, SvgColour& colour,
                           std::string& id)
{
    if (value == "none")
        kind = CSvgStyle::kPaintNone;
    else if (value.starts_with("url("))
    {
        kind = CSvgStyle::kPaintGradient;
        id = GradientReference(value);
    }
    else
    {
        kind = CSvgStyle::kPaintColour;
        colour = ParseColour(value);
    }
}

// Returns whether the name was known, which lets AddGradientDef try its own names on the rest.
// Most values replace the inherited one, but a transform is combined with it so that the element's
// own applies first. An offset is measured against a length of 1, so "50%" becomes 0.5.
bool CSvgParser::ApplyStyleAttribute(std::string_view name, std::string_view value)
{
    CSvgStyle& style = Style();
    if (name == "style")
        ApplyStyleDeclarations(value);
    else if (name == "display")
    {
        // No value makes a hidden group's content visible again.
        if (value == "none")
            style.visible = false;
    }
    else if (name == "fill")
        ReadPaint(value, style.fillKind, style.fillColour, style.fillGradient);
    else if (name == "opacity")
        style.opacity = ReadOpacity(value);
    else if (name == "fill-opacity")
        style.fillOpacity = ReadOpacity(value);
    else if (name == "stroke")
        ReadPaint(value, style.strokeKind, style.strokeColour, style.strokeGradient);
    else if (name == "stroke-width")
        style.strokeWidth = Coordinate(value, 0, ActualLength());
    else if (name == "stroke-dasharray")
        ReadDashes(value);
    else if (name == "stroke-dashoffset")
        style.dashOffset = Coordinate(value, 0, ActualLength());
    else if (name == "stroke-opacity")
        style.strokeOpacity = ReadOpacity(value);
    else if (name == "stroke-linecap")
        style.lineCap = LookUpWord(kLineCaps, value);
    else if (name == "stroke-linejoin")
        style.lineJoin = LookUpWord(kLineJoins, value);
    else if (name == "stroke-miterlimit")
    {
        // A value that cannot be read gives 0, and negative limits are raised to 0.
        float limit = 0;
        ReadFloat(value, limit);
        style.miterLimit = std::max(limit, 0.0f);
    }
    else if (name == "fill-rule")
        style.fillRule = LookUpWord(kFillRules, value);
    else if (name == "font-size")
        style.fontSize = Coordinate(value, 0, ActualLength());
    else if (name == "transform")
        style.transform = Multiply(ParseTransform(value), style.transform);
    else if (name == "stop-color")
        style.stopColour = ParseColour(value);
    else if (name == "stop-opacity")
        style.stopOpacity = ReadOpacity(value);
    else if (name == "offset")
        style.stopOffset = Coordinate(value, 0, 1);
    else if (name == "id")
        style.id = std::string(Clip(value, kMaxIdLength));
    else
        return false;
    return true;
}

void CSvgParser::AddShape()
{
    if (m_pending.empty())
        return;
    const CSvgStyle& style = Style();
    CSvgShape shape;
    shape.id = style.id;
    shape.opacity = style.opacity;
    shape.lineJoin = style.lineJoin;
    shape.lineCap = style.lineCap;
    shape.miterLimit = style.miterLimit;
    shape.fillRule = style.fillRule;
    shape.flags = style.visible ? CSvgShape::kVisible : 0;

    const SvgMatrix& t = style.transform;
    // Stroke sizes are single numbers, so they grow by the mean of the two axis scales: scale(2,
    // 4) gives 3, and a width of 1.5 becomes 4.5.
    const float scale =
        (std::sqrt(t[0] * t[0] + t[2] * t[2]) + std::sqrt(t[1] * t[1] + t[3] * t[3])) / 2;
    shape.strokeWidth = style.strokeWidth * scale;
    shape.dashOffset = style.dashOffset * scale;
    for (int i = 0; i < CSvgShape::kMaxDashes; ++i)
        shape.dashes[i] = style.dashes[i] * scale;
    shape.dashCount = style.dashCount;

    // For kPaintNone neither branch runs, and the paint keeps its default kind, kNone.
    auto makePaint =
        [&](uint8_t kind, SvgColour colour, float opacity, const std::string& id, CSvgPaint& paint)
    {
        if (kind == CSvgStyle::kPaintColour)
        {
            paint.kind = CSvgPaint::kColour;
            paint.colour = colour | (static_cast<uint32_t>(opacity * 255) << 24);
        }
        else if (kind == CSvgStyle::kPaintGradient)
            ResolveGradient(id, paint);
    };
    // Both paints must be made before m_pending is moved into the shape, because ResolveGradient
    // measures those sub-paths for gradients in objectBoundingBox units.
    makePaint(style.fillKind, style.fillColour, style.fillOpacity, style.fillGradient, shape.fill);
    makePaint(style.strokeKind, style.strokeColour, style.strokeOpacity, style.strokeGradient,
              shape.stroke);

    shape.paths = std::move(m_pending);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly for the next
    // shape.
    m_pending.clear();
    // Starts from a real box, not from zeros, so the origin does not slip into the bounds. The
    // check at the top ensures that there is a first path.
    shape.bounds = shape.paths.front().bounds;
    for (const CSvgPath& path : shape.paths)
    {
        shape.bounds[0] = std::min(shape.bounds[0], path.bounds[0]);
        shape.bounds[1] = std::min(shape.bounds[1], path.bounds[1]);
        shape.bounds[2] = std::max(shape.bounds[2], path.bounds[2]);
        shape.bounds[3] = std::max(shape.bounds[3], path.bounds[3]);
    }
    m_image->shapes.push_back(std::move(shape));
}

} // namespace svg

// The parser lives for this one call, so no styles or gradients pass from one picture to the next.
std::unique_ptr<CSvgImage> ParseSvg(std::string_view text, std::string_view units, float dpi)
{
    return svg::CSvgParser(dpi).Parse(text, units);
}
