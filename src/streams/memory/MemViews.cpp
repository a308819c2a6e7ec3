/*
 * Holds two generations of blocks, current and previous, with m_array listing the current ones as
 * raw pointers in the same order. Retiring moves the blocks across; both release paths end in
 * ReleaseWaves.
 */
#include "streams/memory/MemViews.h"

#include "graph/SampleBuffer.h"

CMemViews::~CMemViews()
{
    ReleaseAll();
}

void CMemViews::Add(void* data, uint32_t size, int32_t channels)
{
    m_views.push_back(std::make_unique<CMemBlock>(data, size, channels));
    m_array.push_back(m_views.back().get());
}

void CMemViews::Retire()
{
    ReleasePrevious();
    m_previous = std::move(m_views);
    m_views.clear();
    m_array.clear();
}

void CMemViews::Replace(CMemViews& built)
{
    Retire();
    m_views = std::move(built.m_views);
    m_array = std::move(built.m_array);
    built.m_views.clear();
    built.m_array.clear();
}

void CMemViews::ReleasePrevious()
{
    if (!m_previous.empty())
        ReleaseWaves(std::move(m_previous), {});
    m_previous.clear();
}

void CMemViews::ReleaseAll()
{
    ReleasePrevious();
    // Emptied before the blocks go, so Get() gives null while ReleaseWaves runs.
    m_array.clear();
    if (!m_views.empty())
        ReleaseWaves(std::move(m_views), {});
    m_views.clear();
}
