/*
 * Identifies the loaded file that holds this code by looking up the address of one of its own
 * functions. The path comes from dladdr. The build id comes from dl_iterate_phdr, whose callback
 * FindBuildId picks the module with that address in a loaded segment and passes its note segments
 * to ReadBuildIdNote, so it is read from memory and not from disk.
 */
#include "platform/sys/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace platform
{

std::string GetOwnModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetOwnModulePath), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return {};
    // The loader keeps the name it was given, which may be relative to the working folder.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr)
        return resolved;
    // When the name no longer resolves, for instance because the file was deleted after loading,
    // the loader's own name is returned as it is.
    return info.dli_fname;
}

namespace
{

struct BuildIdSearch
{
    uintptr_t address = 0;
    std::vector<uint8_t> id;
};

// The build id note among the notes of one loaded segment.
bool ReadBuildIdNote(const uint8_t* notes, size_t size, std::vector<uint8_t>& id)
{
    // Name and description are each padded to four bytes: 5 becomes 8, 4 stays 4.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t offset = 0;
    while (offset + sizeof(ElfW(Nhdr)) <= size)
    {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + offset, sizeof header);
        const size_t name = offset + sizeof header;
        // With a 12-byte header at offset 0, a 4-byte name and a 20-byte id, the description
        // starts at 16 and the next note at 36.
        const size_t description = name + align(header.n_namesz);
        const size_t next = description + align(header.n_descsz);
        if (next > size || next <= offset)
            return false;
        // The name's length counts its terminating zero, which the comparison covers as well.
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(notes + name, "GNU", 4) == 0)
        {
            id.assign(notes + description, notes + description + header.n_descsz);
            return true;
        }
        offset = next;
    }
    return false;
}

int FindBuildId(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<BuildIdSearch*>(data);
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !holds; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // Segment addresses are relative to the module's load base.
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        holds = segment.p_type == PT_LOAD && search->address >= start &&
                search->address < start + segment.p_memsz;
    }
    if (!holds)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE &&
            ReadBuildIdNote(reinterpret_cast<const uint8_t*>(info->dlpi_addr + segment.p_vaddr),
                            segment.p_memsz, search->id))
            break;
    }
    // A nonzero result ends the iteration: the right module was found, whether or not it has an
    // id.
    return 1;
}

} // namespace

std::vector<uint8_t> GetOwnModuleBuildId()
{
    BuildIdSearch search;
    search.address = reinterpret_cast<uintptr_t>(&GetOwnModuleBuildId);
    dl_iterate_phdr(FindBuildId, &search);
    return search.id;
}

} // namespace platform
