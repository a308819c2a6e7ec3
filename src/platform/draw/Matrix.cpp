/*
 * Keeps an affine transform as six floats in the order m11, m12, m21, m22, dx, dy, and composes,
 * inverts and applies it. The operations that build on the current matrix pass a six-element step
 * to Combine, which multiplies it in through Product on the side the order asks for. New elements
 * are worked out aside and stored once the checks pass, so a refused call leaves the old ones in
 * place. The arithmetic runs in double and is narrowed to float at the end.
 */
#include "platform/draw/Matrix.h"

#include "platform/draw/detail/PathGeometry.h"

#include <cmath>
#include <numbers>

namespace platform
{

namespace
{

// Below this a determinant counts as zero: the inverse would overflow or lose all precision.
constexpr double kSingularDeterminant = 1e-12;

} // namespace

// SetElements refuses non-finite input, which leaves the identity from the member initializer and
// records InvalidParameter.
Matrix::Matrix(float m11, float m12, float m21, float m22, float dx, float dy)
{
    SetElements(m11, m12, m21, m22, dx, dy);
}

Matrix::Matrix(const RectF& rect, const PointF* points)
{
    // The array must hold three points. Zero sides are refused because the code below divides by
    // them; after a refusal the matrix is still the identity.
    if (points == nullptr || !(rect.Width != 0) || !(rect.Height != 0) ||
        !detail::FiniteValues({rect.X, rect.Y, rect.Width, rect.Height, points[0].X, points[0].Y,
                               points[1].X, points[1].Y, points[2].X, points[2].Y}))
    {
        SetStatus(InvalidParameter);
        return;
    }
    // Unit square to the parallelogram, after the rectangle to the unit square.
    const double m11 = (double(points[1].X) - points[0].X) / rect.Width;
    const double m12 = (double(points[1].Y) - points[0].Y) / rect.Width;
    const double m21 = (double(points[2].X) - points[0].X) / rect.Height;
    const double m22 = (double(points[2].Y) - points[0].Y) / rect.Height;
    // The offset is what brings the rectangle's own corner to points[0]. With the rectangle {10,
    // 20, 100, 50} and the points (0, 0), (200, 0), (0, 50), m11 is 2, m22 is 1 and the offset is
    // (-20, -20), so (10, 20) goes to (0, 0).
    m_elements = {float(m11),
                  float(m12),
                  float(m21),
                  float(m22),
                  float(points[0].X - rect.X * m11 - rect.Y * m21),
                  float(points[0].Y - rect.X * m12 - rect.Y * m22)};
}

// The caller's array must have room for six floats, since no length is passed in.
Status Matrix::GetElements(float* elements) const
{
    if (elements == nullptr)
        return SetStatus(InvalidParameter);
    for (size_t i = 0; i < m_elements.size(); ++i)
        elements[i] = m_elements[i];
    return Ok;
}

Status Matrix::SetElements(float m11, float m12, float m21, float m22, float dx, float dy)
{
    if (!detail::FiniteValues({m11, m12, m21, m22, dx, dy}))
        return SetStatus(InvalidParameter);
    m_elements = {m11, m12, m21, m22, dx, dy};
    return Ok;
}

Status Matrix::Reset()
{
    m_elements = {1, 0, 0, 1, 0, 0};
    return Ok;
}

std::array<float, 6> Matrix::Product(const std::array<float, 6>& a, const std::array<float, 6>& b)
{
    const double a11 = a[0], a12 = a[1], a21 = a[2], a22 = a[3], ax = a[4], ay = a[5];
    const double b11 = b[0], b12 = b[1], b21 = b[2], b22 = b[3], bx = b[4], by = b[5];
    // The third column is implied as 0, 0, 1, so the offset of a runs through the linear part of b
    // before b's own offset is added.
    return {float(a11 * b11 + a12 * b21),    float(a11 * b12 + a12 * b22),
            float(a21 * b11 + a22 * b21),    float(a21 * b12 + a22 * b22),
            float(ax * b11 + ay * b21 + bx), float(ax * b12 + ay * b22 + by)};
}

Status Matrix::Combine(const std::array<float, 6>& operation, MatrixOrder order)
{
    for (float value : operation)
        if (!std::isfinite(value))
            return SetStatus(InvalidParameter);
    // With a matrix that scales by 2 and a translation of 10, Append gives x' = 2x + 10 and
    // Prepend gives 2(x + 10) = 2x + 20. The result is a separate array, so a matrix can be
    // multiplied by itself.
    std::array<float, 6> result = order == MatrixOrder::Append ? Product(m_elements, operation)
                                                               : Product(operation, m_elements);
    // Finite factors can still leave the float range: scaling by 1e30 twice would need 1e60.
    for (float value : result)
        if (!std::isfinite(value))
            return SetStatus(ValueOverflow);
    m_elements = result;
    return Ok;
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (matrix == nullptr)
        return SetStatus(InvalidParameter);
    return Combine(matrix->m_elements, order);
}

Status Matrix::Translate(float offsetX, float offsetY, MatrixOrder order)
{
    return Combine({1, 0, 0, 1, offsetX, offsetY}, order);
}

Status Matrix::Scale(float scaleX, float scaleY, MatrixOrder order)
{
    return Combine({scaleX, 0, 0, scaleY, 0, 0}, order);
}

Status Matrix::Rotate(float angle, MatrixOrder order)
{
    if (!std::isfinite(angle))
        return SetStatus(InvalidParameter);
    // Dropping whole turns first keeps the radians small, so large angles lose less precision.
    const double radians = std::fmod(double(angle), 360.0) * std::numbers::pi / 180.0;
    // Exact values at the quarter turns keep rotated rectangles on whole pixels.
    double cosine = std::cos(radians), sine = std::sin(radians);
    if (std::fmod(double(angle), 90.0) == 0)
    {
        // At 90 degrees the computed cosine is a tiny non-zero number; rounding makes the elements
        // exactly 0, 1, -1, 0, which takes (1, 0) to (0, 1).
        cosine = std::round(cosine);
        sine = std::round(sine);
    }
    return Combine({float(cosine), float(sine), float(-sine), float(cosine), 0, 0}, order);
}

Status Matrix::RotateAt(float angle, const PointF& center, MatrixOrder order)
{
    // Moves the centre to the origin, turns, and moves it back. With centre (10, 0) and 90
    // degrees, (11, 0) becomes (1, 0), then (0, 1), then (10, 1).
    Matrix rotation;
    rotation.Translate(-center.X, -center.Y);
    rotation.Rotate(angle, MatrixOrder::Append);
    rotation.Translate(center.X, center.Y, MatrixOrder::Append);
    // One check covers the three steps, because a step that succeeds does not write the status and
    // so cannot hide an earlier failure. An overflow inside them is reported as InvalidParameter
    // too.
    if (rotation.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    return Combine(rotation.m_elements, order);
}

Status Matrix::Shear(float shearX, float shearY, MatrixOrder order)
{
    // This gives x' = x + shearX * y and y' = shearY * x + y.
    return Combine({1, shearY, shearX, 1, 0, 0}, order);
}

bool Matrix::IsFinite() const
{
    for (float value : m_elements)
        if (!std::isfinite(value))
            return false;
    return true;
}

bool Matrix::IsInvertible() const
{
    const double determinant =
        double(m_elements[0]) * m_elements[3] - double(m_elements[1]) * m_elements[2];
    return IsFinite() && std::isfinite(determinant) &&
           std::fabs(determinant) > kSingularDeterminant;
}

// The comparison is exact, so a rotation undone by its opposite may miss the identity by a
// rounding error.
bool Matrix::IsIdentity() const
{
    return m_elements == std::array<float, 6>{1, 0, 0, 1, 0, 0};
}

Status Matrix::Invert()
{
    if (!IsInvertible())
        return SetStatus(InvalidParameter);
    const double m11 = m_elements[0], m12 = m_elements[1], m21 = m_elements[2], m22 = m_elements[3],
                 dx = m_elements[4], dy = m_elements[5];
    const double determinant = m11 * m22 - m12 * m21;
    // The swapped and negated linear part is divided by the determinant, and the offset is the old
    // one run backwards through it. For {2, 0, 0, 4, 10, 20} the determinant is 8 and the inverse
    // is {0.5, 0, 0, 0.25, -5, -5}, which takes (12, 24) back to (1, 1).
    const std::array<float, 6> inverse{float(m22 / determinant),
                                       float(-m12 / determinant),
                                       float(-m21 / determinant),
                                       float(m11 / determinant),
                                       float((m21 * dy - m22 * dx) / determinant),
                                       float((m12 * dx - m11 * dy) / determinant)};
    for (float value : inverse)
        if (!std::isfinite(value))
            return SetStatus(ValueOverflow);
    m_elements = inverse;
    return Ok;
}

PointF Matrix::Transform(PointF point) const
{
    const double x = point.X, y = point.Y;
    return {float(x * m_elements[0] + y * m_elements[2] + m_elements[4]),
            float(x * m_elements[1] + y * m_elements[3] + m_elements[5])};
}

// Points are overwritten in place. A count of 0 succeeds, but a null array is refused even then.
Status Matrix::TransformPoints(PointF* points, int count) const
{
    if (points == nullptr || count < 0)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < count; ++i)
        points[i] = Transform(points[i]);
    return Ok;
}

// For directions and sizes: under a pure translation the values come back unchanged.
Status Matrix::TransformVectors(PointF* points, int count) const
{
    if (points == nullptr || count < 0)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < count; ++i)
    {
        const double x = points[i].X, y = points[i].Y;
        points[i] = {float(x * m_elements[0] + y * m_elements[2]),
                     float(x * m_elements[1] + y * m_elements[3])};
    }
    return Ok;
}

} // namespace platform
