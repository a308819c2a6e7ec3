/*
 * Finds shared objects in two ways: from the process's own memory map, and from the dynamic
 * section of an ELF file on disk. Passing an earlier and a later ListMappedSharedObjects result to
 * ObjectsAddedTo shows what appeared between them. ReadNeededLibraries loads the file whole, goes
 * from header to program headers to dynamic entries, and uses FileOffsetOf to locate the string
 * table that holds the names.
 */
#include "host/SharedObjects.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace tools
{

namespace
{

bool IsSharedObjectPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Searching from the last slash keeps folder names out: "/a.so.d/data" fails, "/lib/libm.so.6"
    // passes.
    return path.find(".so", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

// The file offset of a virtual address inside one of the loaded segments; false outside them.
bool FileOffsetOf(const std::vector<Elf64_Phdr>& segments, uint64_t address, uint64_t& offset)
{
    // The bound is p_filesz, as memory beyond it has no bytes in the file. A segment at address
    // 0x2000 with file offset 0x1000 puts address 0x2010 at 0x1010.
    for (const Elf64_Phdr& segment : segments)
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address - segment.p_vaddr < segment.p_filesz)
        {
            offset = address - segment.p_vaddr + segment.p_offset;
            return true;
        }
    return false;
}

} // namespace

std::vector<std::string> ListMappedSharedObjects()
{
    std::vector<std::string> objects;
    std::set<std::string> seen;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // address perms offset device inode path
        std::istringstream fields(line);
        std::string address, permissions, offset, device, inode, path;
        fields >> address >> permissions >> offset >> device >> inode;
        // Takes the rest of the line, as a path may hold spaces; an anonymous mapping leaves it
        // empty.
        std::getline(fields >> std::ws, path);
        if (path.empty() || path[0] == '[' || !IsSharedObjectPath(path))
            continue;
        // One library usually has several mappings, each on its own line.
        if (seen.insert(path).second)
            objects.push_back(path);
    }
    return objects;
}

std::vector<std::string> ObjectsAddedTo(const std::vector<std::string>& before,
                                        const std::vector<std::string>& list)
{
    const std::set<std::string> known(before.begin(), before.end());
    std::vector<std::string> added;
    std::copy_if(list.begin(), list.end(), std::back_inserter(added),
                 [&known](const std::string& path) { return !known.contains(path); });
    return added;
}

bool ReadNeededLibraries(const std::string& path, std::vector<std::string>& names,
                         std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    auto read = [&bytes](uint64_t offset, void* to, size_t size)
    {
        // Testing the offset first keeps the subtraction from wrapping around.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return false;
        std::memcpy(to, bytes.data() + offset, size);
        return true;
    };
    Elf64_Ehdr header{};
    // A file that cannot be opened yields no bytes and fails here too. The entry size must match
    // because the program headers are read in steps of that struct.
    if (!read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    {
        error = path + " is not a 64-bit ELF file";
        return false;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (size_t i = 0; i < segments.size(); ++i)
        if (!read(header.e_phoff + i * sizeof(Elf64_Phdr), &segments[i], sizeof(Elf64_Phdr)))
        {
            error = path + ": program headers cut short";
            return false;
        }
    const auto dynamic = std::find_if(segments.begin(), segments.end(),
                                      [](const Elf64_Phdr& s) { return s.p_type == PT_DYNAMIC; });
    if (dynamic == segments.end())
    {
        error = path + " has no dynamic section";
        return false;
    }
    // DT_NEEDED holds only an offset into the string table, and DT_STRTAB may come after it, so
    // the offsets are gathered first and resolved below.
    std::vector<uint64_t> needed;
    uint64_t strings = 0;
    bool haveStrings = false;
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic->p_filesz; at += sizeof(Elf64_Dyn))
    {
        Elf64_Dyn entry{};
        if (!read(dynamic->p_offset + at, &entry, sizeof entry) || entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED)
            needed.push_back(entry.d_un.d_val);
        else if (entry.d_tag == DT_STRTAB)
            haveStrings = FileOffsetOf(segments, entry.d_un.d_ptr, strings);
    }
    if (!haveStrings)
    {
        error = path + " has no string table";
        return false;
    }
    names.clear();
    for (uint64_t name : needed)
    {
        const uint64_t at = strings + name;
        // A name must end in a zero byte within the file; otherwise the search reaches the end and
        // the read fails.
        const auto end =
            at < bytes.size() ? std::find(bytes.begin() + at, bytes.end(), '\0') : bytes.end();
        if (end == bytes.end())
        {
            error = path + ": a library name lies outside the file";
            return false;
        }
        names.emplace_back(bytes.begin() + at, end);
    }
    return true;
}

} // namespace tools
