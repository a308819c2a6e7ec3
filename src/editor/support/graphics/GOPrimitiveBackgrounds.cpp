// The drawing of the component bodies: their shapes, fills, shadows, the property icon of the
// standard and edit bodies, the captions of in/out bodies, the texts and steps of inline
// bodies, and the trigger button.

#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInOutPrimitiveBackground.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOTriggerPrimitiveButton.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

#include <initializer_list>
#include <map>
#include <string>

namespace
{

// The UI font role of captions and symbol texts.
constexpr int32_t kBodyTextFontRole = 12;

// The look of a variant; a variant out of range takes the first.
template <size_t N> BackgroundLook LookOf(const BackgroundLook (&looks)[N], int variant)
{
    // The sign is tested before the cast to size_t. With the four in/out looks, style 3 takes the
    // last row and style 4 falls back to the first.
    return variant >= 0 && size_t(variant) < N ? looks[variant] : looks[0];
}

// Each row of these tables holds the setting keys for the background, the shadow and the third
// colour, in that order. The third colour serves the property letter, the caption or the symbol,
// depending on the body.
constexpr BackgroundLook kStdLooks[] = {
    {"ColorPrimitiveBackground", "ColorPrimitiveShadow", "ColorPrimitivePropertyIcon"}};
// The row number is the style, so rows can't be reordered without changing the styles that callers
// pass. Row 1 is also tied to kInOutSystem below.
constexpr BackgroundLook kInOutLooks[] = {
    {"ColorInOutPrimitiveModuleIOBackground", "ColorInOutPrimitiveModuleIOShadow",
     "ColorInOutPrimitiveModuleIOText"},
    {"ColorInOutPrimitiveSystemBackground", "ColorInOutPrimitiveSystemShadow",
     "ColorInOutPrimitiveSystemText"},
    {"ColorInOutPrimitiveGoalBackground", "ColorInOutPrimitiveGoalShadow",
     "ColorInOutPrimitiveGoalText"},
    {"ColorInOutPrimitiveSequencerBackground", "ColorInOutPrimitiveSequencerShadow",
     "ColorInOutPrimitiveSequencerText"},
};
constexpr BackgroundLook kRoundLooks[] = {
    {"ColorRoundPrimitiveGreenBackground", "ColorRoundPrimitiveGreenShadow",
     "ColorRoundPrimitiveGreenIcon"},
    {"ColorRoundPrimitiveStreamBackground", "ColorRoundPrimitiveStreamShadow",
     "ColorRoundPrimitiveStreamIcon"},
    {"ColorRoundPrimitiveRuleBackground", "ColorRoundPrimitiveRuleShadow",
     "ColorRoundPrimitiveRuleIcon"},
};
constexpr BackgroundLook kInlineLooks[] = {
    {"ColorInlinePrimitiveGrayBackground", "ColorInlinePrimitiveGrayShadow",
     "ColorInlinePrimitiveGrayIcon"},
    {"ColorInlinePrimitiveGreenBackground", "ColorInlinePrimitiveGreenShadow",
     "ColorInlinePrimitiveGreenIcon"},
    {"ColorInlinePrimitiveRuleBackground", "ColorInlinePrimitiveRuleShadow",
     "ColorInlinePrimitiveRuleIcon"},
};
// Indexed by the edit kind. The last two rows are the looks 4 and 5 between which SetEditKind
// switches the script component.
constexpr BackgroundLook kEditLooks[] = {
    {"ColorEditPrimitiveBackground", "ColorEditPrimitiveShadow", "ColorEditPrimitivePropertyIcon"},
    {"ColorMultiLinePrimitiveBackground", "ColorMultiLinePrimitiveShadow",
     "ColorMultiLinePrimitivePropertyIcon"},
    {"ColorAsmPrimitiveBackground", "ColorAsmPrimitiveShadow", "ColorAsmPrimitivePropertyIcon"},
    {"ColorDspPrimitiveBackground", "ColorDspPrimitiveShadow", "ColorDspPrimitivePropertyIcon"},
    {"ColorRubyPrimitiveEnabledBackground", "ColorRubyPrimitiveEnabledShadow",
     "ColorRubyPrimitiveEnabledPropertyIcon"},
    {"ColorRubyPrimitiveDisabledBackground", "ColorRubyPrimitiveDisabledShadow",
     "ColorRubyPrimitiveDisabledPropertyIcon"},
};

// A text centred in the box, in the UI font of body texts at the pixel size.
void DrawBodyText(platform::Graphics& graphics, const std::string& text, const platform::RectF& box,
                  float pixelSize, uint32_t colour)
{
    // The scope object has to outlive the text call below, so it is a named local and not a
    // temporary.
    CSmoothingScope smoothing(graphics, true);
    const auto font = CreateUiFont(kBodyTextFontRole, pixelSize);
    DrawStringInRect(graphics, box, text, font.get(), colour, 1, 1, false);
}

} // namespace

