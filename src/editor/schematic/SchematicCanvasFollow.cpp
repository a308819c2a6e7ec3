// CSchematicCanvas: the badges that mark the followed wireless partner and the followed synced
// copy: a circle round the item with a caption box straddling its bottom.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/CanvasDrawingInternal.h"
#include "editor/schematic/UiFont.h"
#include "editor/support/TextMeasurer.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using canvas_drawing::kAlignCentre;
using canvas_drawing::kAlignNear;

namespace
{

// Font roles of the wireless caption, the sync caption and the out-of-sync message.
constexpr int32_t kWirelessCaptionFontRole = 16;
constexpr int32_t kSyncCaptionFontRole = 17;
constexpr int32_t kOutOfSyncFontRole = 18;
// The layout width the caption is measured in.
constexpr float kCaptionLayoutWidth = 1000.0f;

// The style entries of one badge.
struct BadgeStyle
{
    int32_t background;
    int32_t border;
    int32_t borderWidth;
    int32_t captionBackground;
    int32_t captionBorder;
    int32_t captionBorderWidth;
    int32_t captionText;
};

constexpr BadgeStyle kWirelessBadge{
    kStyleFollowWirelessBackground,        kStyleFollowWirelessBorder,
    kStyleFollowWirelessBorderWidth,       kStyleFollowWirelessCaptionBackground,
    kStyleFollowWirelessCaptionBorder,     kStyleFollowWirelessCaptionBorderWidth,
    kStyleFollowWirelessCaptionText};
constexpr BadgeStyle kSyncBadge{kStyleFollowSyncBackground,        kStyleFollowSyncBorder,
                                kStyleFollowSyncBorderWidth,       kStyleFollowSyncCaptionBackground,
                                kStyleFollowSyncCaptionBorder,     kStyleFollowSyncCaptionBorderWidth,
                                kStyleFollowSyncCaptionText};
constexpr BadgeStyle kSyncErrorBadge{
    kStyleFollowSyncErrorBackground,        kStyleFollowSyncErrorBorder,
    kStyleFollowSyncErrorBorderWidth,       kStyleFollowSyncErrorCaptionBackground,
    kStyleFollowSyncErrorCaptionBorder,     kStyleFollowSyncErrorCaptionBorderWidth,
    kStyleFollowSyncErrorCaptionText};

// The circle round the rectangle (client pixels): centred on it, its radius half the longer
// side plus five squares. The caption, when there is one, sits in a rounded box across the
// circle's bottom. Answers the circle's bounding square.
platform::RectF DrawBadge(platform::Graphics& graphics, const platform::RectF& rect, float zoom,
                          const BadgeStyle& style, const std::string& caption, int32_t fontRole)
{
    const float cx = rect.X + rect.Width / 2;
    const float cy = rect.Y + rect.Height / 2;
    const float radius = std::max(rect.Width, rect.Height) / 2 + 5 * zoom;
    const platform::RectF circle{cx - radius, cy - radius, 2 * radius, 2 * radius};
    const float borderWidth = GetSchematicFloat(style.borderWidth) * zoom;
    const platform::SolidBrush fill{platform::Color(GetSchematicColour(style.background))};
    const platform::Pen border(platform::Color(GetSchematicColour(style.border)), borderWidth);
    graphics.FillEllipse(&fill, circle);
    graphics.DrawEllipse(&border, circle);
    if (caption.empty())
        return circle;
    const std::unique_ptr<platform::Font> font = CreateUiFont(fontRole, 1.1f * zoom);
    const CMeasuringGraphicsScope measuring;
    platform::Graphics& measure = measuring.Get() != nullptr ? *measuring.Get() : graphics;
    const platform::RectF text = MeasureTextRect(measure, caption, font.get(), kCaptionLayoutWidth);
    const float height = text.Height + zoom / 2;
    const platform::RectF box{cx - text.Width / 2 - zoom,
                              cy + radius - text.Height + text.Y - zoom / 4 + borderWidth,
                              text.Width + 2 * zoom, height};
    const platform::SolidBrush boxFill{
        platform::Color(GetSchematicColour(style.captionBackground))};
    const platform::Pen boxBorder(platform::Color(GetSchematicColour(style.captionBorder)),
                                  GetSchematicFloat(style.captionBorderWidth) * zoom);
    FillRoundRect(graphics, &boxFill, box, height, -1, -1, -1);
    DrawRoundRect(graphics, &boxBorder, box, height, -1, -1, -1);
    DrawStringInRect(graphics, {box.X, box.Y + zoom / 8, box.Width, box.Height}, caption,
                     font.get(), GetSchematicColour(style.captionText), kAlignCentre,
                     kAlignCentre, true);
    return circle;
}

std::string CountCaption(int position, int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d OF %d", position, count);
    return text;
}

} // namespace

int CSchematicCanvas::GetFollowWirelessPosition(int& count, bool& receiver) const
{
    if (!IsFollowingWireless())
        return -1;
    return m_followWirelessStart.GetWirelessPartnerPosition(m_followWirelessCurrent, count,
                                                            receiver);
}

CInstHandle CSchematicCanvas::GetFollowWirelessBadgeItem(bool& caption) const
{
    caption = true;
    const CInstHandle& current = m_followWirelessCurrent;
    if (current.IsNull())
        return {};
    if (ShowsComponent(current))
        return current;
    if (current.IsGrandparentWirelessOut() && ShowsComponent(current.GetParent()))
        return current.GetParent();
    caption = false;
    const CInstHandle& start = m_followWirelessStart;
    if (ShowsComponent(start))
        return start;
    if (start.IsGrandparentWirelessOut() && ShowsComponent(start.GetParent()))
        return start.GetParent();
    return {};
}

void CSchematicCanvas::DrawFollowWirelessBadge(platform::Graphics& graphics) const
{
    bool withCaption = false;
    const CInstHandle item = GetFollowWirelessBadgeItem(withCaption);
    if (item.IsNull())
        return;
    std::string caption;
    if (withCaption)
    {
        int count = 0;
        bool receiver = false;
        const int position = GetFollowWirelessPosition(count, receiver);
        caption = position < 1 || m_followWirelessStart.IsNull() ? "SOURCE"
                                                                 : CountCaption(position, count);
    }
    const float zoom = GetZoom();
    DrawBadge(graphics, ContentRectToClient(item.GetRect(zoom)), zoom, kWirelessBadge, caption,
              kWirelessCaptionFontRole);
}

void CSchematicCanvas::DrawFollowSyncBadge(platform::Graphics& graphics) const
{
    if (!ShowsFollowSyncBadge())
        return;
    const float zoom = GetZoom();
    const platform::RectF circle = DrawBadge(
        graphics, ContentRectToClient(m_followSyncCurrent.GetRect(zoom)), zoom,
        m_followSyncOutOfSync ? kSyncErrorBadge : kSyncBadge,
        CountCaption(m_followSyncStep + 1, m_followSyncCount), kSyncCaptionFontRole);
    if (!m_followSyncOutOfSync)
        return;
    const std::unique_ptr<platform::Font> font = CreateUiFont(kOutOfSyncFontRole, zoom);
    DrawStringAtPoint(graphics, {circle.X + circle.Width / 2, circle.Y + 2 * zoom}, "OUT OF SYNC",
                      font.get(), GetSchematicColour(kStyleFollowSyncErrorMessageText),
                      kAlignCentre, kAlignNear);
}
