#pragma once
// Resamples a float array to a new length: nearest, linear or cubic (Catmull-Rom), with the
// source read as one period (wrap) or with its ends fixed.
//
// Inputs: 0 FloatArray, 1 Int length, 2 Int mode (0 nearest, 1 linear, 2 cubic), 3 Boolean
// wrap. Output: 0 FloatArray.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

class CInstFloatArrayResample : public CInst
{
public:
    static constexpr int16_t kTypeId = 529;
    CInstFloatArrayResample(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    // Builds the new array aside and puts it in place under the audio mutex, which requests
    // take too: the audio thread may read the array while another thread's trigger resamples.
    void Resample(int32_t passId);
    // The source at m_length points, by m_mode and m_wrap.
    void Interpolate(const FloatArray& in, FloatArray& values);
    // The input's value limited as Resample reads it.
    int32_t ReadLength(int32_t passId);
    int32_t ReadMode(int32_t passId);

    int32_t m_length = 1;
    int32_t m_mode = 0;
    bool m_wrap = false;
    FloatArray m_values;
    // The array answered to threads other than the audio thread (RequestLock.h).
    CThreadAnswers<FloatArray> m_answers;
    // Counts the changes of the array, so that a reader copies it again only after one.
    uint64_t m_version = 1;
};
