#pragma once
// The bridge from a mono stream to a Float value. Its code copies lane 0 of the stream into the
// component every sample; a trigger passes that value on, firing the output only when it
// differs from the value passed on before (and always the first time). Nothing downstream pulls
// a stream from it, so it is one of the engine's stream end points: the active audio output
// compiles it into the main sound process.

#include "graph/EngineListeners.h"
#include "streams/primitives/InstStreamPrimitive.h"

#include <atomic>

class CInstStreamToFloat : public CInstStreamPrimitive, public IStreamEndPoint
{
public:
    static constexpr int16_t kTypeId = 227;
    static const StreamPrimitiveCode& GetCodeOfClass();

    CInstStreamToFloat(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamToFloat() override;

    // The value the code wrote last.
    float GetSampledValue() const { return m_sampled.load(std::memory_order_relaxed); }

    // CInst.
    using CInstStreamBase::R2L_AllocateOffsets;
    using CInstStreamBase::R2L_Compile;
    using CInstStreamBase::R2L_InitData;
    void OnDetach() override;
    void OnAttach() override;
    // The last value passed on; 0 before the first and for any other output.
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // A change of the wiring upstream rebuilds the main process's code with the bridge in it.
    void L2R_ReLink(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // IStreamEndPoint: the component's own requests.
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override;

private:
    // Written by the code on the audio thread (a plain aligned store), read by triggers.
    std::atomic<float> m_sampled{0.0f};
    float m_lastValue = 0.0f;
    bool m_firstTime = true;
};
