/*
 * Measures the bitmap on input 0, as a rectangle or as two integers. Each request pulls the bitmap
 * anew, so the answer follows the input without a trigger. A trigger computes nothing here; it
 * just travels on to the outputs.
 */
#include "primitives/gui/InstBitmapArea.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InputValues.h"

CInstBitmapArea::CInstBitmapArea(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

std::string CInstBitmapArea::GetName()
{
    return ComponentText(25953, "Bitmap Area");
}

std::string CInstBitmapArea::GetHelpText()
{
    return ComponentText(25954, "The area of a bitmap in pixels");
}

platform::RectF* CInstBitmapArea::R2L_GetArea(int32_t passId, int)
{
    platform::Bitmap* bitmap = InputBitmap(*this, 0, passId);
    if (bitmap == nullptr)
        return nullptr;
    platform::RectF area{0, 0, float(bitmap->GetWidth()), float(bitmap->GetHeight())};
    // The caller receives a pointer, so the rectangle must outlive this call; the address of the
    // local would dangle. A 640 by 480 bitmap gives (0, 0, 640, 480).
    return m_areas.Keep(GetSynth(), area);
}

void CInstBitmapArea::L2R_TriggerId(int32_t passId, int)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

CInstBitmapSize::CInstBitmapSize(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

std::string CInstBitmapSize::GetName()
{
    return ComponentText(25350, "Bitmap Size");
}

std::string CInstBitmapSize::GetHelpText()
{
    return ComponentText(25351, "The width and height of a bitmap in pixels");
}

int32_t CInstBitmapSize::R2L_GetInt(int32_t passId, int index)
{
    // Tested before the pull, so an index without a meaning costs no request to the input.
    if (index != 0 && index != 1)
        return 0;
    platform::Bitmap* bitmap = InputBitmap(*this, 0, passId);
    if (bitmap == nullptr)
        return 0;
    return index == 0 ? bitmap->GetWidth() : bitmap->GetHeight();
}

void CInstBitmapSize::L2R_TriggerId(int32_t passId, int)
{
    TriggerAllOutputs(*this, passId);
}
