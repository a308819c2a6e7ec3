/*
 * Finds the container at the end of a file, checks its directory and sorts the entries by kind
 * into loaded libraries, a memory list and files on disk. Read lets ReadContainerDirectory finish
 * before ExtractEntry handles a first entry, so a malformed directory extracts nothing.
 * HandOverEntries comes after Read and empties the lists. Read turns an ArchiveException that
 * reaches it into a log line and false.
 */
#include "engine/ContainerReader.h"

#include "engine/ContainerScramble.h"
#include "engine/MemoryDll.h"
#include "engine/Paths.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <cctype>
#include <cstring>

namespace
{

const char kTrailerMagic[4] = {'V', 'Q', 'T', 'R'};
// kind, offset, size, name length and type.
const uint64_t kRecordFixedSize = 20;

// Moves the file position, so callers seek again before they read anything else.
template <typename T> T ReadAt(platform::File& file, uint64_t position)
{
    T value{};
    file.Seek(position);
    if (file.Read(&value, sizeof value) != sizeof value)
        platform::ThrowFileCorrupted();
    return value;
}

} // namespace

int32_t ReadContainerCount(platform::File& file)
{
    uint64_t length = file.GetLength();
    if (length < 8)
        return 0;
    char magic[4] = {};
    file.Seek(length - 4);
    if (file.Read(magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, kTrailerMagic, sizeof magic) != 0)
        return 0;
    // The count may be negative or far too large here; ReadContainerDirectory checks it.
    return ReadAt<int32_t>(file, length - 8);
}

bool ReadContainerDirectory(platform::File& file, std::vector<CContainerEntry>& entries)
{
    int32_t count = ReadContainerCount(file);
    if (count < 1)
        return false;
    uint64_t length = file.GetLength();
    // Distance from the end of the file; behind it lie the count and the magic.
    uint64_t distance = 8;
    // Checked before the reserve, so a false count cannot ask for huge memory. In a file of 1000
    // bytes, 992 / 20 allows 49 records at most.
    if (uint64_t(count) > (length - distance) / kRecordFixedSize)
        platform::ThrowFileCorrupted();
    // Records are only added once the whole directory has been checked.
    std::vector<CContainerEntry> records;
    records.reserve(size_t(count));
    // Each step grows the distance first and then reads at length - distance. In a file of 1000
    // bytes whose only record has a name of 5 bytes, the type is read at 988, the name length at
    // 984, the name at 979, the size at 975, the offset at 971 and the kind at 967.
    for (int32_t i = 0; i < count; ++i)
    {
        CContainerEntry record;
        if (distance + 8 > length)
            platform::ThrowFileCorrupted();
        distance += 4;
        record.m_type = ReadAt<int32_t>(file, length - distance);
        distance += 4;
        int32_t nameLength = ReadAt<int32_t>(file, length - distance);
        // The 12 bytes are the size, offset and kind that still stand in front of the name.
        if (nameLength < 0 || uint64_t(nameLength) + 12 > length - distance)
            platform::ThrowFileCorrupted();
        distance += uint64_t(nameLength);
        std::string name(size_t(nameLength), '\0');
        file.Seek(length - distance);
        if (file.Read(name.data(), name.size()) != name.size())
            platform::ThrowFileCorrupted();
        // A name ends at its first zero byte, if it has one.
        record.m_name = name.substr(0, name.find('\0'));
        distance += 4;
        record.m_size = ReadAt<uint32_t>(file, length - distance);
        distance += 4;
        record.m_offset = ReadAt<uint32_t>(file, length - distance);
        distance += 4;
        record.m_kind = ReadAt<int32_t>(file, length - distance);
        records.push_back(std::move(record));
    }
    // Every data block lies in front of the directory.
    uint64_t directoryStart = length - distance;
    // Added in 64 bits, since two 32-bit numbers could wrap round to a small sum.
    for (const CContainerEntry& record : records)
        if (uint64_t(record.m_offset) + record.m_size > directoryStart)
            platform::ThrowFileCorrupted();
    entries.reserve(entries.size() + records.size());
    for (CContainerEntry& record : records)
        entries.push_back(std::move(record));
    return true;
}

