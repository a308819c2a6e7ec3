/*
 * Paints a bubble that shows a connector's value, with an arrow to its anchor. The connector's
 * type picks a painter; the painter works out the size of its content and passes it to the frame
 * step, which fills the bubble and returns the rectangle for the content. The frame step also
 * writes the final rectangle back into the shared bubble state, so the arrow has to be drawn after
 * it. Stream types show sample probes, read under the audio mutex when it is free and taken from a
 * kept copy otherwise.
 */
#include "editor/schematic/ValueReadout.h"

#include "editor/schematic/UiFont.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorBase.h"
#include "graph/GOConnectorSymbol.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

// Font roles of the value texts and of the trigger-count badge, at zoom x kFontScale.
constexpr int32_t kValueFontRole = 38;
constexpr int32_t kBadgeFontRole = 39;
// This is also half of the 2.75 zoom gutter that DrawReadoutFrame leaves for the type glyph, and
// the glyph is centred with it; changing the font scale alone would move the glyph off centre.
constexpr float kFontScale = 1.375f;
constexpr uint32_t kCheckerForeground = 0xffd3d3d3;
constexpr uint32_t kCheckerBackground = 0xffffffff;
constexpr int kProbeSamples = int(kStreamProbeRingEntries);
constexpr int kProbeLanes = int(kStreamProbeLanes);
// Bounds the scope's range, so that an infinite minimum or maximum cannot make the range infinite
// and the scaled samples meaningless.
constexpr double kProbeLimit = 1e30;

