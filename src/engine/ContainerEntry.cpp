/*
 * Ties a container entry's name, type, kind and place to the stream its bytes come from. The
 * ownership flag travels with the stream pointer, so an owned stream is deleted once, by the entry
 * that holds it last.
 */
#include "engine/ContainerEntry.h"

#include "platform/Archive.h"

#include <utility>

CContainerEntry::CContainerEntry(std::string name, int32_t type, int32_t kind,
                                 platform::File* stream, bool ownsStream)
    : m_name(std::move(name)), m_type(type), m_stream(stream), m_ownsStream(ownsStream),
      m_kind(kind)
{
}

CContainerEntry::~CContainerEntry()
{
    if (m_ownsStream)
        delete m_stream;
}

// The source is left with no stream and no ownership, so its destructor deletes nothing.
CContainerEntry::CContainerEntry(CContainerEntry&& other) noexcept
    : m_name(std::move(other.m_name)), m_type(other.m_type),
      m_stream(std::exchange(other.m_stream, nullptr)), m_offset(other.m_offset),
      m_size(other.m_size), m_ownsStream(std::exchange(other.m_ownsStream, false)),
      m_kind(other.m_kind)
{
}

CContainerEntry& CContainerEntry::operator=(CContainerEntry&& other) noexcept
{
    // Without this test, moving an entry onto itself would delete its own stream first.
    if (this != &other)
    {
        if (m_ownsStream)
            delete m_stream;
        m_name = std::move(other.m_name);
        m_type = other.m_type;
        m_stream = std::exchange(other.m_stream, nullptr);
        m_offset = other.m_offset;
        m_size = other.m_size;
        m_ownsStream = std::exchange(other.m_ownsStream, false);
        m_kind = other.m_kind;
    }
    return *this;
}
