#pragma once
// The band-limited sawtooth and triangle oscillators and their Double twins. They keep the
// phase as the sine oscillator does (frequency 1.0 is half the sample rate, phase offset in
// cycles, a rising sync edge restarts the phase at 0), but read a wave of the "sawtooth" or
// "triangle" set: wave w holds the harmonics 1 to w, and the oscillator picks the wave of
// 1 / frequency harmonics (at most 1023), so that none lies above half the sample rate. Two
// neighbouring samples of the wave are interpolated linearly. The float classes take the
// reciprocal approximately; the twins divide exactly.

#include "streams/primitives/InstStreamPrimitive.h"

enum class BandLimitedWave
{
    Sawtooth,
    Triangle,
};

const StreamPrimitiveCode& GetBandLimitedOscCode(BandLimitedWave wave, bool isDouble);
// The sawtooth of the float class, made under 27 also for its older ids 72, 157 and 196.
const StreamOperationFamily& GetOscSawFamily();

using CInstStreamOscSaw = CInstStreamOperation<&GetOscSawFamily>;
using CInstStreamOscSawDouble =
    CInstStreamFixedCode<1149, &GetBandLimitedOscCode, BandLimitedWave::Sawtooth, true>;
using CInstStreamOscTriangle =
    CInstStreamFixedCode<165, &GetBandLimitedOscCode, BandLimitedWave::Triangle, false>;
using CInstStreamOscTriangleDouble =
    CInstStreamFixedCode<1150, &GetBandLimitedOscCode, BandLimitedWave::Triangle, true>;
