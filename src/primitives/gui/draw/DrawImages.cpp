/*
 * Draws a picture through a colour matrix that mixes its channels for greying and scales its alpha
 * for fading, or directly when neither is wanted.
 */
#include "primitives/gui/draw/DrawImages.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageAttributes.h"

#include <algorithm>

void DrawImageFaded(platform::Graphics& graphics, const platform::Bitmap* image, float x, float y,
                    float opacity, float greying)
{
    // The negated comparison also turns away a NaN opacity.
    if (image == nullptr || !(opacity > 0))
        return;
    if (opacity >= 1 && greying <= 0)
    {
        graphics.DrawImage(image, x, y);
        return;
    }
    const float o = std::min(opacity, 1.0f);
    const float g = std::clamp(greying, 0.0f, 1.0f);
    // Scales each output channel's three weights to sum to 1, so that greys keep their brightness.
    // Greying 0.5 gives e = 0.5 and 0.25 for each other channel; greying 1 gives a third each.
    const float e = 1 / (2 * g + 1);
    // Rows are the input channels red, green, blue, alpha and the constant; columns the
    // output channels in the same order.
    platform::ColorMatrix matrix{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.m[row][column] = row == column ? e : g * e;
    matrix.m[3][3] = o;
    matrix.m[4][4] = 1;
    platform::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix, platform::ColorMatrixFlags::Default,
                              platform::ColorAdjustType::Bitmap);
    const float width = float(image->GetWidth());
    const float height = float(image->GetHeight());
    graphics.DrawImage(image, platform::RectF{x, y, width, height}, 0, 0, width, height,
                       platform::Unit::Pixel, &attributes);
}
