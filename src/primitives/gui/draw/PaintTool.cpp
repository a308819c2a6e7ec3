/*
 * Holds one drawing tool, a pen or a brush, and copies, scales, saves and loads it. The kind
 * number decides which of the two pointers is read, and the members that replace the tool call
 * Release first so that an old object cannot linger beside a new one. Drawing gets clones mapped
 * to the view, while the held object stays as it was. Save and Load mirror each other field by
 * field, with helpers for the two gradients, so a change of order or field size in one must be
 * made in the other.
 */
#include "primitives/gui/draw/PaintTool.h"

#include "platform/Archive.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/DrawArchive.h"
#include "primitives/gui/draw/PaintToolScript.h"
#include "primitives/gui/draw/PtGradientBrushes.h"

#include <vector>

namespace
{

// Streams up to this version carry a pen record without kind field.
constexpr uint16_t kLastVersionWithoutKind = 166;

// Appends the view mapping (unit x zoom - origin) to the brush's own placement.
void MapBrushToView(platform::TransformedBrush& brush, const platform::PointF& origin, float scale)
{
    // Scale must come before translation, because the origin is in device units and must not be
    // scaled. With scale 2 and origin X 10, a brush point at X 30 goes to 60 and then 50; the
    // other order would give 40.
    brush.ScaleTransform(scale, scale, platform::MatrixOrder::Append);
    brush.TranslateTransform(-origin.X, -origin.Y, platform::MatrixOrder::Append);
}

// A missing brush, or one of another class, fails the cast and the default fields are written
// instead. The record thus has the same fields in either case and the reader needs no flag.
void SaveLinearGradient(platform::Archive& archive, const platform::Brush* brush)
{
    const auto* gradient = dynamic_cast<const CPtLinearGradientBrush*>(brush);
    platform::Color colors[2] = {platform::Color(0xFF000000u), platform::Color(0xFF000000u)};
    platform::RectF rect;
    float angle = 0;
    int32_t wrapMode = 0;
    if (gradient != nullptr)
    {
        gradient->GetLinearColors(colors);
        gradient->GetRectangle(&rect);
        angle = gradient->GetAngle();
        wrapMode = int32_t(gradient->GetWrapMode());
    }
    archive << colors[0].GetValue() << colors[1].GetValue();
    ArchiveWriteRectF(archive, rect);
    archive << angle << wrapMode;
}

// Each field is read into a local of its own because C++ does not fix the order in which
// constructor arguments are evaluated, and the stream has to be read in the order it was saved.
std::unique_ptr<platform::Brush> LoadLinearGradient(platform::Archive& archive)
{
    const uint32_t color1 = archive.Get<uint32_t>();
    const uint32_t color2 = archive.Get<uint32_t>();
    const platform::RectF rect = ArchiveReadRectF(archive);
    const float angle = archive.Get<float>();
    const auto wrapMode = platform::WrapMode(archive.Get<int32_t>());
    auto brush = std::make_unique<CPtLinearGradientBrush>(rect, platform::Color(color1),
                                                          platform::Color(color2), angle, false);
    // Must follow construction: the constructor sets Tile, which would otherwise replace the saved
    // mode.
    brush->SetWrapMode(wrapMode);
    return brush;
}

// The first byte tells the source: 1 for a path, 0 for a counted list of points. The colours,
// focus scales and centre follow both forms, unless the list is empty.
void SavePathGradient(platform::Archive& archive, const platform::Brush* brush)
{
    const auto* gradient = dynamic_cast<const CPtPathGradientBrush*>(brush);
    if (gradient != nullptr && gradient->GetSourcePath() != nullptr)
    {
        archive << uint8_t(1);
        ArchiveWritePath(archive, *gradient->GetSourcePath());
    }
    else
    {
        const std::vector<platform::PointF> none;
        const auto& points = gradient != nullptr ? gradient->GetSourcePoints() : none;
        archive << uint8_t(0) << int32_t(points.size());
        // This return also protects the code below: a null gradient takes the empty list and
        // leaves here, so gradient can be used without a test from here on.
        if (points.empty())
            return;
        for (const platform::PointF& point : points)
            ArchiveWritePointF(archive, point);
    }
    std::vector<platform::Color> surround(static_cast<size_t>(gradient->GetSurroundColorCount()));
    // The count goes in by address and is read back after the call, so the number written and the
    // number of colours that follow it agree.
    int count = int(surround.size());
    gradient->GetSurroundColors(surround.data(), &count);
    archive << int32_t(count);
    for (int i = 0; i < count; ++i)
        archive << surround[size_t(i)].GetValue();
    float focusX = 0, focusY = 0;
    gradient->GetFocusScales(&focusX, &focusY);
    platform::PointF center;
    gradient->GetCenterPoint(&center);
    archive << gradient->GetCenterColor().GetValue() << focusX << focusY;
    ArchiveWritePointF(archive, center);
}

// None for a gradient saved from no points: the record ends after its count.
std::unique_ptr<platform::Brush> LoadPathGradient(platform::Archive& archive)
{
    std::unique_ptr<CPtPathGradientBrush> brush;
    if (archive.Get<uint8_t>() == 1)
    {
        std::unique_ptr<platform::GraphicsPath> path = ArchiveReadPath(archive);
        // Lending the path is enough: the brush clones it, and the local one is freed at the end
        // of this block.
        brush = std::make_unique<CPtPathGradientBrush>(path.get());
    }
    else
    {
        const int32_t count = archive.Get<int32_t>();
        // Catches negative counts as well as 0, before the cast to size_t could turn one into a
        // huge size.
        if (count < 1)
            return nullptr;
        // Checked at 8 bytes a point before the vector is sized by a number that comes from the
        // stream.
        archive.CheckCount(uint64_t(count), 8);
        std::vector<platform::PointF> points(static_cast<size_t>(count));
        for (platform::PointF& point : points)
            point = ArchiveReadPointF(archive);
        brush =
            std::make_unique<CPtPathGradientBrush>(points.data(), count, platform::WrapMode::Clamp);
    }
    const int32_t colorCount = archive.Get<int32_t>();
    // Zero and negative counts skip the check, since a negative one would become huge as uint64_t;
    // the loop below then reads nothing.
    if (colorCount > 0)
        archive.CheckCount(uint64_t(colorCount), 4);
    // The colours are all read even if the brush then refuses them, so that the stream stands at
    // the centre colour afterwards.
    std::vector<platform::Color> surround;
    for (int32_t i = 0; i < colorCount; ++i)
        surround.emplace_back(archive.Get<uint32_t>());
    // Refused (and so dropped) unless 1 <= count <= the brush's point count.
    int accepted = int(surround.size());
    if (accepted >= 1 && accepted <= brush->GetPointCount())
        brush->SetSurroundColors(surround.data(), &accepted);
    brush->SetCenterColor(platform::Color(archive.Get<uint32_t>()));
    const float focusX = archive.Get<float>();
    const float focusY = archive.Get<float>();
    brush->SetFocusScales(focusX, focusY);
    brush->SetCenterPoint(ArchiveReadPointF(archive));
    return brush;
}

} // namespace