std::string FormatReadout(const char* format, double value)
{
    // The largest float prints 39 digits before the point and five after it, which fits with its
    // sign; longer text would be cut by snprintf, not overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Scales the alpha by the opacity and leaves red, green and blue alone. The opacity is clamped to
// 0..1 first, so the alpha cannot overflow into other bits. The product is truncated: alpha 255 at
// opacity 0.5 gives 127.5 and so 127.
uint32_t Fade(uint32_t argb, float opacity)
{
    const float alpha = float(argb >> 24) * std::clamp(opacity, 0.0f, 1.0f);
    return (uint32_t(alpha) << 24) | (argb & 0xffffffu);
}

// Everything a content painter needs.
struct Bubble
{
    platform::Graphics& graphics;
    CConnectorBase& connector;
    float zoom;
    float opacity;
    platform::PointF anchor;
    // Starts as the space the bubble may use; DrawReadoutFrame replaces it with the rectangle
    // really filled, which DrawReadoutArrow then starts from.
    platform::RectF reserve;
    std::unique_ptr<platform::Font> font;
    // May be null; a stream painter then has nothing to show while the audio mutex is busy and
    // draws "not processed".
    ReadoutProbeCopy* kept;
};

// Turns the reserve into the bubble's rectangle, fills it and draws the badge and the type
// glyph; returns the rectangle where the content (of the size asked) goes.
platform::RectF DrawReadoutFrame(Bubble& bubble, bool badge, platform::SizeF content)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    // The padding is p on every side, and g is the gutter for the type glyph on the side facing
    // the anchor. At zoom 10 they are 3.3 and 27.5, so content of 60 by 15 without a badge makes a
    // bubble 94.1 wide and, through the minimum of three zooms, 30 high.
    const float p = z * 0.33f, g = z * 2.75f;
    const platform::RectF reserve = bubble.reserve;
    const bool anchorRight = bubble.anchor.X > reserve.X;
    std::unique_ptr<platform::Font> badgeFont;
    std::string badgeText;
    platform::SizeF badgeSize;
    if (badge)
    {
        badgeFont = CreateUiFont(kBadgeFontRole, z * kFontScale);
        char text[32];
        std::snprintf(text, sizeof text, "%" PRIu64, bubble.connector.GetTriggerCount());
        badgeText = text;
        const platform::RectF measured =
            MeasureTextRect(graphics, badgeText, badgeFont.get(), reserve.Width - g - 2 * p - z);
        // The extra zoom of width is room for the mark drawn in front of the count; the measuring
        // width above gave up the same amount.
        badgeSize = {measured.Width + z, measured.Height};
    }
    const float width =
        std::min(std::max(content.Width, badgeSize.Width) + 2 * p + g, reserve.Width);
    // With a badge there are four paddings: two outside, and two between content and badge, which
    // the content area below subtracts again. Both dimensions are capped by the reserve, so the
    // content can get less than it asked for.
    const float height = std::min(
        std::max(content.Height + badgeSize.Height + (badge ? 4 : 2) * p, z * 3), reserve.Height);
    // The bubble sits against the side of the reserve that is nearer the anchor and is centred
    // vertically, so a small bubble does not drift away from its arrow.
    platform::RectF frame{anchorRight ? reserve.X + reserve.Width - width : reserve.X,
                          reserve.Y + (reserve.Height - height) / 2, width, height};
    platform::RectF inner{frame.X + p, frame.Y + p, frame.Width - 2 * p - g, frame.Height - 2 * p};
    // The inner width has already lost the gutter. With the anchor on the left the gutter is on
    // the left too, so the content moves past it.
    if (!anchorRight)
        inner.X += g;
    platform::SolidBrush fill{
        platform::Color(Fade(bubble.connector.GetLinkColour(0.75f), bubble.opacity))};
    FillRoundRect(graphics, &fill, frame, z, z, z, z);
    platform::RectF area = inner;
    if (badge)
        area.Height = std::max(0.0f, inner.Height - badgeSize.Height - 2 * p);
    const float contentWidth = std::min(content.Width, area.Width);
    const float contentHeight = std::min(content.Height, area.Height);
    // The content is centred across the area. With a badge it stays at the top, since the badge
    // takes the bottom; without one it is centred vertically as well, which matters when the
    // minimum height leaves spare room.
    platform::RectF result{area.X + (area.Width - contentWidth) / 2,
                           badge ? area.Y : area.Y + (area.Height - contentHeight) / 2,
                           contentWidth, contentHeight};
    if (badge)
    {
        const uint32_t contrast = bubble.connector.GetLinkContrastColour(1);
        const platform::RectF badgeRect{inner.X + (inner.Width - badgeSize.Width) / 2,
                                        inner.Y + inner.Height - badgeSize.Height, badgeSize.Width,
                                        badgeSize.Height};
        // The band behind the badge runs one zoom past the bottom of the bubble, and the clip cuts
        // that part off, so only its upper rounded corners show. The saved state has to come back
        // before the mark and the count are drawn, or the clip would stay on for later drawing.
        const platform::GraphicsState state = graphics.Save();
        graphics.IntersectClip(frame);
        platform::SolidBrush band{
            platform::Color(((uint32_t(30 * bubble.opacity)) << 24) | (contrast & 0xffffffu))};
        FillRoundRect(
            graphics, &band,
            {frame.X, badgeRect.Y - p, frame.Width, frame.Y + frame.Height + z - (badgeRect.Y - p)},
            z, z, z, z);
        graphics.Restore(state);
        const uint32_t markColour =
            Fade(bubble.connector.GetLinkContrastColour(0.75f), bubble.opacity);
        platform::Pen pen(platform::Color(markColour), z / 4);
        const float markY = badgeRect.Y + badgeRect.Height / 2 - z / 4;
        // The two strokes form a small T, 0.75 zoom wide and half a zoom high, centred on the
        // height of the badge; the count starts one zoom in, to the right of it.
        graphics.DrawLine(&pen, badgeRect.X, markY, badgeRect.X + z * 0.75f, markY);
        graphics.DrawLine(&pen, badgeRect.X + z * 0.375f, markY, badgeRect.X + z * 0.375f,
                          markY + z / 2);
        DrawStringInRect(graphics,
                         {badgeRect.X + z, badgeRect.Y + z / 12, badgeRect.Width, badgeRect.Height},
                         badgeText, badgeFont.get(), markColour, 0, 0, false);
    }
    if (CGOConnectorSymbol* glyph = bubble.connector.GetTypeRecord())
    {
        const float x =
            anchorRight ? frame.X + frame.Width - z * kFontScale : frame.X + z * kFontScale;
        // The position is divided by the zoom because the glyph gets the zoom separately; passing
        // pixels here would scale the position twice.
        glyph->Draw(&graphics, z, {x / z, (frame.Y + frame.Height / 2) / z});
    }
    bubble.reserve = frame;
    return result;
}

