#include "media/files/RiffFile.h"

#include "engine/Paths.h"

#include <algorithm>

namespace AudioFile
{

FilePointer OpenMediaFile(const std::string& path, const char* mode)
{
    return FilePointer(std::fopen(NativePath(path).c_str(), mode));
}

uint16_t ReadLittle16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t ReadLittle32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void WriteLittle16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

void WriteLittle32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

bool ReadAt(std::FILE* file, uint64_t position, void* buffer, size_t size)
{
    if (position > uint64_t(INT64_MAX) || fseeko(file, off_t(position), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, file) == size;
}

bool ReadWaveForm(std::FILE* file, uint64_t& formEnd)
{
    uint8_t header[12];
    if (!ReadAt(file, 0, header, sizeof header) || ReadLittle32(header) != MakeFourCC("RIFF") ||
        ReadLittle32(header + 8) != MakeFourCC("WAVE"))
        return false;
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    off_t length = ftello(file);
    if (length < 0)
        return false;
    formEnd = std::min(uint64_t(ReadLittle32(header + 4)) + 8, uint64_t(length));
    return true;
}

bool FindRiffChunk(std::FILE* file, uint64_t begin, uint64_t end, uint32_t id, RiffChunk& chunk)
{
    uint64_t position = begin;
    while (position + 8 <= end)
    {
        uint8_t header[8];
        if (!ReadAt(file, position, header, sizeof header))
            return false;
        chunk.id = ReadLittle32(header);
        chunk.size = ReadLittle32(header + 4);
        chunk.dataOffset = position + 8;
        if (chunk.id == id)
            return true;
        // A chunk of odd size is followed by a pad byte, as RIFF requires and as writers do (8-bit
        // mono data of an odd number of samples, an INFO text of odd length): a walk without it
        // would read every chunk after such a one a byte early, and miss a "smpl" chunk or the
        // data placed behind it.
        uint64_t padded = uint64_t(chunk.size) + (chunk.size & 1);
        if (padded > end - chunk.dataOffset)
            return false;
        position = chunk.dataOffset + padded;
    }
    return false;
}

} // namespace AudioFile
