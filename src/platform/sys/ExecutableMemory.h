#pragma once
// A buffer of machine code in pages of its own. It is writable while code is copied into it
// and readable and executable while the code runs, never both at once.

#include <cstddef>
#include <cstdint>

namespace platform
{

class ExecutableMemory
{
public:
    ExecutableMemory() = default;
    ~ExecutableMemory();
    ExecutableMemory(ExecutableMemory&& other) noexcept;
    ExecutableMemory& operator=(ExecutableMemory&& other) noexcept;
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;

    // Changes the size to size bytes, keeping the first bytes up to the smaller of the two
    // sizes; bytes beyond the old size read as zero. The buffer is writable afterwards.
    // Size 0 releases the pages. Throws std::bad_alloc when the pages cannot be had.
    void Resize(size_t size);
    void Release();

    // Switch between copying code in and running it. Throw std::system_error on failure.
    void MakeWritable();
    void MakeExecutable();

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool IsExecutable() const { return m_executable; }

private:
    void Protect(bool executable);

    uint8_t* m_data = nullptr;
    size_t m_size = 0;   // bytes in use
    size_t m_mapped = 0; // bytes mapped, whole pages
    bool m_executable = false;
};

} // namespace platform
