#pragma once
// Stream writers of sample memory: each sample the mono writer stores its value input, the
// stereo writer its left and right inputs, at the index of input 1 (made at least 0 and
// rounded) in the Mem value of input 0. A lane writes only when its index lies inside the
// memory and its voice sounds; outside a poly process only lane 0 writes. The inputs pass to the
// outputs every sample, with or without memory.

#include "streams/primitives/InstStreamMemoryPrimitive.h"

class CInstStreamWaveWrite : public CInstStreamMemoryPrimitive
{
public:
    CInstStreamWaveWrite(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};

template <int16_t TypeId> class CInstStreamWaveWriteOf final : public CInstStreamWaveWrite
{
public:
    static constexpr int16_t kTypeId = TypeId;
    using CInstStreamWaveWrite::CInstStreamWaveWrite;
};

// One float per frame, whatever the memory's channel count; the stereo writer writes frames of
// two floats.
using CInstStreamWaveWriteMono = CInstStreamWaveWriteOf<355>;
using CInstStreamWaveWriteStereo = CInstStreamWaveWriteOf<345>;
