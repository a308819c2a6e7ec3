/*
 * Copies, clears and sets a pen or brush, keeping the kind in step with the pointers.
 */
#include "primitives/gui/PaintTool.h"

CPaintTool::CPaintTool(const CPaintTool& other)
{
    if (other.m_kind == kPen && other.m_pen)
        m_pen = other.m_pen->Clone();
    else if (other.m_kind >= kSolidBrush && other.m_kind <= kTextureBrush && other.m_brush)
        m_brush = other.m_brush->Clone();
    m_kind = other.m_kind;
}

void CPaintTool::Clear()
{
    m_pen.reset();
    m_scaledPen.reset();
    m_brush.reset();
    m_scaledBrush.reset();
    m_kind = kNone;
}

void CPaintTool::SetSolidBrush(uint32_t argb)
{
    // Clearing first also drops the scaled copies, which belong to the previous pen or brush.
    Clear();
    m_brush = std::make_unique<platform::SolidBrush>(platform::Color(argb));
    m_kind = kSolidBrush;
}
