#pragma once
// Components that transform a pair of float arrays on a trigger and keep the result, stored
// with the schematic: the spectrum (forward and inverse FFT over the largest power of two of
// points) and the conversions between real/imaginary and magnitude/phase.
//
// Inputs: 0 FloatArray real (or magnitude), 1 FloatArray imaginary (or phase), 2 Trigger.
// Outputs: 0 FloatArray real (or magnitude), 1 FloatArray imaginary (or phase).
//
// A trigger computes the pair aside and puts it in place under the audio mutex, which the
// requests take too, so that the audio thread never reads arrays another thread is refilling.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

enum class FloatArrayPairKind
{
    kFFT,
    kIFFT,
    kToMagPhase,
    kFromMagPhase,
};

template <FloatArrayPairKind Kind, int16_t TypeId> class CInstFloatArrayPair : public CInst
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstFloatArrayPair(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    // Puts the pair in place; the arguments leave with the pair held before.
    void Replace(FloatArray& first, FloatArray& second);

    FloatArray m_first;
    FloatArray m_second;
    // The arrays answered to threads other than the audio thread (RequestLock.h).
    // Counts the changes of the arrays, so that a reader copies them again only after one.
    uint64_t m_version = 1;
    CThreadAnswers<FloatArray> m_firstAnswers;
    CThreadAnswers<FloatArray> m_secondAnswers;
};

using CInstFloatArrayFFT = CInstFloatArrayPair<FloatArrayPairKind::kFFT, 1195>;
using CInstFloatArrayIFFT = CInstFloatArrayPair<FloatArrayPairKind::kIFFT, 1196>;
using CInstFloatArrayToMagPhase = CInstFloatArrayPair<FloatArrayPairKind::kToMagPhase, 1197>;
using CInstFloatArrayFromMagPhase = CInstFloatArrayPair<FloatArrayPairKind::kFromMagPhase, 1198>;

extern template class CInstFloatArrayPair<FloatArrayPairKind::kFFT, 1195>;
extern template class CInstFloatArrayPair<FloatArrayPairKind::kIFFT, 1196>;
extern template class CInstFloatArrayPair<FloatArrayPairKind::kToMagPhase, 1197>;
extern template class CInstFloatArrayPair<FloatArrayPairKind::kFromMagPhase, 1198>;

// Reads a stored float array (an int32 count, then the floats); a negative count, or one beyond
// what the stream holds, raises "File corrupted!" before anything is allocated.
void ReadStoredFloatArray(platform::Archive& archive, CInst::FloatArray& values);
void WriteStoredFloatArray(platform::Archive& archive, const CInst::FloatArray& values);
