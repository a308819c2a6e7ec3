/*
 * Lays out, paints and hit-tests one track's header. Create picks the value widget from the
 * track's kind, and the group passes layout and hit tests down to that widget and to its title,
 * which in turn places the icon, the buttons and the name. Button states, the name and the
 * background are read from the track at each draw, so a change shows at the next repaint; the
 * value widgets instead hold a number handed in through SetValue. SetRect has to run before
 * drawing and hit testing, because it places the children and decides whether the icon and buttons
 * show.
 */
#include "media/sequencer/GOSeqTrackControls.h"

#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/GOIconConnector.h"
#include "editor/support/graphics/GOSingleLineText.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawColors.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// UI style ids of the header.
constexpr int32_t kColourBackground = 80;
constexpr int32_t kColourSelectedBackground = 81;
constexpr int32_t kColourMutedBackground = 82;
constexpr int32_t kColourBorderRight = 83;
constexpr int32_t kColourBorderBottom = 84;
constexpr int32_t kColourTitleText = 85;
constexpr int32_t kColourMeterBackground = 86;
constexpr int32_t kColourMeterBorder = 87;
constexpr int32_t kColourMeterErrorMargin = 88;
constexpr int32_t kColourMeterRed = 89;
constexpr int32_t kColourMeterYellow = 90;
constexpr int32_t kColourMeterGreen = 91;
constexpr int32_t kColourKnobBackground = 92;
constexpr int32_t kColourKnobBorder = 93;
constexpr int32_t kColourKnobIndicatorBackground = 94;
constexpr int32_t kColourKnobIndicator = 95;
constexpr int32_t kColourLedBackground = 96;
constexpr int32_t kColourLedIndicator = 97;
constexpr int32_t kColourLedBorder = 98;
// The buttons' colours: mute from 109, solo 9 on, record 18 on; + 3 selected, + 6 pressed.
constexpr int32_t kColourMuteButton = 109;
constexpr int32_t kButtonColourStride = 9;
constexpr int32_t kSelectedColours = 3;
constexpr int32_t kPressedColours = 6;
// The UI font roles of the title and of the buttons' letters.
constexpr int32_t kTitleFontRole = 57;
constexpr int32_t kButtonFontRole = 59;
constexpr float kTitleFontSize = 8.0f;
constexpr float kButtonFontSize = 8.0f;
// Titles wider than this show the icon and the buttons.
constexpr float kTitleMinWidthForButtons = 60.0f;
constexpr float kButtonCorner = 4.0f;
// The knob's arcs: from -225 degrees over up to 270.
constexpr float kArcStart = -225.0f;
constexpr float kArcSweep = 270.0f;
constexpr std::array<const char*, 3> kButtonLetters = {"M", "S", "R"};
// Indexed by CGOSeqTrackButton::Flag, like the letters above. The enum, both tables and the blocks
// of button colours must keep the same order: mute, solo, record.
constexpr std::array<uint32_t, 3> kButtonFlags = {CSeqTrack::kMute, CSeqTrack::kSolo,
                                                  CSeqTrack::kRecord};

// A square of the side, left-aligned at x and centred in the row.
platform::RectF RowSquare(float x, const platform::RectF& row, float side)
{
    // A side greater than the row's height overhangs it equally at both ends: side 20 in a row of
    // 16 starts 2 above the row.
    return {x, row.Y + (row.Height - side) / 2.0f, side, side};
}

} // namespace

// Type icon -------------------------------------------------------------------------------------

CGOSeqTrackTypeIcon::CGOSeqTrackTypeIcon(CSeqTrack& track) : m_track(track) {}

CGOSeqTrackTypeIcon::~CGOSeqTrackTypeIcon() = default;

bool CGOSeqTrackTypeIcon::SetRect(const platform::RectF& rect)
{
    const bool moved = CGraphicsObj::SetRect(rect);
    // Before the first draw there is no glyph to move; it will be made with the rectangle stored
    // by the base class.
    if (m_glyph)
        m_glyph->SetRect(rect);
    return moved;
}

