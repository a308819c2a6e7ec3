#pragma once
// A read-only view of a POSIX shared-memory object that another process writes: mapped whole,
// with its size as it was when mapped. Names are shm_open names, one component: an optional
// leading '/', then no '/', never "." or "..", so a name cannot reach a path outside the
// shared-memory folder.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

// Whether the text is a usable shared-memory object name.
bool IsSharedMemoryName(const std::string& name);

class SharedMemoryView
{
public:
    SharedMemoryView() = default;
    ~SharedMemoryView();
    SharedMemoryView(const SharedMemoryView&) = delete;
    SharedMemoryView& operator=(const SharedMemoryView&) = delete;

    // Maps the named object for reading; false for a name that is not usable, an object that
    // is missing, empty or unreadable. A view that is open is closed first.
    bool Open(const std::string& name);
    // Maps the object again when its size has changed since it was mapped; false (and closed)
    // when it no longer maps.
    bool Refresh();
    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    const uint8_t* GetData() const { return m_data; }
    size_t GetSize() const { return m_size; }

private:
    bool Map();

    int m_descriptor = -1;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace platform
