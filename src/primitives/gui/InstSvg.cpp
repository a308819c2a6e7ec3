#include "primitives/gui/InstSvg.h"

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "graph/OutputTrigger.h"
#include "graph/PaintCopy.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/InstViewBase.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/svg/SvgNumbers.h"
#include "primitives/system/ParsePath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A padded linear gradient runs this far past both ends of its own line.
constexpr float kPadReach = 1000.0f;

// Red in the low byte to red in bits 16-23.
platform::Color ToArgb(SvgColour colour)
{
    return platform::Color((colour & 0xFF000000u) | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) |
                           ((colour >> 16) & 0xFFu));
}

// The most colours a gradient brush is given: a gradient of more stops is drawn with its
// colours at so many even places, so that a picture of many shapes, each filled with a
// gradient of thousands of stops, draws in a time that does not grow with the stops.
constexpr size_t kMostDrawnStops = 64;

// Each of the four bytes of the colour, from a to b by f (0 to 1).
SvgColour MixColour(SvgColour a, SvgColour b, float f)
{
    SvgColour mixed = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float from = float((a >> shift) & 0xFFu);
        const float to = float((b >> shift) & 0xFFu);
        mixed |= SvgColour(std::lround(from + (to - from) * f)) << shift;
    }
    return mixed;
}

// The stops a brush is given: the gradient's own, or its colours at kMostDrawnStops even
// places from 0 to 1 when it has more.
std::vector<CSvgGradientStop> DrawnStops(const CSvgStopList& stops)
{
    if (stops.size() <= kMostDrawnStops)
        return {stops.begin(), stops.end()};
    std::vector<CSvgGradientStop> drawn(kMostDrawnStops);
    for (size_t i = 0; i < kMostDrawnStops; ++i)
    {
        const float at = float(i) / float(kMostDrawnStops - 1);
        const auto next = std::upper_bound(stops.begin(), stops.end(), at,
                                           [](float offset, const CSvgGradientStop& stop)
                                           { return offset < stop.offset; });
        drawn[i].offset = at;
        if (next == stops.begin())
            drawn[i].colour = next->colour;
        else if (next == stops.end())
            drawn[i].colour = stops.back().colour;
        else
        {
            const CSvgGradientStop& before = *(next - 1);
            const float span = next->offset - before.offset;
            const float f = span > 0 ? (at - before.offset) / span : 1.0f;
            drawn[i].colour = MixColour(before.colour, next->colour, std::clamp(f, 0.0f, 1.0f));
        }
    }
    return drawn;
}

// Repeats the end colours at positions 0 and 1 where the stops fall short of them.
void PadToEnds(std::vector<platform::Color>& colours, std::vector<float>& positions)
{
    if (positions.front() != 0)
    {
        colours.insert(colours.begin(), colours.front());
        positions.insert(positions.begin(), 0.0f);
    }
    if (positions.back() != 1)
    {
        colours.push_back(colours.back());
        positions.push_back(1);
    }
}

// The brush of a gradient paint drawn with the axis scales; none without stops or without a
// matrix that can be turned back into the gradient's placement.
std::unique_ptr<platform::Brush> MakeGradientBrush(const CSvgPaint& paint, platform::PointF scale)
{
    const CSvgGradient& gradient = *paint.gradient;
    SvgMatrix placement;
    if (gradient.stops.empty() || !svg::Invert(gradient.matrix, placement))
        return nullptr;
    const std::vector<CSvgGradientStop> stops = DrawnStops(gradient.stops);
    const platform::Matrix toPixels(placement[0] * scale.X, placement[1] * scale.Y,
                                    placement[2] * scale.X, placement[3] * scale.Y,
                                    placement[4] * scale.X, placement[5] * scale.Y);
    std::vector<platform::Color> colours;
    std::vector<float> positions;
    if (paint.kind == CSvgPaint::kLinearGradient)
    {
        // The gradient runs along y from 0 to 1; beyond both ends the end colours hold
        // (reflect and repeat tile the line itself).
        const bool pad = gradient.spread == 0;
        const float start = pad ? -kPadReach : 0, end = pad ? 1 + kPadReach : 1;
        if (pad)
        {
            colours.push_back(ToArgb(stops.front().colour));
            positions.push_back(0);
        }
        for (const CSvgGradientStop& stop : stops)
        {
            colours.push_back(ToArgb(stop.colour));
            positions.push_back((std::clamp(stop.offset, 0.0f, 1.0f) - start) / (end - start));
        }
        if (pad)
        {
            colours.push_back(ToArgb(stops.back().colour));
            positions.push_back(1);
        }
        PadToEnds(colours, positions);
        auto brush = std::make_unique<platform::LinearGradientBrush>(
            platform::PointF{0, start}, platform::PointF{0, end}, colours.front(), colours.back());
        brush->SetInterpolationColors(colours.data(), positions.data(),
                                      static_cast<int>(colours.size()));
        if (gradient.spread == 1)
            brush->SetWrapMode(platform::WrapMode::TileFlipXY);
        brush->MultiplyTransform(&toPixels, platform::MatrixOrder::Append);
        return brush;
    }
    // Radial: the unit circle, whose boundary is position 0 of a path gradient.
    platform::GraphicsPath circle;
    circle.AddEllipse(platform::RectF{-1, -1, 2, 2});
    auto brush = std::make_unique<platform::PathGradientBrush>(&circle);
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
    {
        colours.push_back(ToArgb(it->colour));
        positions.push_back(1 - std::clamp(it->offset, 0.0f, 1.0f));
    }
    PadToEnds(colours, positions);
    brush->SetCenterPoint({0, 0});
    brush->SetInterpolationColors(colours.data(), positions.data(),
                                  static_cast<int>(colours.size()));
    brush->MultiplyTransform(&toPixels, platform::MatrixOrder::Append);
    return brush;
}

