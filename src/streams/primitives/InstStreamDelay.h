#pragma once
// Delays of a stream. The ring-buffer delay reads in stage 1 and writes in stage 3, so its
// output never depends on its input of the same sample and it can close a feedback loop: the
// value output at sample n is the input of sample n - N - 1, N the Int input clamped to
// 1 .. 262143 (an unconnected input reads 0 and acts as 1). The buffer (262144 stream values)
// belongs to the component and is cleared at every change of the length and every
// initialisation; the change is made under the audio mutex. The one-sample delay outputs the
// input of the previous sample (0 on the first).

#include "streams/primitives/InstStreamPrimitive.h"

#include <memory>

// The longest delay in samples.
inline constexpr int32_t kMaxStreamDelay = 0x3FFFF;
// The delay before the length input is read.
inline constexpr int32_t kInitialStreamDelay = 40;

const StreamPrimitiveCode& GetDelaySampleCode(bool isDouble);

using CInstStreamDelaySample = CInstStreamFixedCode<30, &GetDelaySampleCode, false>;
using CInstStreamDelaySampleDouble = CInstStreamFixedCode<1143, &GetDelaySampleCode, true>;

class CInstStreamDelayBase : public CInstStreamPrimitive
{
public:
    CInstStreamDelayBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                         bool isDouble);

    // The delay in samples, as the code applies it.
    int32_t GetDelaySamples() const;

    // Passes the type change on, then reads the length.
    void UpdateOutputs() override;
    // Any trigger reads the length.
    void L2R_TriggerId(int32_t passId, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;

private:
    // With an engine: under the audio mutex, sets the length from input 2 and clears the
    // buffer.
    void ApplyLength();
    void ClearBuffer();

    struct alignas(16) Slot
    {
        unsigned char bytes[16];
    };
    const int32_t m_entryBytes; // one stream value: 16 bytes, or 32 in the twin
    std::unique_ptr<Slot[]> m_buffer;
    uint32_t m_delayBytes;
};

template <int16_t TypeId, bool IsDouble>
class CInstStreamDelayOf final : public CInstStreamDelayBase
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamDelayOf(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamDelayBase(typeCode, parent, position, IsDouble)
    {
    }
};

using CInstStreamDelay = CInstStreamDelayOf<77, false>;
using CInstStreamDelayDouble = CInstStreamDelayOf<1141, true>;
