// The zoom strip's element groups: their layouts inside the rectangles the strip gives them
// and the statistics group's percentage text.

#include "editor/support/graphics/ZoomBarGroups.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cstdio>

namespace
{

// The font of the strip's texts (UI font role).
constexpr int32_t kTextFontRole = 30;
// Status-bar entries of the UI style table. Button and slider states: + 0 normal, 1 hovered,
// 2 pressed; + 3 (buttons) or 3 (slider track) disabled.
constexpr int32_t kStyleTitle = 644;
constexpr int32_t kStyleText = 645;
constexpr int32_t kStyleZoomInIcon = 646;
// Icon and fill entries interleave, so the state offset runs in steps of two: a hovered plus
// button takes icon 648 and fill 649, a pressed one 650 and 651.
constexpr int32_t kStyleZoomInFill = 647;
constexpr int32_t kStyleZoomOutIcon = 654;
constexpr int32_t kStyleZoomOutFill = 655;
constexpr int32_t kStyleSliderTrack = 662;
constexpr int32_t kStyleSliderDisabledTrack = 665;
constexpr int32_t kStyleKnobFill = 670;
constexpr int32_t kStyleKnobBorder = 674;

// The entry is dereferenced unchecked, so the id must exist in the table. Buttons and slider look
// their colours up on each draw, while the text groups fetch theirs once in their constructors.
platform::Color StatusBarColour(int32_t id)
{
    return platform::Color(GetUiSetting(id)->colour);
}

// Layout of the zoom and statistics groups.
constexpr float kStepButtonSide = 12;
// Leaves 4 units between a 12 unit button and the slider's track on either side.
constexpr float kSliderInset = 16;
constexpr float kIconSide = 16;
constexpr float kStatsLabelWidth = 40;
// Counted from the label's left edge, so 5 free units follow a 40 unit label.
constexpr float kStatsColumnGap = 45;
constexpr float kStatsRowGap = 2;

// Skips unchanged rectangles, so repeating a layout with the same input sets nothing on the
// elements. The exact comparison works because equal input yields equal floats.
void Place(CGraphicsObj& element, const platform::RectF& rect)
{
    if (!(element.GetRect() == rect))
        element.SetRect(rect);
}

void SetFont(CGOSingleLineText& text, float size)
{
    if (text.GetFontSize() != size)
        text.SetFontSize(size);
}

// Scale and offset go on unchanged, because element rectangles use the same coordinates as the
// group's and are not relative to it.
void DrawIfVisible(CGraphicsObj& element, platform::Graphics* graphics, float scale,
                   platform::PointF offset)
{
    if (element.IsVisible())
        element.Draw(graphics, scale, offset);
}

} // namespace

// Elements ---------------------------------------------------------------------------------------

void CGOZoomBarIcon::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || m_picture == nullptr)
        return;
    const platform::RectF cell = GetPixelRect(scale, offset);
    // The target is a centred square with the cell's shorter side: a cell of 16 by 26 pixels gives
    // a side of 16, moved down by 5.
    const float side = std::min(cell.Width, cell.Height);
    graphics->DrawImage(m_picture, {cell.X + (cell.Width - side) / 2,
                                    cell.Y + (cell.Height - side) / 2, side, side});
}

void CGOZoomBarStepButton::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF box = GetPixelRect(scale, offset);
    // Icon and fill entries alternate: + 2 per state.
    const int32_t state = IsPressed() ? 4 : IsHover() ? 2 : 0;
    const CSmoothingScope smoothing(*graphics, false);
    // Pressed wins over hovered. A pressed minus button, for example, fills with 655 + 4 = 659 and
    // draws its sign with 658.
    const platform::SolidBrush fill{
        StatusBarColour((m_plus ? kStyleZoomInFill : kStyleZoomOutFill) + state)};
    FillRoundRect(*graphics, &fill, box, 4, -1, -1, -1);
    const platform::Pen sign(
        StatusBarColour((m_plus ? kStyleZoomInIcon : kStyleZoomOutIcon) + state), 1.5f);
    const float cx = box.X + box.Width / 2;
    const float cy = box.Y + box.Height / 2;
    // A 12 pixel box gives arms of 3, so the stroke runs from 3 to 9. The pen width stays 1.5 at
    // every scale.
    const float arm = box.Width / 4;
    graphics->DrawLine(&sign, cx - arm, cy, cx + arm, cy);
    if (m_plus)
        graphics->DrawLine(&sign, cx, cy - arm, cx, cy + arm);
}

