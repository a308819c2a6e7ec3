#pragma once
// Reading this process's own memory where it may no longer be mapped.

#include <cstddef>

namespace platform
{

// Copies size bytes from source to destination through the kernel, so that an address that
// is no longer mapped fails the copy instead of faulting. False when any byte could not be
// read; destination's content is then undefined.
bool CopyOwnMemory(void* destination, const void* source, size_t size);

} // namespace platform
