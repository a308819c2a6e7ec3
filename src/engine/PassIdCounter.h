#pragma once
// Taking pass ids from an engine's counter.

#include <atomic>
#include <cstdint>

// The next pass id. Relaxed: ids only need to differ from the ones before, which the counter's
// single order of changes gives; they publish no other data. Added unsigned, so that the step
// past the highest id wraps as the counter does.
inline int32_t TakePassId(std::atomic<int32_t>& counter)
{
    return int32_t(uint32_t(counter.fetch_add(1, std::memory_order_relaxed)) + 1u);
}
