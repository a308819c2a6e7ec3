#pragma once
// A component's stored bytes for tests: saving and loading one through an archive, and a
// little-endian builder that spells out the bytes a load expects.

#include "graph/Inst.h"
#include "platform/Archive.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<uint8_t> SaveBytes(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.Save(archive);
    return file.GetBytes();
}

inline void LoadBytes(CInst& component, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    component.Load(archive, version);
}

struct StreamBytes
{
    StreamBytes& I32(int32_t v) { return Raw(&v, 4); }
    StreamBytes& F32(float v) { return Raw(&v, 4); }
    StreamBytes& U8(uint8_t v) { return Raw(&v, 1); }
    // Characters without a length prefix.
    StreamBytes& Text(const char* s) { return Raw(s, std::strlen(s)); }
    // A string with its one-byte length prefix.
    StreamBytes& Str(const std::string& s)
    {
        U8(static_cast<uint8_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    StreamBytes& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> data;
};
