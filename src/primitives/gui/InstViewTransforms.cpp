/*
 * Changes the requests that travel along a view chain, in both directions. Drawing and mouse
 * requests are passed on with a changed zoom, transform, clip or point, while area, window and
 * repaint requests from behind go to input 0 with their rectangles mapped the other way. The
 * mappings of one class have to agree, or content would be drawn in one place and hit or repainted
 * in another. Factors and positions are pulled from the inputs per request and not stored.
 * CInstViewCache alone keeps a picture between draws, and atomic flag m_dropped tells the next
 * draw to renew it.
 */
#include "primitives/gui/InstViewTransforms.h"

#include "editor/schematic/GuiItemHandle.h"
#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Matrix.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"

#include <algorithm>
#include <cmath>

namespace
{

// The panel items behind the view, each with the view as its outermost transform.
void GatherThroughTransform(CInstViewBase& view, IGuiItemTransform& transform, int32_t passId,
                            std::vector<CGuiItemHandle>& items, int index)
{
    // The vector may already hold items from elsewhere, which must not get this transform. With 3
    // items before the call and 5 after it, only items 3 and 4 are changed.
    const size_t first = items.size();
    // The qualified name bypasses the virtual override, which would lead straight back here
    // without end. Transforms further behind are added during this call, so the one added below
    // ends up outside them.
    view.CInstViewBase::L2R_GetGuiItems(passId, items, index);
    for (size_t item = first; item < items.size(); ++item)
        items[item].AddOuterTransform(&transform);
}

// Null when there is no input connector or when upstream has no area; callers must test it before
// use.
platform::RectF* UpstreamViewArea(CInst& component, int32_t passId)
{
    CConnectorIn* input = component.GetInput(0);
    return input != nullptr ? input->R2L_GetViewArea(passId) : nullptr;
}

CSchematicControlArea* UpstreamWndArea(CInst& component, int32_t passId,
                                       const platform::RectF& rect, float scale)
{
    CConnectorIn* input = component.GetInput(0);
    return input != nullptr ? input->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

void UpstreamInvalidate(CInst& component, int32_t passId, const platform::RectF& rect)
{
    if (CConnectorIn* input = component.GetInput(0))
        input->R2L_InvalidateViewArea(passId, rect);
}

// Restores the graphics' world transform when it ends.
class TransformScope
{
public:
    // The scope has to end before the graphics does, since it holds a reference and writes to it
    // in its destructor.
    explicit TransformScope(platform::Graphics& graphics) : m_graphics(graphics)
    {
        graphics.GetTransform(&m_saved);
    }
    ~TransformScope() { m_graphics.SetTransform(&m_saved); }
    // A copy would set the saved transform a second time, at the end of its own life.
    TransformScope(const TransformScope&) = delete;
    TransformScope& operator=(const TransformScope&) = delete;

private:
    platform::Graphics& m_graphics;
    platform::Matrix m_saved;
};

} // namespace

// CInstViewCache ---------------------------------------------------------------------------------

CInstViewCache::CInstViewCache(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

// Defined here because the header only declares Bitmap, and unique_ptr needs the complete type to
// delete it.
CInstViewCache::~CInstViewCache() = default;

std::string CInstViewCache::GetName()
{
    return ComponentText(21874, "View Cache");
}

std::string CInstViewCache::GetHelpText()
{
    return ComponentText(21875, "Draws the view behind it once and keeps the picture.");
}

void CInstViewCache::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                              float zoom, const platform::RectF&, uint32_t flags, int)
{
    // The exchange has to stand first: behind another true condition it would be skipped and the
    // flag would stay set for one more redraw. Clearing it before the drawing also means that a
    // drop arriving during the redraw is kept for the next request.
    if (m_dropped.exchange(false) || m_bitmap == nullptr || m_zoom != zoom)
    {
        // Releasing the old picture first means that each early return below leaves none, so the
        // next request tries again instead of showing a stale one.
        m_bitmap.reset();
        platform::RectF* area = UpstreamViewArea(*this, passId);
        if (area == nullptr)
            return;
        // Partial pixels are cut off: a width of 10.5 at zoom 7 is 73.5 and gives 73. Doubles keep
        // the product of both sides from overflowing an integer, and the negated test below also
        // turns away NaN.
        const double width = std::trunc(double(area->Width) * zoom);
        const double height = std::trunc(double(area->Height) * zoom);
        // A size that is no picture draws nothing.
        if (!(width >= 0 && height >= 0 && width * height <= double(platform::Bitmap::kMaxPixels)))
            return;
        m_bitmap = std::make_unique<platform::Bitmap>(int32_t(width), int32_t(height));
        m_zoom = zoom;
        platform::Graphics cache(m_bitmap.get());
        const CSmoothingScope smoothing(cache, false);
        CSynth* engine = GetSynth();
        // The counter is read before and after the drawing; a difference means that some read
        // during it found the mutex busy.
        const uint64_t busyReads = engine != nullptr ? engine->BusyPaintReads() : 0;
        // The chain is drawn at origin (0, 0) with the whole picture as its clip, not with the
        // request's values, so the picture fits later requests with another origin or clip. Only
        // the zoom is baked in, which is why m_zoom is compared above.
        if (CConnectorOut* output = GetOutput(0))
            output->L2R_Draw(passId, &cache, {0, 0}, zoom, {0, 0, float(width), float(height)},
                             flags);
        // A picture drawn from a paint's earlier copies (the audio mutex was busy) is kept only
        // until the redraw that follows.
        if (engine != nullptr && engine->BusyPaintReads() != busyReads)
            DropPicture();
    }
    // The bitmap exists here, as it was either kept or just made, and DropPicture only sets the
    // flag. A request without graphics still fills the cache. The origin is subtracted: at an
    // origin of (30, 0) the picture starts at x = -30.
    if (graphics != nullptr)
        graphics->DrawImage(m_bitmap.get(), -origin.X, -origin.Y);
}

void CInstViewCache::L2R_TriggerId(int32_t, int index)
{
    if (index == 1)
        DropPicture();
}

void CInstViewCache::L2R_ViewAreaChanged(int32_t passId, int index)
{
    // The picture's size was taken from the view area, so a new area needs a new picture.
    DropPicture();
    CInstViewBase::L2R_ViewAreaChanged(passId, index);
}

void CInstViewCache::R2L_InvalidateView(int32_t passId, int index)
{
    // Set before the request goes upstream, so that a paint it sets off already finds the flag and
    // redraws.
    DropPicture();
    CInstViewBase::R2L_InvalidateView(passId, index);
}

void CInstViewCache::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index)
{
    DropPicture();
    CInstViewBase::R2L_InvalidateViewArea(passId, rect, index);
}

