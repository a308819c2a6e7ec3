#pragma once
// The time a connector or a link has been hovered, in seconds, as the window's hover timer
// counts it.

namespace hover_time
{

// Past an hour the time drops by half an hour: a whole number of the ring's two-second pulses,
// so the ring does not jump.
inline constexpr float kLimit = 3600;
inline constexpr float kDrop = 1800;

inline float Advance(float time, float seconds)
{
    time += seconds;
    if (time > kLimit)
        time -= kDrop;
    return time;
}

} // namespace hover_time