// Text is measured within the reserve less four zooms. The frame itself takes about 3.41 zooms for
// gutter and padding, so a text that keeps to the measuring width also fits inside the bubble.
void DrawTextReadout(Bubble& bubble)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    const std::string text = GetReadoutText(bubble.connector);
    const float width = bubble.reserve.Width - 4 * z;
    const platform::RectF measured = MeasureTextRect(graphics, text, bubble.font.get(), width);
    // The sample sets a minimum size, so an empty or very short text still gets a bubble of normal
    // height and width.
    const platform::RectF sample = MeasureTextRect(graphics, "WgW", bubble.font.get(), width);
    const platform::SizeF size{std::max(measured.Width, sample.Width),
                               std::max(measured.Height, sample.Height)};
    // A trigger's text is its count already, so the badge with the same number is left out.
    const bool trigger = bubble.connector.GetType() == kCtTrigger;
    const platform::RectF content = DrawReadoutFrame(bubble, !trigger, size);
    DrawStringInRect(graphics, content, text, bubble.font.get(),
                     Fade(bubble.connector.GetLinkContrastColour(1), bubble.opacity), 0, 0, true);
}

// Lists the four stored numbers of an area and the two edges derived from them: X 10 and Width 30
// give Right 40. Six rows of 1.5 zooms fill the 9 zooms asked for, and the separators at 3 and 6
// split them into pairs. If the connector gives no area, the default rectangle is listed.
void DrawAreaReadout(Bubble& bubble)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    const platform::RectF content = DrawReadoutFrame(bubble, true, {20 * z, 9 * z});
    platform::RectF area;
    if (const platform::RectF* value = bubble.connector.GetArea(bubble.connector.NewPassId()))
        area = *value;
    const struct
    {
        float top;
        const char* label;
        float value;
    } rows[] = {{0, "X:", area.X},
                {1.5f, "Y:", area.Y},
                {3, "Width:", area.Width},
                {4.5f, "Height:", area.Height},
                {6, "Right:", area.X + area.Width},
                {7.5f, "Bottom:", area.Y + area.Height}};
    const uint32_t label = Fade(GetSchematicColour(kStyleReadoutAreaLabel), bubble.opacity);
    const uint32_t value = Fade(GetSchematicColour(kStyleReadoutAreaValue), bubble.opacity);
    for (const auto& row : rows)
    {
        const float y = content.Y + row.top * z;
        DrawStringInRect(graphics, {content.X, y, content.Width, 1.5f * z}, row.label,
                         bubble.font.get(), label, 0, 0, false);
        DrawStringInRect(graphics, {content.X + 6 * z, y, content.Width - 6 * z, 1.5f * z},
                         FormatReadout("%-.05f", row.value), bubble.font.get(), value, 0, 0, false);
    }
    // Without smoothing the one-pixel separators stay sharp. The mode belongs to the caller's
    // graphics, so it is put back afterwards.
    const platform::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(platform::SmoothingMode::None);
    platform::Pen separator(
        platform::Color(Fade(GetSchematicColour(kStyleReadoutAreaSeparator), bubble.opacity)), 1);
    for (const float row : {3.0f, 6.0f})
        graphics.DrawLine(&separator, content.X, content.Y + row * z, content.X + 20 * z,
                          content.Y + row * z);
    graphics.SetSmoothingMode(smoothing);
}