void CGOSeqTrackTypeIcon::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    // The kind is read once, when the glyph is made, so a glyph that exists does not follow a
    // later change of kind. It is made even while the icon is hidden.
    if (!m_glyph)
    {
        const int kind = m_track.GetKind();
        const int type = kind == 0 ? kCtMono4 : kind == 1 ? kCtMidi : kCtPreset;
        m_glyph = std::make_unique<CGOIconConnector>(type, m_rect, true);
    }
    if (IsVisible())
        m_glyph->Draw(graphics, scale, offset);
}

// Buttons ---------------------------------------------------------------------------------------

CGOSeqTrackButton::CGOSeqTrackButton(CSeqTrack& track, Flag flag)
    : CGOButton({}, true), m_track(track), m_flag(flag)
{
}

uint32_t CGOSeqTrackButton::GetTrackFlag() const
{
    return kButtonFlags[size_t(m_flag)];
}

bool CGOSeqTrackButton::IsChecked() const
{
    // The track is asked each time and nothing is cached here, so the button cannot disagree with
    // its track.
    switch (m_flag)
    {
    case kMute:
        return m_track.IsMuted();
    case kSolo:
        return m_track.IsSoloed();
    default:
        return m_track.IsArmed();
    }
}

int32_t CGOSeqTrackButton::GetColourSet() const
{
    // Each button owns a block of nine style ids, three for each state. Solo starts at 109 + 9 =
    // 118; checked it uses 121 to 123 and pressed 124 to 126. Pressed is tested first and so hides
    // the checked colours while the button is held.
    const int32_t first = kColourMuteButton + kButtonColourStride * int32_t(m_flag);
    if (IsPressed())
        return first + kPressedColours;
    return IsChecked() ? first + kSelectedColours : first;
}

void CGOSeqTrackButton::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || !IsVisible())
        return;
    const int32_t colours = GetColourSet();
    const platform::RectF rect = GetPixelRect(scale, offset);
    platform::SolidBrush background(GetUiColour(colours));
    platform::Pen border(GetUiColour(colours + 1), 1.0f);
    FillRoundRect(*graphics, &background, rect, kButtonCorner, -1, -1, -1);
    DrawRoundRect(*graphics, &border, rect, kButtonCorner, -1, -1, -1);
    const auto font = CreateUiFont(kButtonFontRole, kButtonFontSize * scale);
    DrawStringInRect(*graphics, rect, kButtonLetters[size_t(m_flag)], font.get(),
                     GetUiSetting(colours + 2)->colour, 1, 1, false);
}

// Title -----------------------------------------------------------------------------------------

CGOSeqTrackTitle::CGOSeqTrackTitle(CSeqTrack& track)
    : m_track(track), m_icon(std::make_unique<CGOSeqTrackTypeIcon>(track)),
      m_text(std::make_unique<CGOSingleLineText>("", kTitleFontRole, kTitleFontSize, kTextKind))
{
    // The array index is the Flag value, which GetButton relies on; layout and hit testing go
    // through the buttons in this order too.
    for (int flag = 0; flag < 3; ++flag)
        m_buttons[flag] = std::make_unique<CGOSeqTrackButton>(track, CGOSeqTrackButton::Flag(flag));
    m_text->SetAlignment(0, 1);
}

CGOSeqTrackTitle::~CGOSeqTrackTitle() = default;

