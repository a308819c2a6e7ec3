/*
 * Implements brush copying, checked getters and the changes to a brush's pattern matrix. Setting,
 * multiplying, moving, scaling and turning the matrix all go through ChangeTransform, so one test
 * covers them; ResetTransform acts on the stored matrix directly. A refused change reports
 * InvalidParameter and leaves the matrix as it was.
 */
#include "platform/draw/Brush.h"

namespace platform
{

std::unique_ptr<Brush> SolidBrush::Clone() const
{
    return std::make_unique<SolidBrush>(*this);
}

Status SolidBrush::GetColor(Color* color) const
{
    if (color == nullptr)
        return SetStatus(InvalidParameter);
    *color = m_color;
    return Ok;
}

HatchBrush::HatchBrush(HatchStyle style, Color foreColor, Color backColor)
    : m_style(style), m_foreColor(foreColor), m_backColor(backColor)
{
    // Total, which is 53 and one past Max, is refused just like a negative value. The brush is
    // still built, with its colours and a valid style, so a caller learns of the bad argument from
    // the status.
    if (style < HatchStyle::Min || style > HatchStyle::Max)
    {
        m_style = HatchStyle::Horizontal;
        SetStatus(InvalidParameter);
    }
}

std::unique_ptr<Brush> HatchBrush::Clone() const
{
    return std::make_unique<HatchBrush>(*this);
}

template <typename Change> Status TransformedBrush::ChangeTransform(Change change)
{
    // The result is tested, not the arguments: scaling by 0 in x leaves a matrix without an
    // inverse, so the copy is dropped and m_transform keeps its value.
    Matrix changed = m_transform;
    if (change(changed) != Ok || !changed.IsInvertible())
        return SetStatus(InvalidParameter);
    m_transform = changed;
    return Ok;
}

Status TransformedBrush::SetTransform(const Matrix* matrix)
{
    // Checked before the lambda below dereferences the pointer.
    if (matrix == nullptr)
        return SetStatus(InvalidParameter);
    return ChangeTransform(
        [&](Matrix& m)
        {
            m = *matrix;
            return Ok;
        });
}

Status TransformedBrush::GetTransform(Matrix* matrix) const
{
    if (matrix == nullptr)
        return SetStatus(InvalidParameter);
    *matrix = m_transform;
    return Ok;
}

Status TransformedBrush::ResetTransform()
{
    return m_transform.Reset();
}

Status TransformedBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    return ChangeTransform([&](Matrix& m) { return m.Multiply(matrix, order); });
}

Status TransformedBrush::TranslateTransform(float dx, float dy, MatrixOrder order)
{
    return ChangeTransform([&](Matrix& m) { return m.Translate(dx, dy, order); });
}

Status TransformedBrush::ScaleTransform(float sx, float sy, MatrixOrder order)
{
    return ChangeTransform([&](Matrix& m) { return m.Scale(sx, sy, order); });
}

Status TransformedBrush::RotateTransform(float angle, MatrixOrder order)
{
    return ChangeTransform([&](Matrix& m) { return m.Rotate(angle, order); });
}

} // namespace platform