// Fills or strokes the path with the paint: colours as solid brushes, gradients as gradient
// brushes (a radial one padded with its outer colour).
void PaintPath(platform::Graphics& graphics, const platform::GraphicsPath& path,
               const CSvgPaint& paint, platform::PointF scale, const float* strokeWidth)
{
    std::vector<std::unique_ptr<platform::Brush>> brushes;
    if (paint.kind == CSvgPaint::kColour)
        brushes.push_back(std::make_unique<platform::SolidBrush>(ToArgb(paint.colour)));
    else if (paint.gradient && !paint.gradient->stops.empty())
    {
        if (paint.kind == CSvgPaint::kRadialGradient)
            brushes.push_back(std::make_unique<platform::SolidBrush>(
                ToArgb(paint.gradient->stops.back().colour)));
        if (std::unique_ptr<platform::Brush> brush = MakeGradientBrush(paint, scale))
            brushes.push_back(std::move(brush));
    }
    for (const auto& brush : brushes)
    {
        if (strokeWidth == nullptr)
        {
            graphics.FillPath(brush.get(), &path);
            continue;
        }
        platform::Pen pen(brush.get(), *strokeWidth);
        graphics.DrawPath(&pen, &path);
    }
}

// Every visible shape, each sub-path filled and stroked on its own, moved by the offset and
// scaled per axis.
void DrawShapes(platform::Graphics& graphics, const CSvgImage& image, platform::PointF offset,
                platform::PointF scale, float strokeScale)
{
    CSmoothingScope smoothing(graphics, false);
    graphics.TranslateTransform(offset.X, offset.Y);
    for (const CSvgShape& shape : image.shapes)
    {
        if (!shape.IsVisible())
            continue;
        const float strokeWidth = shape.strokeWidth * strokeScale;
        for (const CSvgPath& subPath : shape.paths)
        {
            platform::GraphicsPath path(platform::FillMode::Alternate);
            const std::vector<float>& p = subPath.points;
            const int count = subPath.PointCount();
            auto point = [&](int i) {
                return platform::PointF{p[2 * i] * scale.X, p[2 * i + 1] * scale.Y};
            };
            for (int i = 0; i + 3 < count; i += 3)
                path.AddBezier(point(i), point(i + 1), point(i + 2), point(i + 3));
            PaintPath(graphics, path, shape.fill, scale, nullptr);
            PaintPath(graphics, path, shape.stroke, scale, &strokeWidth);
        }
    }
}

} // namespace