// Places the children from left to right. In a row 100 wide and 16 high at X 0, the icon takes 0
// to 20, the buttons start at 21, 35 and 49, and the name gets 66 to 100. At a width of 60 the
// icon has no width, the hidden buttons still take 1 to 43, and the name starts at 46.
bool CGOSeqTrackTitle::SetRect(const platform::RectF& rect)
{
    bool moved = CGraphicsObj::SetRect(rect);
    const bool wide = rect.Width > kTitleMinWidthForButtons;
    float x = rect.X;
    // A hidden icon shrinks to nothing; hidden buttons keep their places, so the name stays
    // where it is drawn beside them.
    const float iconSide = wide ? std::min(rect.Height, 16.0f) / 0.8f : 0.0f;
    // The |= evaluates its right side even when moved is already true; a short-circuiting || would
    // skip the layout of the remaining children.
    moved |= m_icon->SetVisible(wide);
    moved |= m_icon->SetRect(RowSquare(x, rect, iconSide));
    x += iconSide + 1.0f;
    const float buttonSide = std::min(rect.Height, 14.0f);
    for (auto& button : m_buttons)
    {
        moved |= button->SetVisible(wide);
        moved |= button->SetRect(RowSquare(x, rect, buttonSide));
        x += buttonSide;
    }
    const float textLeft = x + 3.0f;
    // The width is held at 0 when the icon and buttons have used up the row, so the text never
    // gets a negative width.
    moved |= m_text->SetRect(
        {textLeft, rect.Y, std::max(rect.X + rect.Width - textLeft, 0.0f), rect.Height});
    return moved;
}

void CGOSeqTrackTitle::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    for (auto& button : m_buttons)
        if (button->IsVisible())
            button->Draw(graphics, scale, offset);
    if (m_icon->IsVisible())
        m_icon->Draw(graphics, scale, offset);
    // The name is fetched at every draw, so a renamed endpoint needs no notification. The text
    // object is touched only when the name differs, and without an endpoint it keeps the last
    // name.
    const ISeqIO* endpoint = m_track.GetEndpoint();
    if (endpoint != nullptr)
    {
        const std::string name = const_cast<ISeqIO*>(endpoint)->GetName();
        if (name != m_text->GetText())
            m_text->SetText(name);
    }
    m_text->SetColour(GetUiSetting(kColourTitleText)->colour);
    if (m_text->IsVisible())
        m_text->Draw(graphics, scale, offset);
}

CGraphicsObj* CGOSeqTrackTitle::HitTest(platform::PointF point)
{
    // Only the buttons answer. A point on the icon or the name gives null, and the group then
    // claims it for itself.
    for (auto& button : m_buttons)
        if (CGraphicsObj* hit = button->HitTest(point))
            return hit;
    return nullptr;
}

// Value widgets ---------------------------------------------------------------------------------

bool CGOSeqTrackValue::SetValue(float value)
{
    // An exact comparison, so a caller can use the result to skip work for an unchanged value.
    if (value == m_value)
        return false;
    m_value = value;
    return true;
}

double CGOSeqTrackMeter::Fill(double level, bool logarithmic)
{
    if (!logarithmic)
        return level;
    // Written as a negation so that NaN gives 0 along with zero and negative levels, none of which
    // may reach the logarithm.
    if (!(level > 0.0))
        return 0.0;
    // The scale spans 3.3 decades and ends slightly above full scale. A level of 0.1 gives (-1 -
    // 0.3) / 3.3 + 1, about 0.606.
    return std::clamp((std::log10(level) - 0.3) / 3.3 + 1.0, 0.0, 1.0);
}

