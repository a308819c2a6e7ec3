#pragma once
// The data block of a sound process: 16-byte aligned rows of four 32-bit lanes, zeroed when
// allocated, on which generated code works.

#include <cstdint>

// The reserved header of every data block: rows that the sound processes and the output write
// and that generated code reads under the names in the comments.
inline constexpr int32_t kZeroRowOffset = 4096;         // a row that nothing writes: zero
inline constexpr int32_t kChannelGateOffset = 4112;     // "_CHANNEL_GATE_OFFSET": mask per lane
inline constexpr int32_t kChannelTriggerOffset = 4128;  // "_CHANNEL_TRIGGER_OFFSET": float
inline constexpr int32_t kSamplePosOffset = 4144;       // "_SAMPLE_POS_OFFSET": int32
inline constexpr int32_t kFramePosOffset = 4160;        // "_FRAME_POS_OFFSET": float, lane 0
inline constexpr int32_t kChannelMaskOffset = 4176;     // "_CHANNEL_MASK_OFFSET": mask per lane
inline constexpr int32_t kChannelGlobalIdOffset = 4192; // "_CHANNEL_GLOBAL_ID_OFFSET": float
inline constexpr int32_t kIsPolyProcessOffset = 4240;   // "_IS_POLY_PROCESS": mask per lane
inline constexpr int32_t kPitchFrequencyOffset = 4256;  // pitch frequency / half sample rate
inline constexpr int32_t kPitchOffset = 4272;           // note number
inline constexpr int32_t kVelocityOffset = 4288;        // velocity / 127
inline constexpr int32_t kTagOffset = 4304;
inline constexpr int32_t kChannelIdOffset = 4320; // lane + 4 x the process's index
inline constexpr int32_t kDataBlockHeaderSize = 12608;
inline constexpr int32_t kDataBlockLanes = 4;
inline constexpr int32_t kDataBlockRowSize = 16;

// The most bytes a data block may hold, a little under 2 GiB: generated code reaches every
// byte of it through a signed 32-bit displacement (an array element's index times 16 added to
// the array's offset). A layout past it is refused.
inline constexpr int32_t kMaxDataBlockSize = 0x7F000000;
// The running offset of a layout that passed kMaxDataBlockSize.
inline constexpr int32_t kDataLayoutTooLarge = kMaxDataBlockSize + 1;

// Advances the running offset of a layout by size bytes, summed in 64 bits; a layout that
// passes kMaxDataBlockSize stays at kDataLayoutTooLarge. Every step of a layout advances
// through it, so no sum wraps.
inline void AdvanceDataLayout(int32_t& runningOffset, int64_t size)
{
    const int64_t next = int64_t(runningOffset) + size;
    runningOffset = next > kMaxDataBlockSize || next < 0 ? kDataLayoutTooLarge : int32_t(next);
}
// Whether a layout's size (or running offset) lies past the bound.
inline bool IsDataLayoutTooLarge(int64_t size)
{
    return size > kMaxDataBlockSize;
}

class CSoundDataBlock
{
public:
    explicit CSoundDataBlock(bool poly = false) : m_poly(poly) {}
    ~CSoundDataBlock();
    CSoundDataBlock(const CSoundDataBlock&) = delete;
    CSoundDataBlock& operator=(const CSoundDataBlock&) = delete;

    // Frees the old bytes and allocates size zeroed bytes; false for a size below 1 or past
    // kMaxDataBlockSize. A poly
    // block long enough gets all bits of its "_IS_POLY_PROCESS" lanes set.
    bool Allocate(int32_t size);
    void Free();
    // Exchanges the bytes (and sizes) of the two blocks.
    void Swap(CSoundDataBlock& other);

    // True when the length bytes from the offset lie inside the block.
    bool Contains(int64_t offset, int64_t length) const
    {
        return m_bytes != nullptr && offset >= 0 && length >= 0 && offset + length <= m_size;
    }

    uint8_t* GetBytes() const { return m_bytes; }
    int32_t GetSize() const { return m_size; }
    bool IsPoly() const { return m_poly; }

private:
    uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    bool m_poly;
};
