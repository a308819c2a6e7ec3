#pragma once
// Frames move between the vision components as vision images (8 bits a channel, blue, green,
// red order) and as the drawing layer's bitmaps.

#include "media/vision/VisionImage.h"
#include "platform/draw/Bitmap.h"

#include <memory>

// A new three-channel image of the bitmap's colours; alpha is dropped, premultiplied colour
// is taken back to straight colour first. Null for an empty bitmap.
std::unique_ptr<CVisionImage> BitmapToImage(const platform::Bitmap& bitmap);

// The bitmap format that shows an image of the channel count: 1 indexed (grey palette),
// 2 RGB 565, 3 RGB, 4 or more RGB with the fourth byte unused.
platform::PixelFormat BitmapFormatForChannels(int channels);

// A new opaque bitmap of the image's pixels in the format of its channel count. Null for an
// empty image.
std::unique_ptr<platform::Bitmap> ImageToBitmap(const CVisionImage& image);