// CInstSmooth ------------------------------------------------------------------------------------

CInstSmooth::CInstSmooth(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

std::string CInstSmooth::GetName()
{
    return ComponentText(25394, "Smooth");
}

std::string CInstSmooth::GetHelpText()
{
    return ComponentText(25395, "Smoothing and text rendering of the view behind it.");
}

void CInstSmooth::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                           float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    // There is no drawing mode to set without graphics, so the inputs are not even pulled.
    if (graphics == nullptr)
    {
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
        return;
    }
    const bool smooth = InputBoolean(*this, 1, passId);
    // A linked input 2 decides by itself. Unlinked, smoothing on gives ClearType off, and
    // smoothing off gives ClearType on.
    const bool clearType = IsInputConnected(*this, 2) ? InputBoolean(*this, 2, passId) : !smooth;
    if (smooth)
    {
        // The two modes are separate types, hence the two branches; the scope must be alive while
        // the relay draws.
        const CSmoothingScope scope(*graphics, clearType);
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
    }
    else
    {
        const CNoSmoothingScope scope(*graphics, clearType);
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
    }
}

// CInstViewScale ---------------------------------------------------------------------------------

CInstViewScale::CInstViewScale(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

// Never returns 0, so callers may divide by it: -2 gives 2 and 0 gives 1. It pulls under a pass id
// of its own, because MapOut and MapIn receive none. Each call pulls again, so callers that need
// the factor more than once read it once and reuse it, which keeps x and y consistent.
float CInstViewScale::Factor()
{
    const float factor = std::fabs(InputFloat(*this, 1, NewPassId()));
    return factor == 0.0f ? 1.0f : factor;
}

void CInstViewScale::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index)
{
    GatherThroughTransform(*this, *this, passId, items, index);
}