void DrawColourReadout(Bubble& bubble)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    const platform::RectF content = DrawReadoutFrame(bubble, true, {14 * z, 6 * z});
    // Opaque black stands in when the connector gives no colour.
    uint32_t colour = 0xff000000u;
    if (const platform::Color* value = bubble.connector.GetColor(bubble.connector.NewPassId()))
        colour = value->GetValue();
    const platform::RectF swatch{content.X, content.Y, 4 * z, 6 * z};
    platform::HatchBrush checker(platform::HatchStyle::LargeCheckerBoard,
                                 platform::Color(kCheckerForeground),
                                 platform::Color(kCheckerBackground));
    graphics.FillRectangle(&checker, swatch);
    // The colour is painted with its own alpha and not faded by the bubble's opacity, so the
    // checker shows through exactly as far as the value is transparent.
    platform::SolidBrush fill{platform::Color(colour)};
    graphics.FillRectangle(&fill, swatch);
    const platform::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(platform::SmoothingMode::None);
    platform::Pen border(
        platform::Color(Fade(GetSchematicColour(kStyleReadoutColorPreviewBorder), bubble.opacity)),
        z / 8);
    graphics.DrawRectangle(&border, swatch);
    graphics.SetSmoothingMode(smoothing);
    const std::array<ColourReadoutRow, 4> rows = GetColourReadoutRows(colour);
    const uint32_t label = Fade(GetSchematicColour(kStyleReadoutColorLabel), bubble.opacity);
    const uint32_t value = Fade(GetSchematicColour(kStyleReadoutColorValue), bubble.opacity);
    const uint32_t hex = Fade(GetSchematicColour(kStyleReadoutColorHex), bubble.opacity);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Four rows of 1.5 zooms match the swatch's height of 6. The labels start at 5 zooms; the
        // decimal and hex columns are aligned to their right ends at 9.5 and 14.115, so digits
        // line up.
        const float y = content.Y + float(i) * 1.5f * z;
        DrawStringAtPoint(graphics, {content.X + 5 * z, y}, rows[i].label, bubble.font.get(), label,
                          0, 0);
        DrawStringAtPoint(graphics, {content.X + 9.5f * z, y}, rows[i].value, bubble.font.get(),
                          value, 2, 0);
        DrawStringAtPoint(graphics, {content.X + 14.115f * z, y}, rows[i].hex, bubble.font.get(),
                          hex, 2, 0);
    }
}

void DrawBitmapReadout(Bubble& bubble)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    platform::Bitmap* bitmap = bubble.connector.GetBitmap(bubble.connector.NewPassId());
    // An empty bitmap is treated like a missing one, because the scale below has no meaning for a
    // zero width or height.
    if (bitmap == nullptr || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
    {
        const platform::RectF content = DrawReadoutFrame(bubble, true, {7 * z, 2 * z});
        DrawStringAtPoint(
            graphics, {content.X + content.Width / 2, content.Y + content.Height / 2 + z / 4},
            "No Bitmap", bubble.font.get(),
            Fade(GetSchematicColour(kStyleReadoutBitmapNoValue), bubble.opacity), 1, 1);
        return;
    }
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const float scale = GetBitmapReadoutScale(width, height, z);
    const float shownWidth = float(width) * scale, shownHeight = float(height) * scale;
    // The two extra zooms of height hold a quarter zoom above the picture and the caption below
    // it.
    const platform::RectF content =
        DrawReadoutFrame(bubble, true, {shownWidth + z, shownHeight + 2 * z});
    // Position and size are rounded to whole pixels, so the picture, the checker and the
    // unsmoothed border share the same edges.
    const platform::RectF image{std::round(content.X + (content.Width - shownWidth) / 2),
                                std::round(content.Y + z / 4), std::round(shownWidth),
                                std::round(shownHeight)};
    platform::HatchBrush checker(platform::HatchStyle::LargeCheckerBoard,
                                 platform::Color(kCheckerForeground),
                                 platform::Color(kCheckerBackground));
    graphics.FillRectangle(&checker, image);
    graphics.DrawImage(bitmap, image);
    const platform::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(platform::SmoothingMode::None);
    platform::Pen border(platform::Color(0xff000000u), z / 8);
    graphics.DrawRectangle(&border, image);
    graphics.SetSmoothingMode(smoothing);
    char caption[64];
    std::snprintf(caption, sizeof caption, "%d x %d px", int(width), int(height));
    DrawStringAtPoint(graphics, {image.X + image.Width / 2, image.Y + image.Height}, caption,
                      bubble.font.get(),
                      Fade(GetSchematicColour(kStyleReadoutBitmapDimension), bubble.opacity), 1, 0);
}

void DrawNotProcessed(Bubble& bubble, platform::SizeF size)
{
    const float z = bubble.zoom;
    platform::RectF content = DrawReadoutFrame(bubble, false, size);
    content.Y += z / 8;
    DrawStringInRect(bubble.graphics, content, "not processed", bubble.font.get(),
                     Fade(GetSchematicColour(kStyleReadoutMonoNotProcessed), bubble.opacity), 1, 1,
                     true);
}

