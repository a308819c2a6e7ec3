#pragma once
// One entry of the container appended to the plug-in: of the writer's list, or of the
// directory that the reader reads back.

#include <cstdint>
#include <string>

namespace platform
{
class File;
}

// How an entry's bytes are stored and what the reader does with them.
enum ContainerKind : int32_t
{
    kContainerKindFile = 0,   // scrambled; written to the extraction folder (any other kind too)
    kContainerKindMemory = 1, // scrambled; kept in memory
    kContainerKindDll = 2,    // as they stand; loaded as a library from memory
};

// What an entry is for.
enum ContainerType : int32_t
{
    kContainerTypeSchematic = 0,     // the schematic stream, "mod.vqx"
    kContainerTypeSdkModule = 1,     // an SDK module kept in memory
    kContainerTypeSdkModuleFile = 2, // an SDK module written as a file
    kContainerTypeFile = 3,          // another file of the export
    kContainerTypeCertificate = 4,   // "cert.pem"
};

class CContainerEntry
{
public:
    CContainerEntry() = default;
    CContainerEntry(std::string name, int32_t type, int32_t kind, platform::File* stream,
                    bool ownsStream);
    // Closes and deletes the stream when the entry owns it.
    ~CContainerEntry();
    // Moving an entry moves the ownership of its stream with it.
    CContainerEntry(CContainerEntry&& other) noexcept;
    CContainerEntry& operator=(CContainerEntry&& other) noexcept;
    CContainerEntry(const CContainerEntry&) = delete;
    CContainerEntry& operator=(const CContainerEntry&) = delete;

    std::string m_name;
    int32_t m_type = 0;
    platform::File* m_stream = nullptr;
    uint32_t m_offset = 0; // from the start of the file
    uint32_t m_size = 0;
    bool m_ownsStream = false;
    int32_t m_kind = 0;
};
