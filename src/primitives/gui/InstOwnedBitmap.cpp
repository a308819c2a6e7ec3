/*
 * Hands out the bitmap that derived components put into m_bitmap, and answers null for an index
 * other than 0.
 */
#include "primitives/gui/InstOwnedBitmap.h"

#include "platform/draw/Bitmap.h"

CInstOwnedBitmap::CInstOwnedBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

CInstOwnedBitmap::~CInstOwnedBitmap() = default;

platform::Bitmap* CInstOwnedBitmap::R2L_GetBitmap(int32_t, int index)
{
    return index == 0 ? m_answers.Answer(GetSynth(), m_bitmap)->get() : nullptr;
}
