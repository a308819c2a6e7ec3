// The container at the end of a plug-in's file: its count, its directory, every entry's bytes
// and the place a file entry would be extracted to. Libraries held in the container are not
// loaded.

#include "engine/ContainerReader.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::MemFile file(data, size);
    try
    {
        if (ReadContainerCount(file) <= 0)
            return 0;
        std::vector<CContainerEntry> entries;
        if (!ReadContainerDirectory(file, entries))
            return 0;
        for (const CContainerEntry& entry : entries)
        {
            ContainerExtractionPath("/fuzz/extracted", entry.m_name);
            ReadContainerEntryBytes(file, entry);
        }
    }
    catch (const platform::ArchiveException&)
    {
    }
    return 0;
}