// Resolves a setting key to its id once and remembers the id, so later calls cost a map search
// instead of a search of the settings. The map is created on the first call and deliberately not
// freed, which keeps it usable while other static objects are being destroyed. It has no lock, so
// calls must not overlap.
uint32_t GetSchematicColourByKey(const char* key)
{
    // Ids are fixed by the table; only the values change with the user's settings.
    static std::map<std::string, int32_t>& ids = *new std::map<std::string, int32_t>;
    auto found = ids.find(key);
    if (found == ids.end())
        found = ids.emplace(key, FindSchematicSettingId(key)).first;
    // The colour itself is not remembered: it is read again on each call, so a changed setting
    // shows at the next drawing.
    return GetSchematicColour(found->second);
}

// The background family ---------------------------------------------------------------------------

platform::RectF CGOPrimitiveBackground::GetPropertyIconRect(float scale,
                                                            platform::PointF offset) const
{
    // The box is flush with the body's right edge and straddles its bottom edge, half above and
    // half below. At scale 10 a body of 100 by 60 pixels at the origin gives x 72, y 47.5, width
    // 28 and height 25, so it reaches 12.5 pixels below the body.
    const platform::RectF r = GetPixelRect(scale, offset);
    return {r.X + r.Width - 2.8f * scale, r.Y + r.Height - 1.25f * scale, 2.8f * scale,
            2.5f * scale};
}

void CGOPrimitiveBackground::AddPropertyIconToPath(platform::GraphicsPath& path, float scale,
                                                   platform::PointF offset)
{
    // Traces the letter P as one open line: up the stem, right along the top, round the bowl and
    // back to the stem. With the box from the example above, the stem stands at x 84.6 and runs
    // from y 68.75 up to 61.25, just under the body's bottom edge at 60.
    const platform::RectF box = GetPropertyIconRect(scale, offset);
    const float d = 0.15f * box.Width;
    const float c = box.X + 0.45f * box.Width;
    const float y0 = box.Y + 0.55f * box.Height;
    const float e = 0.3f * box.Height;
    path.AddLine(c, y0 + e, c, y0);
    path.AddLine(c, y0, c + 0.75f * d, y0);
    // The half turn starts at the top of its ellipse, whose centre is at c + 0.75 * d. That is
    // where the line before it ends and the line after it begins, so the strokes join without a
    // gap.
    path.AddArc(c + 0.5f * d, y0, 0.5f * d, 0.5f * e, -90, 180);
    path.AddLine(c + 0.75f * d, y0 + 0.5f * e, c, y0 + 0.5f * e);
}

void CGOPrimitiveBackground::AddPropertyTab(platform::GraphicsPath& path, float scale,
                                            platform::PointF offset)
{
    // Without a property icon the path is left exactly as the caller built it, with no merging and
    // no change of fill mode.
    if (!m_propertyIcon)
        return;
    const platform::RectF box = GetPropertyIconRect(scale, offset);
    // The ellipse fills the icon box and the rectangle is the same box moved up by half its
    // height. Together they make a tab with a rounded lower end whose upper part overlaps the
    // body. In the example above the rectangle covers y 35 to 60 and the ellipse y 47.5 to 72.5.
    path.AddEllipse(box);
    path.AddRectangle({box.X, box.Y - box.Height / 2, box.Width, box.Height});
    // Body, ellipse and rectangle overlap. Under the alternate rule areas covered twice would
    // become holes, so winding is set before Outline merges the figures into one contour. Outline
    // works on the whole path, so the body's shape must already be in it. Curves become line
    // segments that stay within 0.25 of the true curve.
    path.SetFillMode(platform::FillMode::Winding);
    path.Outline(nullptr, 0.25f);
    path.SetFillMode(platform::FillMode::Alternate);
}