CInstSvg::CInstSvg(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_source(std::make_shared<const Source>()),
      m_drawing(&Draw, [this](Drawn& drawn) { PutDrawingInPlace(drawn); }),
      m_fileLoad(&ReadFile, [this](FileLoaded& loaded) { PutFileInPlace(loaded); })
{
}

CInstSvg::~CInstSvg() = default;

std::string CInstSvg::GetName()
{
    return ComponentText(26469, "SVG");
}

std::string CInstSvg::GetHelpText()
{
    return ComponentText(26470, "Draws the picture of an SVG file into a bitmap of a given size");
}

void CInstSvg::Load(platform::Archive& archive, int)
{
    const uint32_t length = archive.Get<uint32_t>();
    archive.CheckCount(length);
    // Text beyond the cap is skipped, not kept.
    std::vector<char> text(std::min<size_t>(length, kMaxTextBytes));
    text.reserve(text.size() + 1);
    archive.Read(text.data(), text.size());
    platform::File& file = archive.GetFile();
    file.Seek(file.GetPosition() + (length - text.size()));
    // Stored text always ends in a terminator, whatever the archive held.
    if (!text.empty() && text.back() != '\0')
        text.push_back('\0');
    auto source = std::make_shared<Source>();
    source->image = ParseStoredText(text);
    source->text = std::move(text);
    // A file asked for before puts nothing in place after it.
    m_fileLoad.Drop();
    m_source.store(std::move(source));
    ReplaceBitmap(nullptr);
}

void CInstSvg::Save(platform::Archive& archive)
{
    const std::shared_ptr<const Source> source = m_source.load();
    archive << static_cast<uint32_t>(source->text.size());
    if (!source->text.empty())
        archive.Write(source->text.data(), source->text.size());
}

std::unique_ptr<CSvgImage> CInstSvg::ParseStoredText(const std::vector<char>& text)
{
    if (text.empty())
        return nullptr;
    std::unique_ptr<CSvgImage> image =
        ParseSvg(std::string_view(text.data(), text.size()), "px", 96);
    if (image == nullptr || !(image->width > 0) || !(image->height > 0))
        return nullptr;
    return image;
}

void CInstSvg::L2R_TriggerId(int32_t passId, int index)
{
    if (index >= 1 && index <= 4)
    {
        ReplaceBitmap(nullptr);
        TriggerOutput(*this, 0, NewPassId());
    }
    else if (index == 5 && !m_handOver.Defer(*this, index))
        m_fileLoad.RequestOrRunAtOnce(
            GetSynth(), {ResolveSchematicFilePath(*this, InputString(*this, 0, passId)),
                         ReadPlaceInputs(passId), m_refused, m_bitmapGeneration.load()});
}

CInstSvg::FileLoaded CInstSvg::ReadFile(FileLoad& load)
{
    const CSlowStep slow("svg load");
    FileLoaded loaded;
    loaded.generation = load.generation;
    std::vector<char> text(kMaxTextBytes + 1);
    size_t length = kMaxTextBytes;
    if (!load.path.empty() && FileExists(load.path) && !IsDirectory(load.path))
        ReadFileToBuffer(load.path, text.data(), length);
    else
        length = kReadFileFailed;
    // A file that is missing or cannot be read is never taken for text.
    if (length == kReadFileFailed)
    {
        loaded.outcome = FileLoaded::kMissing;
        return loaded;
    }
    if (length == 0)
        return loaded;
    text.resize(length + 1);
    text[length] = '\0';
    std::shared_ptr<const CSvgImage> image = ParseStoredText(text);
    // A picture too large to draw fails as text that gives no picture does.
    if (image != nullptr)
        loaded.bitmap = RenderImage(*image, PlaceImage(*image, load.place), *load.refused);
    if (loaded.bitmap == nullptr)
        return loaded;
    auto source = std::make_shared<Source>();
    source->text = std::move(text);
    source->image = std::move(image);
    loaded.source = std::move(source);
    loaded.outcome = FileLoaded::kLoaded;
    return loaded;
}

void CInstSvg::PutFileInPlace(FileLoaded& loaded)
{
    if (loaded.outcome == FileLoaded::kMissing)
    {
        TriggerOutput(*this, 2, NewPassId());
        return;
    }
    if (loaded.outcome != FileLoaded::kLoaded)
        return;
    m_source.store(std::move(loaded.source));
    // A bitmap dropped since the load was asked for (a size or a mode changed) is drawn again
    // for the inputs as they are now.
    const bool current = m_bitmapGeneration.load() == loaded.generation;
    ReplaceBitmap(current ? std::move(loaded.bitmap) : nullptr);
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, NewPassId());
}

void CInstSvg::ReplaceBitmap(std::shared_ptr<platform::Bitmap> bitmap)
{
    ++m_bitmapGeneration;
    m_bitmap.Set(std::move(bitmap));
}

platform::Bitmap* CInstSvg::R2L_GetBitmap(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (IsPaintingFor(engine) && !SlowWorkRunsAtOnce(engine))
    {
        if (std::shared_ptr<platform::Bitmap> bitmap = m_bitmap.Share())
        {
            m_painted = std::move(bitmap);
            return m_painted.get();
        }
        const uint64_t generation = m_bitmapGeneration.load();
        const std::shared_ptr<const Source> source = m_source.load();
        if (source->image != nullptr)
            m_drawing.Request({source->image, PlaceImage(*source->image, ReadPlaceInputs(passId)),
                               m_refused, generation});
        return m_painted.get();
    }
    if (platform::Bitmap* bitmap = m_bitmap.Read())
        return bitmap;
    const uint64_t generation = m_bitmapGeneration.load();
    const std::shared_ptr<const Source> source = m_source.load();
    if (source->image == nullptr)
        return nullptr;
    std::shared_ptr<platform::Bitmap> drawn = DrawBitmap(*source->image, passId);
    if (drawn == nullptr)
        return nullptr;
    return m_bitmap.Offer(std::move(drawn),
                          [&] { return m_bitmapGeneration.load() == generation; });
}