// The probe of the connector in either precision, read into doubles.
bool ReadProbeNow(CConnectorBase& connector, bool wide, std::vector<double>& samples,
                  double* minima, double* maxima)
{
    // The buffer must hold all lanes even for a one-lane connector, since the probe calls get no
    // size. The lanes lie one after another, and DrawMonoReadout finds lane n at n times the ring
    // length.
    samples.assign(size_t(kProbeLanes * kProbeSamples), 0);
    if (wide)
        return connector.GetStreamProbeDouble(samples.data(), minima, maxima);
    std::vector<float> narrow(samples.size());
    float low[kProbeLanes] = {}, high[kProbeLanes] = {};
    if (!connector.GetStreamProbe(narrow.data(), low, high))
        return false;
    std::copy(narrow.begin(), narrow.end(), samples.begin());
    std::copy(low, low + kProbeLanes, minima);
    std::copy(high, high + kProbeLanes, maxima);
    return true;
}

// The probe as ReadProbeNow reads it while the audio mutex is free: a paint, which holds the
// drawing mutex, only tries it, and answers the copy it kept of the connector's last probe while
// the mutex is busy.
bool ReadProbe(Bubble& bubble, bool wide, std::vector<double>& samples, double* minima,
               double* maxima)
{
    // The lock is held until the function returns, so it covers both the read and the update of
    // the kept copy. Trying instead of waiting keeps a paint from stalling on the audio mutex.
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    ReadoutProbeCopy* kept = bubble.kept;
    if (!lock.owns_lock())
    {
        // A copy from another connector or in the other precision is refused, so one connector's
        // signal is not shown for another's. The kept pointer is only compared here, not followed.
        if (kept == nullptr || kept->connector != &bubble.connector || kept->wide != wide)
            return false;
        samples = kept->samples;
        std::copy(std::begin(kept->minima), std::end(kept->minima), minima);
        std::copy(std::begin(kept->maxima), std::end(kept->maxima), maxima);
        return true;
    }
    // A failed read leaves the kept copy as it was, so a later paint that finds the mutex busy can
    // still show the older samples.
    if (!ReadProbeNow(bubble.connector, wide, samples, minima, maxima))
        return false;
    if (kept != nullptr)
    {
        kept->connector = &bubble.connector;
        kept->wide = wide;
        kept->samples = samples;
        std::copy(minima, minima + kProbeLanes, std::begin(kept->minima));
        std::copy(maxima, maxima + kProbeLanes, std::begin(kept->maxima));
    }
    return true;
}

