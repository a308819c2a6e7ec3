#pragma once
// What an in-place edit field over the area (1, 1, 10, 2) shows at eight pixels per unit: its
// text in the field's rectangle (8, 9, 80, 15) and font (Arial, 12 pixels), without wrapping,
// black on a white 120 by 40 picture. Text of either kind (Windows-1252 or UTF-8).

#include "ViewBench.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <memory>

template <typename Text> std::unique_ptr<platform::Bitmap> EditFieldPicture(const Text& text)
{
    auto picture = SolidBitmap(120, 40, 0xFFFFFFFF);
    platform::Graphics graphics(picture.get());
    const platform::Font font("Arial", 16 - 4, platform::FontStyleRegular, platform::Unit::Pixel);
    platform::StringFormat format(platform::StringFormatFlagsNoWrap |
                                  platform::StringFormatFlagsDisplayFormatControl);
    SetTabStopWidth(format, &font, 4);
    const platform::SolidBrush black(platform::Color(0xFF000000));
    graphics.DrawString(text, &font, platform::RectF{8, 9, 80, 15}, &format, &black);
    return picture;
}
