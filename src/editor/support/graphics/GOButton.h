#pragma once
// A graphics object that acts as a button: hover, checked and pressed flags that its owner
// sets from the mouse and reads when it draws.

#include "editor/support/graphics/GraphicsObj.h"

class CGOButton : public CGraphicsObj
{
public:
    CGOButton(const platform::RectF& rect, bool visible);

    // Each setter returns true when the flag changed, so that the owner knows to repaint.
    virtual bool SetHover(bool hover);
    virtual bool IsHover() const { return m_hover; }
    virtual bool SetChecked(bool checked);
    virtual bool IsChecked() const { return m_checked; }
    virtual bool SetPressed(bool pressed);
    virtual bool IsPressed() const { return m_pressed; }

private:
    bool m_hover = false;
    bool m_checked = false;
    bool m_pressed = false;
};
