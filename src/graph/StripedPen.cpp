/*
 * Paints one small tile and builds a pen from a texture brush that repeats it.
 */
#include "graph/StripedPen.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/TextureBrush.h"

std::unique_ptr<platform::Pen> CreateStripedPen(uint32_t ground, uint32_t stripe,
                                                float textureScale, float width)
{
    constexpr int kTextureSize = 10;
    platform::Bitmap texture(kTextureSize, kTextureSize, platform::kPixelFormat32bppArgb);
    {
        // The inner scope ends the drawing on the tile before the brush takes it up.
        platform::Graphics graphics(&texture);
        graphics.Clear(platform::Color(ground));
        const platform::Pen stripePen(platform::Color(stripe), 4);
        // Each stripe runs past the tile's corners, so that neighbouring tiles join up.
        graphics.DrawLine(&stripePen, -12, -2, 2, 12);
        // The three lines are parallel and start 10 pixels apart, which is the tile's width, so
        // the pattern continues from one tile into the next.
        graphics.DrawLine(&stripePen, -2, -2, 12, 12);
        graphics.DrawLine(&stripePen, 8, -2, 22, 12);
    }
    platform::TextureBrush brush(&texture, platform::WrapMode::Tile);
    brush.ScaleTransform(textureScale, textureScale);
    return std::make_unique<platform::Pen>(&brush, width);
}
