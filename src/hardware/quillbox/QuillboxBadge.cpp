/*
 * Draws a small error tab in the lower-left corner of a component's body and tests whether a point
 * falls on it. Both functions derive the tab's top edge from the body height of the component's
 * symbol, so the drawn tab and its click area stay in step.
 */
#include "hardware/quillbox/QuillboxBadge.h"

#include "editor/schematic/UiFont.h"
#include "graph/Inst.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"

namespace
{

constexpr int32_t kBadgeFontRole = 13;
constexpr float kBadgeWidth = 5.5f;
constexpr float kBadgeHeight = 2;
constexpr const char* kBadgeText = "! Click";

float BodyHeight(CInst& component)
{
    return component.GetSymbol()->GetBody().Height;
}

} // namespace

void DrawQuillboxBadge(CInst& component, platform::Graphics& graphics, platform::PointF position,
                       float zoom)
{
    if (component.GetSymbol() == nullptr)
        return;
    const float z = zoom;
    const float x0 = position.X * z;
    // Zoom is applied last: position.Y 3, body height 10 and zoom 4 give (3 + 10 - 2) * 4 = 44.
    const float y0 = (position.Y + BodyHeight(component) - kBadgeHeight) * z;
    platform::GraphicsPath path;
    // Starts at the rounded lower-left corner and goes up the left side. The path joins separate
    // pieces with straight lines, which gives the top edge, and CloseFigure adds the bottom one.
    path.AddArc(x0, y0 + z, z, z, 90, 90);
    path.AddLine(x0, y0 + 1.5f * z, x0, y0);
    path.AddArc(x0 + 2.5f * z, y0, 3 * z, 3 * z, -90, 90);
    path.AddLine(x0 + 5.5f * z, y0 + 1.5f * z, x0 + 5.5f * z, y0 + 2 * z);
    path.CloseFigure();
    const platform::SolidBrush fill{
        platform::Color(GetSchematicColour(kStylePrimitiveErrorBadgeBackground))};
    graphics.FillPath(&fill, &path);
    const platform::Pen outline(platform::Color(GetSchematicColour(kStylePrimitiveErrorBadgeBorder)),
                                0.2f * z);
    graphics.DrawPath(&outline, &path);
    const auto font = CreateUiFont(kBadgeFontRole, 1.1f * z);
    DrawStringInRect(graphics,
                     {x0 + 0.75f * z, y0 + 0.375f * z, kBadgeWidth * z, kBadgeHeight * z},
                     kBadgeText, font.get(), GetSchematicColour(kStylePrimitiveErrorBadgeText), 0,
                     0, false);
}

bool IsOnQuillboxBadge(CInst& component, platform::PointF point)
{
    if (component.GetSymbol() == nullptr)
        return false;
    const float height = BodyHeight(component);
    // The upper bounds are exclusive: a body height of 10 accepts Y from 8 to just under 10. The
    // cut-off corners count as hits.
    return point.X >= 0 && point.X < kBadgeWidth && point.Y >= height - kBadgeHeight &&
           point.Y < height;
}
