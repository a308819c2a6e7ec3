#pragma once
// Library module files written field by field for tests: a header of any version followed by
// a module stream (by default one whose type id makes no component, so that the entry keeps
// what the header says).

#include "platform/Archive.h"

#include <cstdint>
#include <string>
#include <vector>

using ByteList = std::vector<uint8_t>;

// The header fields of a library module file; which of them a file holds depends on its
// version.
struct LibraryHeader
{
    int16_t version = 170;
    std::string name = "Filter";
    std::vector<int32_t> types;
    std::string description;
    std::string oldKeyword;
    bool hasPanel = false;
    float width = 0;
    float height = 0;
    std::vector<std::string> keywords;
    uint32_t skipped = 0;
};

// A module stream whose type id makes no component: the entry keeps what the header said.
inline const ByteList kNoModule = {0x00, 0x00};

inline ByteList HomFile(const LibraryHeader& header, const ByteList& module = kNoModule)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    const int v = header.version;
    out << header.version << header.name << header.skipped;
    for (uint32_t i = 0; i < header.skipped; ++i)
        out << uint8_t(0xEE);
    out << static_cast<uint32_t>(header.types.size());
    for (int32_t type : header.types)
        out << type;
    out << true;
    if (v < 156)
        out << false << false;
    out << header.description;
    if (v >= 91)
        out << header.oldKeyword;
    if (v >= 100 && v <= 114)
        out << false;
    if (v >= 115)
        out << int16_t(0);
    if (v >= 122)
        out << header.hasPanel;
    if (v >= 123)
        out << header.width << header.height;
    if (v >= 130)
    {
        out << static_cast<uint32_t>(header.keywords.size());
        for (const std::string& keyword : header.keywords)
            out << keyword;
    }
    out.Write(module.data(), module.size());
    return file.Detach();
}
