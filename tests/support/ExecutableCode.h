#pragma once
// Machine code for tests: bytes copied into executable pages of their own.

#include "platform/sys/ExecutableMemory.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline platform::ExecutableMemory MakeExecutableCode(const std::vector<uint8_t>& bytes)
{
    platform::ExecutableMemory memory;
    memory.Resize(bytes.size());
    std::memcpy(memory.Data(), bytes.data(), bytes.size());
    memory.MakeExecutable();
    return memory;
}
