/*
 * Checks numbers read from a stored schematic before layout code uses them. Each reader consumes
 * its value from the archive first, so calls must follow the stored order. Finiteness is tested
 * before clamping because std::clamp would let a NaN through.
 */
#include "graph/StoredGeometry.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cmath>

float ClampStoredGridValue(float value)
{
    if (!std::isfinite(value))
        platform::ThrowFileCorrupted();
    return std::clamp(value, -kMaxStoredGridExtent, kMaxStoredGridExtent);
}

int32_t ClampStoredGridValue(int32_t value)
{
    // The extent is the whole number 16384, so the cast is exact and negating it cannot overflow.
    constexpr auto kLimit = static_cast<int32_t>(kMaxStoredGridExtent);
    return std::clamp(value, -kLimit, kLimit);
}

float ReadStoredGridValue(platform::Archive& archive)
{
    return ClampStoredGridValue(archive.Get<float>());
}

int32_t ReadStoredGridInt(platform::Archive& archive)
{
    return ClampStoredGridValue(archive.Get<int32_t>());
}

platform::RectF ReadStoredGridRect(platform::Archive& archive)
{
    platform::RectF rect;
    rect.X = ReadStoredGridValue(archive);
    rect.Y = ReadStoredGridValue(archive);
    rect.Width = ReadStoredGridValue(archive);
    rect.Height = ReadStoredGridValue(archive);
    return rect;
}

float LimitStoredZoom(float zoom)
{
    // Only NaN needs this case: infinities clamp normally, to kMaxStoredZoom or to 1.
    if (std::isnan(zoom))
        return 1.0f;
    return std::clamp(zoom, 1.0f, kMaxStoredZoom);
}

float ReadStoredViewOrigin(platform::Archive& archive, float zoom)
{
    const float value = archive.Get<float>();
    if (!std::isfinite(value))
        platform::ThrowFileCorrupted();
    // At zoom 2 the limit is 16384 x 2 = 32768 pixels; a zoom below 1 counts as 1.
    const float limit = kMaxStoredGridExtent * LimitStoredZoom(zoom);
    return std::clamp(value, -limit, limit);
}

float ReadStoredZoom(platform::Archive& archive)
{
    const float zoom = archive.Get<float>();
    if (!std::isfinite(zoom))
        platform::ThrowFileCorrupted();
    return LimitStoredZoom(zoom);
}
