// Sizes and coordinates read from a stored schematic: numbers beyond any schematic's extent
// are clamped, values that are no numbers are damage.

#include "graph/StoredGeometry.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{

// Writes one value through a storing archive and hands back the file rewound to its start. Without
// the rewind a loading archive would begin behind the value instead of on it. The template
// parameter decides the stored type, so callers pass exactly a float or an int32_t.
template <typename T> platform::MemFile Stored(T value)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    out << value;
    file.SeekToBegin();
    return file;
}

} // namespace

TEST(StoredGeometry, FiniteValuesAreClampedToTheExtent)
{
    struct Case
    {
        float stored;
        float read;
    };
    // The first two pairs lie inside the extent and must come back bit for bit; the other three
    // lie beyond it and must come back as the limit with their own sign.
    const Case cases[] = {
        {12.5f, 12.5f},
        {-3.0f, -3.0f},
        {1e30f, kMaxStoredGridExtent},
        {-4294967296.0f, -kMaxStoredGridExtent},
        {std::numeric_limits<float>::max(), kMaxStoredGridExtent},
    };
    for (const Case& c : cases)
    {
        platform::MemFile file = Stored(c.stored);
        platform::Archive in(file, platform::Archive::kLoad);
        EXPECT_EQ(ReadStoredGridValue(in), c.read) << c.stored;
    }
}

TEST(StoredGeometry, IntegersAreClampedToTheExtent)
{
    // Both ends of the 32-bit range are stored as well, since they are the largest distances a
    // file can hold.
    for (int32_t stored :
         {0, 7, -7, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
    {
        platform::MemFile file = Stored(stored);
        platform::Archive in(file, platform::Archive::kLoad);
        const int32_t read = ReadStoredGridInt(in);
        EXPECT_LE(std::abs(read), int32_t(kMaxStoredGridExtent)) << stored;
        // The stored value is widened to 64 bits first, because the magnitude of the smallest
        // int32_t does not fit in an int32_t. Only values inside the extent must come back
        // unchanged.
        if (std::abs(int64_t(stored)) <= int64_t(kMaxStoredGridExtent))
        {
            EXPECT_EQ(read, stored);
        }
    }
}

TEST(StoredGeometry, ValuesThatAreNoNumbersAreFileCorrupted)
{
    for (float stored :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
    {
        // Each reader gets a file of its own, as reading moves the position past the value.
        platform::MemFile value = Stored(stored);
        platform::Archive in(value, platform::Archive::kLoad);
        EXPECT_THROW(ReadStoredGridValue(in), platform::ArchiveException) << stored;
        platform::MemFile zoom = Stored(stored);
        platform::Archive zoomIn(zoom, platform::Archive::kLoad);
        EXPECT_THROW(ReadStoredZoom(zoomIn), platform::ArchiveException) << stored;
    }
}

// Above the zoom strip's range and never below the least zoom a view sets: a view divides by
// it and clamps its scroll position to a multiple of it.
TEST(StoredGeometry, ZoomIsKeptBetweenOneAndFarAboveTheZoomStrip)
{
    // Each pair is the stored zoom and the zoom read. Everything below 1 becomes 1, including both
    // zeros and negative values: 0.5 gives 1, while 12.5 passes unchanged.
    const std::pair<float, float> cases[] = {
        {1e9f, kMaxStoredZoom}, {12.5f, 12.5f}, {1.0f, 1.0f},   {0.5f, 1.0f},
        {0.0f, 1.0f},           {-0.0f, 1.0f},  {-1024.0f, 1.0f}, {-1e9f, 1.0f},
    };
    for (const auto& [stored, read] : cases)
    {
        platform::MemFile file = Stored(stored);
        platform::Archive in(file, platform::Archive::kLoad);
        EXPECT_EQ(ReadStoredZoom(in), read) << stored;
    }
    // The limiting function on its own turns NaN into 1, whereas reading a stored NaN zoom throws.
    EXPECT_EQ(LimitStoredZoom(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}
