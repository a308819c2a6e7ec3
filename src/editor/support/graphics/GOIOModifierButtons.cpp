/*
 * Draws the pop-up's buttons in two layers: a translucent frame built from the state flags, then
 * an icon tuned to the same flags. Draw runs both steps, and subclasses supply DrawIcon. Layout is
 * kept apart from drawing, in SetRect, which the constructors also call because the icons start
 * with an empty rectangle. The command buttons differ in the icon they hand to their shared base
 * and in the share and aspect ratio that size it.
 */
#include "editor/support/graphics/GOIOModifierButtons.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kIconLinesActive = 0xff6e6e6e;
constexpr uint32_t kIconLines = 0xff969696;
constexpr uint32_t kMoveIconFill = 0xffe1e1e1;

} // namespace

void CGOIOModifierBtn::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    DrawFrame(graphics, scale, offset);
    DrawIcon(graphics, scale, offset);
}

void CGOIOModifierBtn::DrawFrame(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || (!IsHover() && !IsChecked() && !IsPressed()))
        return;
    // The flags add up instead of excluding each other: checked and hovered gives 100 + 40 = 140
    // for the fill and 40 + 20 = 60 for the border. With all three set the sums are 160 and 70, so
    // they fit the 8-bit alpha shifted into the top byte below.
    const uint32_t fillAlpha =
        (IsChecked() ? 100 : 0) + (IsPressed() ? 20 : 0) + (IsHover() ? 40 : 0);
    const uint32_t borderAlpha =
        (IsChecked() ? 40 : 0) + (IsPressed() ? 10 : 0) + (IsHover() ? 20 : 0);
    const platform::RectF r = GetPixelRect(scale, offset);
    const platform::SolidBrush fill{platform::Color(fillAlpha << 24 | 0xffffff)};
    graphics->FillRectangle(&fill, r);
    // The border grows with the button, 2 pixels at a height of 40, and stays at 1 pixel for
    // heights below 20.
    const platform::Pen border(platform::Color(borderAlpha << 24), std::max(r.Height / 20, 1.0f));
    graphics->DrawRectangle(&border, r);
}

CGOIOModifierConnectorBtn::CGOIOModifierConnectorBtn(int typeCode, const platform::RectF& rect,
                                                     bool visible)
    : CGOIOModifierBtn(rect, visible), m_icon(typeCode, {}, true)
{
    CGOIOModifierConnectorBtn::SetRect(rect);
}

bool CGOIOModifierConnectorBtn::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    m_icon.SetRect({rect.X + 1, rect.Y + 1, rect.Width - 2, rect.Height - 2});
    return true;
}

void CGOIOModifierConnectorBtn::DrawIcon(platform::Graphics* graphics, float scale,
                                         platform::PointF offset)
{
    float opacity = 0.7f;
    float desaturation = 0.33f;
    if (IsChecked() || IsPressed())
    {
        opacity = IsHover() ? 1.0f : 0.9f;
        desaturation = 0;
    }
    else if (IsHover())
    {
        opacity = 0.75f;
        desaturation = 0;
    }
    // The icon applies both values while painting, so changing them keeps its rendered bitmap.
    if (m_icon.GetOpacity() != opacity)
        m_icon.SetOpacity(opacity);
    if (m_icon.GetDesaturation() != desaturation)
        m_icon.SetDesaturation(desaturation);
    if (m_icon.IsVisible())
        m_icon.Draw(graphics, scale, offset);
}

CGOIOModifierCommandBtn::CGOIOModifierCommandBtn(const platform::RectF& rect, bool visible,
                                                 std::unique_ptr<CGOConnectorCommandIcon> icon,
                                                 float share, float aspect)
    : CGOIOModifierBtn(rect, visible), m_icon(std::move(icon)), m_share(share), m_aspect(aspect)
{
    // The icon must not be null: SetRect uses it at once, after the initialisers have moved it in.
    CGOIOModifierCommandBtn::SetRect(rect);
}

bool CGOIOModifierCommandBtn::SetRect(const platform::RectF& rect)
{
    m_rect = rect;
    // A 20 by 20 button with share 0.6 and aspect 0.75 gets side min(20, 15) = 15, width 0.6 * 15
    // - 2 = 7 and height 7 / 0.75 = 9.33. Centred and rounded, the icon lies at (7, 5) and
    // measures 7 by 9.
    const float side = std::min(rect.Width, m_aspect * rect.Height);
    const float width = m_share * side - 2;
    const float height = width / m_aspect;
    m_icon->SetRect({std::round(rect.X + (rect.Width - width) / 2),
                     std::round(rect.Y + (rect.Height - height) / 2), std::round(width),
                     std::round(height)});
    return true;
}

void CGOIOModifierCommandBtn::DrawIcon(platform::Graphics* graphics, float scale,
                                       platform::PointF offset)
{
    m_icon->SetLineColour(IsPressed() || IsChecked() ? kIconLinesActive : kIconLines);
    if (m_icon->IsVisible())
        m_icon->Draw(graphics, scale, offset);
}

CGOIOModifierAddBtn::CGOIOModifierAddBtn(const platform::RectF& rect, bool visible)
    : CGOIOModifierCommandBtn(rect, visible,
                              std::make_unique<CGOIconAddConnector>(platform::RectF{}), 0.6f, 1.0f)
{
}

CGOIOModifierRemoveBtn::CGOIOModifierRemoveBtn(const platform::RectF& rect, bool visible)
    : CGOIOModifierCommandBtn(
          rect, visible, std::make_unique<CGOIconRemoveConnector>(platform::RectF{}), 0.5f, 1.0f)
{
}

CGOIOModifierRenameBtn::CGOIOModifierRenameBtn(const platform::RectF& rect, bool visible)
    : CGOIOModifierCommandBtn(
          rect, visible, std::make_unique<CGOIconRenameConnector>(platform::RectF{}), 0.6f, 0.75f)
{
}

CGOIOModifierMoveBtn::CGOIOModifierMoveBtn(int direction, const platform::RectF& rect, bool visible)
    : CGOIOModifierCommandBtn(rect, visible,
                              std::make_unique<CGOIconMoveConnector>(direction, platform::RectF{}),
                              0.6f, 0.9f)
{
}

void CGOIOModifierMoveBtn::DrawIcon(platform::Graphics* graphics, float scale,
                                    platform::PointF offset)
{
    // The cast holds because the constructor above creates this icon type; a subclass that puts
    // another icon into m_icon would break it.
    static_cast<CGOIconMoveConnector&>(*m_icon).SetFillColour(kMoveIconFill);
    CGOIOModifierCommandBtn::DrawIcon(graphics, scale, offset);
}

CGOIOModifierMoveUpBtn::CGOIOModifierMoveUpBtn(const platform::RectF& rect, bool visible)
    : CGOIOModifierMoveBtn(CGOIconMoveConnector::kUp, rect, visible)
{
}

CGOIOModifierMoveDownBtn::CGOIOModifierMoveDownBtn(const platform::RectF& rect, bool visible)
    : CGOIOModifierMoveBtn(CGOIconMoveConnector::kDown, rect, visible)
{
}