void CGOPrimitiveBackground::FillShape(platform::Graphics& graphics, float scale,
                                       platform::PointF offset, uint32_t colour)
{
    // AddShapeToPath is virtual, so this one routine fills the silhouette of whichever body it is
    // called on. The body and its shadow both go through here and therefore have the same outline,
    // tab included.
    platform::GraphicsPath path;
    AddShapeToPath(path, scale, offset);
    const platform::SolidBrush brush{platform::Color(colour)};
    graphics.FillPath(&brush, &path);
}

void CGOPrimitiveBackground::DrawShadow(platform::Graphics* graphics, float scale,
                                        platform::PointF offset)
{
    const float dx = GetSchematicFloat(kStylePrimitiveShadowX);
    const float dy = GetSchematicFloat(kStylePrimitiveShadowY);
    // With both distances zero the shadow would lie exactly under the body, so it is skipped.
    if (graphics == nullptr || (dx == 0 && dy == 0))
        return;
    // Paints the shadow alone. The Draw methods below don't call it, so the caller has to draw the
    // shadow before the body or it would cover the body.
    FillShape(*graphics, scale, {offset.X + dx, offset.Y + dy},
              GetSchematicColourByKey(GetLook().shadow));
}

void CGOPrimitiveBackground::DrawShadowIfVisible(platform::Graphics* graphics, float scale,
                                                 platform::PointF offset)
{
    // DrawShadow itself doesn't look at the visible flag; this wrapper adds the test.
    if (IsVisible())
        DrawShadow(graphics, scale, offset);
}

void CGOPrimitiveBackground::DrawBodyWithPropertyIcon(platform::Graphics* graphics, float scale,
                                                      platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const BackgroundLook look = GetLook();
    // The fill already includes the tab, because AddShapeToPath adds it. The letter has to come
    // afterwards or the fill would hide it.
    FillShape(*graphics, scale, offset, GetSchematicColourByKey(look.background));
    if (!m_propertyIcon)
        return;
    platform::GraphicsPath letter;
    AddPropertyIconToPath(letter, scale, offset);
    // The letter is stroked and not filled, as its path is an open line. At scale 10 the pen is
    // 1.8 pixels wide.
    const platform::Pen pen(platform::Color(GetSchematicColourByKey(look.third)), 0.18f * scale);
    graphics->DrawPath(&pen, &letter);
}

// Standard and edit bodies ------------------------------------------------------------------------

void CGOStdPrimitiveBackground::AddShapeToPath(platform::GraphicsPath& path, float scale,
                                               platform::PointF offset)
{
    // The corners are rounded by one unit. The tab comes second because it merges everything that
    // is in the path by then.
    AddRoundRectToPath(path, GetPixelRect(scale, offset), scale, scale, scale, scale);
    AddPropertyTab(path, scale, offset);
}

void CGOStdPrimitiveBackground::Draw(platform::Graphics* graphics, float scale,
                                     platform::PointF offset)
{
    DrawBodyWithPropertyIcon(graphics, scale, offset);
}

BackgroundLook CGOStdPrimitiveBackground::GetLook() const
{
    return kStdLooks[0];
}

void CGOEditPrimitiveBackground::AddShapeToPath(platform::GraphicsPath& path, float scale,
                                                platform::PointF offset)
{
    path.AddRectangle(GetPixelRect(scale, offset));
    AddPropertyTab(path, scale, offset);
}

void CGOEditPrimitiveBackground::Draw(platform::Graphics* graphics, float scale,
                                      platform::PointF offset)
{
    DrawBodyWithPropertyIcon(graphics, scale, offset);
}