void DrawMonoReadout(Bubble& bubble, bool wide)
{
    platform::Graphics& graphics = bubble.graphics;
    const float z = bubble.zoom;
    std::vector<double> samples;
    double minima[kProbeLanes] = {}, maxima[kProbeLanes] = {};
    if (!ReadProbe(bubble, wide, samples, minima, maxima))
    {
        DrawNotProcessed(bubble, {14 * z, 2 * z});
        return;
    }
    const int type = bubble.connector.GetType();
    const int lanes = (type == kCtMono4 || type == kCtMono4Double) ? 4 : 1;
    // The range starts inverted, so the first usable lane replaces both ends. All lanes share it
    // and can be compared by height: lanes at -1..1 and 0..4 with two at zero give -1..4. A NaN
    // loses both comparisons and leaves the range unchanged.
    double low = kProbeLimit, high = -kProbeLimit;
    for (int lane = 0; lane < lanes; ++lane)
    {
        low = std::min(low, std::clamp(minima[lane], -kProbeLimit, kProbeLimit));
        high = std::max(high, std::clamp(maxima[lane], -kProbeLimit, kProbeLimit));
    }
    // In zooms, one lane needs 2 for its number and four lanes need 6.5; with the scope's 8 the
    // content is 10 or 14.5 high.
    const float textHeight = 1.5f * float(lanes) + 0.5f;
    const platform::RectF content = DrawReadoutFrame(bubble, false, {14 * z, (8 + textHeight) * z});
    platform::RectF scope{std::round(content.X), std::round(content.Y), 0, 0};
    // The right and bottom edges are rounded and the size follows from them. A left edge at 10.4
    // with a width of 20.3 gives 10 and 31, hence 21; rounding the width alone would end one pixel
    // short.
    scope.Width = std::round(content.X + content.Width) - scope.X;
    scope.Height = std::round(content.Y + 8 * z) - scope.Y;
    platform::SolidBrush background{platform::Color(
        Fade(GetSchematicColour(kStyleReadoutMonoScopeBackground), bubble.opacity))};
    graphics.FillRectangle(&background, scope);
    const float pen = z / 8;
    platform::Pen axis(
        platform::Color(Fade(GetSchematicColour(kStyleReadoutMonoScopeBorder), bubble.opacity)),
        pen);
    // The vertical axis goes on the side that faces the anchor, next to the type glyph.
    const bool anchorRight = bubble.anchor.X > scope.X + scope.Width;
    const float axisX = anchorRight ? scope.X + scope.Width : scope.X;
    graphics.DrawLine(&axis, axisX, scope.Y, axisX, scope.Y + scope.Height - pen);
    graphics.DrawLine(&axis, scope.X, scope.Y + scope.Height, scope.X + scope.Width,
                      scope.Y + scope.Height);
    const float rowHeight = 1.5f * z - 0.5f;
    for (int lane = 0; lane < lanes; ++lane)
    {
        // The trace colours are picked by adding the lane, so the four trace ids have to stay
        // consecutive in the style's list.
        const uint32_t colour =
            Fade(GetSchematicColour(kStyleReadoutMonoScopeTrace1 + lane), bubble.opacity);
        platform::Pen trace(platform::Color(colour), pen);
        std::vector<platform::PointF> points(kProbeSamples);
        const double* values = samples.data() + size_t(lane) * kProbeSamples;
        for (int j = 0; j < kProbeSamples; ++j)
        {
            // The samples are clamped to the shared range so that the trace stays inside the
            // scope, also where an infinite sample met the limit.
            const double v = std::clamp(values[j], low, high);
            // Level 0 is the top and 1 the bottom: with a range of -1 to 3, a sample of 2 gives 1
            // - 0.75 = 0.25, a quarter of the way down. A flat signal would divide zero by zero,
            // so it is drawn at half height.
            const double level = high == low ? 0.5 : 1 - (v - low) / (high - low);
            points[size_t(j)] = {scope.X + pen + float(j) * (scope.Width - pen) / kProbeSamples,
                                 scope.Y + z / 4 + (scope.Height - z / 2) * float(level)};
        }
        graphics.DrawLines(&trace, points.data(), int(points.size()));
        std::string mantissa, exponent;
        // The number shown is the lane's last sample as read, without the clamping used for the
        // trace.
        SplitReadoutNumber(values[kProbeSamples - 1], mantissa, exponent);
        const platform::RectF row{content.X,
                                  scope.Y + scope.Height + z / 2 + float(lane) * rowHeight,
                                  content.Width, rowHeight};
        // The exponent takes the last 4.5 zooms of the row, and the mantissa is aligned to end 4.1
        // zooms from the right, so the two meet whatever the number of digits.
        const float exponentX = row.X + row.Width - 4.5f * z;
        const uint32_t exponentColour =
            Fade(GetSchematicColour(IsDimExponent(exponent) ? kStyleReadoutMonoValueNoExponent
                                                            : kStyleReadoutMonoValueExponent),
                 bubble.opacity);
        DrawStringInRect(graphics, {exponentX, row.Y, 4.5f * z, row.Height}, "e" + exponent,
                         bubble.font.get(), exponentColour, 0, 1, false);
        DrawStringInRect(graphics, {row.X, row.Y, row.Width - 4.1f * z, row.Height}, mantissa,
                         bubble.font.get(), colour, 2, 1, false);
    }
}

// Shows the last sample of the first lane as a truth value: anything but zero is "True". The
// content size is the same as in the "not processed" case, so the bubble keeps its size when the
// probe comes or goes.
void DrawMonoBoolReadout(Bubble& bubble)
{
    const float z = bubble.zoom;
    std::vector<double> samples;
    double minima[kProbeLanes] = {}, maxima[kProbeLanes] = {};
    if (!ReadProbe(bubble, false, samples, minima, maxima))
    {
        DrawNotProcessed(bubble, {11 * z, 2 * z});
        return;
    }
    const platform::RectF content = DrawReadoutFrame(bubble, false, {11 * z, 2 * z});
    DrawStringInRect(bubble.graphics, content, samples[kProbeSamples - 1] != 0 ? "True" : "False",
                     bubble.font.get(),
                     Fade(GetSchematicColour(kStyleReadoutMonoBoolValue), bubble.opacity), 1, 1,
                     false);
}

