/*
 * Hands out equal memory blocks through a stack of free indexes, linked in the side array m_next
 * rather than inside the blocks. Reserve and Want make blocks under m_reserveMutex and push them;
 * Take pops an index and returns the address behind that block's header; Give steps back to the
 * header to find the pool and the index to push. Take and Push meet at m_head, retrying until
 * their compare-exchange succeeds.
 */
#include "engine/SlotPool.h"

#include <algorithm>
#include <new>

// Before every slot: the pool it belongs to and its index, padded to keep the slot aligned.
struct CSlotPool::SlotHeader
{
    CSlotPool* pool;
    uint32_t index;
    // Marks only where the slot begins; the allocation runs on for the slot's full size.
    alignas(std::max_align_t) unsigned char payload[1];
};

namespace
{

constexpr uint64_t Head(uint64_t changes, uint32_t index)
{
    return (changes << 32) | index;
}

} // namespace

CSlotPool::CSlotPool(size_t slotSize, uint32_t maxSlots)
    : m_slotSize(slotSize), m_maxSlots(maxSlots),
      m_slots(std::make_unique<unsigned char*[]>(maxSlots)),
      m_next(std::make_unique<std::atomic<uint32_t>[]>(maxSlots)), m_head(Head(0, kNoSlot))
{
}

void CSlotPool::Reserve(uint32_t count)
{
    std::lock_guard lock(m_reserveMutex);
    Make(count);
}

void CSlotPool::Want(int32_t delta)
{
    std::lock_guard lock(m_reserveMutex);
    m_wanted = std::max<int64_t>(m_wanted + delta, 0);
    const uint32_t made = m_slotCount.load(std::memory_order_relaxed);
    // With 4 slots made, a want of 6 makes 2; dropping to 3 and returning to 6 makes none. The cap
    // keeps the cast in range.
    if (m_wanted > made)
        Make(uint32_t(std::min<int64_t>(m_wanted - made, m_maxSlots)));
}

void CSlotPool::Make(uint32_t count)
{
    uint32_t first = m_slotCount.load(std::memory_order_relaxed);
    for (uint32_t index = first; index < m_maxSlots && index - first < count; ++index)
    {
        void* memory = ::operator new(offsetof(SlotHeader, payload) + m_slotSize,
                                      std::align_val_t(alignof(SlotHeader)));
        auto* header = static_cast<SlotHeader*>(memory);
        header->pool = this;
        header->index = index;
        m_slots[index] = reinterpret_cast<unsigned char*>(header);
        m_slotCount.store(index + 1, std::memory_order_release);
        // Pushed last: the release in Push shows the finished header and m_slots entry to the
        // thread that takes the slot.
        Push(index);
    }
}

void* CSlotPool::Take()
{
    uint64_t head = m_head.load(std::memory_order_acquire);
    for (;;)
    {
        const uint32_t index = uint32_t(head);
        if (index == kNoSlot)
            return nullptr;
        // This link may be stale by the exchange. Say the count is 7 and slot 2 links to 5: if
        // others take 2 and 5 and give 2 back, 2 is on top again, but the count is 10, so the
        // exchange fails and 5 stays with its user.
        const uint32_t next = m_next[index].load(std::memory_order_relaxed);
        if (m_head.compare_exchange_weak(head, Head((head >> 32) + 1, next),
                                         std::memory_order_acquire, std::memory_order_acquire))
            return reinterpret_cast<SlotHeader*>(m_slots[index])->payload;
    }
}

void CSlotPool::Give(void* slot)
{
    if (slot == nullptr)
        return;
    auto* header = reinterpret_cast<SlotHeader*>(static_cast<unsigned char*>(slot) -
                                                 offsetof(SlotHeader, payload));
    // A null pool marks memory from MakeLoose, which has no stack to return to.
    if (header->pool == nullptr)
    {
        ::operator delete(header, std::align_val_t(alignof(SlotHeader)));
        return;
    }
    header->pool->Push(header->index);
}

void* CSlotPool::MakeLoose(size_t size)
{
    void* memory =
        ::operator new(offsetof(SlotHeader, payload) + size, std::align_val_t(alignof(SlotHeader)));
    auto* header = static_cast<SlotHeader*>(memory);
    header->pool = nullptr;
    header->index = kNoSlot;
    return header->payload;
}

void CSlotPool::Push(uint32_t index)
{
    uint64_t head = m_head.load(std::memory_order_relaxed);
    for (;;)
    {
        // Linked before the exchange makes the index visible, and again on each retry, since a
        // failed exchange reloads head.
        m_next[index].store(uint32_t(head), std::memory_order_relaxed);
        if (m_head.compare_exchange_weak(head, Head((head >> 32) + 1, index),
                                         std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}

uint32_t CSlotPool::CountFree() const
{
    uint32_t count = 0;
    uint32_t index = uint32_t(m_head.load(std::memory_order_acquire));
    // Other threads may relink slots during the walk; the bound ends it after at most m_maxSlots +
    // 1 steps.
    while (index != kNoSlot && count <= m_maxSlots)
    {
        ++count;
        index = m_next[index].load(std::memory_order_relaxed);
    }
    return count;
}
