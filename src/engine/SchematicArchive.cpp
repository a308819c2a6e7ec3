/*
 * Turns a schematic stored as a ZIP or as bare archive bytes into a platform::Archive, and packs a
 * written one for its target. Loading unzips in the constructors, into m_memoryStream, and
 * m_archive reads from there. Storing runs the other way: m_archive fills m_memoryStream, and the
 * caller's file changes only in Close. The free functions test the first two bytes to choose
 * between that class and an archive opened straight on the file.
 */
#include "engine/SchematicArchive.h"

#include "engine/ContainerScramble.h"
#include "engine/Paths.h"
#include "platform/Zip.h"

#include <vector>

CSchematicArchive::CSchematicArchive(const std::string& path)
    : m_path(path), m_loading(true), m_scramble(false)
{
    m_memoryStream =
        platform::MemFile(platform::UnzipFirstMemberOfFile(NativePath(path), kMaxUnzippedSize));
    m_archive = std::make_unique<platform::Archive>(m_memoryStream, platform::Archive::kLoad);
}

CSchematicArchive::CSchematicArchive(platform::MemFile* memFile, bool loading, bool scramble)
    : m_loading(loading), m_scramble(scramble), m_memFile(memFile)
{
    if (loading && memFile != nullptr)
    {
        // Only the bytes from the current position on are taken, and the resize drops the tail
        // that a short read did not fill.
        std::vector<uint8_t> zipped(size_t(memFile->Remaining()));
        zipped.resize(memFile->Read(zipped.data(), zipped.size()));
        if (scramble)
            UnscrambleBytes(zipped.data(), zipped.size());
        m_memoryStream = platform::MemFile(
            platform::UnzipFirstMember(zipped.data(), zipped.size(), kMaxUnzippedSize));
    }
    m_archive = std::make_unique<platform::Archive>(
        m_memoryStream, loading ? platform::Archive::kLoad : platform::Archive::kStore);
}

void CSchematicArchive::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_loading || m_memFile == nullptr)
        return;
    std::vector<uint8_t> raw = m_memoryStream.Detach();
    // The target holds the unzipped bytes unless the ZIP form is smaller.
    std::vector<uint8_t> zipped = platform::ZipSingleMember(kMemberName, raw.data(), raw.size());
    const std::vector<uint8_t>* result = &raw;
    // 1000 raw bytes that zip to 400 go out as those 400; if they zip to 1010, or zipping yields
    // nothing, the raw 1000 are written.
    if (!zipped.empty() && zipped.size() < raw.size())
    {
        if (m_scramble)
            ScrambleBytes(zipped.data(), zipped.size());
        result = &zipped;
    }
    // Emptied first, so that a shorter result leaves no tail of the old content.
    m_memFile->SetLength(0);
    m_memFile->Write(result->data(), result->size());
}

bool IsZipStream(platform::File* file)
{
    if (file == nullptr)
        return false;
    char signature[2] = {};
    file->SeekToBegin();
    size_t read = file->Read(signature, sizeof signature);
    file->SeekToBegin();
    return read == sizeof signature && signature[0] == 'P' && signature[1] == 'K';
}

bool IsZipFile(const std::string& path)
{
    // Only ArchiveException counts as "not a ZIP"; other exceptions reach the caller.
    try
    {
        platform::DiskFile file(NativePath(path), platform::DiskFile::kRead);
        return IsZipStream(&file);
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
}

void ReadSchematicStream(platform::MemFile& file,
                         const std::function<void(platform::Archive&)>& read)
{
    file.SeekToBegin();
    if (IsZipStream(&file))
    {
        // The archive reads its own unzipped copy, made when it is constructed.
        CSchematicArchive archive(&file, true, false);
        // Rewound before read runs, so a read that throws does not leave the file at its end.
        file.SeekToBegin();
        read(archive.GetArchive());
        return;
    }
    ReadArchiveBytes(file, read);
}

platform::MemFile UnzipSchematicStream(platform::MemFile& file)
{
    file.SeekToBegin();
    if (!IsZipStream(&file))
        return platform::MemFile(file.GetBytes());
    CSchematicArchive archive(&file, true, false);
    file.SeekToBegin();
    return platform::MemFile(archive.m_memoryStream.Detach());
}

void ReadArchiveBytes(platform::MemFile& file, const std::function<void(platform::Archive&)>& read)
{
    file.SeekToBegin();
    platform::Archive archive(file, platform::Archive::kLoad);
    read(archive);
    // Skipped when read throws; the next call still begins right, because it rewinds first.
    file.SeekToBegin();
}
