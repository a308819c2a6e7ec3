#pragma once
// A bank of band-limited wave tables in a Mem value, played as an oscillator. A memory of s
// bytes holds a = trunc(sqrt(s / 8)) tables of 2a floats each; the rate (cycles per two
// samples) picks the table, the phase advances by rate / 2 per sample and wraps, the phase
// offset shifts the read position, and a rising edge of the reset stream starts the phase at 0.
// The output interpolates linearly between neighbouring samples, wrapping within the table.
// Without memory the output and the phase hold.

#include "streams/primitives/InstStreamMemoryPrimitive.h"

class CInstStreamTableRead final : public CInstStreamMemoryPrimitive
{
public:
    static constexpr int16_t kTypeId = 1184;

    // The constants of the memory now, lane 0 of each cell.
    struct TableConstants
    {
        float sampleMultiplier; // 2a
        float waveLimit;        // a - 1
        int32_t sampleMask;     // 2a - 1
        int32_t waveMask;       // a - 1
        int32_t bits;           // binary digits of a
    };

    CInstStreamTableRead(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    TableConstants GetTableConstants() const;

protected:
    // The memory, then the constants of its size.
    void UpdateMemory(int32_t passId) override;

private:
    // Four lanes each, read by the code every sample.
    struct alignas(16) Cells
    {
        float sampleMultiplier[4];
        float waveLimit[4];
        int32_t sampleMask[4];
        int32_t waveMask[4];
        int32_t bits[4]; // the shift count of the wave: lane 0 only
    };
    Cells m_cells{};
};
