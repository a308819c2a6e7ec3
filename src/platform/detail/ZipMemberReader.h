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

// The most bytes a deflated member of packedSize bytes can unpack to (deflate packs 258 bytes
// into 2 bits at best, so 1032 to 1, and a little for the block headers): a larger stated
// size is damage, and nothing is allocated for it.
uint64_t MostInflatedSize(uint64_t packedSize);

} // namespace platform::detail
