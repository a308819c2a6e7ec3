/*
 * Converts between pitch, Hz and a frequency relative to half the sample rate, with twelve equal
 * steps to the octave. The conversions to and from the relative frequency use m_sampleRate, which
 * PrepareCompute sets, so it has to run before ComputeFloat. CInstAllSampleRateMaths also listens
 * for rate changes and fires the output when one comes, since a result can change while the input
 * stays the same.
 */
#include "primitives/flow/InstAllPitch.h"

#include "engine/Synth.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <cmath>

namespace
{

constexpr float kRateWithoutEngine = 44100.0f;

constexpr CInstAllBase::LegacyTypeId kPitchToFreqIds[] = {{283, {kCtFloat}}};

// 2 to the power of (pitch - reference) / 12, the power in double precision and rounded to
// float, times 440.
float NoteFactorTimes440(float pitch, float reference)
{
    // Pitch 60 against reference 69 gives -0.75, and 2 to that power times 440 is about 261.63.
    const float exponent = (pitch - reference) / 12.0f;
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent))) * 440.0f;
}

// 12 log2(ratio) + reference; 0 when the value is not positive (NaN included).
float PitchOfRatio(float value, float ratio, float reference)
{
    if (!(value > 0.0f))
        return 0.0f;
    return 12.0f * std::log2(ratio) + reference;
}

} // namespace

const MathsMember CInstAllPitchToFreq::kMember = {
    669,
    21857,
    "PitchToFreq",
    21858,
    "Converts a pitch (69 is 440 Hz) to a frequency relative to half the sample rate.",
    kPitchToFreqIds,
    kFirstTypesVersion,
    &FloatTypeTable};

const MathsMember CInstAllFreqToPitch::kMember = {
    670,
    21831,
    "FreqToPitch",
    21832,
    "Converts a frequency relative to half the sample rate to a pitch (69 is 440 Hz).",
    {},
    0,
    &FloatTypeTable};

const MathsMember CInstAllPitchToHz::kMember = {
    671, 21833, "PitchToHz",    21834, "Converts a pitch (69 is 440 Hz) to a frequency in Hz.",
    {},  0,     &FloatTypeTable};

const MathsMember CInstAllHzToPitch::kMember = {
    672, 21835, "HzToPitch",    21836, "Converts a frequency in Hz to a pitch (69 is 440 Hz).",
    {},  0,     &FloatTypeTable};

const MathsMember CInstAllFreqToHz::kMember = {
    673,
    21837,
    "FreqToHz",
    21838,
    "Converts a frequency relative to half the sample rate to a frequency in Hz.",
    {},
    0,
    &FloatTypeTable};

const MathsMember CInstAllHzToFreq::kMember = {
    674,
    21839,
    "HzToFreq",
    21840,
    "Converts a frequency in Hz to a frequency relative to half the sample rate.",
    {},
    0,
    &FloatTypeTable};

// Members with the sample rate -------------------------------------------------------------------

CInstAllSampleRateMaths::CInstAllSampleRateMaths(int16_t typeCode, CInstCustom* parent,
                                                 platform::PointF position)
    : CInstAllMaths2(typeCode, parent, position), ISampleRateListener(CInst::GetSynth())
{
    ISampleRateListener::Register();
    AddToModuleAttachList();
}

CInstAllSampleRateMaths::~CInstAllSampleRateMaths()
{
    ISampleRateListener::Unregister();
    // Leaving the attach list is skipped while the engine closes; the listener is unregistered in
    // either case.
    if (!IsEngineClosing())
        RemoveFromModuleAttachList();
}

void CInstAllSampleRateMaths::Attach()
{
    CInstAllMaths2::Attach();
    ISampleRateListener::Register();
    TriggerFirstOutput(NewPassId());
    AddToModuleAttachList();
}

void CInstAllSampleRateMaths::Detach()
{
    CInstAllMaths2::Detach();
    ISampleRateListener::Unregister();
    RemoveFromModuleAttachList();
}

// OnAttach and OnDetach change only the listener registration. Unlike Attach and Detach, they
// leave the component's place in the attach list alone.
void CInstAllSampleRateMaths::OnAttach()
{
    ISampleRateListener::Register();
    TriggerFirstOutput(NewPassId());
}

void CInstAllSampleRateMaths::OnDetach()
{
    ISampleRateListener::Unregister();
}

void CInstAllSampleRateMaths::OnSampleRateChanged()
{
    // No input has triggered here, so the component starts the trigger itself under a new pass id.
    TriggerFirstOutput(NewPassId());
}

void CInstAllSampleRateMaths::PrepareCompute()
{
    // The fallback keeps the divisions by the rate away from zero when there is no engine.
    m_sampleRate = kRateWithoutEngine;
    if (CSynth* synth = GetSynth())
        m_sampleRate = synth->GetSampleRate();
}

// Conversions ------------------------------------------------------------------------------------

float CInstAllPitchToFreq::ComputeFloat(float value)
{
    // Dividing by half the rate doubles the result, and a reference 12 below 69 supplies that
    // factor of 2. Pitch 69 at 44100 gives 880 / 44100, about 0.01995.
    return NoteFactorTimes440(value, 57.0f) / m_sampleRate;
}

float CInstAllFreqToPitch::ComputeFloat(float value)
{
    // The inverse, with the same shifted reference: 0.01995 at 44100 makes a ratio of about 2, one
    // octave above 57, hence 69.
    return PitchOfRatio(value, m_sampleRate * value / 440.0f, 57.0f);
}

float CInstAllPitchToHz::ComputeFloat(float value)
{
    return NoteFactorTimes440(value, 69.0f);
}

float CInstAllHzToPitch::ComputeFloat(float value)
{
    // No rate is involved, so the reference is the plain 69: 880 Hz has the ratio 2 and gives 81.
    return PitchOfRatio(value, value / 440.0f, 69.0f);
}

float CInstAllFreqToHz::ComputeFloat(float value)
{
    // A value of 1 stands for half the rate, so at 44100 it gives 22050 Hz.
    return m_sampleRate * value * 0.5f;
}

float CInstAllHzToFreq::ComputeFloat(float value)
{
    return 2.0f * value / m_sampleRate;
}
