/*
 * Turns connector and group texts into coloured tabs at the sides of a component's body, cutting
 * connector texts too long for the width at hand. A constructor gives a label its row's y and
 * height with a width of 0; a later SetRect supplies the final rectangle and places the embedded
 * text from it, which has to happen before drawing. Drawing goes through DrawTab, which fills the
 * outline and then lets the text object draw itself. The side, asked through IsInput, decides
 * colours, outline and text alignment. Rectangles and offsets are in grid units; the tab's outline
 * is built in pixels.
 */
#include "editor/support/graphics/GOStdPrimitiveLabel.h"

#include "editor/support/TextMeasurer.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"

#include <algorithm>

namespace
{

// The UI font roles and size (grid units) of label texts.
constexpr int32_t kLabelFontRole = 8;
constexpr int32_t kGroupLabelFontRole = 10;
// This size and the font roles serve drawing only. Widths come from the text measurer's own label
// fonts, so a change here has to be matched there or texts no longer fit their tabs.
constexpr float kLabelFontSize = 1.1f;
constexpr int kTextKind = 1;
// Texts sit a tenth of their font size below the label's top.
constexpr float kTextDrop = 0.1f * kLabelFontSize;
// The text's indent from the label's square edge.
constexpr float kTextIndent = 1.25f;
constexpr float kGroupTextInset = 0.5f;
// These have to equal the alignment numbers that CGOSingleLineText::SetAlignment takes.
constexpr int kNear = 0;
constexpr int kCentre = 1;
constexpr int kFar = 2;

// Connector rows are 2 units apart below the title; a label sits 0.2 below its row's top.
float RowTop(unsigned rowIndex)
{
    // Row 0 gives 2.2 and row 3 gives 8.2. A label 1.6 high thus leaves 0.2 free above and below
    // it in its 2-unit row.
    return static_cast<float>(rowIndex) * 2 + 2.2f;
}

// A label's tab: square on the body's edge, a half circle of the tab's height towards the
// body's middle (on the right of an input tab, on the left of an output tab).
void AddTabToPath(platform::GraphicsPath& path, const platform::RectF& r, bool input)
{
    const float h = r.Height;
    if (input)
    {
        // With X = 0, a width of 80 and h = 16, this edge runs from 16 to 64 and the two quarter
        // arcs fill the box from 64 to 80. The piece from the square corner at 0 to 16 is drawn by
        // CloseFigure. The arcs stay inside the rectangle only if it is at least as wide as it is
        // high.
        path.AddLine(r.X + h, r.Y, r.X + r.Width - h, r.Y);
        path.AddArc(r.X + r.Width - h, r.Y, h, h, 270, 90);
        path.AddArc(r.X + r.Width - h, r.Y, h, h, 0, 90);
        path.AddLine(r.X + r.Width - h, r.Y + h, r.X, r.Y + h);
        path.AddLine(r.X, r.Y + h, r.X, r.Y);
    }
    else
    {
        path.AddLine(r.X + h, r.Y, r.X + r.Width, r.Y);
        path.AddLine(r.X + r.Width, r.Y, r.X + r.Width, r.Y + h);
        path.AddLine(r.X + r.Width, r.Y + h, r.X + h, r.Y + h);
        // The half circle runs from the bottom over the left to the top, and closing the figure
        // joins it to the start of the top edge.
        path.AddArc(r.X, r.Y, h, h, 90, 180);
    }
    path.CloseFigure();
}

// Fills the tab, then draws the text in its colour.
void DrawTab(platform::Graphics& graphics, const platform::RectF& pixels, bool input, uint32_t fill,
             uint32_t textColour, CGOSingleLineText& text, float scale, platform::PointF offset)
{
    platform::GraphicsPath path;
    AddTabToPath(path, pixels, input);
    const platform::SolidBrush brush{platform::Color(fill)};
    graphics.FillPath(&brush, &path);
    // The text object keeps the colour of its last drawing, so it is brought up to date here,
    // before its own Draw reads it. Hiding the text leaves the tab itself visible.
    if (text.GetColour() != textColour)
        text.SetColour(textColour);
    if (text.IsVisible())
        text.Draw(&graphics, scale, offset);
}

} // namespace

// Connector labels --------------------------------------------------------------------------------

std::string FitLabelText(const std::string& text,
                         const std::function<bool(const std::string&)>& fits)
{
    if (fits(text))
        return text;
    // A longer prefix is never narrower, so the longest one that fits is found by halving.
    auto cut = [&](size_t length) { return text.substr(0, length) + "..."; };
    // For 8 characters of which 5 plus the dots fit: 4 fits, 6 does not, 5 fits, and the loop ends
    // with low = 5 and high = 6. The full length may start as the failing bound because the whole
    // text has already failed without dots. A single character that does not fit skips the loop
    // and gives an empty result.
    size_t low = 0;            // the longest length known to fit (0: none yet)
    size_t high = text.size(); // the shortest length known not to fit
    while (high - low > 1)
    {
        const size_t middle = low + (high - low) / 2;
        if (fits(cut(middle)))
            low = middle;
        else
            high = middle;
    }
    return low == 0 ? std::string() : cut(low);
}

