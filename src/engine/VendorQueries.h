#pragma once
// The plug-in's own questions that a host may ask through effVendorSpecific, for tools and
// tests. The record is plain data, the same on both sides.

#include <cstdint>

// index kVendorQueryAudioMutex, ptr an AudioMutexReport: answers 1 and fills the report; with
// value 1 the hold counts start again afterwards. The holds in process calls are timed and
// counted only from the first question on (a system call at each end of every hold): a tool
// asks once before it renders.
inline constexpr int32_t kVendorQueryAudioMutex = 0x566D4D78; // 'VmMx'

// For tests only, and only while the environment variable VELMORANT_TEST_HOLDS is 1: index
// kVendorTestHoldAudioMutex, value a number of milliseconds from 1 to 10000, called on a
// thread other than the audio thread: holds the audio mutex that long, then answers 1.
// Otherwise answers 0 and holds nothing.
inline constexpr int32_t kVendorTestHoldAudioMutex = 0x566D4864; // 'VmHd'

// index kVendorQueryGuiPassHolds, ptr a GuiPassHoldReport: answers 1 and fills the report with
// the holds of the audio mutex by passes that a holder of the GUI lock started (ticks, timers,
// GUI-queue events, the mouse and keys of the editor), a part of the other threads' holds. They
// count again from the audio mutex question with value 1: a tool asks this one first.
inline constexpr int32_t kVendorQueryGuiPassHolds = 0x566D4770; // 'VmGp'

struct GuiPassHoldReport
{
    // The longest on the clock and the most CPU time the holder spent in one, in nanoseconds,
    // and how many there were.
    int64_t longestHold;
    int64_t mostHoldCpu;
    uint64_t holds;
};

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
    // The longest this instance's process calls waited for the engine (the mutex, a rebuild
    // under way), and the longest they were allowed to, in nanoseconds.
    int64_t longestBlockWait;
    int64_t longestBlockWaitAllowed;
};

// index kVendorQuerySlowSteps, ptr a SlowStepReport: answers 1 and fills the report with the
// slow steps the process ran (a file read or written, a decode, a vision step, a device's wait:
// CSlowStep), those of them that began while their thread held the audio mutex, which a block
// may have waited for, and the longest one.
inline constexpr int32_t kVendorQuerySlowSteps = 0x566D5373; // 'VmSs'

struct SlowStepReport
{
    uint64_t steps;
    uint64_t stepsInHold;
    // In nanoseconds.
    int64_t longestStep;
};
