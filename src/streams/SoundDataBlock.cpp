/*
 * Owns the aligned memory of a data block. Allocate drops the old bytes before anything else, so a
 * refused or failed call leaves the block empty.
 */
#include "streams/SoundDataBlock.h"

#include <cstdlib>
#include <cstring>
#include <utility>

CSoundDataBlock::~CSoundDataBlock()
{
    Free();
}

bool CSoundDataBlock::Allocate(int32_t size)
{
    Free();
    if (size < 1 || size > kMaxDataBlockSize)
        return false;
    // aligned_alloc wants a multiple of the alignment; the padding stays unused.
    const size_t padded = (static_cast<size_t>(size) + 15) & ~size_t(15);
    // A size of 20 is padded to 32, but m_size stays 20, so Contains refuses the padding.
    m_bytes = static_cast<uint8_t*>(std::aligned_alloc(16, padded));
    if (!m_bytes)
        return false;
    std::memset(m_bytes, 0, padded);
    m_size = size;
    if (m_poly && size >= kIsPolyProcessOffset + kDataBlockRowSize)
        std::memset(m_bytes + kIsPolyProcessOffset, 0xFF, kDataBlockRowSize);
    return true;
}

void CSoundDataBlock::Swap(CSoundDataBlock& other)
{
    // The poly flag is not exchanged; it stays with its object.
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_size, other.m_size);
}

void CSoundDataBlock::Free()
{
    std::free(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
}
