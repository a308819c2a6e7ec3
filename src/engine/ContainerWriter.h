#pragma once
// Appends a container to a copy of the plug-in: the export's way of making a plug-in that
// carries a schematic and its files.

#include "engine/ContainerEntry.h"

#include <string>
#include <vector>

namespace platform
{
class File;
}

// Results of CContainerWriter::Write and WriteEntries.
enum ContainerWriteResult : int
{
    kContainerWriteDone = 0,
    kContainerWriteNoEntries = 1,
    kContainerWriteCopyFailed = 2,
    kContainerWriteFileError = 3,
};

class CContainerWriter
{
public:
    // dllPath: the plug-in to copy; scratchFolder: where the working copy is made.
    CContainerWriter(std::string dllPath, std::string scratchFolder);

    // Adds the file at path; false when it cannot be opened. The entry owns the file.
    bool AddFile(const std::string& name, int32_t type, int32_t kind, const std::string& path);
    // Adds the caller's open stream, which must stay open until Write returns; false for null.
    bool AddStream(const std::string& name, int32_t type, int32_t kind, platform::File* stream);

    // Copies the plug-in to a working copy of its own ("tempdll-{GUID}.dll") in the scratch
    // folder, appends the container to the copy and copies it over targetPath; the working
    // copy is deleted in every case.
    int Write(const std::string& targetPath);
    // Appends the entries' data (scrambled), the directory, the count and "VQTR" at the
    // file's current end. A stream that delivers fewer bytes than its length is recorded with
    // the bytes it delivered.
    int WriteEntries(platform::File& file);

    std::string m_dllPath;
    std::string m_scratchFolder;
    std::vector<CContainerEntry> m_entries;
};
