#pragma once
// The per-sample counter and the single impulse. The counter outputs its count and then adds 1,
// in every lane; a trigger on its input sets the count to 0. The counts belong to the
// component: every sound process that runs this instance advances the same counts, once per
// run, and they do not restart with the process's variables. A float count stops at 2^24,
// where adding 1 no longer changes it. The impulse outputs 1.0 in every lane on the first run
// after its variables were initialised, and 0 afterwards.

#include "streams/primitives/InstStreamPrimitive.h"

const StreamPrimitiveCode& GetImpulseCode();

using CInstStreamImpulse = CInstStreamFixedCode<36, &GetImpulseCode>;

class CInstStreamCounterBase : public CInstStreamPrimitive
{
public:
    CInstStreamCounterBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                           bool isDouble);

    // Input 1 sets the counts to 0, without the audio mutex.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    // Four float lanes, or four double lanes; written by the code on the audio thread.
    alignas(16) uint64_t m_counts[4] = {};
};

template <int16_t TypeId, bool IsDouble>
class CInstStreamCounterOf final : public CInstStreamCounterBase
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamCounterOf(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamCounterBase(typeCode, parent, position, IsDouble)
    {
    }
};

using CInstStreamCounter = CInstStreamCounterOf<343, false>;
using CInstStreamCounterDouble = CInstStreamCounterOf<1144, true>;