CInstSvg::Drawn CInstSvg::Draw(Drawing& drawing)
{
    return {RenderImage(*drawing.image, drawing.placement, *drawing.refused), drawing.generation};
}

void CInstSvg::PutDrawingInPlace(Drawn& drawn)
{
    if (drawn.bitmap == nullptr)
        return;
    bool placed = false;
    m_bitmap.Offer(drawn.bitmap,
                   [&] { return placed = m_bitmapGeneration.load() == drawn.generation; });
    if (!placed)
        return;
    const int32_t passId = NewPassId();
    TriggerOutput(*this, 0, passId);
    // A view redraws only when asked: the views that draw the picture, and whose paint found
    // none in place, paint again.
    for (CLink* link : GetOutput(0)->GetLinks())
        if (CConnectorIn* input = link->GetInput())
            if (auto* view = dynamic_cast<CInstViewBase*>(input->GetOwner()))
                view->R2L_InvalidateView(passId, 0);
}

std::shared_ptr<platform::Bitmap> CInstSvg::DrawBitmap(const CSvgImage& image, int32_t passId)
{
    return RenderImage(image, PlaceImage(image, ReadPlaceInputs(passId)), *m_refused);
}

CInstSvg::PlaceInputs CInstSvg::ReadPlaceInputs(int32_t passId)
{
    PlaceInputs inputs;
    if (IsInputConnected(*this, 1))
        inputs.width = InputFloat(*this, 1, passId);
    if (IsInputConnected(*this, 2))
        inputs.height = InputFloat(*this, 2, passId);
    inputs.horizontal = LowerAscii(InputString(*this, 3, passId));
    inputs.vertical = LowerAscii(InputString(*this, 4, passId));
    return inputs;
}

CInstSvg::Placement CInstSvg::PlaceImage(const CSvgImage& image, const PlaceInputs& inputs)
{
    const float iw = image.width, ih = image.height;
    float width = inputs.width.value_or(iw);
    float height = inputs.height.value_or(ih);
    // Not above 1 (and not a number) is one pixel.
    width = width > 1 ? width : 1;
    height = height > 1 ? height : 1;
    const std::string& horizontal = inputs.horizontal;
    const std::string& vertical = inputs.vertical;

    platform::PointF offset{0, 0}, scale{1, 1};
    if (horizontal == "fit")
        scale.X = width / iw;
    else
        offset.X = (width - iw) * 0.5f;
    if (vertical == "aspect" && horizontal != "aspect")
    {
        scale.Y = scale.X;
        offset.Y = (height - ih * scale.X) * 0.5f;
    }
    else if (vertical == "fit")
        scale.Y = height / ih;
    else
        offset.Y = (height - ih) * 0.5f;
    if (horizontal == "aspect" && vertical != "aspect")
    {
        scale.X = scale.Y;
        offset.X = (width - iw * scale.Y) * 0.5f;
    }
    return {{width, height}, offset, scale, (scale.X + scale.Y) * 0.5f};
}

std::shared_ptr<platform::Bitmap>
CInstSvg::RenderImage(const CSvgImage& image, const Placement& placement, RefusedSize& refused)
{
    const platform::SizeF size = placement.size;
    const double width = std::ceil(size.Width), height = std::ceil(size.Height);
    if (!(width <= kMaxSide && height <= kMaxSide &&
          width * height <= double(platform::Bitmap::kMaxPixels)))
    {
        bool newlyRefused = false;
        {
            std::lock_guard lock(refused.lock);
            newlyRefused = !(refused.size == size);
            refused.size = size;
        }
        if (newlyRefused)
            platform::LogF("SVG: a picture of %.0f x %.0f pixels is larger than the limit (%d "
                           "pixels a side, %lld pixels in all)",
                           width, height, kMaxSide,
                           static_cast<long long>(platform::Bitmap::kMaxPixels));
        return nullptr;
    }
    std::shared_ptr<platform::Bitmap> bitmap;
    try
    {
        // Drawn in premultiplied colour and converted once at the end, not once per path.
        bitmap = std::make_shared<platform::Bitmap>(static_cast<int32_t>(width),
                                                    static_cast<int32_t>(height),
                                                    platform::kPixelFormat32bppPArgb);
    }
    catch (const std::bad_alloc&)
    {
        platform::LogF("SVG: no memory for a picture of %.0f x %.0f pixels", width, height);
        return nullptr;
    }
    {
        std::lock_guard lock(refused.lock);
        refused.size = {};
    }
    {
        platform::Graphics graphics(bitmap.get());
        DrawShapes(graphics, image, placement.offset, placement.scale, placement.strokeScale);
    }
    bitmap->ConvertFormat(platform::kPixelFormat32bppArgb);
    return bitmap;
}
