#pragma once
// Conversions between three scales: pitch (semitones, note 69 at 440 Hz), frequency in Hz
// and frequency as a fraction of half the sample rate. Each maps a float (points coordinate
// by coordinate, arrays element by element, as CInstAllMaths2 lays out). The members that
// depend on the sample rate read the engine's rate before every computation (44100 without an
// engine) and fire their output when the rate changes, so that what follows pulls again.

#include "graph/EngineListeners.h"
#include "graph/InstAllMaths2.h"
#include "primitives/flow/MathsMember.h"

// The base of the members that use the sample rate: on the engine's list of sample-rate
// listeners while attached.
class CInstAllSampleRateMaths : public CInstAllMaths2, public ISampleRateListener
{
public:
    CInstAllSampleRateMaths(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Also leaves the engine's list, so that a member destroyed without a detach first is never
    // notified; leaving twice does nothing.
    ~CInstAllSampleRateMaths() override;

    void Attach() override;
    void Detach() override;
    void OnAttach() override;
    void OnDetach() override;
    // Fires output 0 with a fresh pass id.
    void OnSampleRateChanged() override;
    // The engine's current rate, or 44100 without an engine.
    void PrepareCompute() override;

    float m_sampleRate = 0;
};

class CInstAllPitchToFreq final : public CMathsMember<CInstAllPitchToFreq, CInstAllSampleRateMaths>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// 0 for a frequency that is not positive.
class CInstAllFreqToPitch final : public CMathsMember<CInstAllFreqToPitch, CInstAllSampleRateMaths>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllPitchToHz final : public CMathsMember<CInstAllPitchToHz, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

// 0 for a frequency that is not positive.
class CInstAllHzToPitch final : public CMathsMember<CInstAllHzToPitch, CInstAllMaths2>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllFreqToHz final : public CMathsMember<CInstAllFreqToHz, CInstAllSampleRateMaths>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};

class CInstAllHzToFreq final : public CMathsMember<CInstAllHzToFreq, CInstAllSampleRateMaths>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    float ComputeFloat(float value) override;
};
