/*
 * Transforms two float arrays as a pair: a forward or inverse FFT on real and imaginary parts, or
 * a conversion between rectangular and polar form. A trigger on input 2 copies both inputs, works
 * on the copies, swaps them into m_first and m_second through Replace and then triggers both
 * outputs. Requests are answered from the stored pair, with m_version marking each change. The
 * pair is also saved and loaded, so results survive without a new trigger.
 */
#include "streams/memory/InstFloatArrayPair.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "primitives/system/ComplexFFT.h"

#include <algorithm>
#include <cmath>

void ReadStoredFloatArray(platform::Archive& archive, CInst::FloatArray& values)
{
    // A count below 1 is an empty array.
    const int32_t count = std::max(archive.Get<int32_t>(), 0);
    // Checked before the resize, so that a count from the archive does not size memory unexamined.
    archive.CheckCount(uint64_t(count), sizeof(float));
    values.resize(size_t(count));
    if (count > 0)
        archive.Read(values.data(), size_t(count) * sizeof(float));
}

void WriteStoredFloatArray(platform::Archive& archive, const CInst::FloatArray& values)
{
    // A 32-bit count followed by the raw floats, the layout ReadStoredFloatArray expects.
    archive << int32_t(values.size());
    if (!values.empty())
        archive.Write(values.data(), values.size() * sizeof(float));
}

template <FloatArrayPairKind Kind, int16_t TypeId>
CInstFloatArrayPair<Kind, TypeId>::CInstFloatArrayPair(CInstCustom* parent,
                                                       platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

template <FloatArrayPairKind Kind, int16_t TypeId>
void CInstFloatArrayPair<Kind, TypeId>::L2R_TriggerId(int32_t passId, int index)
{
    // New data on inputs 0 and 1 waits for the trigger.
    if (index != 2)
        return;
    FloatArray first, second;
    if (const FloatArray* values = GetInput(0)->GetFloatArray(passId))
        first = *values;
    if (const FloatArray* values = GetInput(1)->GetFloatArray(passId))
        second = *values;
    // The shorter array is padded with zeros, and a null input counts as empty: lengths 3 and 5
    // both become 5, and a missing imaginary part becomes all zeros.
    size_t length = std::max(first.size(), second.size());
    first.resize(length, 0.0f);
    second.resize(length, 0.0f);
    if constexpr (Kind == FloatArrayPairKind::kFFT || Kind == FloatArrayPairKind::kIFFT)
    {
        // The transform covers a power of two: of 1000 pairs, the first 512. A result of 0 leaves
        // the stored pair alone and triggers nothing, whereas the polar kinds store an empty pair
        // and do trigger.
        uint32_t n = FloorPowerOfTwo(uint32_t(std::min<size_t>(length, UINT32_MAX)));
        if (n == 0)
            return;
        std::vector<double> real(first.begin(), first.begin() + n);
        std::vector<double> imaginary(second.begin(), second.begin() + n);
        ComplexFFT(Kind == FloatArrayPairKind::kFFT ? 1 : -1, n, real.data(), imaginary.data());
        std::copy(real.begin(), real.end(), first.begin());
        std::copy(imaginary.begin(), imaginary.end(), second.begin());
        Replace(first, second);
        // Here the outputs get a fresh pass id each; the polar kinds below send one renewed id to
        // both.
        TriggerOutput(*this, 0, NewPassId());
        TriggerOutput(*this, 1, NewPassId());
        return;
    }
    else if constexpr (Kind == FloatArrayPairKind::kToMagPhase)
    {
        for (size_t i = 0; i < length; ++i)
        {
            // Held in a local because the angle still needs the old first[i]. The pair (3, 4)
            // becomes magnitude 5 and phase about 0.927 radians.
            const float magnitude = std::hypot(first[i], second[i]);
            second[i] = float(std::atan2((long double)second[i], (long double)first[i]));
            first[i] = magnitude;
        }
        Replace(first, second);
    }
    else
    {
        for (size_t i = 0; i < length; ++i)
        {
            // Both values are read before either is overwritten: magnitude 5 and phase 0.927 give
            // back about (3, 4).
            double phase = second[i];
            const float magnitude = first[i];
            first[i] = float(std::cos(phase)) * magnitude;
            second[i] = float(std::sin(phase)) * magnitude;
        }
        Replace(first, second);
    }
    RenewPassId(passId);
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}

template <FloatArrayPairKind Kind, int16_t TypeId>
void CInstFloatArrayPair<Kind, TypeId>::Replace(FloatArray& first, FloatArray& second)
{
    // The guard ends with this method, before the caller triggers. After the swaps the caller's
    // arrays hold the old values, which are freed outside this guard.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_first.swap(first);
    m_second.swap(second);
    ++m_version;
}

template <FloatArrayPairKind Kind, int16_t TypeId>
CInst::FloatArray* CInstFloatArrayPair<Kind, TypeId>::R2L_GetFloatArray(int32_t, int index)
{
    // Index 1 selects the second array; any other index gets the first.
    return index == 1 ? m_secondAnswers.Answer(GetSynth(), m_second, m_version)
                      : m_firstAnswers.Answer(GetSynth(), m_first, m_version);
}

template <FloatArrayPairKind Kind, int16_t TypeId>
void CInstFloatArrayPair<Kind, TypeId>::Load(platform::Archive& archive, int)
{
    // The order must match Save, since nothing in the data tells the two arrays apart. Raising the
    // version marks the loaded values as new for the answers.
    ReadStoredFloatArray(archive, m_first);
    ReadStoredFloatArray(archive, m_second);
    ++m_version;
}

template <FloatArrayPairKind Kind, int16_t TypeId>
void CInstFloatArrayPair<Kind, TypeId>::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    WriteStoredFloatArray(archive, m_first);
    WriteStoredFloatArray(archive, m_second);
}

template class CInstFloatArrayPair<FloatArrayPairKind::kFFT, 1195>;
template class CInstFloatArrayPair<FloatArrayPairKind::kIFFT, 1196>;
template class CInstFloatArrayPair<FloatArrayPairKind::kToMagPhase, 1197>;
template class CInstFloatArrayPair<FloatArrayPairKind::kFromMagPhase, 1198>;
