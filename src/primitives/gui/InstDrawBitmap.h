#pragma once
// View-chain components that draw a bitmap: whole, at an area or at its pixel size
// (CInstDrawBitmap, with an opacity; CInstDrawBitmapRC, through a colour matrix), or a part of
// it stretched over an area (CInstDrawBitmapArea).

#include "primitives/gui/InstViewBase.h"

namespace platform
{
class ImageAttributes;
}

class CInstDrawBitmap : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 106;
    CInstDrawBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawBitmap(CInstCustom* parent, platform::PointF position)
        : CInstDrawBitmap(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 area (grid units; none draws at the pixel size), 2 bitmap, 3 opacity 0-255
    // (unlinked or 255: drawn as it is; other values scale alpha, unclamped).
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;

protected:
    // The bitmap of input 2 at the area of input 1 (or its pixel size at zoom 8), with the
    // attributes (none: drawn plainly).
    void DrawWholeBitmap(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                         float zoom, const platform::ImageAttributes* attributes);
};

class CInstDrawBitmapRC : public CInstDrawBitmap
{
public:
    static constexpr int16_t kTypeId = 372;
    CInstDrawBitmapRC(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawBitmapRC(CInstCustom* parent, platform::PointF position)
        : CInstDrawBitmapRC(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 area, 2 bitmap, 3 colour matrix (unlinked: drawn plainly).
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
};

class CInstDrawBitmapArea : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 172;
    CInstDrawBitmapArea(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstDrawBitmapArea(CInstCustom* parent, platform::PointF position)
        : CInstDrawBitmapArea(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Inputs: 1 bitmap, 2 source area (pixels), 3 destination area (grid units), 4 colour
    // matrix; nothing is drawn unless the bitmap and both areas are there.
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
};

// The attributes of the colour matrix on the input (25 floats in row order); none when the
// input is unlinked or answers none.
std::unique_ptr<platform::ImageAttributes> ReadColorMatrixAttributes(CInst& component, int input,
                                                                     int32_t passId);
