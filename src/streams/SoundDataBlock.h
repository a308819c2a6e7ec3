#pragma once
// The data block of a sound process: 16-byte aligned rows of four 32-bit lanes, zeroed when
// allocated, on which generated code works.

#include <cstdint>

inline constexpr int32_t kIsPolyProcessOffset = 4240;

class CSoundDataBlock
{
public:
    explicit CSoundDataBlock(bool poly = false) : m_poly(poly) {}
    ~CSoundDataBlock();
    CSoundDataBlock(const CSoundDataBlock&) = delete;
    CSoundDataBlock& operator=(const CSoundDataBlock&) = delete;

    // Frees the old bytes and allocates size zeroed bytes; false for a size below 1. A poly
    // block long enough gets all bits of its "_IS_POLY_PROCESS" lanes set.
    bool Allocate(int32_t size);
    void Free();

    uint8_t* GetBytes() const { return m_bytes; }
    int32_t GetSize() const { return m_size; }
    bool IsPoly() const { return m_poly; }

private:
    uint8_t* m_bytes = nullptr;
    int32_t m_size = 0;
    bool m_poly;
};