// Stores the value as given; only drawing clamps it, so GetPosition can return something outside 0
// to 1.
bool CGOZoomSlider::SetPosition(float position)
{
    if (position == m_position)
        return false;
    m_position = position;
    return true;
}

bool CGOZoomSlider::SetDisabled(bool disabled)
{
    const bool changed = disabled != m_disabled;
    m_disabled = disabled;
    return changed;
}

void CGOZoomSlider::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF track = GetPixelRect(scale, offset);
    const float cy = track.Y + track.Height / 2;
    const CSmoothingScope smoothing(*graphics, false);
    const platform::Pen line(
        StatusBarColour(m_disabled ? kStyleSliderDisabledTrack : kStyleSliderTrack), 1);
    graphics->DrawLine(&line, track.X, cy, track.X + track.Width, cy);
    // A disabled slider shows its track alone, without a knob.
    if (m_disabled)
        return;
    // The knob's centre travels the whole track: with the track at 16 and 100 wide, position 0.25
    // lands on 41. At 0 and 1 the knob therefore reaches one radius past the track's end.
    const float x = track.X + track.Width * std::clamp(m_position, 0.0f, 1.0f);
    // Normally 5 units scaled, but never more than half the height: at scale 1 a height of 18
    // gives 5 and a height of 8 gives 4.
    const float radius = std::min(track.Height / 2, 5.0f * scale);
    const platform::RectF knob{x - radius, cy - radius, 2 * radius, 2 * radius};
    const platform::SolidBrush fill{StatusBarColour(kStyleKnobFill)};
    const platform::Pen border(StatusBarColour(kStyleKnobBorder), 1);
    graphics->FillEllipse(&fill, knob);
    graphics->DrawEllipse(&border, knob);
}

// Text group -------------------------------------------------------------------------------------

CZoomBarTextGroup::CZoomBarTextGroup()
    : m_title("", kTextFontRole, 1, 0), m_text("", kTextFontRole, 1, 0)
{
    m_title.SetColour(GetUiSetting(kStyleTitle)->colour);
    m_text.SetColour(GetUiSetting(kStyleText)->colour);
}

bool CZoomBarTextGroup::SetRect(const platform::RectF& rect)
{
    CGraphicsObj::SetRect(rect);
    // The title's visibility is read only here, so after showing or hiding it SetRect must run
    // again for the text line to move.
    if (m_title.IsVisible())
    {
        // Two equal lines meet at the vertical middle. A height of 36 gives lines of 16 with the
        // title 2 below the top, and font sizes of 13.6 and 12.8.
        const float line = rect.Height / 2.25f;
        const float top = rect.Y + rect.Height * 0.5f - line;
        Place(m_title, {rect.X, top, rect.Width, line});
        SetFont(m_title, line * 0.85f);
        Place(m_text, {rect.X, top + line, rect.Width, line});
        SetFont(m_text, line * 0.8f);
    }
    else
    {
        Place(m_text, rect);
        SetFont(m_text, rect.Height * 0.38f);
    }
    return true;
}

void CZoomBarTextGroup::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    DrawIfVisible(m_title, graphics, scale, offset);
    DrawIfVisible(m_text, graphics, scale, offset);
}

// Icon group -------------------------------------------------------------------------------------

bool CZoomBarIconGroup::SetRect(const platform::RectF& rect)
{
    CGraphicsObj::SetRect(rect);
    // All icons share one cell at the right edge, 16 wide and as high as the group. Visibility
    // decides which ones show, and a later icon draws over an earlier one.
    for (CGOZoomBarIcon& icon : m_icons)
        Place(icon, {rect.X + rect.Width - kIconSide, rect.Y, kIconSide, rect.Height});
    return true;
}

void CZoomBarIconGroup::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    for (CGOZoomBarIcon& icon : m_icons)
        DrawIfVisible(icon, graphics, scale, offset);
}

// Zoom group -------------------------------------------------------------------------------------

