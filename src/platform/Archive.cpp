/*
 * Moves typed values to and from a byte stream in memory or on disk. Archive checks its direction,
 * then passes raw bytes to the File it refers to, whose position is the only record of progress,
 * so values must be read in the order they were written. Files report a short read by their count,
 * and Archive turns it into an exception. Counts from a stream are checked against the bytes left
 * before memory is reserved for them.
 */
#include "platform/Archive.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

// Scalars are copied byte for byte from memory: 258 as 16 bits is stored as 2, 1, and another byte
// order would reverse that.
static_assert(std::endian::native == std::endian::little, "archives assume a little-endian host");

namespace platform
{

void ThrowFileCorrupted()
{
    throw ArchiveException(ArchiveException::kCorrupted, kFileCorrupted);
}

MemFile::MemFile(const void* data, size_t size)
    : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

size_t MemFile::Read(void* buffer, size_t count)
{
    // Cannot go below zero, as Seek, SetLength and Detach keep the position within the size.
    size_t available = m_bytes.size() - m_position;
    // With 10 bytes, position 8 and a count of 5, this gives 2.
    size_t n = count < available ? count : available;
    if (n != 0)
        std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return n;
}

void MemFile::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return;
    // Overwrites first and grows only by what is missing: 5 bytes at position 8 of 10 make 13.
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position += count;
}

void MemFile::Seek(uint64_t position)
{
    // The end itself is allowed, so that writing can append.
    if (position > m_bytes.size())
        throw ArchiveException(ArchiveException::kEndOfFile, "Seek beyond the end of the file");
    m_position = static_cast<size_t>(position);
}

std::vector<uint8_t> MemFile::Detach()
{
    m_position = 0;
    // Leaves an empty file that can be used again.
    return std::exchange(m_bytes, {});
}

void MemFile::SetLength(size_t length)
{
    // Growing adds zero bytes.
    m_bytes.resize(length);
    if (m_position > length)
        m_position = length;
}

DiskFile::DiskFile(const std::string& path, Mode mode) : m_path(path)
{
    // Indexed by Mode, so both must keep the same order.
    static const char* const kModes[] = {"rb", "wb", "r+b"};
    m_file = std::fopen(path.c_str(), kModes[mode]);
    if (!m_file)
        throw ArchiveException(ArchiveException::kIoError,
                               "Cannot open " + path + ": " + std::strerror(errno));
    // A folder opens for reading here, and its length would be the largest a file can have:
    // it is no file, as the other systems' opens say.
    struct stat status;
    if (fstat(fileno(m_file), &status) == 0 && S_ISDIR(status.st_mode))
    {
        // The destructor does not run when the constructor throws, so the file is closed here.
        std::fclose(m_file);
        m_file = nullptr;
        throw ArchiveException(ArchiveException::kIoError,
                               "Cannot open " + path + ": " + std::strerror(EISDIR));
    }
}

DiskFile::~DiskFile()
{
    if (m_file)
        std::fclose(m_file);
}

size_t DiskFile::Read(void* buffer, size_t count)
{
    // End of file and a read error both show as a short count.
    return std::fread(buffer, 1, count, m_file);
}

void DiskFile::Write(const void* buffer, size_t count)
{
    if (count != 0 && std::fwrite(buffer, 1, count, m_file) != count)
        throw ArchiveException(ArchiveException::kIoError, "Cannot write " + m_path);
}

uint64_t DiskFile::GetPosition() const
{
    long position = std::ftell(m_file);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

uint64_t DiskFile::GetLength() const
{
    // The length is found by going to the end, so the position is saved and put back.
    long position = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long end = std::ftell(m_file);
    std::fseek(m_file, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

void DiskFile::Seek(uint64_t position)
{
    // The library would accept a position past the end, hence the test of the length.
    if (position > GetLength() || std::fseek(m_file, static_cast<long>(position), SEEK_SET) != 0)
        throw ArchiveException(ArchiveException::kEndOfFile, "Seek beyond the end of " + m_path);
}

void DiskFile::Flush()
{
    if (std::fflush(m_file) != 0)
        throw ArchiveException(ArchiveException::kIoError, "Cannot write " + m_path);
}

void Archive::RequireStoring() const
{
    if (!IsStoring())
        throw ArchiveException(ArchiveException::kWrongDirection,
                               "Archive is loading and cannot be written");
}

void Archive::RequireLoading() const
{
    if (!IsLoading())
        throw ArchiveException(ArchiveException::kWrongDirection,
                               "Archive is storing and cannot be read");
}

void Archive::CheckCount(uint64_t count, uint64_t elementSize) const
{
    // Dividing avoids the overflow a product could have: with 10 bytes left and elements of 4, a
    // count of 2 passes and 3 throws.
    if (elementSize != 0 && count > Remaining() / elementSize)
        ThrowFileCorrupted();
}

void Archive::Write(const void* data, size_t size)
{
    RequireStoring();
    m_file.Write(data, size);
}

void Archive::Read(void* data, size_t size)
{
    RequireLoading();
    if (m_file.Read(data, size) != size)
        throw ArchiveException(ArchiveException::kEndOfFile, "Unexpected end of file");
}

Archive& Archive::operator<<(bool value)
{
    return WriteScalar<uint8_t>(value ? 1 : 0);
}

Archive& Archive::operator>>(bool& value)
{
    uint8_t byte = 0;
    ReadScalar(byte);
    // Any byte other than zero reads as true.
    value = byte != 0;
    return *this;
}

// 254 takes one byte, 300 is stored as 255, 44, 1, and 65534 already takes the long form of seven
// bytes.
void Archive::WriteStringLength(uint32_t length)
{
    if (length < 255)
    {
        *this << static_cast<uint8_t>(length);
        return;
    }
    *this << static_cast<uint8_t>(255);
    if (length < 65534)
    {
        *this << static_cast<uint16_t>(length);
        return;
    }
    *this << static_cast<uint16_t>(65535) << length;
}

uint32_t Archive::ReadStringLength()
{
    uint8_t shortLength = Get<uint8_t>();
    if (shortLength < 255)
        return shortLength;
    uint16_t mediumLength = Get<uint16_t>();
    if (mediumLength < 65534)
        return mediumLength;
    if (mediumLength == 65534) // never written: no valid stream holds it
        ThrowFileCorrupted();
    return Get<uint32_t>();
}

void Archive::WriteString(const std::string& value)
{
    // Beyond this the cast below would cut the length short.
    if (value.size() > UINT32_MAX)
        ThrowFileCorrupted();
    WriteStringLength(static_cast<uint32_t>(value.size()));
    Write(value.data(), value.size());
}

std::string Archive::ReadString()
{
    uint32_t length = ReadStringLength();
    // Must come before the string is made, or a corrupt length could reserve up to 4 GB.
    CheckCount(length);
    std::string value(length, '\0');
    Read(value.data(), length);
    return value;
}

} // namespace platform
