#pragma once
// ZIP archives held in memory, as the schematic stream uses them: one member read back, or
// one member written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The unpacked bytes of the first member of the ZIP archive in data (or in the file at path),
// whatever its name. Throws ArchiveException(kCorrupted, "File corrupted!") when the archive
// cannot be opened, has no member, fails to unpack (damaged data, a wrong checksum) or
// unpacks to more than maxSize bytes. Only the bytes actually unpacked are returned.
std::vector<uint8_t> UnzipFirstMember(const uint8_t* data, size_t size, size_t maxSize);
std::vector<uint8_t> UnzipFirstMemberOfFile(const std::string& path, size_t maxSize);

// A ZIP archive with data as its one member, deflated, under name; empty on failure.
std::vector<uint8_t> ZipSingleMember(const std::string& name, const uint8_t* data, size_t size);

} // namespace platform
