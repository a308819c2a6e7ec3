#pragma once
// The archive through which a schematic is read or written when it is stored zipped: a ZIP
// archive whose first member (written as "schematic.vqs") holds the archive bytes. A stored
// schematic that does not begin with "PK" is the archive bytes themselves.

#include "platform/Archive.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class CSchematicArchive
{
public:
    // The largest unzipped schematic accepted: a larger one fails as "File corrupted!".
    static constexpr size_t kMaxUnzippedSize = size_t(1) << 30;
    // Name of the member that holds the schematic.
    static constexpr const char* kMemberName = "schematic.vqs";

    // For loading: unzips the first member of the ZIP file at path. Throws
    // platform::ArchiveException ("File corrupted!") when it cannot be unzipped.
    explicit CSchematicArchive(const std::string& path);
    // Loading: unzips the first member of the ZIP archive that memFile holds from its current
    // position (unscrambled first when scramble is set); throws as above. Storing: prepares
    // an empty archive whose bytes Close puts into memFile.
    CSchematicArchive(platform::MemFile* memFile, bool loading, bool scramble);
    CSchematicArchive(const CSchematicArchive&) = delete;
    CSchematicArchive& operator=(const CSchematicArchive&) = delete;

    // The archive that readers and writers of the schematic use.
    platform::Archive& GetArchive() { return *m_archive; }

    // Finishes the stream, once. After storing, the target memory file holds the ZIP form
    // when it is smaller than the archive bytes, else the archive bytes, and is positioned at
    // its end.
    void Close();

    std::string m_path;
    bool m_loading;
    bool m_scramble;
    platform::MemFile m_memoryStream;       // the unzipped archive bytes
    platform::MemFile* m_memFile = nullptr; // the caller's source or target; not owned
    std::unique_ptr<platform::Archive> m_archive;
    bool m_closed = false;
};

// True when the file begins with "PK"; the file is at its start again afterwards. A null file
// or one shorter than two bytes is not a ZIP stream.
bool IsZipStream(platform::File* file);
// IsZipStream of the file at path; false when it cannot be opened.
bool IsZipFile(const std::string& path);
// Reads a stored schematic from its start through the archive its form needs (zipped or the
// archive bytes themselves); the memory file is at its start again once read succeeds.
void ReadSchematicStream(platform::MemFile& file,
                         const std::function<void(platform::Archive&)>& read);
// The archive bytes of a stored schematic read from its start: its first member unzipped when
// it is zipped (throws as CSchematicArchive does), else a copy of its bytes. A schematic read
// many times is unzipped once so.
platform::MemFile UnzipSchematicStream(platform::MemFile& file);
// Reads archive bytes (UnzipSchematicStream's, never zipped) from their start; the memory file
// is at its start again once read succeeds.
void ReadArchiveBytes(platform::MemFile& file, const std::function<void(platform::Archive&)>& read);
