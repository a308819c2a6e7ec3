/*
 * Carries generated code from a plain staging buffer, set up by ReserveStagedCode, into an
 * executable one made by MakeStagedCodeExecutable.
 */
#include "streams/StagedCode.h"

#include "engine/CodeBuffer.h"
#include "engine/OutsidePass.h"

#include <algorithm>
#include <cstring>
#include <exception>

void ReserveStagedCode(StagedCode& code)
{
    const int32_t capacity = std::max(GetCodeBufferSize(), 1);
    // A staging buffer of the right capacity is reused with its old contents.
    if (code.bytes && code.capacity == capacity)
        return;
    code.bytes.reset(new unsigned char[size_t(capacity)]);
    code.capacity = capacity;
}

void MakeStagedCodeExecutable(StagedCode& code)
{
    if (!code.bytes)
        return;
    // The pages' change of protection: the slow part of a rebuild, which no pass should hold.
    const CSlowStep step("audio code");
    const int32_t size = code.fits ? std::max(code.length, 1) : code.capacity;
    try
    {
        code.buffer.Resize(size_t(size));
        if (code.fits && code.length > 0)
            std::memcpy(code.buffer.Data(), code.bytes.get(), size_t(code.length));
        else
            code.buffer.Data()[0] = 0xC3;
        // Comes after the copy, since the bytes must be written while the pages are writable.
        code.buffer.MakeExecutable();
        code.size = size;
        code.ready = true;
    }
    catch (const std::exception&)
    {
        code.buffer.Release();
        code.size = 0;
    }
    // Dropped on success and failure alike, so the next build must reserve again.
    code.bytes.reset();
}
