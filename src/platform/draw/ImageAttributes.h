#pragma once
// How a picture's colours are changed while it is drawn: a 5 x 5 colour matrix applied in
// software to straight (not premultiplied) colour.

#include "platform/draw/Status.h"

#include <cstdint>
#include <memory>

namespace platform
{

// Rows are the input channels red, green, blue, alpha and a constant 1; columns the output
// channels in the same order, on the scale 0 to 1.
struct ColorMatrix
{
    float m[5][5];
};

enum class ColorMatrixFlags : int32_t
{
    Default = 0,
    SkipGrays = 1,
    AltGray = 2,
};

enum class ColorAdjustType : int32_t
{
    Default = 0,
    Bitmap = 1,
    Brush = 2,
    Pen = 3,
    Text = 4,
};

class ImageAttributes : public StatusHolder
{
public:
    std::unique_ptr<ImageAttributes> Clone() const
    {
        return std::make_unique<ImageAttributes>(*this);
    }

    // Pictures use the matrix set for bitmaps, else the default one.
    Status SetColorMatrix(const ColorMatrix* matrix,
                          ColorMatrixFlags flags = ColorMatrixFlags::Default,
                          ColorAdjustType type = ColorAdjustType::Default);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustType::Default);
    Status Reset(ColorAdjustType type = ColorAdjustType::Default);

    // Whether drawing a picture changes its colours.
    bool ChangesBitmaps() const;
    // One straight ARGB colour as a picture drawn with these attributes shows it.
    uint32_t ApplyToBitmapColor(uint32_t argb) const;

private:
    struct Adjustment
    {
        bool set = false;
        ColorMatrix matrix{};
        ColorMatrixFlags flags = ColorMatrixFlags::Default;
    };
    Adjustment* Slot(ColorAdjustType type);
    const Adjustment* BitmapAdjustment() const;

    Adjustment m_default;
    Adjustment m_bitmap;
};

} // namespace platform