BackgroundLook CGOEditPrimitiveBackground::GetLook() const
{
    // Looked up again for each drawing, so a new edit kind takes effect without any further call.
    return LookOf(kEditLooks, m_editKind);
}

// In/out bodies -----------------------------------------------------------------------------------

namespace
{

// Must stay the index of the system row in kInOutLooks: the same style number picks the colours
// there and the rounded shape and smaller caption here.
constexpr int kInOutSystem = 1;

} // namespace

void CGOInOutPrimitiveBackground::AddShapeToPath(platform::GraphicsPath& path, float scale,
                                                 platform::PointF offset)
{
    const platform::RectF r = GetPixelRect(scale, offset);
    // The system body has only the first and last of its four corner radii set, 17.5 pixels at
    // scale 10; the other two corners stay square.
    if (m_style == kInOutSystem)
        AddRoundRectToPath(path, r, 1.75f * scale, 0, 0, 1.75f * scale);
    else
        path.AddRectangle(r);
}

void CGOInOutPrimitiveBackground::Draw(platform::Graphics* graphics, float scale,
                                       platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const BackgroundLook look = GetLook();
    FillShape(*graphics, scale, offset, GetSchematicColourByKey(look.background));
    if (m_text.empty())
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    // The caption keeps one unit free on the left and right: at scale 10 a body 100 pixels wide
    // leaves 80 for the text. The font is then 12.5 pixels for the system style and 16.5 for the
    // others.
    DrawBodyText(*graphics, m_text, {r.X + scale, r.Y, r.Width - 2 * scale, r.Height},
                 (m_style == kInOutSystem ? 1.25f : 1.65f) * scale,
                 GetSchematicColourByKey(look.third));
}

BackgroundLook CGOInOutPrimitiveBackground::GetLook() const
{
    return LookOf(kInOutLooks, m_style);
}

// Round bodies ------------------------------------------------------------------------------------

void CGORoundPrimitiveBackground::AddShapeToPath(platform::GraphicsPath& path, float scale,
                                                 platform::PointF offset)
{
    path.AddEllipse(GetPixelRect(scale, offset));
}

namespace
{

// Where an operator symbol is drawn: the body's centre, a quarter of its height, and the
// symbol's pen width; the pen and brush are the symbol colour's.
struct SymbolFrame
{
    // Draw fills this struct by position, so the order of the fields matters. The references point
    // at objects local to Draw, so a frame must not be kept after the symbol is drawn.
    platform::Graphics& graphics;
    const platform::Pen& pen;
    const platform::Brush& brush;
    float cx;
    float cy;
    float r;
    float p;
    // The drawing scale, from which symbols take steps that don't depend on the body's height. The
    // examples below use scale 10 and a body 30 pixels high, so r is 7.5, p is 2 and s is 10.
    float s;

