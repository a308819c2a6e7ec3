#pragma once
// A process-wide supply of equal memory slots that the audio thread can take and any thread can
// give back without allocating, locking or waiting. Slots are made only by Reserve, outside the
// audio thread, and are never freed: a pool lives as long as the process. The free slots form a
// stack of slot indexes whose head carries a change count beside the index, so that a slot taken
// and given back between another thread's read and exchange cannot corrupt the stack.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class CSlotPool
{
public:
    // At most maxSlots slots of slotSize bytes each, aligned for any scalar.
    CSlotPool(size_t slotSize, uint32_t maxSlots);
    CSlotPool(const CSlotPool&) = delete;
    CSlotPool& operator=(const CSlotPool&) = delete;

    // Makes count more slots and adds them to the free ones, as far as the pool's limit allows.
    // Never on the audio thread: it allocates.
    void Reserve(uint32_t count);
    // Changes the count of slots that live users want by delta (constructors add, destructors
    // subtract) and makes slots up to that count: reloads do not grow the pool. Not on the audio
    // thread.
    void Want(int32_t delta);
    // A free slot, null when none is left. Any thread.
    void* Take();
    // Gives a slot that Take returned back to its pool, or frees memory that MakeLoose made. Any
    // thread.
    static void Give(void* slot);
    // Memory of size bytes outside every pool that Give frees: for what a pool has no slot for.
    // It allocates (throws std::bad_alloc when it cannot).
    static void* MakeLoose(size_t size);

    uint32_t GetSlotCount() const { return m_slotCount.load(std::memory_order_acquire); }
    // Free slots at this moment (for tests and reports).
    uint32_t CountFree() const;

private:
    struct SlotHeader;
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    void Push(uint32_t index);
    // Makes count more slots, as far as the limit allows; under m_reserveMutex.
    void Make(uint32_t count);

    const size_t m_slotSize;
    const uint32_t m_maxSlots;
    std::unique_ptr<unsigned char*[]> m_slots;
    std::unique_ptr<std::atomic<uint32_t>[]> m_next;
    std::atomic<uint32_t> m_slotCount{0};
    int64_t m_wanted = 0; // under m_reserveMutex
    // Low 32 bits: the top free index; high 32 bits: a count of changes.
    std::atomic<uint64_t> m_head;
    std::mutex m_reserveMutex;
};
