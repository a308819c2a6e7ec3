#pragma once
// Pitch (semitones, 69 = 440 Hz) to the oscillators' frequency unit (1.0 = half the sample
// rate), per sample and lane, without a library power function. The float class splits the
// exponent into a power of two made from its bits and a polynomial for 2 to the fraction; the
// Double twin sums the exponential series to its twelfth term around pitch 57, so it is exact
// there and drifts slowly away from it.
//
// The rate-dependent factor (880 / rate in four float lanes, or 440 / rate in two double lanes)
// lives in a block of each instance, written from its own engine's sample rate: instances in
// engines at different rates each keep their own.

#include "streams/primitives/InstStreamRatePrimitive.h"

const StreamPrimitiveCode& GetPitchToFreqCode(bool isDouble);

class CInstStreamPitchToFreqBase : public CInstStreamRatePrimitive
{
public:
    CInstStreamPitchToFreqBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                               bool isDouble);

    // The frequency of the base pitch in the stream unit, as the code reads it from lane 0.
    double GetBaseFrequency() const;

    // Rewrites the block from the engine's rate (44100 without an engine).
    void OnSampleRateChanged() override;

private:
    const bool m_isDouble;
    // Four float lanes, or two double lanes, in two 64-bit words; read by the code on the audio
    // thread.
    alignas(16) uint64_t m_baseBlock[2] = {};
};

template <int16_t TypeId, bool IsDouble>
class CInstStreamPitchToFreqOf final : public CInstStreamPitchToFreqBase
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamPitchToFreqOf(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPitchToFreqBase(typeCode, parent, position, IsDouble)
    {
    }
};

using CInstStreamPitchToFreq = CInstStreamPitchToFreqOf<35, false>;
using CInstStreamPitchToFreqDouble = CInstStreamPitchToFreqOf<1151, true>;