// The arrow from the bubble to the anchor, ending in a filled head.
void DrawReadoutArrow(Bubble& bubble, bool link)
{
    const float z = bubble.zoom;
    const platform::RectF frame = bubble.reserve;
    const platform::PointF anchor = bubble.anchor;
    const bool left = anchor.X <= frame.X;
    const float edge = left ? frame.X : frame.X + frame.Width;
    const float middle = frame.Y + frame.Height / 2;
    platform::GraphicsPath head;
    const platform::PointF tip[] = {{-1.5f, -3}, {1.5f, -3}, {0, 0}};
    head.AddPolygon(tip, 3);
    // Custom caps scale with the pen width, and the inset of 3 ends the line where the head
    // begins. At zoom 10 the pen is 2 wide, so the head is 6 long and 6 wide.
    platform::CustomLineCap cap(&head, nullptr, platform::LineCap::Flat, 3);
    platform::Pen pen(platform::Color(Fade(bubble.connector.GetLinkColour(0.75f), bubble.opacity)),
                      z * 0.2f);
    pen.SetCustomEndCap(&cap);
    if (!link)
    {
        // For a target that is not a link the arrow stops 1.25 zooms short of the anchor: at zoom
        // 8, with the bubble to the right, an anchor at 40 ends it at 50.
        const float end = left ? anchor.X + z * 1.25f : anchor.X - z * 1.25f;
        bubble.graphics.DrawLine(&pen, edge, middle, end, anchor.Y);
        return;
    }
    const platform::PointF start{edge, middle};
    // Both control points are the same point, two zooms out from the bubble at its middle height,
    // so the curve leaves the bubble horizontally. It ends at 80 percent of the way from there to
    // the anchor: control 80 and anchor 30 give 40.
    const platform::PointF control{left ? edge - 2 * z : edge + 2 * z, middle};
    const platform::PointF end{control.X + (anchor.X - control.X) * 0.8f,
                               control.Y + (anchor.Y - control.Y) * 0.8f};
    bubble.graphics.DrawBezier(&pen, start, control, control, end);
}

} // namespace

// Several types share a painter, and kNone means that no bubble is drawn. A new four-lane type
// also has to be named in DrawMonoReadout, which works out the number of lanes from the type
// itself.
ReadoutKind GetReadoutKind(int type)
{
    switch (type)
    {
    case kCtString:
    case kCtFloat:
    case kCtInt:
    case kCtTrigger:
    case kCtBoolean:
    case kCtFloatArray:
    case kCtIntArray:
    case kCtPointArray:
    case kCtStringArray:
    case kCtPoint:
        return ReadoutKind::kText;
    case kCtColour:
        return ReadoutKind::kColour;
    case kCtArea:
        return ReadoutKind::kArea;
    case kCtBitmap:
        return ReadoutKind::kBitmap;
    case kCtMono:
    case kCtMono4:
        return ReadoutKind::kMono;
    case kCtMonoDouble:
    case kCtMono4Double:
        return ReadoutKind::kMonoDouble;
    case kCtMonoBoolean:
        return ReadoutKind::kMonoBool;
    default:
        return ReadoutKind::kNone;
    }
}

std::string GetReadoutText(CConnectorBase& connector)
{
    if (connector.GetType() != kCtTrigger)
        return connector.GetValueText();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, connector.GetTriggerCount());
    return text;
}

