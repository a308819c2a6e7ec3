/*
 * Keeps a per-thread tally that is raised by wrappers around the sanitizer's comparison, switch
 * and memory hooks. Each wrapper adds to the tally and then calls the real hook with its arguments
 * unchanged, so coverage and memory checks go on as before. ThreadWork reads the tally.
 */
#include "WorkCounter.h"

#include <cstddef>

namespace
{

// Each thread has its own count, so the hooks raise it without a lock or an atomic. Nothing resets
// it: a caller subtracts two readings taken on the same thread.
thread_local uint64_t t_work = 0;

// Bytes that count as one step of work when copied, moved or filled.
constexpr size_t kBytesPerStep = 16;

} // namespace

namespace fuzz
{

uint64_t ThreadWork()
{
    return t_work;
}

} // namespace fuzz

// The linker sends the system's calls of these hooks here (-Wl,--wrap=NAME), and each goes on
// to the fuzzer's own.
#define VELMORANT_COUNTED_COMPARISON(name, type)                                                   \
    extern "C" void __real_##name(type, type);                                                     \
    extern "C" void __wrap_##name(type first, type second)                                         \
    {                                                                                              \
        ++t_work;                                                                                  \
        __real_##name(first, second);                                                              \
    }

// The type has to match the width of the hook's operands, since it declares both the wrapper and
// the real hook.
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_cmp1, uint8_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_cmp2, uint16_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_cmp4, uint32_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_cmp8, uint64_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_const_cmp1, uint8_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_const_cmp2, uint16_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_const_cmp4, uint32_t)
VELMORANT_COUNTED_COMPARISON(__sanitizer_cov_trace_const_cmp8, uint64_t)

extern "C" void __real___sanitizer_cov_trace_switch(uint64_t, uint64_t*);
extern "C" void __wrap___sanitizer_cov_trace_switch(uint64_t value, uint64_t* cases)
{
    // A switch counts as one step however many cases it has.
    ++t_work;
    __real___sanitizer_cov_trace_switch(value, cases);
}

// The division drops the remainder: 40 bytes add 2 and 15 bytes add none. The source type is a
// parameter because a fill takes an int where a copy takes a pointer.
#define VELMORANT_COUNTED_COPY(name, source_type)                                                  \
    extern "C" void* __real_##name(void*, source_type, size_t);                                    \
    extern "C" void* __wrap_##name(void* to, source_type from, size_t size)                        \
    {                                                                                              \
        t_work += size / kBytesPerStep;                                                            \
        return __real_##name(to, from, size);                                                      \
    }

VELMORANT_COUNTED_COPY(__asan_memcpy, const void*)
VELMORANT_COUNTED_COPY(__asan_memmove, const void*)
VELMORANT_COUNTED_COPY(__asan_memset, int)
