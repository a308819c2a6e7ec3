#pragma once
// Reads a byte range as a big-endian bit stream. Bits at or past the limit read as 0, so a
// frame whose fields claim more than it holds cannot read beyond its bytes; Overrun tells
// whether any read went past the limit.

#include <cstdint>

namespace AudioFile::detail
{

class Mp3BitReader
{
public:
    Mp3BitReader(const uint8_t* data, int limitBits, int startBit = 0)
        : m_data(data), m_limit(limitBits), m_position(startBit)
    {
    }

    // The next count bits (at most 24), without moving.
    uint32_t Peek(int count) const
    {
        if (m_position >= m_limit || count == 0)
            return 0;
        int byte = m_position >> 3;
        int lastByte = (m_limit - 1) >> 3;
        uint32_t window = 0;
        for (int i = 0; i < 4; ++i)
            window = window << 8 | (byte + i <= lastByte ? m_data[byte + i] : 0u);
        uint32_t value = (window << (m_position & 7)) >> (32 - count);
        int past = m_position + count - m_limit;
        if (past > 0)
            value &= ~((1u << past) - 1u);
        return value;
    }
    uint32_t Read(int count)
    {
        uint32_t value = Peek(count);
        m_position += count;
        return value;
    }
    void Skip(int count) { m_position += count; }

    int Position() const { return m_position; }
    int Limit() const { return m_limit; }
    void SetLimit(int limitBits) { m_limit = limitBits; }
    bool Overrun() const { return m_position > m_limit; }

private:
    const uint8_t* m_data;
    int m_limit;
    int m_position;
};

} // namespace AudioFile::detail
