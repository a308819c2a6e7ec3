#pragma once
// Reads the container at the end of the plug-in's file. Layout, from the start of the
// container: the entries' data blocks; one directory record per entry (kind, offset, size,
// name, name length, type; 32-bit little-endian numbers); the record count; "VQTR". The
// directory is read backwards from the count, so entries come out last-written first.

#include "engine/ContainerEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMemoryDll;

namespace platform
{
class File;
class MemFile;
} // namespace platform

// An entry kept in memory (kind 1).
struct CContainerMemoryEntry
{
    std::string m_name;
    int32_t m_type = 0;
    std::vector<uint8_t> m_bytes;
};

// An entry loaded as a library from memory (kind 2); the module is null when it did not load.
struct CContainerDllEntry
{
    std::string m_name;
    int32_t m_type = 0;
    CMemoryDll* m_module = nullptr;
};

class CContainerReader
{
public:
    // Reads the directory of the file at dllPath and handles every entry in directory order.
    // False when the file cannot be opened, has no container or an empty one, or its
    // directory is malformed (a count or name length that the file cannot hold, data outside
    // the file); start-up then fails with "File corrupted!".
    bool Read(const std::string& dllPath, const std::string& extractionFolder);
    // Handles one entry by its kind: kept in memory, loaded as a library, or written below
    // the extraction folder. An entry whose name would leave the folder is refused and logged.
    void ExtractEntry(platform::File& file, const CContainerEntry& entry,
                      const std::string& extractionFolder);

    // Hands the memory entries to their owners in directory order: the bytes of schematic
    // entries become the schematic file (each one replacing the one before, so the entry
    // written first wins); SDK modules are offered to the SDK-module registry, which keeps
    // the first of a name (the one written last); everything else is freed. Both lists are
    // empty afterwards; libraries loaded from the container stay loaded.
    std::unique_ptr<platform::MemFile> HandOverEntries();

    std::vector<CContainerMemoryEntry> m_memoryEntries;
    std::vector<CContainerDllEntry> m_dllEntries;
};

// The record count behind the directory: 0 when the file does not end with "VQTR".
int32_t ReadContainerCount(platform::File& file);
// Appends the directory's records, last-written first; false when the count is below 1.
// Throws "File corrupted!" (platform::ArchiveException) when the directory is malformed.
bool ReadContainerDirectory(platform::File& file, std::vector<CContainerEntry>& entries);
// The bytes of an entry as they were added to the writer: unscrambled, except for kind 2.
std::vector<uint8_t> ReadContainerEntryBytes(platform::File& file, const CContainerEntry& entry);

// The path below the extraction folder where a file entry is written, with '\' taken as a
// folder separator; nothing for names that are empty, absolute, start with a drive letter,
// climb with ".." or name no file.
std::optional<std::string> ContainerExtractionPath(const std::string& extractionFolder,
                                                   const std::string& name);