std::vector<uint8_t> ReadContainerEntryBytes(platform::File& file, const CContainerEntry& entry)
{
    file.Seek(entry.m_offset);
    // For an entry from ReadContainerDirectory the size is bounded by the file's length.
    std::vector<uint8_t> bytes(entry.m_size);
    size_t read = entry.m_kind == kContainerKindDll
                      ? file.Read(bytes.data(), bytes.size())
                      : ReadUnscrambled(file, bytes.data(), bytes.size());
    bytes.resize(read);
    return bytes;
}

std::optional<std::string> ContainerExtractionPath(const std::string& extractionFolder,
                                                   const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' ||
        (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
        return std::nullopt;
    // The name is rebuilt part by part without empty parts and ".": "a/./b.txt" becomes "a/b.txt"
    // below the folder, while "a/../b.txt" is refused even though it would stay inside.
    std::string relative;
    size_t start = 0;
    // The bound includes the size, so a name ending in a separator yields one last empty part and
    // is refused.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            relative += (relative.empty() ? "" : "/") + part;
        else if (end == name.size())
            return std::nullopt; // the name ends in a separator: no file
        start = end + 1;
    }
    std::string folder = extractionFolder;
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + relative;
}

bool CContainerReader::Read(const std::string& dllPath, const std::string& extractionFolder)
{
    try
    {
        platform::DiskFile file(platform::Cp1252ToUtf8(dllPath), platform::DiskFile::kRead);
        std::vector<CContainerEntry> entries;
        if (!ReadContainerDirectory(file, entries))
            return false;
        for (const CContainerEntry& entry : entries)
            ExtractEntry(file, entry, extractionFolder);
        return true;
    }
    catch (const platform::ArchiveException& error)
    {
        platform::Log("Container of " + dllPath + " not read: " + error.what());
        return false;
    }
}

void CContainerReader::ExtractEntry(platform::File& file, const CContainerEntry& entry,
                                    const std::string& extractionFolder)
{
    if (entry.m_kind == kContainerKindDll)
    {
        std::vector<uint8_t> image = ReadContainerEntryBytes(file, entry);
        CMemoryDll* module = LoadMemoryDll(image.data(), image.size(), entry.m_name);
        m_dllEntries.push_back({entry.m_name, entry.m_type, module});
        return;
    }
    // The path is settled before the entry's bytes are read, so a refused name costs no read and
    // creates no folder.
    std::optional<std::string> path;
    if (entry.m_kind != kContainerKindMemory)
    {
        path = ContainerExtractionPath(extractionFolder, entry.m_name);
        if (!path)
        {
            platform::Log("Container entry \"" + entry.m_name +
                          "\" refused: its name leaves the extraction folder");
            return;
        }
    }
    std::vector<uint8_t> bytes = ReadContainerEntryBytes(file, entry);
    // An empty entry is dropped: no record in the memory list and no file.
    if (bytes.empty())
        return;
    if (entry.m_kind == kContainerKindMemory)
    {
        m_memoryEntries.push_back({entry.m_name, entry.m_type, std::move(bytes)});
        return;
    }
    CreateFolderPath(GetPathFolder(*path));
    // A file that cannot be written is logged, and the remaining entries still follow.
    try
    {
        // Names are Windows-1252 text; the file system's are UTF-8.
        platform::DiskFile out(platform::Cp1252ToUtf8(*path), platform::DiskFile::kWrite);
        out.Write(bytes.data(), bytes.size());
        out.Flush();
    }
    catch (const platform::ArchiveException& error)
    {
        platform::Log(std::string("Container entry not written: ") + error.what());
    }
}

std::unique_ptr<platform::MemFile> CContainerReader::HandOverEntries()
{
    std::unique_ptr<platform::MemFile> schematic;
    for (CContainerMemoryEntry& entry : m_memoryEntries)
    {
        // The schematic takes the bytes by move; the list is cleared below, so the emptied entry
        // is not used again.
        if (entry.m_type == kContainerTypeSchematic)
            schematic = std::make_unique<platform::MemFile>(std::move(entry.m_bytes));
        else if (entry.m_type == kContainerTypeSdkModule)
            CSdkModuleRegistry::GetInstance().AddContainerEntry(entry.m_name, entry.m_bytes);
    }
    m_memoryEntries.clear();
    m_dllEntries.clear();
    return schematic;
}
