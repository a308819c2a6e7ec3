/*
 * Checks the affine Matrix by sending points through it: the order of combined operations,
 * rotation, shear, inversion, and mapping a rectangle onto three corners. Refused operations are
 * checked for both the status they return and the elements they leave in place.
 */
#include "platform/draw/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Matrix;
using platform::MatrixOrder;
using platform::PointF;

namespace
{

void ExpectPoint(PointF actual, PointF expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-4f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f);
}

} // namespace

TEST(Matrix, PrependActsFirstAndAppendActsLast)
{
    Matrix prepended;
    prepended.Scale(2, 3);
    prepended.Translate(10, 20); // prepended: translate, then scale
    // ((1 + 10) * 2, (1 + 20) * 3) = (22, 63).
    ExpectPoint(prepended.Transform({1, 1}), {22, 63});

    Matrix appended;
    appended.Scale(2, 3);
    appended.Translate(10, 20, MatrixOrder::Append); // scale, then translate
    // (1 * 2 + 10, 1 * 3 + 20) = (12, 23).
    ExpectPoint(appended.Transform({1, 1}), {12, 23});
}

TEST(Matrix, RotationTurnsClockwiseOnAYDownSurface)
{
    Matrix matrix;
    matrix.Rotate(90);
    // With y pointing down, going from right to down is clockwise. This quarter turn is compared
    // with EXPECT_EQ, without the tolerance of ExpectPoint.
    EXPECT_EQ(matrix.Transform({1, 0}), (PointF{0, 1}));
    matrix.Reset();
    matrix.RotateAt(180, {5, 5});
    ExpectPoint(matrix.Transform({6, 5}), {4, 5});
}

TEST(Matrix, ShearAndVectorsIgnoreTheTranslation)
{
    Matrix matrix(1, 0, 0, 1, 100, 100);
    matrix.Shear(2, 0);
    PointF vector{1, 1};
    matrix.TransformVectors(&vector);
    // The shear gives x = 1 + 2 * 1 = 3. As a point, (1, 1) would also take the translation and
    // land at (103, 101).
    ExpectPoint(vector, {3, 1});
}

TEST(Matrix, InvertGivesTheInverseAndRefusesSingularMatrices)
{
    Matrix matrix(2, 1, 1, 3, 5, -7);
    Matrix inverse = matrix;
    ASSERT_EQ(inverse.Invert(), platform::Ok);
    // The matrix takes (3, 4) to (2 * 3 + 4 + 5, 3 + 3 * 4 - 7) = (15, 8), and the inverse has to
    // bring it back.
    ExpectPoint(inverse.Transform(matrix.Transform({3, 4})), {3, 4});

    // The determinant is 1 * 4 - 2 * 2 = 0.
    Matrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_EQ(singular.Invert(), platform::InvalidParameter);
    EXPECT_EQ(singular.GetElements(), (std::array<float, 6>{1, 2, 2, 4, 0, 0}));
    EXPECT_EQ(singular.GetLastStatus(), platform::InvalidParameter);
    EXPECT_EQ(singular.GetLastStatus(), platform::Ok) << "asking resets the status";
}

TEST(Matrix, NonFiniteValuesAreRefusedAndLeaveTheMatrixAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix matrix;
    EXPECT_EQ(matrix.Translate(nan, 0), platform::InvalidParameter);
    EXPECT_EQ(matrix.SetElements(1, 0, 0, std::numeric_limits<float>::infinity(), 0, 0),
              platform::InvalidParameter);
    EXPECT_EQ(matrix.Rotate(nan), platform::InvalidParameter);
    EXPECT_EQ(matrix.Scale(1e30f, 1e30f), platform::Ok);
    // The product would be 1e60, beyond the float limit of about 3.4e38, so the first scale stays.
    EXPECT_EQ(matrix.Scale(1e30f, 1e30f), platform::ValueOverflow);
    EXPECT_EQ(matrix.GetElements()[0], 1e30f);
}

TEST(Matrix, ARectangleMapsOntoItsParallelogram)
{
    const PointF corners[] = {{10, 10}, {30, 10}, {10, 50}};
    // The corners are top left, top right and bottom left. Both axes scale by 10, as 20 / 2 and 40
    // / 4, and the offset is 10; the fourth corner follows as (30, 50).
    Matrix matrix({0, 0, 2, 4}, corners);
    ExpectPoint(matrix.Transform({2, 4}), {30, 50});
    ExpectPoint(matrix.Transform({1, 0}), {20, 10});
}