// From content to view: with factor 2 an item at (2, 3) of size 4 by 1 becomes (4, 6) of size 8 by
// 2. MapIn must remain its inverse.
platform::RectF CInstViewScale::MapOut(const platform::RectF& rect)
{
    return ScaleRectF(rect, Factor(), true);
}

platform::RectF CInstViewScale::MapIn(const platform::RectF& rect)
{
    return ScaleRectF(rect, 1 / Factor(), true);
}

void CInstViewScale::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                              float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    // Only the zoom carries the factor: zoom 8 with factor 2 draws the chain at 16. Origin and
    // clip are in pixels and stay as they are.
    RelayDraw(passId, graphics, origin, zoom * Factor(), clip, flags);
}

void CInstViewScale::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    const float factor = Factor();
    const platform::PointF saved = event.m_point;
    // The content is drawn larger, so view positions shrink on the way in: x = 10 with factor 2
    // reaches the content as 5. The caller's event is changed in place and must be put back after
    // the relay.
    event.m_point = {saved.X / factor, saved.Y / factor};
    CInstViewBase::L2R_Mouse(passId, event, index);
    event.m_point = saved;
}

CMouseTarget* CInstViewScale::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                       int index)
{
    // Has to divide just as L2R_Mouse does, so that the target found is the one that gets the
    // event.
    const float factor = Factor();
    return CInstViewBase::L2R_GetMousePositionInfo(passId, {point.X / factor, point.Y / factor},
                                                   index);
}

platform::RectF* CInstViewScale::R2L_GetViewArea(int32_t passId, int)
{
    platform::RectF* area = UpstreamViewArea(*this, passId);
    if (area == nullptr)
        return nullptr;
    // The same area holds fewer content units when they are drawn larger: a width of 40 with
    // factor 2 is answered as 20.
    const float factor = Factor();
    platform::RectF scaled{area->X / factor, area->Y / factor, area->Width / factor,
                           area->Height / factor};
    // The answer is a pointer, so the local rectangle has to be kept beyond this call. It lasts
    // until the same thread asks again, so callers should not hold on to it.
    return m_viewAreas.Keep(GetSynth(), scaled);
}

CSchematicControlArea* CInstViewScale::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                      float scale, int)
{
    const float factor = Factor();
    // The rectangle goes from content to view units and the scale grows by the same factor,
    // matching the zoom that L2R_Draw passes on.
    return UpstreamWndArea(*this, passId, ScaleRectF(rect, factor, true), scale * factor);
}

void CInstViewScale::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    // Without the scaling, upstream would repaint the wrong and too small a part of the view.
    UpstreamInvalidate(*this, passId, ScaleRectF(rect, Factor(), true));
}

// CInstViewScaleSupersed -------------------------------------------------------------------------

CInstViewScaleSupersed::CInstViewScaleSupersed(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

std::string CInstViewScaleSupersed::GetName()
{
    return ComponentText(21430, "View Scale");
}

std::string CInstViewScaleSupersed::GetHelpText()
{
    return ComponentText(21431, "Scales the view behind it by x and y factors.");
}

void CInstViewScaleSupersed::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                      platform::PointF origin, float zoom,
                                      const platform::RectF& clip, uint32_t flags, int)
{
    // The factors are tested before the graphics, so a zero factor also ends requests that carry
    // no graphics.
    const float sx = InputFloat(*this, 1, passId);
    const float sy = InputFloat(*this, 2, passId);
    // A view squashed to nothing shows nothing.
    if (sx == 0.0f || sy == 0.0f)
        return;
    if (graphics == nullptr)
    {
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
        return;
    }
    const TransformScope scope(*graphics);
    // Append applies the scale after the transform already set, which makes it work about the
    // surface's origin. Zoom and clip are relayed unchanged, as the graphics does all the scaling.
    graphics->ScaleTransform(sx, sy, platform::MatrixOrder::Append);
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

void CInstViewScaleSupersed::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    const float sx = InputFloat(*this, 1, passId);
    const float sy = InputFloat(*this, 2, passId);
    const platform::PointF saved = event.m_point;
    // Both factors must be usable before either axis is mapped. Factors 2 and 0.5 turn (10, 10)
    // into (5, 20); the sign is kept, unlike in CInstViewScale.
    if (sx != 0.0f && sy != 0.0f)
        event.m_point = {saved.X / sx, saved.Y / sy};
    CInstViewBase::L2R_Mouse(passId, event, index);
    event.m_point = saved;
}