void CGOSeqTrackMeter::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || !IsVisible())
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    const platform::RectF inner = InflateRectF(r, -1.0f);
    platform::SolidBrush background(GetUiColour(kColourMeterBackground));
    graphics->FillRectangle(&background, inner);
    if (m_value > 0.0f)
    {
        const auto fill = float(Fill(m_value, m_logarithmic));
        // The bar stands on the bottom edge: with a fill of 0.606 and an inner height of 100 it
        // starts 39.4 below the top and is 60.6 high.
        const platform::RectF bar{inner.X, inner.Y + inner.Height * (1.0f - fill), inner.Width,
                                  inner.Height * fill};
        // The gradient spans the whole meter and not the bar, so a colour belongs to a fixed level
        // and a rising bar uncovers yellow and then red instead of stretching the colours.
        platform::LinearGradientBrush gradient(r, GetUiColour(kColourMeterRed),
                                               GetUiColour(kColourMeterGreen),
                                               platform::LinearGradientMode::Vertical);
        const std::array<platform::Color, 4> colours = {
            GetUiColour(kColourMeterRed), GetUiColour(kColourMeterYellow),
            GetUiColour(kColourMeterGreen), GetUiColour(kColourMeterGreen)};
        // Positions run from the top down, hence the 1 - Fill. On the logarithmic scale yellow
        // sits at about 0.129 (level 0.75) and green begins at about 0.212 (level 0.4); the
        // repeated green fills the rest. The list must start at 0 and end at 1.
        const std::array<float, 4> positions = {0.0f, 1.0f - float(Fill(0.75, m_logarithmic)),
                                                1.0f - float(Fill(0.4, m_logarithmic)), 1.0f};
        gradient.SetInterpolationColors(colours.data(), positions.data(), 4);
        graphics->FillRectangle(&gradient, bar);
    }
    // The line marks level 1.0, about 9 percent below the top on the logarithmic scale. It is
    // drawn after the bar so that a high level does not cover it.
    const float fullScale = inner.Y + inner.Height * (1.0f - float(Fill(1.0, m_logarithmic)));
    platform::Pen margin(GetUiColour(kColourMeterErrorMargin), 1.0f);
    graphics->DrawLine(&margin, r.X + 1.0f, fullScale, r.X + r.Width - 1.0f, fullScale);
    platform::Pen border(GetUiColour(kColourMeterBorder), 1.0f);
    // An outline also covers the pixels at its right and bottom coordinates, so one less in each
    // direction keeps it inside the rectangle.
    graphics->DrawRectangle(&border, r.X, r.Y, r.Width - 1.0f, r.Height - 1.0f);
}

double CGOSeqTrackKnob::GetSweep() const
{
    // Angles grow clockwise from the right, so the arc starts at the lower left and ends at the
    // lower right. A value of 0.5 sweeps 135 degrees and points straight up; values outside 0 to 1
    // stop at the ends.
    return std::clamp(double(m_value), 0.0, 1.0) * kArcSweep;
}

void CGOSeqTrackKnob::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || !IsVisible())
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    const float penWidth = m_rect.Width / 5.0f;
    platform::SolidBrush background(GetUiColour(kColourKnobBackground));
    graphics->FillEllipse(&background, InflateRectF(r, -1.0f));
    // A stroke lies half on each side of its path, so the path is inset by half the pen plus 2
    // pixels. A knob 18 wide has a pen of 3.6 and an inset of 3.8.
    const platform::RectF arc = InflateRectF(r, -(penWidth / 2.0f + 2.0f));
    platform::Pen track(GetUiColour(kColourKnobIndicatorBackground), penWidth);
    graphics->DrawArc(&track, arc, kArcStart, kArcSweep);
    // At 0 just the background track of the arc remains visible.
    if (GetSweep() > 0.0)
    {
        platform::Pen indicator(GetUiColour(kColourKnobIndicator), penWidth);
        graphics->DrawArc(&indicator, arc, kArcStart, float(GetSweep()));
    }
    platform::Pen border(GetUiColour(kColourKnobBorder), 1.0f);
    graphics->DrawEllipse(&border, r);
}

void CGOSeqTrackLed::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || !IsVisible())
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    platform::SolidBrush background(GetUiColour(kColourLedBackground));
    graphics->FillEllipse(&background, r);
    if (m_value > 0.0f)
    {
        // The mix starts at one half so that even a small value looks lit: 0.2 gives 0.6 of the
        // way to the indicator colour, and 1 gives all of it.
        const uint32_t lit =
            InterpolateColor(GetUiSetting(kColourLedBackground)->colour,
                             GetUiSetting(kColourLedIndicator)->colour, m_value * 0.5f + 0.5f);
        platform::SolidBrush indicator{platform::Color(lit)};
        graphics->FillEllipse(&indicator, InflateRectF(r, -2.0f));
    }
    platform::Pen border(GetUiColour(kColourLedBorder), 1.0f);
    graphics->DrawEllipse(&border, r);
}

// Header group ----------------------------------------------------------------------------------