    void Line(float x1, float y1, float x2, float y2) const
    {
        graphics.DrawLine(&pen, x1, y1, x2, y2);
    }
    void Lines(std::initializer_list<platform::PointF> points) const
    {
        graphics.DrawLines(&pen, points.begin(), int(points.size()));
    }
    // Runs from bottom left to top right, since y grows downwards.
    void Slash() const { Line(cx - r, cy + r, cx + r, cy - r); }
    void Dot(float x, float y, float diameter) const
    {
        // x and y are the top-left corner of the dot's box, not its centre, so callers subtract
        // the radius to centre a dot.
        graphics.FillEllipse(&brush, platform::RectF{x, y, diameter, diameter});
    }
};

using SymbolDrawing = void (*)(const SymbolFrame&);

// A square with a dot in its middle.
void DrawPointInArea(const SymbolFrame& f)
{
    f.graphics.DrawRectangle(&f.pen, platform::RectF{f.cx - f.r, f.cy - f.r, 2 * f.r, 2 * f.r});
    f.Dot(f.cx - f.p, f.cy - f.p, 2 * f.p);
}

// Pairs a body text with its drawing. Lambdas without captures convert to the plain function
// pointer, so an entry can't carry data of its own; all it needs has to come through the frame.
struct OperatorSymbol
{
    const char* text;
    SymbolDrawing draw;
};

// The operator texts drawn as symbols; any other text is drawn as it is.
const OperatorSymbol kOperatorSymbols[] = {
    {"Add",
     [](const SymbolFrame& f)
     {
         f.Line(f.cx - f.r, f.cy, f.cx + f.r, f.cy);
         f.Line(f.cx, f.cy - f.r, f.cx, f.cy + f.r);
     }},
    {"Sub", [](const SymbolFrame& f) { f.Line(f.cx - f.r, f.cy, f.cx + f.r, f.cy); }},
    {"Div", [](const SymbolFrame& f) { f.Slash(); }},
    {"Mul",
     [](const SymbolFrame& f)
     {
         f.Slash();
         f.Line(f.cx - f.r, f.cy - f.r, f.cx + f.r, f.cy + f.r);
     }},
    {"Mod",
     [](const SymbolFrame& f)
     {
         f.Slash();
         // The second dot is moved back by its own diameter of 3, so that both dots stay inside
         // the square that the slash spans.
         const float d = 0.3f * f.s;
         f.Dot(f.cx - f.r, f.cy - f.r, d);
         f.Dot(f.cx + f.r - d, f.cy + f.r - d, d);
     }},
    {"Star",
     [](const SymbolFrame& f)
     {
         // The upright and level strokes are longer by p at each end. They reach 9.5 from the
         // centre, close to the 10.6 of the diagonals, where plain r would give 7.5.
         f.Line(f.cx, f.cy - f.r - f.p, f.cx, f.cy + f.r + f.p);
         f.Line(f.cx - f.r, f.cy - f.r, f.cx + f.r, f.cy + f.r);
         f.Line(f.cx - f.r - f.p, f.cy, f.cx + f.r + f.p, f.cy);
         f.Line(f.cx - f.r, f.cy + f.r, f.cx + f.r, f.cy - f.r);
     }},
    {"Pow",
     [](const SymbolFrame& f) {
         f.Lines({{f.cx - f.r, f.cy + f.r}, {f.cx, f.cy - f.r}, {f.cx + f.r, f.cy + f.r}});
     }},
    {"<",
     [](const SymbolFrame& f)
     {
         const float q = 0.125f * f.s;
         f.Lines({{f.cx + f.r - f.p, f.cy - f.r + q},
                  {f.cx - f.r + f.p, f.cy},
                  {f.cx + f.r - f.p, f.cy + f.r - q}});
     }},
    {">",
     [](const SymbolFrame& f)
     {
         const float q = 0.125f * f.s;
         f.Lines({{f.cx - f.r + f.p, f.cy - f.r + q},
                  {f.cx + f.r - f.p, f.cy},
                  {f.cx - f.r + f.p, f.cy + f.r - q}});
     }},
    {"<=",
     [](const SymbolFrame& f)
     {
         // Both legs of the angle fall by r - q, here 6.25, so it stays symmetric about its tip,
         // which sits q above the centre. That makes room for the bar, a copy of the lower leg
         // moved left by q and down by 3 * q.
         const float q = 0.125f * f.s;
         const platform::PointF b{f.cx - f.r + f.p, f.cy - q};
         const platform::PointF c{f.cx + f.r - f.p, f.cy + f.r - 2 * q};
         f.Lines({{f.cx + f.r - f.p, f.cy - f.r}, b, c});
         f.Line(b.X - q, b.Y + 3 * q, c.X - q, c.Y + 3 * q);
     }},
    {">=",
     [](const SymbolFrame& f)
     {
         // The mirror image of the symbol above: the same heights, with the bar moved right
         // instead of left.
         const float q = 0.125f * f.s;
         const platform::PointF b{f.cx + f.r - f.p, f.cy - q};
         const platform::PointF c{f.cx - f.r + f.p, f.cy + f.r - 2 * q};
         f.Lines({{f.cx - f.r + f.p, f.cy - f.r}, b, c});
         f.Line(b.X + q, b.Y + 3 * q, c.X + q, c.Y + 3 * q);
     }},
    {"<<",
     [](const SymbolFrame& f)
     {
         // Two equal angles, the second moved left by h = 5. Their tips lie at -2.5 and -7.5 and
         // their open ends at 7.5 and 2.5 from the centre, so the pair spans exactly r on either
         // side.
         const float h = 0.5f * f.s;
         for (float shift : {0.0f, -h})
             f.Lines({{f.cx + f.r + shift, f.cy - f.r},
                      {f.cx - f.r + h + shift, f.cy},
                      {f.cx + f.r + shift, f.cy + f.r}});
     }},
    {">>",
     [](const SymbolFrame& f)
     {
         const float h = 0.5f * f.s;
         for (float shift : {0.0f, h})
             f.Lines({{f.cx - f.r + shift, f.cy - f.r},
                      {f.cx + f.r - h + shift, f.cy},
                      {f.cx - f.r + shift, f.cy + f.r}});
     }},
    {"Or",
     [](const SymbolFrame& f)
     {
         // The bars are 2 * p apart from centre to centre. The pen is p wide, so a gap of one pen
         // width stays clear between them.
         f.Line(f.cx - f.p, f.cy - f.r, f.cx - f.p, f.cy + f.r);
         f.Line(f.cx + f.p, f.cy - f.r, f.cx + f.p, f.cy + f.r);
     }},
    {"Xor",
     [](const SymbolFrame& f)
     {
         f.graphics.DrawEllipse(&f.pen, platform::RectF{f.cx - f.r, f.cy - f.r, 2 * f.r, 2 * f.r});
         f.Line(f.cx - f.r, f.cy, f.cx + f.r, f.cy);
         f.Line(f.cx, f.cy - f.r, f.cx, f.cy + f.r);
     }},
    {"BitOr", [](const SymbolFrame& f) { f.Line(f.cx, f.cy - f.r, f.cx, f.cy + f.r); }},
    {"Atan2",
     [](const SymbolFrame& f)
     {
         // The arc runs from 50 to 310 degrees and leaves its right side open. The two strokes
         // start close to the curve near its top and bottom and cross on the way to the right,
         // which closes the figure into a loop with two tails.
         f.graphics.DrawArc(
             &f.pen, platform::RectF{f.cx - 1.25f * f.r, f.cy - f.r, 1.5f * f.r, 2 * f.r}, 50, 260);
         f.Line(f.cx - 0.122f * f.r, f.cy - 0.875f * f.r, f.cx + 1.25f * f.r, f.cy + 0.85f * f.r);
         f.Line(f.cx - 0.122f * f.r, f.cy + 0.875f * f.r, f.cx + 1.25f * f.r, f.cy - 0.85f * f.r);
     }},
    {"Hypot",
     [](const SymbolFrame& f)
     {
         // The thin legs stop h short of the corners where the thick diagonal ends, so the strokes
         // stay apart there. The frame's pen supplies just the colour, as both widths, 1 and 3
         // pixels, differ from its own.
         const float h = 0.5f * f.s;
         const platform::Pen thin(f.pen.GetColor(), 0.1f * f.s);
         const platform::PointF legs[] = {
             {f.cx - f.r + h, f.cy + f.r}, {f.cx + f.r, f.cy + f.r}, {f.cx + f.r, f.cy - f.r + h}};
         f.graphics.DrawLines(&thin, legs, 3);
         const platform::Pen thick(f.pen.GetColor(), 0.3f * f.s);
         f.graphics.DrawLine(&thick, f.cx - f.r, f.cy + f.r, f.cx + f.r, f.cy - f.r);
     }},
    {"PointInArea", DrawPointInArea},
    {"PointInPolygon", DrawPointInArea},
};

} // namespace

