/*
 * Keeps three independent button flags whose setters all go through Store: setting hover to true
 * twice from false returns true, then false.
 */
#include "editor/support/graphics/GOButton.h"

namespace
{

bool Store(bool& flag, bool value)
{
    const bool changed = flag != value;
    flag = value;
    return changed;
}

} // namespace

CGOButton::CGOButton(const platform::RectF& rect, bool visible)
{
    m_rect = rect;
    m_visible = visible;
}

bool CGOButton::SetHover(bool hover)
{
    return Store(m_hover, hover);
}

bool CGOButton::SetChecked(bool checked)
{
    return Store(m_checked, checked);
}

bool CGOButton::SetPressed(bool pressed)
{
    return Store(m_pressed, pressed);
}
