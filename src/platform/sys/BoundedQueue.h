#pragma once
// A queue of fixed room that any number of threads push to without a lock, a wait or an
// allocation, and that one thread at a time reads, in the order the pushes claimed their places:
// the way a trigger or an event reaches the thread that owns its state from threads that must
// not wait (the host's audio thread, a host's other threads). A push that finds it full is
// refused.

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace platform
{

template <typename T, uint32_t kRoom> class BoundedQueue
{
    static_assert(kRoom > 0 && (kRoom & (kRoom - 1)) == 0, "the room is a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    BoundedQueue()
    {
        for (uint32_t position = 0; position < kRoom; ++position)
            m_slots[position].sequence.store(position, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Any thread: false when the queue is full.
    bool Push(const T& value)
    {
        uint32_t position = m_tail.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& slot = m_slots[position % kRoom];
            const uint32_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto ahead = int32_t(sequence - position);
            if (ahead == 0)
            {
                if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (ahead < 0)
                return false;
            else
                position = m_tail.load(std::memory_order_relaxed);
        }
    }

    // The reader, one thread at a time (the readers' own order makes it so): false when the
    // oldest place is empty, or claimed by a push that has not written it yet.
    bool Pop(T& value)
    {
        const uint32_t position = m_head.load(std::memory_order_relaxed);
        Slot& slot = m_slots[position % kRoom];
        if (slot.sequence.load(std::memory_order_acquire) != position + 1)
            return false;
        value = slot.value;
        slot.sequence.store(position + kRoom, std::memory_order_release);
        m_head.store(position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Slot
    {
        // The position the slot waits to be written at, one past it once written, and a room
        // further once read.
        std::atomic<uint32_t> sequence;
        T value;
    };

    Slot m_slots[kRoom];
    std::atomic<uint32_t> m_tail{0};
    std::atomic<uint32_t> m_head{0};
};

} // namespace platform
