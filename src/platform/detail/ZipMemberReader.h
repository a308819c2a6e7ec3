#pragma once
// The first member of a ZIP archive in memory, read with zlib alone (which the image libraries
// bring into every host anyway): the plug-in's own schematic, zipped by the export, is read at
// every start, and the ZIP library would bring a cryptography library with it. It reads only
// the plain forms that exports write; anything else is left to the ZIP library (platform/Zip.h).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::detail
{

// The unpacked bytes of the first member into member when the archive is of the plain forms:
// one disk, no ZIP64 fields, every central entry whole, the first member neither encrypted nor
// compressed but by deflate, not empty, and its unpacked size at most maxSize, its CRC and size
// as stored.
// False for any other archive, damaged or not, with member left empty.
bool ReadFirstZipMember(const uint8_t* data, size_t size, size_t maxSize,
                        std::vector<uint8_t>& member);

} // namespace platform::detail