void CGORoundPrimitiveBackground::Draw(platform::Graphics* graphics, float scale,
                                       platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const BackgroundLook look = GetLook();
    FillShape(*graphics, scale, offset, GetSchematicColourByKey(look.background));
    if (m_text.empty())
        return;
    const uint32_t colour = GetSchematicColourByKey(look.third);
    const platform::RectF r = GetPixelRect(scale, offset);
    // The match is exact and case-sensitive: "Add" becomes a plus sign, while "add" is written out
    // as text.
    for (const OperatorSymbol& symbol : kOperatorSymbols)
        if (m_text == symbol.text)
        {
            const platform::Pen pen(platform::Color(colour), 0.2f * scale);
            const platform::SolidBrush brush{platform::Color(colour)};
            // The symbol's size comes from the height alone, so a wider body doesn't stretch it.
            // Pen and brush are locals that live until the drawing function has returned.
            symbol.draw({*graphics, pen, brush, r.X + r.Width / 2, r.Y + r.Height / 2, r.Height / 4,
                         0.2f * scale, scale});
            return;
        }
    // A lone "a" sits a little higher to look centred.
    const float lift = m_text == "a" ? 0.1f * scale : 0;
    // The text is also moved right by 0.03 units. At scale 10 that is 0.3 pixels, with a font of
    // 13.75 pixels.
    DrawBodyText(*graphics, m_text, {r.X + 0.03f * scale, r.Y - lift, r.Width, r.Height},
                 1.375f * scale, colour);
}

