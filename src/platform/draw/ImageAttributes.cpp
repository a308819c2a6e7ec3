/*
 * Holds up to two colour matrices, a default one and one for bitmaps, and applies the one in force
 * to single colours. Setting and clearing go through Slot, which picks the adjustment to change;
 * reading goes through BitmapAdjustment, which picks the one that counts.
 */
#include "platform/draw/ImageAttributes.h"

#include <algorithm>
#include <cmath>

namespace platform
{

// Null marks a type that has no adjustment; the callers turn it into InvalidParameter.
ImageAttributes::Adjustment* ImageAttributes::Slot(ColorAdjustType type)
{
    switch (type)
    {
    case ColorAdjustType::Default:
        return &m_default;
    case ColorAdjustType::Bitmap:
        return &m_bitmap;
    default:
        return nullptr; // brushes, pens and text are not drawn through attributes here
    }
}

// All checks run before the slot is written, so a rejected call keeps the earlier matrix.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags,
                                       ColorAdjustType type)
{
    Adjustment* slot = Slot(type);
    if (matrix == nullptr || slot == nullptr || flags < ColorMatrixFlags::Default ||
        flags > ColorMatrixFlags::AltGray)
        return SetStatus(InvalidParameter);
    for (const auto& row : matrix->m)
        for (float value : row)
            if (!std::isfinite(value))
                return SetStatus(InvalidParameter);
    *slot = {true, *matrix, flags};
    return Ok;
}

// Clearing the bitmap slot lets the default matrix, if set, take effect for pictures again.
Status ImageAttributes::ClearColorMatrix(ColorAdjustType type)
{
    Adjustment* slot = Slot(type);
    if (slot == nullptr)
        return SetStatus(InvalidParameter);
    *slot = {};
    return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType type)
{
    return ClearColorMatrix(type);
}

const ImageAttributes::Adjustment* ImageAttributes::BitmapAdjustment() const
{
    if (m_bitmap.set)
        return &m_bitmap;
    return m_default.set ? &m_default : nullptr;
}

bool ImageAttributes::ChangesBitmaps() const
{
    return BitmapAdjustment() != nullptr;
}

uint32_t ImageAttributes::ApplyToBitmapColor(uint32_t argb) const
{
    const Adjustment* adjustment = BitmapAdjustment();
    if (adjustment == nullptr)
        return argb;
    const float in[5] = {float((argb >> 16) & 0xFF) / 255, float((argb >> 8) & 0xFF) / 255,
                         float(argb & 0xFF) / 255, float(argb >> 24) / 255, 1};
    // Greys (equal red, green and blue) may be left alone.
    if (adjustment->flags == ColorMatrixFlags::SkipGrays && in[0] == in[1] && in[1] == in[2])
        return argb;
    uint32_t out[4];
    // Each output channel is the input row vector times one matrix column; the fifth row is
    // multiplied by 1 and so adds an offset. With an identity matrix and m[4][0] = 0.2, red 51
    // gives 0.2 + 0.2 = 0.4, which is stored as 102.
    for (int column = 0; column < 4; ++column)
    {
        float value = 0;
        for (int row = 0; row < 5; ++row)
            value += in[row] * adjustment->matrix.m[row][column];
        // Clamped before scaling, so a channel cannot spill into its neighbour when the word is
        // packed.
        out[column] = uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    }
    return out[3] << 24 | out[0] << 16 | out[1] << 8 | out[2];
}

} // namespace platform
