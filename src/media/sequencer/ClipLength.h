#pragma once
// The length of a clip or the natural length of a medium, in samples (unit 0) or beats (unit
// 1). Conversions take samples per beat; a value not above 0 converts to 0.

#include <cstdint>

struct ClipLength
{
    static constexpr int32_t kSamples = 0;
    static constexpr int32_t kBeats = 1;

    int32_t unit = kBeats;
    double value = 0.0;

    double InBeats(double samplesPerBeat) const;
    double InSamples(double samplesPerBeat) const;
    // Each true when the stored value changed.
    bool SetBeats(double beats, double samplesPerBeat);
    bool SetSamples(double samples, double samplesPerBeat);
};
