/*
 * Turns pairs of acceleration and magnetic field samples into a smoothed heading and two tilts.
 * Add takes the tilts from the direction of the acceleration, rotates the field by them and hands
 * two of its components to HeadingFromField. The result joins a history whose mean gives the
 * angles answered. The next call measures its heading against that mean to detect a wrap, so
 * samples must arrive in order.
 */
#include "hardware/phidgets/SpatialOrientation.h"

#include <cmath>

namespace
{

// Fractions of the same rounded kFullTurn (4 x 1.570795 = 6.28318), so they must change together.
constexpr double kHalfTurn = 3.14159;
constexpr double kQuarterTurn = 1.570795;
constexpr double kThreeQuarterTurn = 4.712385;
// A heading further than this from the average has wrapped.
constexpr double kWrapDistance = 2.0;

Matrix3 Rows(const Vec3& first, const Vec3& second, const Vec3& third)
{
    Matrix3 matrix;
    matrix.m[0] = {first.x, first.y, first.z};
    matrix.m[1] = {second.x, second.y, second.z};
    matrix.m[2] = {third.x, third.y, third.z};
    return matrix;
}

} // namespace

// A zero vector divides 0 by 0 and comes back as NaNs, which Add tests for.
Vec3 Normalised(const Vec3& vector)
{
    double length = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    return {vector.x / length, vector.y / length, vector.z / length};
}

Matrix3 Product(const Matrix3& b, const Matrix3& a)
{
    Matrix3 product;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                product.m[row][column] += b.m[row][k] * a.m[k][column];
    return product;
}

Vec3 TransposedProduct(const Matrix3& m, const Vec3& v)
{
    const double in[3] = {v.x, v.y, v.z};
    double out[3] = {};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out[column] += m.m[row][column] * in[row];
    return {out[0], out[1], out[2]};
}

// An arctangent spans only half a turn, so the signs choose the offset: (-1, 1) gives 0.785 and
// (1, 1) gives 6.283 - 0.785 = 5.498. A zero z is answered apart to avoid the division.
double HeadingFromField(double x, double z)
{
    if (z < 0)
        return kHalfTurn - std::atan(x / z);
    if (z > 0 && x < 0)
        return -std::atan(x / z);
    if (z > 0 && x > 0)
        return CSpatialOrientation::kFullTurn - std::atan(x / z);
    if (z == 0 && x < 0)
        return kQuarterTurn;
    if (z == 0 && x > 0)
        return kThreeQuarterTurn;
    return 0;
}

const CSpatialOrientation::Angles& CSpatialOrientation::Add(const Vec3& acceleration,
                                                            const Vec3& magneticField)
{
    // The board's axes: x and y lie flat, z points up.
    Vec3 down = Normalised({acceleration.x, acceleration.z, acceleration.y});
    if (!std::isfinite(down.x) || !std::isfinite(down.y) || !std::isfinite(down.z))
        return m_angles;
    double tiltA = std::asin(down.x);
    double tiltB = std::asin(down.z);
    bool upsideDown = down.y < 0;
    if (upsideDown)
    {
        tiltA = -tiltA;
        tiltB = -tiltB;
    }

    Matrix3 rotateA = Rows({std::cos(tiltA), std::sin(tiltA), 0},
                           {-std::sin(tiltA), std::cos(tiltA), 0}, {0, 0, 1});
    Matrix3 rotateB = Rows({1, 0, 0}, {0, std::cos(tiltB), std::sin(tiltB)},
                           {0, -std::sin(tiltB), std::cos(tiltB)});
    // On a level board both matrices are the identity, so a field of (1, 0, 0) reaches
    // HeadingFromField as (-1, 0) and gives a quarter turn.
    Vec3 field = TransposedProduct(Product(rotateB, rotateA),
                                   {magneticField.x, magneticField.z, -magneticField.y});
    double heading = HeadingFromField(-field.x, -field.z);
    // Mirrors the heading within the turn: 1.0 becomes 5.283.
    if (upsideDown)
        heading = std::fabs(heading - kFullTurn);

    // A wrapped heading moves the history a full turn toward it.
    if (std::fabs(heading - m_meanHeading) > kWrapDistance)
    {
        // With a mean of 6.2 and a heading of 0.1, samples near 6.2 move to about -0.08, so the
        // mean can leave the range of 0 to a full turn.
        double shift = heading > m_meanHeading ? kFullTurn : -kFullTurn;
        for (Sample& sample : m_history)
            sample.heading += shift;
    }
    m_history.push_back({heading, tiltA, tiltB});
    if (m_history.size() > kHistorySize)
        m_history.pop_front();

    Sample sum{0, 0, 0};
    for (const Sample& sample : m_history)
    {
        sum.heading += sample.heading;
        sum.tiltA += sample.tiltA;
        sum.tiltB += sample.tiltB;
    }
    // At least 1, because the new sample has just been added.
    double count = static_cast<double>(m_history.size());
    m_meanHeading = sum.heading / count;
    m_angles.tiltA = static_cast<float>(sum.tiltA / count * kDegreesPerRadian);
    m_angles.tiltB = static_cast<float>(sum.tiltB / count * kDegreesPerRadian);
    m_angles.heading = static_cast<float>(m_meanHeading * kDegreesPerRadian);
    return m_angles;
}
