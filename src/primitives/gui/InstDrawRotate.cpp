/*
 * Draws the components behind it turned, and translates everything else that crosses this link to
 * match. The centre and angle are read from the inputs anew on each call, so nothing is cached
 * between a paint and a mouse move. Drawing appends a rotation to the graphics transform, mouse
 * points are turned the opposite way by UnrotatePoint, and repaint rectangles are widened by
 * RotatedBounds. The sign of the angle has to agree in these three paths, or clicks and repaints
 * land beside the picture. What is lent down the chain, the transform and the event's point, is
 * put back afterwards.
 */
#include "primitives/gui/InstDrawRotate.h"

#include "editor/schematic/MouseEventInfo.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Matrix.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

} // namespace

// Works in polar form: takes the point's angle and radius about the centre, subtracts the degrees
// and converts back. With centre (0,0), point (0,1) and 90 degrees the angle is 90, the turned
// angle 0 and the result (1,0).
platform::PointF UnrotatePoint(platform::PointF point, platform::PointF centre, float degrees)
{
    const double dx = double(point.X) - centre.X;
    const double dy = double(point.Y) - centre.Y;
    const double radius = std::sqrt(dx * dx + dy * dy);
    // At the centre the direction is undefined, and turning changes nothing anyway.
    if (radius == 0.0)
        return point;
    // Rounding may push the quotient just past 1, where acos gives NaN, hence the clamp. As acos
    // answers 0 to 180 degrees only, the sign comes from the side of the centre the point lies on.
    double angle = std::acos(std::clamp(dx / radius, -1.0, 1.0));
    if (point.Y < centre.Y)
        angle = -angle;
    const double turned = (angle * 360.0 / kTwoPi - degrees) * kTwoPi / 360.0;
    return {float(centre.X + radius * std::cos(turned)),
            float(centre.Y + radius * std::sin(turned))};
}

// Turns forward, the opposite of UnrotatePoint. The rectangle {0,0,2,1} about (0,0) by 90 degrees
// has its corners at (0,0), (0,2), (-1,2) and (-1,0), so the bounds are {-1,0,1,2}.
platform::RectF RotatedBounds(const platform::RectF& rect, platform::PointF centre, float degrees)
{
    const double radians = degrees * kPi / 180.0;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const platform::PointF corners[] = {{rect.X, rect.Y},
                                        {rect.X + rect.Width, rect.Y},
                                        {rect.X + rect.Width, rect.Y + rect.Height},
                                        {rect.X, rect.Y + rect.Height}};
    // Infinite starting values let the first corner set all four edges.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const platform::PointF& corner : corners)
    {
        const double x = centre.X + (corner.X - centre.X) * cosine - (corner.Y - centre.Y) * sine;
        const double y = centre.Y + (corner.X - centre.X) * sine + (corner.Y - centre.Y) * cosine;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return {float(left), float(top), float(right - left), float(bottom - top)};
}

CInstDrawRotate::CInstDrawRotate(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawRotate::GetName()
{
    return ComponentText(21488, "Rotate");
}

std::string CInstDrawRotate::GetHelpText()
{
    return ComponentText(21487, "Turns what is drawn after it about a centre");
}

CInstDrawRotate::Turn CInstDrawRotate::ReadTurn(int32_t passId)
{
    return {{InputFloat(*this, 1, passId), InputFloat(*this, 2, passId)},
            InputFloat(*this, 3, passId)};
}

// Asks each input under a new pass id instead of the caller's, for the calls that come outside a
// paint.
CInstDrawRotate::Turn CInstDrawRotate::ReadTurnFresh()
{
    const float x = InputFloat(*this, 1, NewPassId());
    const float y = InputFloat(*this, 2, NewPassId());
    return {{x, y}, InputFloat(*this, 3, NewPassId())};
}

void CInstDrawRotate::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                               platform::PointF origin, float zoom, const platform::RectF& clip,
                               uint32_t flags, int)
{
    // Without graphics there is no transform to turn, so the call is relayed unchanged.
    if (graphics == nullptr)
    {
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
        return;
    }
    const Turn turn = ReadTurn(passId);
    platform::Matrix saved;
    graphics->GetTransform(&saved);
    // The centre is in grid units and the transform works in pixels. Under an identity transform,
    // centre (3,2) at zoom 8 with origin (4,0) becomes (20,16).
    platform::PointF centre = saved.Transform({turn.centre.X * zoom, turn.centre.Y * zoom});
    centre.X -= origin.X;
    centre.Y -= origin.Y;
    // Append applies the steps after the existing transform in the order written: centre to zero,
    // turn, centre back. Prepending would reverse them.
    graphics->TranslateTransform(-centre.X, -centre.Y, platform::MatrixOrder::Append);
    graphics->RotateTransform(turn.degrees, platform::MatrixOrder::Append);
    graphics->TranslateTransform(centre.X, centre.Y, platform::MatrixOrder::Append);
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
    graphics->SetTransform(&saved);
}

void CInstDrawRotate::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    const Turn turn = ReadTurn(passId);
    const platform::PointF saved = event.m_point;
    event.m_point = UnrotatePoint(event.m_point, turn.centre, turn.degrees);
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_Mouse(passId, event);
    // The event is passed by reference, so the caller would otherwise go on with the turned point.
    event.m_point = saved;
}

CMouseTarget* CInstDrawRotate::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point, int)
{
    const Turn turn = ReadTurnFresh();
    CConnectorOut* output = GetOutput(0);
    return output != nullptr ? output->L2R_GetMousePositionInfo(
                                   passId, UnrotatePoint(point, turn.centre, turn.degrees))
                             : nullptr;
}

void CInstDrawRotate::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    const Turn turn = ReadTurnFresh();
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InvalidateViewArea(passId, RotatedBounds(rect, turn.centre, turn.degrees));
}