// Sizes from 0.01 up to but not including 10000 are written in plain form with exponent "+000";
// the rest use scientific form. 12345.678 becomes "1.23457" and "+004", and 0.005 becomes
// "5.00000" and "-003". Zero takes the scientific way too and ends as "0.00000" and "+000".
void SplitReadoutNumber(double value, std::string& mantissa, std::string& exponent)
{
    const double size = std::fabs(value);
    if (size >= 0.01 && size < 10000)
    {
        mantissa = FormatReadout("%.05f", value);
        exponent = "+000";
        return;
    }
    const std::string text = FormatReadout("%.05e", value);
    const size_t e = text.find('e');
    mantissa = text.substr(0, e);
    if (e == std::string::npos)
    {
        // Infinities and NaNs carry no exponent.
        exponent = "+000";
        return;
    }
    const std::string part = text.substr(e + 1);
    const char sign = !part.empty() && (part[0] == '-' || part[0] == '+') ? part[0] : '+';
    const std::string digits = part.substr(!part.empty() && (part[0] == '-' || part[0] == '+'));
    exponent.assign(1, sign);
    // printf gives at least two exponent digits, so "04" is padded to "004" while "100" stays; the
    // column keeps one width.
    exponent.append(digits.size() < 3 ? 3 - digits.size() : 0, '0');
    exponent += digits;
}

bool IsDimExponent(const std::string& exponent)
{
    // The length test comes first, because a shorter string would make the start position wrap
    // round and compare throw.
    return exponent.size() >= 3 && exponent.compare(exponent.size() - 3, 3, "000") == 0;
}

// Fits the bitmap into a box of 15 by 7 zooms, keeping its proportions, and enlarges a pixel to an
// eighth of the zoom at most. At zoom 16, 300 by 100 is limited by its width to 0.8, while 16 by
// 16 would fit at 7 but is held at 2.
float GetBitmapReadoutScale(int32_t width, int32_t height, float zoom)
{
    if (width <= 0 || height <= 0)
        return 0;
    const float boxWidth = 15, boxHeight = 7;
    const float scale = boxWidth / boxHeight <= float(width) / float(height)
                            ? boxWidth * zoom / float(width)
                            : boxHeight * zoom / float(height);
    return std::min(scale, zoom / 8);
}

std::array<ColourReadoutRow, 4> GetColourReadoutRows(uint32_t argb)
{
    const char* const names[] = {"A", "R", "G", "B"};
    std::array<ColourReadoutRow, 4> rows;
    for (int i = 0; i < 4; ++i)
    {
        // The shift goes 24, 16, 8, 0, matching the order of the names: 0x80FF4000 gives A 128, R
        // 255, G 64 and B 0, with "(0x80)" as the first hex text.
        const int channel = int((argb >> (24 - 8 * i)) & 0xffu);
        char text[32];
        std::snprintf(text, sizeof text, "%s:", names[i]);
        rows[size_t(i)].label = text;
        std::snprintf(text, sizeof text, "%d", channel);
        rows[size_t(i)].value = text;
        std::snprintf(text, sizeof text, "(0x%02X)", channel);
        rows[size_t(i)].hex = text;
    }
    return rows;
}

void DrawValueReadoutBubble(platform::Graphics& graphics, CConnectorBase& connector, float zoom,
                            float opacity, platform::PointF anchor, platform::RectF reserve,
                            bool link, ReadoutProbeCopy* kept)
{
    // Types without a readout leave before a font is made, and nothing is drawn for them, not even
    // the arrow.
    const ReadoutKind kind = GetReadoutKind(connector.GetType());
    if (kind == ReadoutKind::kNone)
        return;
    Bubble bubble{graphics,
                  connector,
                  zoom,
                  opacity,
                  anchor,
                  reserve,
                  CreateUiFont(kValueFontRole, zoom * kFontScale),
                  kept};
    switch (kind)
    {
    case ReadoutKind::kText:
        DrawTextReadout(bubble);
        break;
    case ReadoutKind::kColour:
        DrawColourReadout(bubble);
        break;
    case ReadoutKind::kArea:
        DrawAreaReadout(bubble);
        break;
    case ReadoutKind::kBitmap:
        DrawBitmapReadout(bubble);
        break;
    case ReadoutKind::kMono:
        DrawMonoReadout(bubble, false);
        break;
    case ReadoutKind::kMonoDouble:
        DrawMonoReadout(bubble, true);
        break;
    case ReadoutKind::kMonoBool:
        DrawMonoBoolReadout(bubble);
        break;
    case ReadoutKind::kNone:
        break;
    }
    // Each painter has drawn its frame by now, on its failure paths too, so the reserve holds the
    // real bubble and the arrow starts at its edge.
    DrawReadoutArrow(bubble, link);
}
