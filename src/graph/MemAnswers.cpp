/*
 * Fills a thread's own copy of Mem blocks by dropping the former copy, then pairing each source
 * block with a buffer and a new block over it.
 */
#include "graph/MemAnswers.h"

#include <cstring>

CMemBlocksCopy::~CMemBlocksCopy()
{
    Release();
}

void CMemBlocksCopy::Release()
{
    // The blocks go before their data.
    m_array.clear();
    m_blocks.clear();
    m_data.clear();
    m_present = false;
}

void CMemBlocksCopy::Take(const CInst::MemArray* blocks)
{
    Release();
    if (blocks == nullptr)
        return;
    // Set even for an empty list, so Get tells no blocks from no list.
    m_present = true;
    m_array.reserve(blocks->size());
    for (const CMemBlock* block : *blocks)
    {
        // Whole floats, padded as every Mem buffer is; a block of no data is copied without any.
        const size_t floats = block != nullptr ? (size_t(block->GetSize()) + 3) / 4 : 0;
        // Sizes round up to whole floats: 10 bytes take 3 floats, though only 10 bytes are copied.
        SampleBuffer data = AllocateSampleBuffer(floats);
        if (block == nullptr || (floats > 0 && (data == nullptr || block->GetData() == nullptr)))
        {
            // The null keeps later blocks at their owner's positions.
            m_array.push_back(nullptr);
            continue;
        }
        if (floats > 0)
            std::memcpy(data.get(), block->GetData(), block->GetSize());
        m_blocks.push_back(
            std::make_unique<CMemBlock>(data.get(), block->GetSize(), block->GetChannelLayout()));
        m_data.push_back(std::move(data));
        m_array.push_back(m_blocks.back().get());
    }
}

void CMemBlocksCopy::Take(const CMemBlock* block)
{
    if (block == nullptr)
    {
        Release();
        return;
    }
    // The cast only fits the list's element type; the copying reads the block and leaves it
    // unchanged.
    CInst::MemArray one{const_cast<CMemBlock*>(block)};
    Take(&one);
}
