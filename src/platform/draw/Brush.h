#pragma once
// Brushes of the 2-D drawing API: solid colour and hatch here, gradients in GradientBrush.h,
// pictures in TextureBrush.h. Each can make an independent copy of itself, which is how
// paint-tool values are copied.

#include "platform/draw/Color.h"
#include "platform/draw/DrawEnums.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/Status.h"

#include <memory>

namespace platform
{

enum class BrushType : int32_t
{
    SolidColor = 0,
    HatchFill = 1,
    TextureFill = 2,
    PathGradient = 3,
    LinearGradient = 4,
};

class Brush : public StatusHolder
{
public:
    virtual ~Brush() = default;
    virtual BrushType GetType() const = 0;
    // A new brush equal to this one, owned by the caller.
    virtual std::unique_ptr<Brush> Clone() const = 0;

protected:
    Brush() = default;
    Brush(const Brush&) = default;
    Brush& operator=(const Brush&) = default;
};

class SolidBrush : public Brush
{
public:
    explicit SolidBrush(Color color) : m_color(color) {}
    BrushType GetType() const override { return BrushType::SolidColor; }
    std::unique_ptr<Brush> Clone() const override;
    Color GetColor() const { return m_color; }
    Status GetColor(Color* color) const;
    Status SetColor(Color color)
    {
        m_color = color;
        return Ok;
    }

private:
    Color m_color;
};

// An 8 x 8 pattern of two colours, laid on the device's pixel grid whatever the transform,
// starting at the graphics' rendering origin.
class HatchBrush : public Brush
{
public:
    HatchBrush(HatchStyle style, Color foreColor, Color backColor = Color(0xFF000000u));
    BrushType GetType() const override { return BrushType::HatchFill; }
    std::unique_ptr<Brush> Clone() const override;
    HatchStyle GetHatchStyle() const { return m_style; }
    Color GetForegroundColor() const { return m_foreColor; }
    Color GetBackgroundColor() const { return m_backColor; }

private:
    HatchStyle m_style;
    Color m_foreColor;
    Color m_backColor;
};

// A brush whose pattern is placed by its own matrix, before the world transform.
class TransformedBrush : public Brush
{
public:
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    const Matrix& GetTransform() const { return m_transform; }
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrder::Prepend);
    Status TranslateTransform(float dx, float dy, MatrixOrder order = MatrixOrder::Prepend);
    Status ScaleTransform(float sx, float sy, MatrixOrder order = MatrixOrder::Prepend);
    Status RotateTransform(float angle, MatrixOrder order = MatrixOrder::Prepend);

protected:
    TransformedBrush() = default;
    TransformedBrush(const TransformedBrush&) = default;
    TransformedBrush& operator=(const TransformedBrush&) = default;

private:
    // Applies the change to a copy and keeps it only while the matrix stays invertible.
    template <typename Change> Status ChangeTransform(Change change);

    Matrix m_transform;
};

} // namespace platform
