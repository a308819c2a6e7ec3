#pragma once
// The plug-in's own questions that a host may ask through effVendorSpecific, for tools and
// tests. The record is plain data, the same on both sides.

#include <cstdint>

// index kVendorQueryAudioMutex, ptr an AudioMutexReport: answers 1 and fills the report; with
// value 1 the hold counts start again afterwards.
inline constexpr int32_t kVendorQueryAudioMutex = 0x566D4D78; // 'VmMx'

struct AudioMutexReport
{
    // The holds of the process's audio mutex inside a host's process call, and on any other
    // thread: the longest on the clock and the most CPU time the holder spent in one, in
    // nanoseconds, and how many there were.
    int64_t longestRenderHold;
    int64_t mostRenderHoldCpu;
    uint64_t renderHolds;
    int64_t longestOtherHold;
    int64_t mostOtherHoldCpu;
    uint64_t otherHolds;
    // This instance's blocks (and pieces) rendered as silence because the mutex was busy.
    uint64_t skippedBlocks;
};