BackgroundLook CGORoundPrimitiveBackground::GetLook() const
{
    return LookOf(kRoundLooks, m_style);
}

// Inline bodies -----------------------------------------------------------------------------------

void CGOInlinePrimitiveBackground::AddShapeToPath(platform::GraphicsPath& path, float scale,
                                                  platform::PointF offset)
{
    path.AddRectangle(GetPixelRect(scale, offset));
}

void CGOInlinePrimitiveBackground::Draw(platform::Graphics* graphics, float scale,
                                        platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const BackgroundLook look = GetLook();
    FillShape(*graphics, scale, offset, GetSchematicColourByKey(look.background));
    if (m_text.empty())
        return;
    const uint32_t colour = GetSchematicColourByKey(look.third);
    const platform::RectF r = GetPixelRect(scale, offset);
    if (m_text == "B2T" || m_text == "B2F")
    {
        // A rising or falling step.
        const float cx = r.X + r.Width / 2;
        const float cy = r.Y + r.Height / 2;
        // The sign of t decides the direction. With a body 20 pixels high, B2T gives t = 4: the
        // line starts 4 below the centre and ends 4 above it. B2F gives -4 and the reverse. The
        // step is as wide as the body is high, whatever the body's width.
        const float t = (m_text == "B2T" ? 1.0f : -1.0f) * r.Height / 5;
        const platform::PointF step[] = {
            {cx - r.Height / 2, cy + t}, {cx, cy + t}, {cx, cy - t}, {cx + r.Height / 2, cy - t}};
        const platform::Pen pen(platform::Color(colour), 0.2f * scale);
        graphics->DrawLines(&pen, step, 4);
        return;
    }
    // Moves the whole text box a quarter unit to the right for these two letters, 2.5 pixels at
    // scale 10, without changing its width.
    const float shift = m_text == "M" || m_text == "m" ? 0.25f * scale : 0;
    CSmoothingScope smoothing(*graphics, true);
    const auto font = CreateUiFont(kBodyTextFontRole, 1.1f * scale);
    DrawStringInRect(*graphics, {r.X + shift, r.Y, r.Width, r.Height}, m_text, font.get(), colour,
                     1, 1, false);
}

BackgroundLook CGOInlinePrimitiveBackground::GetLook() const
{
    return LookOf(kInlineLooks, m_style);
}

// Trigger button ----------------------------------------------------------------------------------

void CGOTriggerPrimitiveButton::Draw(platform::Graphics* graphics, float scale,
                                     platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    const platform::SolidBrush fill{
        platform::Color(GetSchematicColourByKey("ColorTriggerPrimitiveButtonBackground"))};
    FillRoundRect(*graphics, &fill, r, scale, scale, scale, scale);
    // The border is drawn after the fill on the same outline, so the fill can't cover the inner
    // half of its line. The colours come straight from their keys, not from a look table.
    const platform::Pen border(
        platform::Color(GetSchematicColourByKey("ColorTriggerPrimitiveButtonBorder")),
        0.2f * scale);
    DrawRoundRect(*graphics, &border, r, scale, scale, scale, scale);
}
