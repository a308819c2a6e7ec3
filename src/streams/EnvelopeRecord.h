#pragma once
// What an envelope component of a poly section publishes to the poly sound processes: where
// its per-lane stage value and its fast-release request lie in the data block (-1 while
// unknown or absent) and whether a voice must wait for this envelope's release to end (the
// hold input's last value).
//
// Stage values: 1 starts the attack, 4 and above mean release, 4.5 and above an ended release.

#include <cstdint>

struct EnvelopeRecord
{
    int32_t stageOffset = -1;
    // Marked with all ones in a lane whose voice is updated with velocity 0 (a steal).
    int32_t fastReleaseOffset = -1;
    // The lane may be freed only after this envelope's release has ended.
    bool hold = false;
};
