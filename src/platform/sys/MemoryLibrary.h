#pragma once
// Shared objects loaded from bytes in memory: the image goes into an anonymous memory file
// (memfd_create) that the dynamic loader opens, so nothing is written to disk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class MemoryLibrary
{
public:
    enum Error
    {
        kNoError,
        kBadFormat,      // not an x86-64 ELF shared object
        kOutOfMemory,    // the memory file could not be made or filled
        kLoadFailed,     // the dynamic loader refused it (a missing dependency, a bad image)
        kSymbolNotFound, // no export of that name
    };

    // Loads the image; the caller may free the bytes afterwards. Null on failure, with the
    // reason in error. The name shows in the loader's messages and in /proc/self/maps.
    static std::unique_ptr<MemoryLibrary> Load(const void* image, size_t size,
                                               const std::string& name, Error& error);
    ~MemoryLibrary(); // unloads it
    MemoryLibrary(const MemoryLibrary&) = delete;
    MemoryLibrary& operator=(const MemoryLibrary&) = delete;

    // The first export, in the order of the dynamic symbol table, whose name equals name
    // without regard to letter case; null when there is none.
    void* FindSymbol(const char* name) const;
    const std::vector<std::string>& GetExportNames() const { return m_exportNames; }

private:
    MemoryLibrary(void* handle, std::vector<std::string> exportNames)
        : m_handle(handle), m_exportNames(std::move(exportNames))
    {
    }

    void* m_handle;
    std::vector<std::string> m_exportNames;
};

// The names of the functions and data that an ELF shared object exports, in the order of its
// dynamic symbol table; empty when the image has none or cannot be read.
std::vector<std::string> ReadElfExportNames(const uint8_t* image, size_t size);

} // namespace platform
