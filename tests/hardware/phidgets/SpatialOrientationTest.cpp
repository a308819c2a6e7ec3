// The spatial sensor's orientation maths on its own: the vector and matrix helpers, the
// heading table, tilt and heading against the formulas in double precision, the averaging
// window and the unwrapping of the heading across a full turn.
#include "hardware/phidgets/SpatialOrientation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double kTurn = CSpatialOrientation::kFullTurn;
constexpr double kToDegrees = CSpatialOrientation::kDegreesPerRadian;

// Tilt A, tilt B and heading in radians of one sample, written out term by term.
struct Reference
{
    double tiltA;
    double tiltB;
    double heading;
};

Reference Reckon(double ax, double ay, double az, double mx, double my, double mz)
{
    double length = std::sqrt(ax * ax + ay * ay + az * az);
    double p = ax / length, q = az / length, r = ay / length;
    double a = std::asin(p), b = std::asin(r);
    if (q < 0)
    {
        a = -a;
        b = -b;
    }
    // M = RB * RA; h = M^T v with v = (mx, mz, -my).
    double m[3][3] = {{std::cos(a), std::sin(a), 0},
                      {-std::cos(b) * std::sin(a), std::cos(b) * std::cos(a), std::sin(b)},
                      {std::sin(b) * std::sin(a), -std::sin(b) * std::cos(a), std::cos(b)}};
    double v[3] = {mx, mz, -my};
    double h0 = m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2];
    double h2 = m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2];
    double x = -h0, z = -h2;
    double heading = 0;
    if (z < 0)
        heading = 3.14159 - std::atan(x / z);
    else if (z > 0 && x < 0)
        heading = -std::atan(x / z);
    else if (z > 0 && x > 0)
        heading = 6.28318 - std::atan(x / z);
    else if (z == 0 && x < 0)
        heading = 1.570795;
    else if (z == 0 && x > 0)
        heading = 4.712385;
    if (q < 0)
        heading = std::fabs(heading - 6.28318);
    return {a, b, heading};
}

TEST(SpatialOrientation, VectorAndMatrixHelpers)
{
    Vec3 unit = Normalised({3, 0, 4});
    EXPECT_DOUBLE_EQ(unit.x, 0.6);
    EXPECT_DOUBLE_EQ(unit.y, 0);
    EXPECT_DOUBLE_EQ(unit.z, 0.8);

    Matrix3 a;
    Matrix3 b;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            a.m[row][column] = row * 3 + column + 1;
            b.m[row][column] = (row == column) ? 2 : (row < column ? 1 : 0);
        }
    Matrix3 p = Product(b, a);
    // Row 0 of b is (2, 1, 1): 2 * row 0 of a + row 1 + row 2.
    EXPECT_DOUBLE_EQ(p.m[0][0], 2 * 1 + 4 + 7);
    EXPECT_DOUBLE_EQ(p.m[1][2], 2 * 6 + 9);
    EXPECT_DOUBLE_EQ(p.m[2][1], 2 * 8);

    Vec3 h = TransposedProduct(a, {1, 0, -1});
    EXPECT_DOUBLE_EQ(h.x, 1 - 7);
    EXPECT_DOUBLE_EQ(h.y, 2 - 8);
    EXPECT_DOUBLE_EQ(h.z, 3 - 9);
}

TEST(SpatialOrientation, TheHeadingTableCoversEveryCase)
{
    const struct
    {
        double x, z, heading;
    } cases[] = {
        {1, -1, 3.14159 + std::atan(1.0)},
        {-1, 1, std::atan(1.0)},
        {1, 1, 6.28318 - std::atan(1.0)},
        {-1, 0, 1.570795},
        {1, 0, 4.712385},
        {0, 0, 0},
        {0, 1, 0},
        {0, -2, 3.14159},
        {NAN, 1, 0},
        {1, NAN, 0},
    };
    for (const auto& entry : cases)
        EXPECT_DOUBLE_EQ(HeadingFromField(entry.x, entry.z), entry.heading)
            << entry.x << ", " << entry.z;
}

TEST(SpatialOrientation, OneSampleFollowsTheFormulas)
{
    const double samples[][6] = {
        {0.1, -0.2, 0.97, 0.3, 0.1, -0.4},  {0.5, 0.3, 0.8, -0.2, 0.25, 0.1},
        {-0.3, 0.1, -0.9, 0.4, -0.3, 0.2},  {0.0, 0.0, 1.0, 0.2, -0.1, 0.5},
        {0.7, -0.7, 0.1, -0.05, 0.02, 0.3}, {0.2, 0.2, -0.95, -0.3, -0.3, -0.1},
    };
    for (const auto& s : samples)
    {
        CSpatialOrientation orientation;
        const auto& angles = orientation.Add({s[0], s[1], s[2]}, {s[3], s[4], s[5]});
        Reference expected = Reckon(s[0], s[1], s[2], s[3], s[4], s[5]);
        EXPECT_FLOAT_EQ(angles.tiltA, float(expected.tiltA * kToDegrees));
        EXPECT_FLOAT_EQ(angles.tiltB, float(expected.tiltB * kToDegrees));
        EXPECT_FLOAT_EQ(angles.heading, float(expected.heading * kToDegrees));
        EXPECT_DOUBLE_EQ(orientation.GetMeanHeading(), expected.heading);
    }
}

