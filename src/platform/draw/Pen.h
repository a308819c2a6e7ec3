#pragma once
// A pen of the 2-D drawing API: it strokes lines with a width in world units, a colour or a
// brush, dashes measured in pen widths, caps, joins and an alignment.

#include "platform/draw/Color.h"
#include "platform/draw/DrawEnums.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/Status.h"

#include <memory>
#include <vector>

namespace platform
{

class Brush;
class CustomLineCap;

class Pen : public StatusHolder
{
public:
    explicit Pen(Color color, float width = 1.0f);
    // A pen that paints with a copy of the brush.
    explicit Pen(const Brush* brush, float width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen& other);
    ~Pen();

    std::unique_ptr<Pen> Clone() const { return std::make_unique<Pen>(*this); }

    // 0 paints one device pixel; negative and non-finite widths are refused.
    Status SetWidth(float width);
    float GetWidth() const { return m_width; }
    // The solid colour; opaque black for pens that paint with another brush.
    Color GetColor() const;
    Status GetColor(Color* color) const;
    Status SetColor(Color color);
    Status SetBrush(const Brush* brush);
    const Brush* GetBrush() const { return m_brush.get(); }
    PenType GetPenType() const;

    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    Status SetDashCap(DashCap cap);
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }
    Status SetLineJoin(LineJoin join);
    LineJoin GetLineJoin() const { return m_lineJoin; }
    // In pen widths; at least 1.
    Status SetMiterLimit(float limit);
    float GetMiterLimit() const { return m_miterLimit; }
    Status SetAlignment(PenAlignment alignment);
    PenAlignment GetAlignment() const { return m_alignment; }

    Status SetDashStyle(DashStyle style);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    // Dash and gap lengths in pen widths, all above 0; the style becomes Custom.
    Status SetDashPattern(const float* lengths, int count);
    int GetDashPatternCount() const;
    Status GetDashPattern(float* lengths, int count) const;
    // In pen widths, into the pattern.
    Status SetDashOffset(float offset);
    float GetDashOffset() const { return m_dashOffset; }
    // Dash, gap, dash ... in pen widths; empty for a solid line.
    std::vector<float> GetDashLengths() const;

    // The pen's own transform shapes its width and dashes before the world transform; only
    // invertible results are kept.
    Status ScaleTransform(float sx, float sy, MatrixOrder order = MatrixOrder::Prepend);
    Status ResetTransform();
    const Matrix& GetTransform() const { return m_transform; }

    // Ends of the pen's own shape (copies are kept); the cap of that end becomes Custom.
    Status SetCustomStartCap(const CustomLineCap* cap);
    Status SetCustomEndCap(const CustomLineCap* cap);
    const CustomLineCap* GetCustomStartCap() const { return m_customStartCap.get(); }
    const CustomLineCap* GetCustomEndCap() const { return m_customEndCap.get(); }

private:
    static bool IsLineCap(LineCap cap);

    std::unique_ptr<Brush> m_brush;
    float m_width;
    LineCap m_startCap = LineCap::Flat;
    LineCap m_endCap = LineCap::Flat;
    DashCap m_dashCap = DashCap::Flat;
    LineJoin m_lineJoin = LineJoin::Miter;
    float m_miterLimit = 10.0f;
    PenAlignment m_alignment = PenAlignment::Center;
    DashStyle m_dashStyle = DashStyle::Solid;
    std::vector<float> m_dashPattern;
    float m_dashOffset = 0;
    Matrix m_transform;
    std::shared_ptr<const CustomLineCap> m_customStartCap; // never changed, so copies share it
    std::shared_ptr<const CustomLineCap> m_customEndCap;
};

} // namespace platform
