#include "graph/MemBlock.h"

#include <utility>

CMemBlock::CMemBlock(void* data, uint32_t size, int32_t channelLayout)
    : m_data(data), m_size(size), m_channelLayout(channelLayout)
{
}

CMemBlock::~CMemBlock()
{
    // The list is taken first: a dependant that unregisters while it is told changes nothing
    // under the walk, and every registered entry is told once.
    std::vector<IMemDependent*> dependants = std::move(m_dependants);
    m_dependants.clear();
    for (IMemDependent* dependant : dependants)
        dependant->OnMemBlockDeleted(this);
}

uint32_t CMemBlock::GetFrameCount() const
{
    return m_channelLayout == kLayoutOneValue ? m_size / 4 : m_size / 8;
}

void CMemBlock::RegisterDependant(IMemDependent* dependant)
{
    m_dependants.push_back(dependant);
}

void CMemBlock::UnregisterDependant(IMemDependent* dependant)
{
    std::erase(m_dependants, dependant);
}
