#pragma once
// The spatial sensor's orientation: a tilt-compensated compass heading and two tilt angles
// from each sample of acceleration and magnetic field, averaged over the last 20 samples. The
// heading's history is shifted by a full turn whenever the heading wraps, so that its average
// never passes through the opposite side.

#include <array>
#include <deque>

struct Vec3
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// Nine values, row by row.
struct Matrix3
{
    std::array<std::array<double, 3>, 3> m{};
};

// The vector divided by its Euclidean length.
Vec3 Normalised(const Vec3& vector);
// P = B * A.
Matrix3 Product(const Matrix3& b, const Matrix3& a);
// h = M transposed * v.
Vec3 TransposedProduct(const Matrix3& m, const Vec3& v);

// The heading in radians from the two horizontal components of the tilt-compensated field.
double HeadingFromField(double x, double z);

class CSpatialOrientation
{
public:
    static constexpr size_t kHistorySize = 20;
    // Radians to degrees, as 180 / 3.14159.
    static constexpr double kDegreesPerRadian = 57.295827908797776;
    static constexpr double kFullTurn = 6.28318;

    struct Angles
    {
        // Degrees.
        float tiltA = 0;
        float tiltB = 0;
        float heading = 0;
    };

    // Adds one sample and answers the averaged angles. A sample without a finite, non-zero
    // acceleration gives no direction: it leaves the history and the averages as they were.
    const Angles& Add(const Vec3& acceleration, const Vec3& magneticField);
    const Angles& GetAngles() const { return m_angles; }
    size_t GetHistoryLength() const { return m_history.size(); }
    double GetMeanHeading() const { return m_meanHeading; }

private:
    struct Sample
    {
        double heading;
        double tiltA;
        double tiltB;
    };

    std::deque<Sample> m_history;
    double m_meanHeading = 0;
    Angles m_angles;
};
