#pragma once
// The bridge from a mono stream to a Float value. Its code copies lane 0 of the stream into the
// component every sample; a trigger passes that value on, firing the output only when it
// differs from the value passed on before (and always the first time). Nothing downstream pulls
// a stream from it, so it is one of the engine's stream end points: the active audio output
// compiles it into the main sound process.

#include "streams/primitives/InstStreamPrimitiveEndPoint.h"

#include <atomic>

class CInstStreamToFloat : public CInstStreamPrimitiveEndPoint
{
public:
    static constexpr int16_t kTypeId = 227;
    static const StreamPrimitiveCode& GetCodeOfClass();

    CInstStreamToFloat(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The value the code wrote last.
    float GetSampledValue() const { return m_sampled.load(std::memory_order_relaxed); }

    // CInst.
    // The last value passed on; 0 before the first and for any other output.
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    // Written by the code on the audio thread (a plain aligned store), read by triggers.
    std::atomic<float> m_sampled{0.0f};
    float m_lastValue = 0.0f;
    bool m_firstTime = true;
};
