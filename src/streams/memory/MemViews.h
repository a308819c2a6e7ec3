#pragma once
// Views: Mem blocks that point into data they do not own (the waves of a block cut into equal
// parts). A list of views is handed out as a MemArray and, on a rebuild, kept as the previous
// generation until its replacement has been announced.

#include "graph/Inst.h"
#include "graph/MemBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

// Views one list holds at most: each is a block record of its own, so a block cut into short
// waves would otherwise make gigabytes of records out of a table within the samples' bound.
inline constexpr uint64_t kMostMemViews = uint64_t(1) << 20;

class CMemViews
{
public:
    ~CMemViews();

    // Appends a view of size bytes at data.
    void Add(void* data, uint32_t size, int32_t channels);
    // The views as a MemArray; null when there are none.
    CInst::MemArray* Get() { return m_array.empty() ? nullptr : &m_array; }
    size_t Count() const { return m_views.size(); }
    // The current views become the previous generation, which must have been released.
    void Retire();
    // The views built aside become the current ones, the current ones the previous generation
    // (the one before is released); built is left empty.
    void Replace(CMemViews& built);
    // Deletes the previous generation (their dependants hear of it).
    void ReleasePrevious();
    // Deletes both generations.
    void ReleaseAll();

private:
    std::vector<std::unique_ptr<CMemBlock>> m_views;
    std::vector<std::unique_ptr<CMemBlock>> m_previous;
    CInst::MemArray m_array;
};