std::string FitLabelText(platform::Graphics* measuring, const std::string& text, float width)
{
    // The margin counts towards the width, so a label 10 wide leaves 8.25 for the text, and a text
    // of exactly 8.25 still fits.
    return FitLabelText(text,
                        [&](const std::string& candidate)
                        {
                            return GetTextMeasurer().MeasureTextWidth(measuring, candidate,
                                                                      ITextMeasurer::Font::kLabel) +
                                       CGOStdPrimitiveLabel::kMargin <=
                                   width;
                        });
}

std::unique_ptr<CGOStdPrimitiveLabel> MakeFittedConnectorLabel(platform::Graphics* measuring,
                                                               bool input, float yOffset, float x,
                                                               float width, const std::string& text)
{
    std::string fitted = FitLabelText(measuring, text, width);
    // An empty text ends here too, so it gets no tab.
    if (fitted.empty())
        return nullptr;
    std::unique_ptr<CGOStdPrimitiveLabel> label;
    if (input)
        label = std::make_unique<CGOStdPrimitiveInputLabel>(0, std::move(fitted), 0.0f);
    else
        label = std::make_unique<CGOStdPrimitiveOutputLabel>(0, std::move(fitted), 0.0f);
    // The label is built for row 0 merely to obtain its height of 1.6; x, y and width are replaced
    // below. For x = 2, a width of 10, a y offset of 5 and a label 6 wide, an output label gets X
    // = 6 and ends at 12, and Y becomes 4.2, which centres it on the connector.
    platform::RectF rect = label->GetRect();
    rect.Width = std::min(label->MeasureSize(measuring).Width, width);
    rect.X = input ? x : x + width - rect.Width;
    rect.Y = yOffset - rect.Height / 2;
    // The changed copy has to go back through SetRect, since that also moves the embedded text.
    label->SetRect(rect);
    return label;
}

void DrawFittedConnectorLabel(platform::Graphics* graphics, platform::PointF position, float zoom,
                              bool input, float yOffset, float x, float width,
                              const std::string& text)
{
    if (graphics == nullptr)
        return;
    if (auto label = MakeFittedConnectorLabel(graphics, input, yOffset, x, width, text))
        label->Draw(graphics, zoom, position);
}

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(unsigned rowIndex, std::string text, float centreWidth)
    : m_text(text, kLabelFontRole, kLabelFontSize, kTextKind), m_rowIndex(rowIndex),
      m_centreWidth(centreWidth)
{
}

CGOStdPrimitiveInputLabel::CGOStdPrimitiveInputLabel(unsigned rowIndex, std::string text,
                                                     float centreWidth)
    : CGOStdPrimitiveLabel(rowIndex, std::move(text), centreWidth)
{
    // SetRect calls IsInput, which is pure virtual in the base class, so the first rectangle can
    // be set only here, after the base part is built. Moving this call into the base constructor
    // would break it.
    CGOStdPrimitiveInputLabel::SetRect({0, RowTop(rowIndex), 0, 1.6f});
}

CGOStdPrimitiveOutputLabel::CGOStdPrimitiveOutputLabel(unsigned rowIndex, std::string text,
                                                       float centreWidth)
    : CGOStdPrimitiveLabel(rowIndex, std::move(text), centreWidth)
{
    CGOStdPrimitiveOutputLabel::SetRect({0, RowTop(rowIndex), 0, 1.6f});
}

platform::SizeF CGOStdPrimitiveLabel::MeasureSize(platform::Graphics* graphics, float, float)
{
    ITextMeasurer& measurer = GetTextMeasurer();
    constexpr ITextMeasurer::Font font = ITextMeasurer::Font::kLabel;
    // The height is that of the text, not of the tab; MakeFittedConnectorLabel takes only the
    // width from here.
    return {measurer.MeasureTextWidth(graphics, GetText(), font) + kMargin,
            measurer.MeasureTextHeight(graphics, GetText(), font)};
}

bool CGOStdPrimitiveLabel::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    const bool input = IsInput();
    // The text keeps clear of the tab's square edge by the indent.
    m_text.SetAlignment(input ? kNear : kFar, kCentre);
    // In a tab from 0 to 10, an input text's box runs from 1.25 to 9.5. An output box is shifted
    // left instead, and its far alignment ends the text at 8.75; a text of the largest fitting
    // width, 8.25, then starts at 0.5. Both sides so keep 1.25 at the square edge and 0.5 at the
    // round one, which together make kMargin.
    m_text.SetRect({rect.X + (input ? kTextIndent : -kTextIndent), rect.Y + kTextDrop,
                    input ? rect.Width - kMargin : rect.Width, rect.Height});
    return true;
}

