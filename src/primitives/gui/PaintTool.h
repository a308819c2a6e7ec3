#pragma once
// The value that Pen and Brush connectors carry: a pen or one of the brush kinds, with a copy
// scaled for the current zoom that the drawing code makes on demand.

#include "platform/draw/Brush.h"
#include "platform/draw/Pen.h"

#include <cstdint>
#include <memory>

class CPaintTool
{
public:
    enum Kind : int32_t
    {
        kNone = 0,
        kPen = 1,
        kSolidBrush = 2,
        kLinearGradientBrush = 3,
        kPathGradientBrush = 4,
        kHatchBrush = 5,
        kTextureBrush = 6,
    };

    // Kind none, no pen, no brush.
    CPaintTool() = default;
    // Clones the source's pen (kind pen) or brush (the brush kinds), then copies the kind; the
    // scaled copies are not copied.
    CPaintTool(const CPaintTool& other);
    CPaintTool& operator=(const CPaintTool&) = delete;
    ~CPaintTool() = default;

    // Frees the pen, the brush and both scaled copies; the kind becomes none.
    void Clear();
    // Frees the previous pen or brush and takes a new solid brush of the ARGB colour.
    void SetSolidBrush(uint32_t argb);

    int32_t GetKind() const { return m_kind; }
    platform::Pen* GetPen() const { return m_pen.get(); }
    platform::Brush* GetBrush() const { return m_brush.get(); }

private:
    int32_t m_kind = kNone;
    std::unique_ptr<platform::Pen> m_pen;
    std::unique_ptr<platform::Pen> m_scaledPen;
    std::unique_ptr<platform::Brush> m_brush;
    std::unique_ptr<platform::Brush> m_scaledBrush;
};
