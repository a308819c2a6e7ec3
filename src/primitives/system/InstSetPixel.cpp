/*
 * On a trigger of input 4, reads the bitmap, the coordinates and the colour in that order, all
 * with the trigger's pass id, and gives up at the first one it cannot use.
 */
#include "primitives/system/InstSetPixel.h"

#include "graph/ConnectorIn.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"

CInstSetPixel::CInstSetPixel(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstSetPixel::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 4)
        return;
    platform::Bitmap* bitmap = GetInput(0)->GetBitmap(passId);
    if (bitmap == nullptr)
        return;
    const int32_t x = GetInput(1)->GetInt(passId);
    const int32_t y = GetInput(2)->GetInt(passId);
    // The size itself is already outside: in a bitmap 10 wide, x may be 0 to 9, and -1 or 10
    // returns before the colour is read.
    if (x < 0 || x >= bitmap->GetWidth() || y < 0 || y >= bitmap->GetHeight())
        return;
    const platform::Color* colour = GetInput(3)->GetColor(passId);
    if (colour == nullptr)
        return;
    // The colour is straight ARGB; a premultiplied bitmap stores it premultiplied.
    const uint32_t argb = colour->GetValue();
    bitmap->SetPixel(x, y,
                     bitmap->GetPixelFormat() == platform::kPixelFormat32bppPArgb
                         ? platform::PremultiplyArgb(argb)
                         : argb);
}
