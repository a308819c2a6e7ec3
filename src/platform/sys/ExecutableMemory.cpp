/*
 * Keeps one private anonymous mapping per object and switches all of it between read-write and
 * read-execute. Resize leaves it writable, the caller copies code in through Data, and
 * MakeExecutable has to follow before that code runs. A Resize may move the pages, so addresses
 * taken earlier must be fetched again.
 */
#include "platform/sys/ExecutableMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{

size_t PageSize()
{
    static const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return pageSize;
}

size_t RoundToPages(size_t size)
{
    // With 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, so 8192.
    size_t page = PageSize();
    return (size + page - 1) / page * page;
}

} // namespace

ExecutableMemory::~ExecutableMemory()
{
    Release();
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)),
      m_executable(std::exchange(other.m_executable, false))
{
}

ExecutableMemory& ExecutableMemory::operator=(ExecutableMemory&& other) noexcept
{
    // Moving onto itself would otherwise unmap the pages it is meant to keep.
    if (this != &other)
    {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_executable = std::exchange(other.m_executable, false);
    }
    return *this;
}

void ExecutableMemory::Resize(size_t size)
{
    if (size == 0)
    {
        Release();
        return;
    }
    size_t mapped = RoundToPages(size);
    if (!m_data)
    {
        void* pages =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(pages);
        m_mapped = mapped;
        m_size = size;
        m_executable = false;
        return;
    }
    // The clearing below writes to the pages, which would fault while they are executable.
    MakeWritable();
    if (mapped != m_mapped)
    {
        // The kernel moves the pages when they cannot grow in place; new pages are zero.
        void* pages = mremap(m_data, m_mapped, mapped, MREMAP_MAYMOVE);
        // The old mapping and its size still stand after this failure.
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(pages);
        // Set before the clearing below, which stops at the new end of the mapping: going from
        // 5000 to 100 bytes with 4096-byte pages clears 3996 bytes and stays out of the page given
        // back.
        m_mapped = mapped;
    }
    // Bytes past the new size are cleared so that growing again shows zeros there.
    if (size < m_size)
        std::memset(m_data + size, 0, std::min(m_size, m_mapped) - size);
    m_size = size;
}

void ExecutableMemory::Release()
{
    if (m_data)
        munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
    m_executable = false;
}

void ExecutableMemory::MakeWritable()
{
    if (m_data && m_executable)
        Protect(false);
}

void ExecutableMemory::MakeExecutable()
{
    if (m_data && !m_executable)
        Protect(true);
}

void ExecutableMemory::Protect(bool executable)
{
    int protection = executable ? PROT_READ | PROT_EXEC : PROT_READ | PROT_WRITE;
    if (mprotect(m_data, m_mapped, protection) != 0)
        throw std::system_error(errno, std::generic_category(), "mprotect of a code buffer");
    // Changed only after mprotect succeeded, so after a failure the next call tries the switch
    // again.
    m_executable = executable;
}

} // namespace platform