void CGOStdPrimitiveLabel::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    DrawAs(graphics, scale, offset, m_disabled);
}

void CGOStdPrimitiveLabel::DrawAs(platform::Graphics* graphics, float scale,
                                  platform::PointF offset, bool disabled)
{
    if (graphics == nullptr)
        return;
    const bool input = IsInput();
    const char* fill = input ? (disabled ? "ColorPrimitiveInputLabelDisabledBackground"
                                         : "ColorPrimitiveInputLabelEnabledBackground")
                             : (disabled ? "ColorPrimitiveOutputLabelDisabledBackground"
                                         : "ColorPrimitiveOutputLabelEnabledBackground");
    const char* text = input ? (disabled ? "ColorPrimitiveInputLabelDisabledText"
                                         : "ColorPrimitiveInputLabelEnabledText")
                             : (disabled ? "ColorPrimitiveOutputLabelDisabledText"
                                         : "ColorPrimitiveOutputLabelEnabledText");
    // The tab is passed in pixels, but the text converts its own rectangle, so both need the same
    // scale and offset to stay aligned.
    DrawTab(*graphics, GetPixelRect(scale, offset), input, GetSchematicColourByKey(fill),
            GetSchematicColourByKey(text), m_text, scale, offset);
}

// Group labels ------------------------------------------------------------------------------------

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(unsigned firstRowIndex, unsigned rowCount,
                                                     std::string text)
    : m_text(text, kGroupLabelFontRole, kLabelFontSize, kTextKind), m_firstRowIndex(firstRowIndex),
      m_rowCount(rowCount)
{
}

CGOStdPrimitiveInputGroupLabel::CGOStdPrimitiveInputGroupLabel(unsigned firstRowIndex,
                                                               unsigned rowCount, std::string text)
    : CGOStdPrimitiveGroupLabel(firstRowIndex, rowCount, std::move(text))
{
    // Three rows from row 0 give a height of 5.6, from 2.2 to 7.8, and one row gives the 1.6 of a
    // connector label. The row count must be at least 1, or the height turns negative.
    CGOStdPrimitiveInputGroupLabel::SetRect(
        {0, RowTop(firstRowIndex), 0, static_cast<float>(rowCount) * 2 - 0.4f});
}

CGOStdPrimitiveOutputGroupLabel::CGOStdPrimitiveOutputGroupLabel(unsigned firstRowIndex,
                                                                 unsigned rowCount,
                                                                 std::string text)
    : CGOStdPrimitiveGroupLabel(firstRowIndex, rowCount, std::move(text))
{
    CGOStdPrimitiveOutputGroupLabel::SetRect(
        {0, RowTop(firstRowIndex), 0, static_cast<float>(rowCount) * 2 - 0.4f});
}

platform::SizeF CGOStdPrimitiveGroupLabel::MeasureSize(platform::Graphics* graphics, float, float)
{
    ITextMeasurer& measurer = GetTextMeasurer();
    constexpr ITextMeasurer::Font font = ITextMeasurer::Font::kGroupLabel;
    return {measurer.MeasureTextWidth(graphics, GetText(), font) + kMargin,
            measurer.MeasureTextHeight(graphics, GetText(), font)};
}

bool CGOStdPrimitiveGroupLabel::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    const bool input = IsInput();
    // An input group's text ends short of its round edge, an output group's starts past it.
    m_text.SetAlignment(input ? kFar : kNear, kCentre);
    // With a width of 6 taken from MeasureSize, the text is 4.5 wide. On the input side it lies
    // from 1 to 5.5, on the output side from 0.5 to 5.
    m_text.SetRect({input ? rect.X : rect.X + kGroupTextInset, rect.Y + kTextDrop,
                    rect.Width - kGroupTextInset, rect.Height});
    return true;
}

void CGOStdPrimitiveGroupLabel::Draw(platform::Graphics* graphics, float scale,
                                     platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const bool input = IsInput();
    // Group labels have no disabled state, so the side alone picks the colour keys.
    DrawTab(*graphics, GetPixelRect(scale, offset), input,
            GetSchematicColourByKey(input ? "ColorPrimitiveInputGroupLabelBackground"
                                          : "ColorPrimitiveOutputGroupLabelBackground"),
            GetSchematicColourByKey(input ? "ColorPrimitiveInputGroupLabelText"
                                          : "ColorPrimitiveOutputGroupLabelText"),
            m_text, scale, offset);
}