TEST(SpatialOrientation, FlatWithTheFieldBehindPointsSouth)
{
    CSpatialOrientation south;
    // Flat: h = (mx, mz, -my); the first component 0, the third positive.
    EXPECT_FLOAT_EQ(south.Add({0, 0, 1}, {0, -1, 0}).heading, float(3.14159 * kToDegrees));
    CSpatialOrientation north;
    EXPECT_FLOAT_EQ(north.Add({0, 0, 1}, {0, 1, 0}).heading, 0.0f);
}

TEST(SpatialOrientation, TheAveragesRunOverTheLastTwentySamples)
{
    CSpatialOrientation orientation;
    // Tilt A of asin(0.6) for the first sample, 0 after it.
    orientation.Add({0.6, 0, 0.8}, {0, 1, 0});
    EXPECT_EQ(orientation.GetHistoryLength(), 1u);
    EXPECT_FLOAT_EQ(orientation.GetAngles().tiltA, float(std::asin(0.6) * kToDegrees));
    for (int sample = 2; sample <= 20; ++sample)
        orientation.Add({0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(orientation.GetHistoryLength(), 20u);
    EXPECT_FLOAT_EQ(orientation.GetAngles().tiltA, float(std::asin(0.6) / 20 * kToDegrees));
    // The 21st drops the first.
    orientation.Add({0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(orientation.GetHistoryLength(), 20u);
    EXPECT_FLOAT_EQ(orientation.GetAngles().tiltA, 0.0f);
}

// The field of a flat board turned to the heading (radians), as the formulas read it.
Vec3 FieldAt(double heading)
{
    // Flat: X = -mx and Z = my, so that the table gives the heading back.
    return {std::sin(heading), std::cos(heading), 0};
}

TEST(SpatialOrientation, TheHeadingAverageStaysNearTheTrueHeadingAcrossAFullTurn)
{
    CSpatialOrientation orientation;
    for (int step = 0; step <= 720; ++step)
    {
        // Two full turns in half-degree steps, starting at 300 degrees.
        double degrees = 300 + step * 0.5;
        orientation.Add({0, 0, 1}, FieldAt(degrees / kToDegrees));
        if (step < 20)
            continue;
        // The average lags the true heading by 19 / 2 steps of half a degree.
        double lag = 9.5 * 0.5;
        double shown = std::fmod(orientation.GetAngles().heading + 720.0, 360.0);
        double expected = std::fmod(degrees - lag, 360.0);
        double apart = std::fabs(shown - expected);
        EXPECT_LT(std::min(apart, 360 - apart), 0.2) << degrees;
    }
}

TEST(SpatialOrientation, CrossingNorthNeverShowsTheOppositeSide)
{
    CSpatialOrientation orientation;
    for (int sample = 0; sample < 20; ++sample)
        orientation.Add({0, 0, 1}, FieldAt(359 / kToDegrees));
    for (int sample = 0; sample < 20; ++sample)
    {
        float shown =
            std::fmod(orientation.Add({0, 0, 1}, FieldAt(1 / kToDegrees)).heading + 720.0f, 360.0f);
        EXPECT_TRUE(shown > 358 || shown < 2) << shown;
    }
    float last = orientation.GetAngles().heading;
    EXPECT_NEAR(last, 1.0, 0.01);
}

TEST(SpatialOrientation, ASampleWithoutAccelerationLeavesTheAverages)
{
    CSpatialOrientation orientation;
    orientation.Add({0.3, 0.1, 0.9}, {0.2, 0.4, -0.1});
    CSpatialOrientation::Angles before = orientation.GetAngles();
    for (const Vec3& acceleration : {Vec3{0, 0, 0}, Vec3{NAN, 0, 1}, Vec3{INFINITY, 0, 0}})
    {
        const auto& after = orientation.Add(acceleration, {0.2, 0.4, -0.1});
        EXPECT_EQ(after.tiltA, before.tiltA);
        EXPECT_EQ(after.tiltB, before.tiltB);
        EXPECT_EQ(after.heading, before.heading);
        EXPECT_EQ(orientation.GetHistoryLength(), 1u);
    }
    // The next real sample averages over two.
    orientation.Add({0.3, 0.1, 0.9}, {0.2, 0.4, -0.1});
    EXPECT_EQ(orientation.GetHistoryLength(), 2u);
    EXPECT_TRUE(std::isfinite(orientation.GetAngles().heading));
}

} // namespace
