// The drawing of the value-edit and code components' text field and drag strip.

#include "editor/support/graphics/GOEditPrimitive.h"

#include "editor/schematic/UiFont.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{

// The UI font role of edit texts.
constexpr int32_t kEditFontRole = 37;

// Holds colour keys rather than colours; they are looked up at each draw, and the pointers refer
// to string literals, so nothing has to be freed.
struct FieldColours
{
    const char* fill;
    const char* text;
};

// The field's colours by edit kind: the multi-line edit and the two code components have their
// own, every other kind the value edit's.
FieldColours FieldColoursOf(int editKind)
{
    switch (editKind)
    {
    case 1:
        return {"ColorMultiLineBackground", "ColorMultiLineForeground"};
    case 2:
        return {"ColorAsmCodeBackground", "ColorAsmCodeForeground"};
    case 3:
        return {"ColorDspCodeBackground", "ColorDspCodeForeground"};
    default:
        return {"ColorEditPrimitiveEditBackground", "ColorEditPrimitiveEditText"};
    }
}

} // namespace

// Paints the field's background first and the text over it, with both colours chosen by
// m_editKind. An empty text leaves just the background.
void CGOEditPrimitiveEditArea::Draw(platform::Graphics* graphics, float scale,
                                    platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const FieldColours colours = FieldColoursOf(m_editKind);
    const platform::RectF r = GetPixelRect(scale, offset);
    {
        // The braces end this scope before the text is drawn, so the unsmoothed fill and the
        // smoothed text do not share a setting.
        CNoSmoothingScope plain(*graphics, false);
        const platform::SolidBrush fill{platform::Color(GetSchematicColourByKey(colours.fill))};
        graphics->FillRectangle(&fill, r);
    }
    if (m_text.empty())
        return;
    CSmoothingScope smoothing(*graphics, true);
    // The font size is the pixel height less 0.4 of the scale, cut to a whole number and at least
    // 1. At scale 10, a height of 20 gives 16, while a height of 3 gives -1 and so 1.
    const float size = std::max(std::trunc(r.Height - 0.4f * scale), 1.0f);
    const auto font = CreateUiFont(kEditFontRole, size);
    DrawStringInRect(*graphics, r, m_text, font.get(), GetSchematicColourByKey(colours.text), 0, 0,
                     false);
}

// Fills the strip and draws two arrows on its vertical centre line, one pointing up near the top
// and one pointing down near the bottom. m_dragDown switches both the background and the icon
// colour.
void CGOEditPrimitiveDragArea::Draw(platform::Graphics* graphics, float scale,
                                    platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    {
        CNoSmoothingScope plain(*graphics, false);
        const platform::SolidBrush fill{platform::Color(
            GetSchematicColourByKey(m_dragDown ? "ColorEditPrimitiveDragDownBackground"
                                               : "ColorEditPrimitiveDragBackground"))};
        graphics->FillRectangle(&fill, r);
    }
    const float w = 0.3f * scale;
    platform::Pen pen(
        platform::Color(GetSchematicColourByKey(m_dragDown ? "ColorEditPrimitiveDragDownIcon"
                                                           : "ColorEditPrimitiveDragIcon")),
        w);
    // The arrowhead sits only at a line's second point, so the order of the end points below
    // decides which way each arrow points.
    pen.SetEndCap(platform::LineCap::ArrowAnchor);
    const float cx = r.X + r.Width / 2;
    // A tenth of the height is kept free at either end. With height 50 and scale 10, q is 5 and w
    // is 3: the upper arrow runs from 8 to 5 below the top, the lower one from 42 to 45.
    const float q = r.Height / 10;
    graphics->DrawLine(&pen, cx, r.Y + q + w, cx, r.Y + q);
    graphics->DrawLine(&pen, cx, r.Y + r.Height - q - w, cx, r.Y + r.Height - q);
}