CMouseTarget* CInstViewScaleSupersed::L2R_GetMousePositionInfo(int32_t passId,
                                                               platform::PointF point, int index)
{
    const float sx = InputFloat(*this, 1, passId);
    const float sy = InputFloat(*this, 2, passId);
    // Same mapping and same condition as in L2R_Mouse, so hit test and event see one position.
    if (sx != 0.0f && sy != 0.0f)
        point = {point.X / sx, point.Y / sy};
    return CInstViewBase::L2R_GetMousePositionInfo(passId, point, index);
}

void CInstViewScaleSupersed::R2L_InvalidateViewArea(int32_t, const platform::RectF&, int) {}

// CInstViewSection -------------------------------------------------------------------------------

CInstViewSection::CInstViewSection(CInstCustom* parent, platform::PointF position)
    : CInstViewBase(kTypeId, parent, position)
{
}

std::string CInstViewSection::GetName()
{
    return ComponentText(25794, "View Section");
}

std::string CInstViewSection::GetHelpText()
{
    return ComponentText(25795, "A part of the view with its own origin.");
}

void CInstViewSection::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                platform::PointF origin, float zoom, const platform::RectF& clip,
                                uint32_t flags, int)
{
    platform::RectF* area = UpstreamViewArea(*this, passId);
    if (area == nullptr)
        return;
    const float x = InputFloat(*this, 1, passId);
    const float y = InputFloat(*this, 2, passId);
    // An unlinked size falls back to that of the whole upstream area, not to what is left of it
    // beyond x and y.
    const float width = IsInputConnected(*this, 3) ? InputFloat(*this, 3, passId) : area->Width;
    const float height = IsInputConnected(*this, 4) ? InputFloat(*this, 4, passId) : area->Height;
    // The part of the incoming clip inside the section, in the content's own pixels.
    const platform::RectF section{x * zoom, y * zoom, width * zoom, height * zoom};
    // With a clip of (0, 0, 100, 100) and a section of (80, 20, 50, 30) the overlap runs from (80,
    // 20) to (100, 50), and the inner clip is (0, 0, 20, 30).
    const float left = std::max(clip.X, section.X);
    const float top = std::max(clip.Y, section.Y);
    const float right = std::min(clip.X + clip.Width, section.X + section.Width);
    const float bottom = std::min(clip.Y + clip.Height, section.Y + section.Height);
    // Without an overlap right - left or bottom - top is negative; the limit makes it an empty
    // clip, and the request is still relayed.
    const platform::RectF inner{left - section.X, top - section.Y, std::max(right - left, 0.0f),
                                std::max(bottom - top, 0.0f)};
    if (graphics == nullptr)
    {
        RelayDraw(passId, graphics, origin, zoom, inner, flags);
        return;
    }
    const TransformScope scope(*graphics);
    platform::Matrix transform;
    // An appended translation acts after the current transform, so the shift must first be put
    // into that transform's scale. TransformVectors leaves the translation part out: under a scale
    // of 2 a section at 30 pixels is moved by 60.
    graphics->GetTransform(&transform);
    platform::PointF shift{section.X, section.Y};
    transform.TransformVectors(&shift);
    graphics->TranslateTransform(shift.X, shift.Y, platform::MatrixOrder::Append);
    RelayDraw(passId, graphics, origin, zoom, inner, flags);
}

