#pragma once
// Components that change what the view chain behind them sees: a cached picture of it, its
// smoothing, its scale and a section of it. Everything they do not change passes as through
// any view component.

#include "graph/RequestLock.h"
#include "primitives/gui/GuiItemTransform.h"
#include "primitives/gui/InstViewBase.h"

#include <atomic>
#include <memory>

namespace platform
{
class Bitmap;
}

// Draws the chain behind it into a picture of the view's size once per zoom, and the picture
// into every later request; a trigger at input 1, a change of the view area or a repaint
// request from behind drops the picture.
class CInstViewCache final : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 609;
    CInstViewCache(CInstCustom* parent, platform::PointF position);
    ~CInstViewCache() override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;

    // For the holder of the drawing mutex.
    const platform::Bitmap* GetCachedBitmap() const { return m_bitmap.get(); }

private:
    // Asks the next paint to draw the view again; any thread.
    void DropPicture() { m_dropped = true; }

    // The paint's own, touched only under the drawing mutex.
    std::unique_ptr<platform::Bitmap> m_bitmap;
    float m_zoom = 0;
    std::atomic<bool> m_dropped{false};
};

// Smoothing (input 1) and ClearType text (input 2; the opposite of smoothing when unlinked)
// for the chain behind it.
class CInstSmooth final : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 224;
    CInstSmooth(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
};

// The chain behind it drawn larger by the magnitude of input 1 (1 for 0) about the view's
// top-left corner; mouse positions and areas are mapped to match.
class CInstViewScale final : public CInstViewBase, public IGuiItemTransform
{
public:
    static constexpr int16_t kTypeId = 1109;
    CInstViewScale(CInstCustom* parent, platform::PointF position);
    // Panel items behind it are larger by the factor, position and size.
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    platform::RectF MapOut(const platform::RectF& rect) override;
    platform::RectF MapIn(const platform::RectF& rect) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;

    // The view area answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::RectF> m_viewAreas;

private:
    float Factor();
};

// The older scale: the graphics' transform scaled by inputs 1 and 2 about the surface's
// origin. A factor of 0 draws nothing behind it and passes the mouse unchanged; repaint
// requests for a rectangle from behind it are dropped.
class CInstViewScaleSupersed final : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 162;
    CInstViewScaleSupersed(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
};

// A part of the view at (input 1, input 2) whose content has its own origin there; its width
// and height (inputs 3 and 4) limit it when linked.
class CInstViewSection final : public CInstViewBase, public IGuiItemTransform
{
public:
    static constexpr int16_t kTypeId = 84;
    CInstViewSection(CInstCustom* parent, platform::PointF position);
    // Panel items behind it are shifted by the section's position (inputs 1 and 2).
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    platform::RectF MapOut(const platform::RectF& rect) override;
    platform::RectF MapIn(const platform::RectF& rect) override;
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;

    // The view area answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::RectF> m_viewAreas;

private:
    // The rectangle of the content moved into the view and limited to the section's size.
    platform::RectF MapToView(const platform::RectF& rect, int32_t passId);
};
