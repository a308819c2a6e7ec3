#pragma once
// A 3 x 2 affine matrix of the 2-D drawing API. Points are row vectors multiplied from the
// left: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy. Prepend puts a new operation before
// the matrix (it acts first on points), Append after it.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Status.h"

#include <array>
#include <memory>

namespace platform
{

class Matrix : public StatusHolder
{
public:
    // The identity.
    Matrix() = default;
    Matrix(float m11, float m12, float m21, float m22, float dx, float dy);
    // The matrix that maps the rectangle onto the parallelogram of three points: its upper
    // left, upper right and lower left corners.
    Matrix(const RectF& rect, const PointF* points);

    std::unique_ptr<Matrix> Clone() const { return std::make_unique<Matrix>(*this); }

    Status GetElements(float* elements) const;
    std::array<float, 6> GetElements() const { return m_elements; }
    Status SetElements(float m11, float m12, float m21, float m22, float dx, float dy);
    float OffsetX() const { return m_elements[4]; }
    float OffsetY() const { return m_elements[5]; }
    Status Reset();

    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrder::Prepend);
    Status Translate(float offsetX, float offsetY, MatrixOrder order = MatrixOrder::Prepend);
    Status Scale(float scaleX, float scaleY, MatrixOrder order = MatrixOrder::Prepend);
    // Degrees, clockwise on a y-down surface.
    Status Rotate(float angle, MatrixOrder order = MatrixOrder::Prepend);
    Status RotateAt(float angle, const PointF& center, MatrixOrder order = MatrixOrder::Prepend);
    Status Shear(float shearX, float shearY, MatrixOrder order = MatrixOrder::Prepend);
    // InvalidParameter, and no change, for a matrix that has no inverse.
    Status Invert();

    Status TransformPoints(PointF* points, int count = 1) const;
    // Without the translation.
    Status TransformVectors(PointF* points, int count = 1) const;
    PointF Transform(PointF point) const;

    // Finite elements and a determinant far enough from zero to invert.
    bool IsInvertible() const;
    bool IsIdentity() const;
    bool IsFinite() const;
    bool Equals(const Matrix* matrix) const { return matrix != nullptr && *this == *matrix; }
    bool operator==(const Matrix& other) const { return m_elements == other.m_elements; }

private:
    // The product a x b (a acts first).
    static std::array<float, 6> Product(const std::array<float, 6>& a,
                                        const std::array<float, 6>& b);
    Status Combine(const std::array<float, 6>& operation, MatrixOrder order);

    std::array<float, 6> m_elements{1, 0, 0, 1, 0, 0};
};

} // namespace platform
