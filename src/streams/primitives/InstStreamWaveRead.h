#pragma once
// Stream readers of sample memory. The wave readers read a Mem value through the code's
// memory-reference variable "mem", bound to input 0: per lane the index is clamped to the
// memory and rounded to the nearest integer; a mono memory gives its sample on both outputs, a
// stereo one its frame's left and right samples, and without memory the outputs hold. The hop
// reader reads only every 2^k samples. The wave-array reader picks one wave of a MemArray value
// per lane. The float-array reader reads a private table of 2048 floats copied from its
// FloatArray input, its index wrapped.

#include "streams/primitives/InstStreamMemoryPrimitive.h"

// The wave reader and the hop reader.
class CInstStreamWaveRead : public CInstStreamMemoryPrimitive
{
public:
    static constexpr int16_t kTypeId = 451;
    CInstStreamWaveRead(int16_t typeCode, CInstCustom* parent, platform::PointF position);

protected:
    CInstStreamWaveRead(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                        const StreamPrimitiveCode& code);
};

class CInstStreamWaveReadHop final : public CInstStreamWaveRead
{
public:
    static constexpr int16_t kTypeId = 532;
    static constexpr int32_t kMaxHopExponent = 12;
    CInstStreamWaveReadHop(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    uint32_t GetHopMask() const;

protected:
    // The memory, then the mask 2^h - 1 of the hop exponent h of input 2, clamped to 0 .. 12;
    // for inputs 0 and 2.
    void UpdateMemory(int32_t passId) override;
    bool RenewsOnTrigger(int index) const override;
    bool RenewsOnTypeChange(int index) const override;

private:
    // Read by the code every sample.
    uint32_t m_hopMask = 0;
};

class CInstStreamWaveArrayRead final : public CInstStreamMemoryPrimitive
{
public:
    static constexpr int16_t kTypeId = 1183;
    CInstStreamWaveArrayRead(int16_t typeCode, CInstCustom* parent, platform::PointF position);

protected:
    // A trigger at any input rewrites the list of waves; a type change at input 0 too.
    bool RenewsOnTrigger(int index) const override;
};

class CInstStreamFloatArrayRead final : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = 1129;
    static constexpr int32_t kTableSize = 2048;
    CInstStreamFloatArrayRead(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    float GetTableEntry(int32_t index) const;

    // A trigger at any input, and the update after a load, copy the table.
    void L2R_TriggerId(int32_t passId, int index) override;
    void UpdateOutputs() override;

private:
    // The first min(n, 2048) values of a FloatArray that is not empty; the rest stays.
    void CopyTable(int32_t passId);

    alignas(16) float m_table[kTableSize] = {};
};
