/*
 * Holds the process-wide size for generated-code buffers in one atomic and gives single buffers a
 * new size. A negative stored size means unknown, so the next GetCodeBufferSize reads the
 * preference and stores it. ResizeCodeBuffer uses only the size its caller passes.
 */
#include "engine/CodeBuffer.h"

#include "engine/Preferences.h"
#include "platform/sys/ExecutableMemory.h"

#include <atomic>
#include <exception>

namespace
{

// -1 until known.
std::atomic<int32_t> g_codeBufferSize{-1};

} // namespace

int32_t GetCodeBufferSize()
{
    int32_t size = g_codeBufferSize.load();
    if (size < 0)
    {
        size = GetPreferences().m_lastMaxCodeSize;
        g_codeBufferSize.store(size);
    }
    return size;
}

void SetCodeBufferSize(int32_t bytes)
{
    g_codeBufferSize.store(bytes);
}

void ResetCodeBufferSize()
{
    g_codeBufferSize.store(-1);
}

bool ResizeCodeBuffer(platform::ExecutableMemory* buffer, int32_t& currentSize, int32_t newSize)
{
    if (!buffer || newSize < 0)
        return false;
    const bool wasExecutable = buffer->IsExecutable();
    try
    {
        buffer->Resize(static_cast<size_t>(newSize));
        buffer->MakeExecutable();
    }
    catch (const std::exception&)
    {
        // Pages that could not be had leave the old buffer as it was.
        try
        {
            if (wasExecutable)
                buffer->MakeExecutable();
        }
        catch (const std::exception&)
        {
        }
        // Resize may have succeeded before MakeExecutable threw, so the buffer itself is asked
        // which size it has now.
        currentSize = static_cast<int32_t>(buffer->Size());
        return false;
    }
    currentSize = newSize;
    return true;
}
