#pragma once
// The work a thread has done, as the instrumented tree counts it: one for each comparison that
// the fuzzer's coverage reports (every loop step and branch of the system's code) and one for
// each 16 bytes that the system's code copies, moves or fills. The count is the same on every
// run of the same work, whatever the machine's load: a step's work against a value of n and
// 4n elements tells how the work grows without timing it. The harness counts only when linked
// with the wrapping options of tests/fuzz/CMakeLists.txt.

#include <cstdint>

namespace fuzz
{

// The work of the calling thread since it started.
uint64_t ThreadWork();

} // namespace fuzz
