#pragma once
// Streams that glide toward their input. Dezip and Glide recompute, every 128 samples (a hop),
// a straight segment from the current output to the input over the time that remains, never
// shorter than one hop; a change of the input restarts the full time, and when the time has
// run out the output lands exactly on the input. The first input after initialisation is taken
// without gliding. Dezip's time is a Float input in milliseconds (0 stands for 40 ms), turned
// into samples at the engine's rate; Glide's is a stream in samples, per lane.
//
// FloatDezip turns a Float value into a stream that starts on it and then moves toward each new
// value by at most 1.0 in the time of its second input (milliseconds, 0 for 40 ms).

#include "streams/primitives/InstStreamRatePrimitive.h"

enum class DezipCode
{
    Dezip,
    Glide,
    FloatDezip,
};

const StreamPrimitiveCode& GetDezipCode(DezipCode code);

// The glide time in milliseconds that an input of 0 stands for.
inline constexpr float kDefaultDezipMilliseconds = 40.0f;

using CInstStreamGlide = CInstStreamFixedCode<533, &GetDezipCode, DezipCode::Glide>;

// The frame of the two dezippers, whose blocks follow the sample rate and input 2.
class CInstStreamRateBlocks : public CInstStreamRatePrimitive
{
public:
    // Also asks for UpdateOutputs after a load.
    CInstStreamRateBlocks(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                          const StreamPrimitiveCode& code);

    // Also stores input 1.
    void OnAttach() override;
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // With an engine: rewrites the blocks from its rate and input 2.
    void OnSampleRateChanged() override;

protected:
    // Writes the blocks for the rate (samples per second) and time (milliseconds, not 0).
    virtual void WriteRateBlocks(float sampleRate, float milliseconds) = 0;
    // Input 1 changed or is read afresh; nothing by default.
    virtual void StoreInput1() {}
    // Binds a block of four lanes under a symbol of the code.
    void BindBlock(const char* symbol, float* lanes);
    // One relaxed 32-bit store per lane: the code may be reading the block meanwhile.
    static void StoreLanes(float* lanes, float value);
};

class CInstStreamDezip final : public CInstStreamRateBlocks
{
public:
    static constexpr int16_t kTypeId = 535;
    CInstStreamDezip(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The glide time in samples, lane 0.
    float GetTimeSamples() const { return m_time[0]; }

private:
    void WriteRateBlocks(float sampleRate, float milliseconds) override;

    alignas(16) float m_time[4] = {};
};

class CInstStreamFloatDezip final : public CInstStreamRateBlocks
{
public:
    static constexpr int16_t kTypeId = 594;
    CInstStreamFloatDezip(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The largest rise per sample, lane 0.
    float GetRisePerSample() const { return m_posStep[0]; }

private:
    void WriteRateBlocks(float sampleRate, float milliseconds) override;
    void StoreInput1() override;

    alignas(16) float m_target[4] = {};
    alignas(16) float m_posStep[4] = {};
    alignas(16) float m_negStep[4] = {};
};