// The kind is copied even when there is nothing to clone, so a pen tool without a pen copies as
// just that. Clone is virtual, which keeps the source path or points of a gradient in the copy.
CPaintTool::CPaintTool(const CPaintTool& other)
{
    if (other.m_kind == kPen && other.m_pen)
        m_pen = other.m_pen->Clone();
    else if (IsBrushKind(other.m_kind) && other.m_brush)
        m_brush = other.m_brush->Clone();
    m_kind = other.m_kind;
}

CPaintTool& CPaintTool::operator=(const CPaintTool& other)
{
    // Without this test, Release would free the very object that is to be cloned.
    if (this == &other)
        return *this;
    Release();
    if (other.m_kind == kPen && other.m_pen)
        m_pen = other.m_pen->Clone();
    else if (IsBrushKind(other.m_kind) && other.m_brush)
        m_brush = other.m_brush->Clone();
    // Set last: if Clone throws, the tool is left empty with kind none.
    m_kind = other.m_kind;
    return *this;
}

void CPaintTool::Release()
{
    m_pen.reset();
    m_brush.reset();
    m_kind = kNone;
}

void CPaintTool::FromColor(uint32_t argb)
{
    TakeBrush(kSolidBrush, std::make_unique<platform::SolidBrush>(platform::Color(argb)));
}

