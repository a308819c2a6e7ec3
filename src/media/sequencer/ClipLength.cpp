/*
 * Keeps one stored number in the clip's own unit and converts when the other unit is asked for or
 * set. A clip of 2 beats at 24000 samples per beat reads as 48000 samples, and SetSamples(12000)
 * on it stores 0.5.
 */
#include "media/sequencer/ClipLength.h"

namespace
{

// The comparison is exact, so even a rounding difference counts as a change.
bool Store(double& value, double newValue)
{
    if (value == newValue)
        return false;
    value = newValue;
    return true;
}

} // namespace

double ClipLength::InBeats(double samplesPerBeat) const
{
    if (unit != kSamples)
        return value;
    return samplesPerBeat > 0.0 ? value / samplesPerBeat : 0.0;
}

double ClipLength::InSamples(double samplesPerBeat) const
{
    if (unit == kSamples)
        return value;
    return samplesPerBeat > 0.0 ? value * samplesPerBeat : 0.0;
}

bool ClipLength::SetBeats(double beats, double samplesPerBeat)
{
    if (unit != kSamples)
        return Store(value, beats);
    return Store(value, samplesPerBeat > 0.0 ? beats * samplesPerBeat : 0.0);
}

bool ClipLength::SetSamples(double samples, double samplesPerBeat)
{
    if (unit == kSamples)
        return Store(value, samples);
    return Store(value, samplesPerBeat > 0.0 ? samples / samplesPerBeat : 0.0);
}
