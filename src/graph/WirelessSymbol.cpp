/*
 * Draws the mark from two arcs and a dot, with the inner arc and dot sized in proportion to the
 * box; the mirrored branch reflects the positions and angles.
 */
#include "graph/WirelessSymbol.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"

void DrawWirelessSymbol(platform::Graphics& graphics, const platform::RectF& box, bool mirrored,
                        uint32_t colour, float penWidth, float dotGap)
{
    const platform::Pen pen(platform::Color(colour), penWidth);
    const platform::SolidBrush brush{platform::Color(colour)};
    // X is set below, once the side is known: in a box 100 wide the inner box spans 10 to 60, or
    // 40 to 90 when mirrored.
    platform::RectF inner{0, box.Y + box.Height * 0.2f, box.Width * 0.5f, box.Height * 0.6f};
    const float diameter = inner.Height * 0.3f;
    // 0.35 plus half of the 0.3 diameter is 0.5, so the dot is centred vertically.
    const float dotTop = inner.Y + inner.Height * 0.35f;
    if (!mirrored)
    {
        inner.X = box.X + box.Width - inner.Width - box.Width * 0.4f;
        graphics.DrawArc(&pen, box, 280, 160);
        graphics.DrawArc(&pen, inner, 275, 170);
        graphics.FillEllipse(&brush, inner.X + inner.Width - diameter - dotGap, dotTop, diameter,
                             diameter);
    }
    else
    {
        inner.X = box.X + box.Width * 0.4f;
        graphics.DrawArc(&pen, box, 100, 160);
        graphics.DrawArc(&pen, inner, 95, 170);
        graphics.FillEllipse(&brush, inner.X + dotGap, dotTop, diameter, diameter);
    }
}