std::unique_ptr<CGOSeqTrackControls> CGOSeqTrackControls::Create(CSeqTrack& track)
{
    std::unique_ptr<CGOSeqTrackValue> value;
    switch (track.GetKind())
    {
    case 0:
        value = std::make_unique<CGOSeqTrackMeter>(track, true);
        break;
    case 1:
        value = std::make_unique<CGOSeqTrackLed>(track);
        break;
    // Every kind other than 0 and 1 gets the knob, matching the icon's fallback to the preset
    // glyph.
    default:
        value = std::make_unique<CGOSeqTrackKnob>(track);
        break;
    }
    return std::make_unique<CGOSeqTrackControls>(track, std::move(value));
}

// Takes ownership of the value widget. It may be null, which SetRect and HitTest check for.
CGOSeqTrackControls::CGOSeqTrackControls(CSeqTrack& track, std::unique_ptr<CGOSeqTrackValue> value)
    : m_track(track), m_title(std::make_unique<CGOSeqTrackTitle>(track)), m_value(std::move(value))
{
}

CGOSeqTrackControls::~CGOSeqTrackControls() = default;

bool CGOSeqTrackControls::SetRect(const platform::RectF& rect)
{
    bool moved = CGraphicsObj::SetRect(rect);
    if (!m_value)
        return moved;
    const float x = rect.X;
    const float y = rect.Y;
    const float w = rect.Width;
    const float h = rect.Height;
    // The widget is set against the right edge and the title gets the rest. In a header of 120 by
    // 40 at the origin, the meter takes x 99 to 115 and y 3 to 37, and the title x 5 to 94 with a
    // height of 16.
    if (m_value->GetKind() == CGOSeqTrackMeter::kKind)
    {
        const float th = std::min(h - 6.0f, 16.0f);
        moved |= m_value->SetRect({x + w - 21.0f, y + 3.0f, 16.0f, h - 6.0f});
        moved |= m_title->SetRect({x + 5.0f, std::min(y + 3.0f, y + h - th), w - 31.0f, th});
    }
    else
    {
        // The knob and the LED have a fixed size of 18 by 18 whatever the track's height; only the
        // meter grows with it.
        const float th = std::min(h - 4.0f, 16.0f);
        moved |= m_value->SetRect({x + w - 22.0f, y + 2.0f, 18.0f, 18.0f});
        moved |= m_title->SetRect({x + 5.0f, std::min(y + 2.0f, y + h - th), w - 31.0f, th});
    }
    return moved;
}

int32_t CGOSeqTrackControls::GetBackgroundColour() const
{
    // Selection is tested first, so a selected track that is silent looks the same as a selected
    // audible one.
    if (m_track.IsSelected())
        return kColourSelectedBackground;
    return m_track.IsAudible() ? kColourBackground : kColourMutedBackground;
}

void CGOSeqTrackControls::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    // The background has to come first, since it fills the whole rectangle and would cover the
    // borders and the title.
    platform::SolidBrush background(GetUiColour(GetBackgroundColour()));
    graphics->FillRectangle(&background, r);
    platform::Pen right(GetUiColour(kColourBorderRight), 1.0f);
    // The borders run one pixel inside the right and bottom edges, within this header's own
    // rectangle.
    graphics->DrawLine(&right, r.X + r.Width - 1.0f, r.Y, r.X + r.Width - 1.0f,
                       r.Y + r.Height - 1.0f);
    platform::Pen bottom(GetUiColour(kColourBorderBottom), 1.0f);
    graphics->DrawLine(&bottom, r.X, r.Y + r.Height - 1.0f, r.X + r.Width - 1.0f,
                       r.Y + r.Height - 1.0f);
    if (m_title->IsVisible())
        m_title->Draw(graphics, scale, offset);
}

CGraphicsObj* CGOSeqTrackControls::HitTest(platform::PointF point)
{
    // Children are asked before the group: its rectangle contains theirs, so asking the base class
    // first would hide them from the mouse. The value widget is tested here although Draw leaves
    // it out.
    if (m_value)
        if (CGraphicsObj* hit = m_value->HitTest(point))
            return hit;
    if (CGraphicsObj* hit = m_title->HitTest(point))
        return hit;
    return CGraphicsObj::HitTest(point);
}
