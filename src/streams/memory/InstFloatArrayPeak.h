#pragma once
// Peak search and peak normalisation of a float array.
//
// CInstFloatArrayMax, CInstFloatArrayMin: input 0 FloatArray; outputs 0 Int index, 1 Float
// value of the first largest (smallest) element.
// CInstFloatArrayNorm: input 0 FloatArray; output 0 FloatArray scaled so that its peak
// magnitude is 1, stored with the schematic. A trigger builds the new array aside and puts it in
// place under the audio mutex, and a request answers under the same mutex, so that the audio
// thread never reads an array another thread's trigger is refilling.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <utility>

template <bool Largest, int16_t TypeId> class CInstFloatArrayExtreme : public CInst
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstFloatArrayExtreme(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    // The element's index and value, which the trigger changes under the audio mutex.
    std::pair<int32_t, float> Found();

    int32_t m_index = 0;
    float m_value = 0;
    CPaintKept<std::pair<int32_t, float>> m_paintedFound;
};

using CInstFloatArrayMax = CInstFloatArrayExtreme<true, 232>;
using CInstFloatArrayMin = CInstFloatArrayExtreme<false, 550>;

extern template class CInstFloatArrayExtreme<true, 232>;
extern template class CInstFloatArrayExtreme<false, 550>;

class CInstFloatArrayNorm : public CInst
{
public:
    static constexpr int16_t kTypeId = 195;
    CInstFloatArrayNorm(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    void Normalise(int32_t passId);

    FloatArray m_values;
    // The array answered to threads other than the audio thread (RequestLock.h).
    CThreadAnswers<FloatArray> m_answers;
    int32_t m_lastPassId = -1;
    bool m_recomputeAfterLoad = false;
};
