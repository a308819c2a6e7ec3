// CSchematicCanvas: following wireless partners and synced copies from module to module, and
// the badges that mark the followed partner and copy: a circle round the item with a caption
// box straddling its bottom.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/CanvasDrawingInternal.h"
#include "editor/schematic/UiFont.h"
#include "editor/support/TextMeasurer.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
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
    // Each field holds the key of a style entry, not a colour or width itself. DrawBadge looks the
    // values up whenever it draws.
    int32_t background;
    int32_t border;
    // The width found under this key is in squares and is multiplied by the zoom, so the border
    // grows with the schematic.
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
// The values are matched to the fields by position. As the fields share one type, two swapped
// entries would still compile and show up only as wrong colours or widths.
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
    // A rectangle of 40 by 24 pixels at zoom 8 gives a radius of 20 + 40 = 60, so the circle
    // clears the item on its longer side by five squares.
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
    // Measures on the scope's own graphics when there is one and falls back to the target
    // graphics, so the caption gets a size in either case.
    platform::Graphics& measure = measuring.Get() != nullptr ? *measuring.Get() : graphics;
    const platform::RectF text = MeasureTextRect(measure, caption, font.get(), kCaptionLayoutWidth);
    const float height = text.Height + zoom / 2;
    // One square of padding is added on either side of the text. With a centre at 100, a text 50
    // wide and zoom 8, the box runs from 67 to 133, again centred on 100.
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
    // Two ints of up to 11 characters, the four characters between them and the terminator need 27
    // bytes, so the text is not cut.
    char text[32];
    std::snprintf(text, sizeof text, "%d OF %d", position, count);
    return text;
}

} // namespace

int CSchematicCanvas::GetFollowWirelessPosition(int& count, bool& receiver) const
{
    // When nothing is followed, count and receiver are left as they were, so the caller has to
    // give them a value beforehand.
    if (!IsFollowingWireless())
        return -1;
    return m_followWirelessStart.GetWirelessPartnerPosition(m_followWirelessCurrent, count,
                                                            receiver);
}

// Picks the item to be ringed in the shown module. The followed partner comes first, then the
// module that holds it if it is an out to the grandparent, then the start in the same two ways.
// The flag turns false once the search falls back to the start, which is marked without a caption.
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
        // A position below 1 is not a place among the partners and reads "SOURCE"; position 2 of 5
        // reads "2 OF 5".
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
    // The step counts from 0 and the caption from 1, so step 1 among 3 copies reads "2 OF 3". The
    // returned circle is kept to place the message below.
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

// Stepping ------------------------------------------------------------------------------------

void CSchematicCanvas::FollowNextWireless(const CInstHandle& component)
{
    FollowWireless(component, true);
}

void CSchematicCanvas::FollowPreviousWireless(const CInstHandle& component)
{
    FollowWireless(component, false);
}

// Steps from partner to partner and opens the module that shows the one reached. A wireless
// component passed in starts a new round from itself; for any other component the current round
// goes on, or nothing happens if there is none.
void CSchematicCanvas::FollowWireless(const CInstHandle& component, bool forward)
{
    if (m_engine == nullptr)
        return;
    if (component.IsWireless())
    {
        // Start and current are set together, so the step below counts from the component itself
        // and drops any earlier round.
        m_followWirelessStart = component;
        m_followWirelessCurrent = component;
    }
    if (!IsFollowingWireless())
        return;
    CInstHandle next = forward
                           ? m_followWirelessStart.NextWirelessPartner(m_followWirelessCurrent)
                           : m_followWirelessStart.PreviousWirelessPartner(m_followWirelessCurrent);
    // Past the last partner in either direction the round returns to the start, so repeated steps
    // go through the partners and come back to where they began.
    if (next.IsNull())
        next = m_followWirelessStart;
    m_followWirelessCurrent = next;
    // An out to the grandparent is shown by the module that holds it, one level up.
    if (next.IsGrandparentWirelessOut())
        OpenModuleOf(next.GetParent(), true);
    else
        OpenModule(next.GetParent(), true);
}

void CSchematicCanvas::FollowNextSynced()
{
    FollowSynced(true);
}

void CSchematicCanvas::FollowPreviousSynced()
{
    FollowSynced(false);
}

