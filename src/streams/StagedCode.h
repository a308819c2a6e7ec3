#pragma once
// Generated code built aside from the audio mutex: laid out under it into plain memory, made
// executable without it (the pages' changes of protection take far longer than the rest of a
// build, and the audio thread renders meanwhile), and put in place under it again. The buffer
// it took the place of goes with it, also without the mutex.

#include "platform/sys/ExecutableMemory.h"

#include <cstdint>
#include <memory>

struct StagedCode
{
    std::unique_ptr<unsigned char[]> bytes;
    int32_t capacity = 0; // the code buffer size when it was laid out
    int32_t length = 0;   // the bytes the code needs
    bool fits = false;
    platform::ExecutableMemory buffer;
    int32_t size = 0;
    bool ready = false; // the buffer holds the code and is executable
};

// Plain memory for a layout of the code buffer size (at least one byte), unless it is there
// already: made before the audio mutex is taken, where the caller can.
void ReserveStagedCode(StagedCode& code);
// Without the audio mutex: copies the code into executable pages shrunk to its content, or,
// when it did not fit, keeps the full size with a buffer that returns at once (code cut off
// somewhere must never run). Pages that cannot be had leave no buffer. The plain memory goes.
void MakeStagedCodeExecutable(StagedCode& code);
