/*
 * Appends a container of named entries to a copy of a library file. AddFile and AddStream collect
 * the entries; Write copies the library to a scratch file, and WriteEntries appends the data
 * blocks, the directory, the count and the magic there. The target is touched only after that
 * working copy is complete.
 */
#include "engine/ContainerWriter.h"

#include "engine/ContainerScramble.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "platform/Archive.h"
#include "platform/Guid.h"
#include "platform/Log.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

// Entries are copied through a buffer of this size.
const size_t kCopyChunk = 1 << 20;

} // namespace

CContainerWriter::CContainerWriter(std::string dllPath, std::string scratchFolder)
    : m_dllPath(std::move(dllPath)), m_scratchFolder(std::move(scratchFolder))
{
}

bool CContainerWriter::AddFile(const std::string& name, int32_t type, int32_t kind,
                               const std::string& path)
{
    platform::File* file = nullptr;
    try
    {
        file = new platform::DiskFile(NativePath(path), platform::DiskFile::kRead);
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
    m_entries.emplace_back(name, type, kind, file, true);
    return true;
}

bool CContainerWriter::AddStream(const std::string& name, int32_t type, int32_t kind,
                                 platform::File* stream)
{
    if (stream == nullptr)
        return false;
    // The caller keeps the stream, which must outlive the last Write.
    m_entries.emplace_back(name, type, kind, stream, false);
    return true;
}

int CContainerWriter::Write(const std::string& targetPath)
{
    if (m_entries.empty())
        return kContainerWriteNoEntries;
    // A name of its own, so that exports running at once never share a working copy.
    platform::Guid guid;
    platform::CreateGuid(guid);
    const std::string workingCopy =
        AddTrailingBackslash(m_scratchFolder) + "tempdll-" + GuidToString(guid) + ".dll";
    if (!CopyFileOver(m_dllPath, workingCopy))
        return kContainerWriteCopyFailed;
    int result = kContainerWriteDone;
    // The file object lives only in this block, so the working copy is closed before it is copied
    // or deleted.
    try
    {
        platform::DiskFile file(NativePath(workingCopy), platform::DiskFile::kUpdate);
        // Appending starts behind the library's own bytes, so the stored offsets count from the
        // start of the whole file.
        file.Seek(file.GetLength());
        result = WriteEntries(file);
        if (result == kContainerWriteDone)
            file.Flush();
    }
    catch (const platform::ArchiveException& error)
    {
        platform::Log(std::string("Cannot write the container: ") + error.what());
        result = kContainerWriteFileError;
    }
    if (result != kContainerWriteDone)
    {
        DeleteFileIfPresent(workingCopy);
        return result;
    }
    bool copied = CopyFileOver(workingCopy, targetPath);
    // The working copy goes whether or not the target could be written.
    DeleteFileIfPresent(workingCopy);
    return copied ? kContainerWriteDone : kContainerWriteCopyFailed;
}

int CContainerWriter::WriteEntries(platform::File& file)
{
    try
    {
        std::vector<uint8_t> buffer(kCopyChunk);
        for (CContainerEntry& entry : m_entries)
        {
            // A stream may have been read before, also by an earlier Write.
            entry.m_stream->SeekToBegin();
            uint64_t offset = file.GetPosition();
            uint64_t length = entry.m_stream->GetLength();
            // At offset 4,294,967,000 an entry may have at most 295 bytes.
            if (offset > UINT32_MAX || length > UINT32_MAX - offset)
                return kContainerWriteFileError; // beyond what the directory can address
            uint64_t written = 0;
            while (written < length)
            {
                size_t want = size_t(std::min<uint64_t>(buffer.size(), length - written));
                size_t got = entry.m_stream->Read(buffer.data(), want);
                // When a stream ends early, the size recorded below is what was really copied.
                if (got == 0)
                    break;
                ScrambleBytes(buffer.data(), got, size_t(written));
                file.Write(buffer.data(), got);
                written += got;
            }
            entry.m_offset = uint32_t(offset);
            entry.m_size = uint32_t(written);
        }
        // The directory follows all the data, when offsets and sizes are known. With a library of
        // 1000 bytes and entries of 300 and 50, the offsets are 1000 and 1300 and the directory
        // starts at 1350.
        platform::Archive ar(file, platform::Archive::kStore);
        for (const CContainerEntry& entry : m_entries)
        {
            ar << entry.m_kind << entry.m_offset << entry.m_size;
            // The name stands before its length because the reader goes backwards and must meet
            // the length first.
            ar.Write(entry.m_name.data(), entry.m_name.size());
            ar << int32_t(entry.m_name.size()) << entry.m_type;
        }
        ar << int32_t(m_entries.size());
        ar.Write("VQTR", 4);
        return kContainerWriteDone;
    }
    catch (const platform::ArchiveException& error)
    {
        platform::Log(std::string("Cannot write the container: ") + error.what());
        return kContainerWriteFileError;
    }
}