// Steps to a neighbouring synced copy of the one selected module. The place in the round is found
// from the selection, not from the copy reached last, so going further needs that copy to be
// selected, which SelectFollowTarget can do.
void CSchematicCanvas::FollowSynced(bool forward)
{
    if (m_engine == nullptr || m_selection.size() != 1)
        return;
    const CInstHandle module = m_selection.front();
    CInstHandle top = module;
    // Climbs to the top module, so that copies anywhere in the schematic are found and not just
    // those beside the selected one.
    while (!top.GetParent().IsNull())
        top = top.GetParent();
    const std::vector<CInstHandle> copies = FindSyncedModules(top, module, true);
    const int count = int(copies.size());
    // Stays -1 when the search does not list the selected module itself; the step is then given up
    // before any follow state has changed.
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (copies[size_t(i)].IsSame(module))
            index = i;
    if (index < 0)
        return;
    // Set on the first step and kept afterwards, since the later copies are compared with it.
    if (m_followSyncStart.IsNull())
        m_followSyncStart = module;
    // The first step shows number 1 whichever way it goes. After that the number wraps at both
    // ends: with 3 copies, forward from 2 gives 0 and back from 0 gives 2.
    if (m_followSyncCurrent.IsNull())
        m_followSyncStep = 1;
    else if (forward)
        m_followSyncStep = m_followSyncStep + 1 >= count ? 0 : m_followSyncStep + 1;
    else
        m_followSyncStep = m_followSyncStep - 1 < 0 ? count - 1 : m_followSyncStep - 1;
    // Going back adds count - 1 instead of subtracting 1, which keeps the left side of % from
    // turning negative. With 3 copies, back from index 0 is (0 + 2) % 3 = 2. A single copy leads
    // to itself.
    const CInstHandle next = copies[size_t((index + (forward ? 1 : count - 1)) % count)];
    m_followSyncCurrent = next;
    m_followSyncCount = count;
    // Compared with the module the round started from, not with the copy before, so the badge
    // tells whether this copy still fits the start.
    m_followSyncOutOfSync = !next.CanSyncWith(m_followSyncStart);
    OpenModule(next.GetParent(), true);
    RepaintAll();
    RefreshSidePanels(0, false);
}

std::vector<CInstHandle> CSchematicCanvas::FindSyncedModules(const CInstHandle& root,
                                                             const CInstHandle& module,
                                                             bool includeSelf) const
{
    std::vector<CInstHandle> found;
    // The root is only searched, not tested: it does not appear in the result even if it is synced
    // with the module itself.
    if (!root.IsModule())
        return found;
    // Depth first in content order: a module's children are searched before its next sibling.
    struct Walker
    {
        // The walker holds references to the arguments and the result, so it must not outlive this
        // call.
        const CInstHandle& module;
        bool includeSelf;
        std::vector<CInstHandle>& found;
        void Visit(CInstCustom* parent)
        {
            for (CInst* child : parent->m_content->m_components)
            {
                const CInstHandle handle(child);
                if (!handle.IsModule())
                    continue;
                if (handle.IsSyncedWith(module))
                {
                    // A match is not searched any further, even when it is the module itself and
                    // left out of the result, so synced copies nested in another match are not
                    // listed.
                    if (includeSelf || !handle.IsSame(module))
                        found.push_back(handle);
                    continue;
                }
                Visit(static_cast<CInstCustom*>(child));
            }
        }
    };
    Walker{module, includeSelf, found}.Visit(static_cast<CInstCustom*>(root.Get()));
    return found;
}

// Selects an end of the followed pair that lies directly in the shown module and answers whether
// there was one. Wireless following is tried before synced copies.
bool CSchematicCanvas::SelectFollowTarget()
{
    const CInstHandle shown = GetCurrentModule();
    if (shown.IsNull())
        return false;
    if (IsFollowingWireless())
    {
        // The start is tried before the current partner, so when both lie in the shown module the
        // start is selected.
        for (const CInstHandle* end : {&m_followWirelessStart, &m_followWirelessCurrent})
        {
            CInstHandle target;
            if (end->GetParent().IsSame(shown))
                target = *end;
            else if (end->IsGrandparentWirelessOut() && end->GetParent().GetParent().IsSame(shown))
                target = end->GetParent();
            if (target.IsNull())
                continue;
            // An item that is already selected is left alone, yet the answer is still true,
            // because it tells that a target was found and not that the selection changed.
            if (!IsSelected(target.Get()))
                SetSelected(target, true);
            return true;
        }
    }
    if (!m_followSyncStart.IsNull() && !m_followSyncCurrent.IsNull())
    {
        // Here the copy reached comes before the start, the other way round from the wireless
        // case. When both lie in the same module, the next step thus goes on from the copy and not
        // from the start again.
        if (m_followSyncCurrent.GetParent().IsSame(shown))
        {
            if (!IsSelected(m_followSyncCurrent.Get()))
                SetSelected(m_followSyncCurrent, true);
            return true;
        }
        if (m_followSyncStart.GetParent().IsSame(shown))
        {
            if (!IsSelected(m_followSyncStart.Get()))
                SetSelected(m_followSyncStart, true);
            return true;
        }
    }
    return false;
}
