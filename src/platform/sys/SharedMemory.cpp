/*
 * Opens a shared-memory object by a checked name and keeps both its descriptor and its mapping.
 * The descriptor stays open after Map so that Refresh can compare the object's present size with
 * the mapped one. A failed mapping ends in Close, which leaves the view empty and can be repeated.
 */
#include "platform/sys/SharedMemory.h"

#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

bool IsSharedMemoryName(const std::string& name)
{
    std::string component = !name.empty() && name[0] == '/' ? name.substr(1) : name;
    if (component.empty() || component.size() >= NAME_MAX || component == "." || component == "..")
        return false;
    // An embedded NUL would end the name early at c_str(), so another object than the one checked
    // would be opened.
    return component.find('/') == std::string::npos && component.find('\0') == std::string::npos;
}

SharedMemoryView::~SharedMemoryView()
{
    Close();
}

bool SharedMemoryView::Open(const std::string& name)
{
    Close();
    if (!IsSharedMemoryName(name))
        return false;
    std::string objectName = name[0] == '/' ? name : "/" + name;
    m_descriptor = shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (m_descriptor < 0)
        return false;
    if (!Map())
    {
        Close();
        return false;
    }
    return true;
}

bool SharedMemoryView::Map()
{
    struct stat status
    {
    };
    if (fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return false;
    size_t size = static_cast<size_t>(status.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, m_descriptor, 0);
    if (data == MAP_FAILED)
        return false;
    m_data = static_cast<const uint8_t*>(data);
    m_size = size;
    return true;
}

bool SharedMemoryView::Refresh()
{
    if (m_descriptor < 0)
        return false;
    struct stat status
    {
    };
    // With the size unchanged the mapping stays, and so do pointers from GetData; otherwise they
    // become invalid.
    if (fstat(m_descriptor, &status) == 0 && status.st_size >= 0 &&
        static_cast<size_t>(status.st_size) == m_size)
        return true;
    // The writer resized the object: reading the old mapping past the new end would fault.
    if (m_data != nullptr)
        munmap(const_cast<uint8_t*>(m_data), m_size);
    // Cleared before Map, which sets them only on success; otherwise Close would unmap the same
    // range again.
    m_data = nullptr;
    m_size = 0;
    if (Map())
        return true;
    Close();
    return false;
}

void SharedMemoryView::Close()
{
    if (m_data != nullptr)
        munmap(const_cast<uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    if (m_descriptor >= 0)
        close(m_descriptor);
    m_descriptor = -1;
}

} // namespace platform