bool CZoomBarZoomGroup::SetRect(const platform::RectF& rect)
{
    CGraphicsObj::SetRect(rect);
    // Centres the buttons vertically: a height of 18 puts them 3 below the top.
    const float buttonTop = rect.Y + (rect.Height - kStepButtonSide) * 0.5f;
    Place(m_left, {rect.X, buttonTop, kStepButtonSide, kStepButtonSide});
    // At the measured width of 132 the slider spans 16 to 116, between buttons ending at 12 and
    // starting at 120. It needs a group wider than 32 to have any width.
    Place(m_slider, {rect.X + kSliderInset, rect.Y, rect.Width - 2 * kSliderInset, rect.Height});
    Place(m_right,
          {rect.X + rect.Width - kStepButtonSide, buttonTop, kStepButtonSide, kStepButtonSide});
    return true;
}

void CZoomBarZoomGroup::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    DrawIfVisible(m_left, graphics, scale, offset);
    DrawIfVisible(m_slider, graphics, scale, offset);
    DrawIfVisible(m_right, graphics, scale, offset);
}

// Statistics group -------------------------------------------------------------------------------

CZoomBarStatsGroup::CZoomBarStatsGroup()
{
    // GetLabel and GetValue index into this vector without a check, so it must hold exactly four
    // label and value pairs, labels at the even places.
    m_elements.reserve(8);
    for (int i = 0; i < 8; ++i)
    {
        m_elements.emplace_back("", kTextFontRole, 1, 0);
        m_elements.back().SetColour(GetUiSetting(i % 2 == 0 ? kStyleTitle : kStyleText)->colour);
    }
    // Must be set here: the stored fraction starts at -1, so a first SetPercent(-1) returns early
    // without writing the text.
    GetValue(3).SetText("---");
}

bool CZoomBarStatsGroup::SetRect(const platform::RectF& rect)
{
    CGraphicsObj::SetRect(rect);
    // Worked through for 210 by 26 at the origin: rows of 12 at 0 and 14, values at 45 and 155,
    // each 55 wide, and the second label column at 110.
    const float row = (rect.Height - kStatsRowGap) * 0.5f;
    const float rows[2] = {rect.Y, rect.Y + row + kStatsRowGap};
    const float valueX = rect.X + kStatsColumnGap;
    // Each half is (width - 10) / 2, which keeps 10 units free between the columns.
    const float valueWidth = (rect.Width - 10) * 0.5f - kStatsColumnGap;
    const float secondX = rect.X + (rect.Width + 10) * 0.5f;
    const float secondValueX = secondX + kStatsColumnGap;
    const float secondValueWidth = rect.Width - (secondValueX - rect.X);
    for (int pair = 1; pair <= 4; ++pair)
    {
        // Pairs 1 and 3 take the first row, 2 and 4 the second; 1 and 2 the left columns.
        const float top = rows[(pair - 1) % 2];
        const bool left = pair <= 2;
        Place(GetLabel(pair), {left ? rect.X : secondX, top, kStatsLabelWidth, row});
        Place(GetValue(pair), left ? platform::RectF{valueX, top, valueWidth, row}
                                   : platform::RectF{secondValueX, top, secondValueWidth, row});
    }
    return true;
}

bool CZoomBarStatsGroup::SetPercent(float fraction)
{
    if (fraction == m_percent)
        return false;
    m_percent = fraction;
    std::string text = "---";
    // A NaN fails this test too and shows the dashes.
    if (fraction >= 0)
    {
        const float shown = std::clamp(fraction, 0.0f, 1.0f);
        char buffer[32];
        // Below one percent a second decimal is kept: 0.005 shows "0.50%", 0.25 shows "25.0%", and
        // 1.7 is clamped to "100.0%". The stored fraction stays unclamped.
        std::snprintf(buffer, sizeof buffer, shown < 0.01f ? "%.2f%%" : "%.1f%%",
                      double(shown * 100));
        text = buffer;
    }
    // Different fractions can round to one text, such as 0.25 and 0.2501. The text is then left
    // alone, yet the result is true because the stored fraction changed.
    if (GetValue(3).GetText() != text)
        GetValue(3).SetText(text);
    return true;
}

void CZoomBarStatsGroup::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    for (CGOSingleLineText& element : m_elements)
        DrawIfVisible(element, graphics, scale, offset);
}
