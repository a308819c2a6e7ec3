#pragma once
// Pictures drawn faded and greyed.

namespace platform
{
class Bitmap;
class Graphics;
} // namespace platform

// At (x, y) in its pixel size with the opacity (at most 1) and greying (0 keeps the colours,
// 1 makes every pixel the mean of its channels); nothing without a picture or with an
// opacity of 0 or less.
void DrawImageFaded(platform::Graphics& graphics, const platform::Bitmap* image, float x, float y,
                    float opacity, float greying);
