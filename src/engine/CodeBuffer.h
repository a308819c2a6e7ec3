#pragma once
// The buffers that hold the generated machine code of audio outputs and poly voices: their
// size, process-wide, and their growth. A buffer is executable memory of the platform layer:
// readable and executable while its code runs, writable only while code is copied in.

#include <cstdint>

namespace platform
{
class ExecutableMemory;
}

// The size in bytes of each generated-code buffer: the loaded schematic's size when one was
// set, else the "Last max code size" preference, read once.
int32_t GetCodeBufferSize();
// The schematic loader passes the size from the schematic header; a negative size leaves the
// preference in force.
void SetCodeBufferSize(int32_t bytes);

// Gives the buffer the new size: the first bytes, up to the smaller of the two sizes, stay;
// the rest reads as zero (all of it for a buffer that had no pages yet). The buffer is then
// readable and executable, and currentSize is the new size. Nothing without a buffer or for a
// negative size. False when the pages cannot be had (the old buffer stays) or protected;
// currentSize then holds the buffer's actual size.
// Callers make the buffer writable (ExecutableMemory::MakeWritable) while they copy code into
// it and executable again before it runs.
bool ResizeCodeBuffer(platform::ExecutableMemory* buffer, int32_t& currentSize, int32_t newSize);

// For tests: the size is unknown again.
void ResetCodeBufferSize();