// A null pen is accepted and still gives kind pen; MakeScaledPen and Save test for it.
void CPaintTool::TakePen(std::unique_ptr<platform::Pen> pen)
{
    Release();
    m_pen = std::move(pen);
    m_kind = kPen;
}

// The kind is not compared with the brush's class. Code that needs a certain class finds it by
// dynamic_cast and falls back when it does not fit.
void CPaintTool::TakeBrush(Kind kind, std::unique_ptr<platform::Brush> brush)
{
    Release();
    m_brush = std::move(brush);
    m_kind = kind;
}

bool CPaintTool::FromScriptObject(ScriptValue value)
{
    // The converter expects an empty tool, and one that fails without touching it leaves it empty.
    Release();
    return GetPaintToolScriptObjects().FromScriptObject(value, *this);
}

bool CPaintTool::ToScriptObject(ScriptValue& value) const
{
    return GetPaintToolScriptObjects().ToScriptObject(*this, value);
}

std::unique_ptr<platform::Brush> CPaintTool::MakeScaledBrush(const platform::PointF& origin,
                                                             float zoom) const
{
    if (!IsBrushKind(m_kind) || !m_brush)
        return nullptr;
    // The mapping is appended to a clone because repeating it on the held brush would add up from
    // paint to paint.
    std::unique_ptr<platform::Brush> scaled = m_brush->Clone();
    auto* placed = dynamic_cast<platform::TransformedBrush*>(scaled.get());
    // A texture's pixels are eighths of a unit at 100 %; gradients are in units. A brush given
    // with a kind it is not of is drawn as it is.
    if (placed == nullptr)
        return scaled;
    // At zoom 2 a gradient is scaled by 2 and a texture by 0.25, so 8 texture pixels cover 2
    // device pixels. Solid and hatch brushes match neither branch and come back unmapped.
    if (m_kind == kLinearGradientBrush || m_kind == kPathGradientBrush)
        MapBrushToView(*placed, origin, zoom);
    else if (m_kind == kTextureBrush)
        MapBrushToView(*placed, origin, zoom * 0.125f);
    return scaled;
}

std::unique_ptr<platform::Pen> CPaintTool::MakeScaledPen(const platform::PointF& origin,
                                                         float zoom) const
{
    if (m_kind != kPen || !m_pen)
        return nullptr;
    std::unique_ptr<platform::Pen> scaled = m_pen->Clone();
    // A width of 1.5 at zoom 2 becomes 3.
    scaled->SetWidth(m_pen->GetWidth() * zoom);
    const platform::PenType type = m_pen->GetPenType();
    if (type == platform::PenType::TextureFill || type == platform::PenType::PathGradient ||
        type == platform::PenType::LinearGradient)
    {
        // The static_cast relies on the pen type tested above: these three types have a brush with
        // a transform.
        std::unique_ptr<platform::Brush> fill = m_pen->GetBrush()->Clone();
        MapBrushToView(static_cast<platform::TransformedBrush&>(*fill), origin, zoom);
        scaled->SetBrush(fill.get());
    }
    return scaled;
}

