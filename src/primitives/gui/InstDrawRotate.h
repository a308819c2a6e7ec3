#pragma once
// A view-chain component that turns the drawing of the components after it by an angle about
// a centre (grid units); mouse points travel down turned back by the same angle, and repaint
// requests travel up as the bounds of the turned rectangle.

#include "primitives/gui/InstViewBase.h"

class CInstDrawRotate : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 107;
    CInstDrawRotate(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawRotate(CInstCustom* parent, platform::PointF position)
        : CInstDrawRotate(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 centre x, 2 centre y, 3 angle in degrees (clockwise on the screen).
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;

private:
    struct Turn
    {
        platform::PointF centre;
        float degrees;
    };
    Turn ReadTurn(int32_t passId);
    Turn ReadTurnFresh();
};

// The point turned about the centre by minus the angle (degrees); a point at the centre stays.
platform::PointF UnrotatePoint(platform::PointF point, platform::PointF centre, float degrees);
// The bounds of the rectangle's corners turned about the centre by the angle (degrees).
platform::RectF RotatedBounds(const platform::RectF& rect, platform::PointF centre, float degrees);
