#pragma once
// The value of the Mem connectors: a description of raw memory (usually audio samples) that
// the producing component owns. A component that keeps a pointer to a block registers as its
// dependant and is told when the block goes away. Deleting a block never frees the memory.

#include <cstdint>
#include <vector>

class CMemBlock;

class IMemDependent
{
public:
    virtual ~IMemDependent() = default;
    // The block is being deleted: a dependant holding it forgets it and what it derived from it.
    virtual void OnMemBlockDeleted(CMemBlock* block) = 0;
};

class CMemBlock
{
public:
    // Channel layouts.
    static constexpr int32_t kLayoutNotStated = 0;
    static constexpr int32_t kLayoutOneValue = 1;  // one 32-bit value per frame
    static constexpr int32_t kLayoutTwoValues = 2; // two interleaved 32-bit values per frame

    CMemBlock(void* data, uint32_t size, int32_t channelLayout);
    // Tells every dependant, first registered first; leaves the memory alone.
    ~CMemBlock();
    CMemBlock(const CMemBlock&) = delete;
    CMemBlock& operator=(const CMemBlock&) = delete;

    void* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    int32_t GetChannelLayout() const { return m_channelLayout; }
    // size / 4 for layout 1, size / 8 otherwise.
    uint32_t GetFrameCount() const;

    // Appends, duplicates included.
    void RegisterDependant(IMemDependent* dependant);
    // Removes every entry equal to it.
    void UnregisterDependant(IMemDependent* dependant);
    const std::vector<IMemDependent*>& GetDependants() const { return m_dependants; }

private:
    void* m_data;
    uint32_t m_size;
    std::vector<IMemDependent*> m_dependants;
    int32_t m_channelLayout;
};