void CInstViewSection::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    // Both coordinates are pulled under one new pass, separate from the pass of the event that is
    // relayed.
    const int32_t pullPass = NewPassId();
    const platform::PointF saved = event.m_point;
    // Mouse points are in grid units, so no zoom is involved: x = 12 with the section at 10
    // becomes 2. The section's size is not tested here, only in L2R_GetMousePositionInfo.
    event.m_point = {saved.X - InputFloat(*this, 1, pullPass),
                     saved.Y - InputFloat(*this, 2, pullPass)};
    CInstViewBase::L2R_Mouse(passId, event, index);
    event.m_point = saved;
}

CMouseTarget* CInstViewSection::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                         int index)
{
    const int32_t pullPass = NewPassId();
    const platform::PointF inner{point.X - InputFloat(*this, 1, pullPass),
                                 point.Y - InputFloat(*this, 2, pullPass)};
    // Null tells the caller that nothing was hit. Points exactly on an edge still count as inside,
    // and an unlinked width or height sets no limit on its side.
    if (inner.X < 0 || inner.Y < 0)
        return nullptr;
    if (IsInputConnected(*this, 3) && inner.X > InputFloat(*this, 3, pullPass))
        return nullptr;
    if (IsInputConnected(*this, 4) && inner.Y > InputFloat(*this, 4, pullPass))
        return nullptr;
    return CInstViewBase::L2R_GetMousePositionInfo(passId, inner, index);
}

platform::RectF* CInstViewSection::R2L_GetViewArea(int32_t passId, int)
{
    platform::RectF* area = UpstreamViewArea(*this, passId);
    if (area == nullptr)
        return nullptr;
    const int32_t pullPass = NewPassId();
    // Works on a copy, because the rectangle pointed at belongs to upstream. Linked sizes can only
    // reduce it: a width input of 50 in an area of 40 leaves 40. Its X and Y stay those of
    // upstream.
    platform::RectF section = *area;
    if (IsInputConnected(*this, 3))
        section.Width = std::min(section.Width, InputFloat(*this, 3, pullPass));
    if (IsInputConnected(*this, 4))
        section.Height = std::min(section.Height, InputFloat(*this, 4, pullPass));
    return m_viewAreas.Keep(GetSynth(), section);
}

void CInstViewSection::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items,
                                       int index)
{
    GatherThroughTransform(*this, *this, passId, items, index);
}

// Only moves the rectangle. The size limits are left to MapToView, so panel items keep their full
// size. MapIn is the exact inverse and must change with it.
platform::RectF CInstViewSection::MapOut(const platform::RectF& rect)
{
    const int32_t passId = NewPassId();
    return {rect.X + InputFloat(*this, 1, passId), rect.Y + InputFloat(*this, 2, passId),
            rect.Width, rect.Height};
}

platform::RectF CInstViewSection::MapIn(const platform::RectF& rect)
{
    const int32_t passId = NewPassId();
    return {rect.X - InputFloat(*this, 1, passId), rect.Y - InputFloat(*this, 2, passId),
            rect.Width, rect.Height};
}

// Limits the size but does not cut at the section's edge: with the section at (10, 0) and a width
// of 50, (5, 0, 100, 10) becomes (15, 0, 50, 10). The pass id serves inputs 3 and 4 only, as
// MapOut takes its own.
platform::RectF CInstViewSection::MapToView(const platform::RectF& rect, int32_t passId)
{
    platform::RectF mapped = MapOut(rect);
    if (IsInputConnected(*this, 3))
        mapped.Width = std::min(mapped.Width, InputFloat(*this, 3, passId));
    if (IsInputConnected(*this, 4))
        mapped.Height = std::min(mapped.Height, InputFloat(*this, 4, passId));
    return mapped;
}

CSchematicControlArea* CInstViewSection::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                        float scale, int)
{
    // The scale is handed on unchanged, since a section moves its content without resizing it.
    return UpstreamWndArea(*this, passId, MapToView(rect, NewPassId()), scale);
}

void CInstViewSection::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    UpstreamInvalidate(*this, passId, MapToView(rect, NewPassId()));
}
