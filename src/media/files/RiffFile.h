#pragma once
// RIFF files read and written with the C library: files opened by the system's path text,
// four-character codes, little-endian fields, and the walk over the chunks of a RIFF form.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace AudioFile
{

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Opens a path of the system (Windows-1252 text, '/' or '\' as separators) with an fopen mode;
// null when it cannot be opened.
FilePointer OpenMediaFile(const std::string& path, const char* mode);

constexpr uint32_t MakeFourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

uint16_t ReadLittle16(const uint8_t* bytes);
uint32_t ReadLittle32(const uint8_t* bytes);
void WriteLittle16(uint8_t* bytes, uint16_t value);
void WriteLittle32(uint8_t* bytes, uint32_t value);

struct RiffChunk
{
    uint32_t id = 0;
    uint32_t size = 0;       // as stored
    uint64_t dataOffset = 0; // first byte after the chunk's header
};

// Checks that the file begins with a "RIFF" chunk of form type "WAVE" and gives the end of
// that chunk: its stored size + 8, or the file's length when the file is shorter.
bool ReadWaveForm(std::FILE* file, uint64_t& formEnd);

// Walks the chunks from position begin up to end (each chunk followed by a pad byte when its
// size is odd) and gives the first one with the id. The walk stops without a result when a
// chunk other than the one sought claims more bytes than remain before end.
bool FindRiffChunk(std::FILE* file, uint64_t begin, uint64_t end, uint32_t id, RiffChunk& chunk);

// Reads exactly size bytes at the absolute position.
bool ReadAt(std::FILE* file, uint64_t position, void* buffer, size_t size);

} // namespace AudioFile
