#pragma once
// Capture of the last N samples of one, two, four or eight mono streams (lane 0). Every sample
// the code stores each input into its channel's ring of N floats; a trigger at the grab input
// hands each ring out as a FloatArray, oldest sample first. N comes from the Int input, clamped
// to 1 .. 44100; a change restarts the rings at position 0. The rings are sized once for the
// largest count, so the audio thread never allocates. Nothing downstream pulls a stream from
// it: it is one of the engine's stream end points, compiled into the main sound process.

#include "graph/RequestLock.h"
#include "streams/primitives/InstStreamPrimitiveEndPoint.h"

#include <memory>
#include <vector>

class CInstStreamToFloatArray : public CInstStreamPrimitiveEndPoint
{
public:
    static constexpr int32_t kMaxSamples = 44100;
    static constexpr int32_t kInitialSamples = 1024;

    CInstStreamToFloatArray(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    int32_t GetChannelCount() const { return m_channelCount; }
    int32_t GetSampleCount() const { return m_sampleCount; }

    // CInst.
    // With more than one channel the help text is a format that takes the channel count.
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    // Input C sets the sample count, input C + 1 grabs.
    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    void UpdateSampleCount(int32_t passId);
    void Grab(int32_t passId);
    // Channel by channel: the list itself, which requests index without the audio mutex, stays.
    void SwapArrays(std::vector<FloatArray>& arrays);
    // The array at the output's length: its first kept samples, zeros after them. Under the
    // audio mutex.
    void FitArray(const FloatArray& array, FloatArray& fitted) const;

    int32_t m_channelCount;
    // Channel i's ring is the N floats from i x N on; written by the code on the audio thread.
    std::unique_ptr<float[]> m_live;
    std::unique_ptr<float[]> m_snapshot;
    // The write position and N: changed and read under the audio mutex, like the code runs.
    int32_t m_position = 0;
    int32_t m_sampleCount = kInitialSamples;
    // How many first samples of the arrays the count changes since the last grab kept (each
    // change keeps the samples that fit); the arrays take the outputs' length N when read.
    int32_t m_keptSamples = kInitialSamples;
    // One per channel, each replaced by the grabs under the audio mutex and brought to N in
    // place by the audio thread's requests; each requesting thread but the audio thread is
    // answered a copy of its own at N.
    std::vector<FloatArray> m_arrays;
    std::unique_ptr<CThreadAnswers<FloatArray>[]> m_answers;
};

template <int16_t TypeId> class CInstStreamToFloatArrayOf final : public CInstStreamToFloatArray
{
public:
    static constexpr int16_t kTypeId = TypeId;
    using CInstStreamToFloatArray::CInstStreamToFloatArray;
};

using CInstStreamToFloatArray1 = CInstStreamToFloatArrayOf<233>;
using CInstStreamToFloatArray2 = CInstStreamToFloatArrayOf<553>;
using CInstStreamToFloatArray4 = CInstStreamToFloatArrayOf<554>;
using CInstStreamToFloatArray8 = CInstStreamToFloatArrayOf<555>;