void CPaintTool::Load(platform::Archive& archive, uint16_t version)
{
    Release();
    // The default stands for old streams: at version 166 no kind is read and a pen follows, from
    // 167 on the kind comes first.
    int32_t kind = kPen;
    if (version > kLastVersionWithoutKind)
        archive >> kind;
    m_kind = kind;
    switch (kind)
    {
    case kPen:
    {
        const float width = archive.Get<float>();
        const uint32_t color = archive.Get<uint32_t>();
        const auto dashStyle = platform::DashStyle(archive.Get<int32_t>());
        m_pen = std::make_unique<platform::Pen>(platform::Color(color), width);
        m_pen->SetDashStyle(dashStyle);
        break;
    }
    case kSolidBrush:
        m_brush = std::make_unique<platform::SolidBrush>(platform::Color(archive.Get<uint32_t>()));
        break;
    case kLinearGradientBrush:
        m_brush = LoadLinearGradient(archive);
        break;
    case kPathGradientBrush:
        m_brush = LoadPathGradient(archive);
        // Nothing was rebuilt, so the kind goes back to none rather than naming a brush that is
        // not there.
        if (!m_brush)
            m_kind = kNone;
        break;
    case kHatchBrush:
    {
        const uint32_t foreground = archive.Get<uint32_t>();
        const uint32_t background = archive.Get<uint32_t>();
        const auto style = platform::HatchStyle(archive.Get<int32_t>());
        m_brush = std::make_unique<platform::HatchBrush>(style, platform::Color(foreground),
                                                         platform::Color(background));
        break;
    }
    case kTextureBrush:
    {
        // The image comes before the wrap mode in the record, so it is read in a statement of its
        // own.
        std::unique_ptr<platform::Bitmap> image = ArchiveReadImage(archive);
        const auto wrapMode = platform::WrapMode(archive.Get<int32_t>());
        m_brush = std::make_unique<platform::TextureBrush>(image.get(), wrapMode);
        break;
    }
    // Kind none has no body. An unknown number is kept as the kind and nothing more is read for
    // it.
    default:
        break;
    }
}

platform::Archive& CPaintTool::Save(platform::Archive& archive) const
{
    // The kind is always written, so the record has the form that Load expects for versions above
    // 166.
    archive << m_kind;
    // Null for a pen or an empty tool; the casts below turn null into null, and so into the
    // default values.
    const platform::Brush* brush = GetBrush();
    switch (m_kind)
    {
    case kPen:
        // A pen that paints with a brush saves as an opaque black one.
        archive << (m_pen ? m_pen->GetWidth() : 1.0f)
                << (m_pen ? m_pen->GetColor().GetValue() : 0xFF000000u)
                << int32_t(m_pen ? m_pen->GetDashStyle() : platform::DashStyle::Solid);
        break;
    case kSolidBrush:
    {
        // A brush that is not solid saves as opaque black, which keeps the field in place.
        const auto* solid = dynamic_cast<const platform::SolidBrush*>(brush);
        archive << (solid != nullptr ? solid->GetColor().GetValue() : 0xFF000000u);
        break;
    }
    case kLinearGradientBrush:
        SaveLinearGradient(archive, brush);
        break;
    case kPathGradientBrush:
        SavePathGradient(archive, brush);
        break;
    case kHatchBrush:
    {
        const auto* hatch = dynamic_cast<const platform::HatchBrush*>(brush);
        archive << (hatch ? hatch->GetForegroundColor().GetValue() : 0xFF000000u)
                << (hatch ? hatch->GetBackgroundColor().GetValue() : 0xFF000000u)
                << int32_t(hatch ? hatch->GetHatchStyle() : platform::HatchStyle::Horizontal);
        break;
    }
    case kTextureBrush:
    {
        const auto* texture = dynamic_cast<const platform::TextureBrush*>(brush);
        ArchiveWriteImage(archive, texture ? texture->GetImage() : nullptr, "image/png");
        archive << int32_t(texture ? texture->GetWrapMode() : platform::WrapMode::Tile);
        break;
    }
    default:
        break;
    }
    // Returned so that calls can be chained.
    return archive;
}
