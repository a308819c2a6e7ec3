/*
 * Wraps a library loaded from memory in an opaque handle and reports failures through a last-error
 * code per thread. Loading and lookup both overwrite that code, on success as well, so it must be
 * read before the next call on the same thread. Freeing leaves it unchanged.
 */
#include "engine/MemoryDll.h"

#include "platform/sys/MemoryLibrary.h"

#include <memory>

class CMemoryDll
{
public:
    explicit CMemoryDll(std::unique_ptr<platform::MemoryLibrary> library)
        : m_library(std::move(library))
    {
    }
    std::unique_ptr<platform::MemoryLibrary> m_library;
};

namespace
{

// Per thread, so a load on one thread cannot replace the reason another is about to read.
thread_local uint32_t t_lastError = kErrorSuccess;

uint32_t ErrorCode(platform::MemoryLibrary::Error error)
{
    switch (error)
    {
    case platform::MemoryLibrary::kNoError:
        return kErrorSuccess;
    case platform::MemoryLibrary::kBadFormat:
        return kErrorBadExeFormat;
    case platform::MemoryLibrary::kOutOfMemory:
        return kErrorOutOfMemory;
    case platform::MemoryLibrary::kLoadFailed:
        return kErrorModNotFound;
    case platform::MemoryLibrary::kSymbolNotFound:
        return kErrorProcNotFound;
    }
    // Reached only for a value outside the cases above, which is reported as a failed load.
    return kErrorModNotFound;
}

} // namespace

CMemoryDll* LoadMemoryDll(const void* image, size_t size, const std::string& name)
{
    platform::MemoryLibrary::Error error = platform::MemoryLibrary::kNoError;
    auto library = platform::MemoryLibrary::Load(image, size, name, error);
    t_lastError = ErrorCode(error);
    return library ? new CMemoryDll(std::move(library)) : nullptr;
}

void* GetMemoryDllProc(CMemoryDll* dll, const char* name)
{
    // A null handle ends in the same code as an unknown name, so callers may pass on the result of
    // a failed load unchecked.
    void* address = dll ? dll->m_library->FindSymbol(name) : nullptr;
    t_lastError = address ? kErrorSuccess : kErrorProcNotFound;
    return address;
}

void FreeMemoryDll(CMemoryDll* dll)
{
    // Destroys the library with its wrapper; addresses obtained from it must not be used
    // afterwards.
    delete dll;
}

uint32_t GetMemoryDllLastError()
{
    return t_lastError;
}

bool ReplaceIconResource(const std::string&, const std::string&)
{
    return true;
}
