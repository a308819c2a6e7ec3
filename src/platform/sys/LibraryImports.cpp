/*
 * Replaces functions that one loaded library imports by overwriting the pointers the dynamic
 * loader filled in for it, so other objects keep their own imports. A walk over the loaded objects
 * stops at the first whose file name matches, reads its dynamic section for the symbol, string and
 * relocation tables, and compares the symbol name of each suitable relocation with the requested
 * redirects. ImportSearch carries the request into the walk and the outcome back. Each redirect
 * also receives the pointer it displaced, which a caller can pass as the replacement in a later
 * call to undo the change.
 */
#include "platform/sys/LibraryImports.h"

#include <cstdint>
#include <cstring>

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{

struct ImportSearch
{
    const char* libraryName;
    std::span<ImportRedirect> redirects;
    bool found = false;
    bool written = true;
};

// The dynamic loader has relocated most pointers of the dynamic section in place; where it has
// not, they are offsets from the load address.
uintptr_t DynamicAddress(uintptr_t base, ElfW(Addr) value)
{
    // With a load address of 0x7f0000000000, 0x3d8 becomes 0x7f00000003d8, while 0x7f00000003d8
    // stays as it is.
    return value < base ? base + value : value;
}

bool IsNamed(const dl_phdr_info& info, const char* libraryName)
{
    // An object without a name, as glibc reports the main program, cannot match.
    if (!info.dlpi_name || !info.dlpi_name[0])
        return false;
    const char* slash = std::strrchr(info.dlpi_name, '/');
    const char* fileName = slash ? slash + 1 : info.dlpi_name;
    // Only the beginning has to agree: "libfoo.so" also matches "/usr/lib/libfoo.so.1.2".
    return std::strncmp(fileName, libraryName, std::strlen(libraryName)) == 0;
}

// Writes one slot; a slot in the read-only-after-relocation range is opened for the write and
// closed again.
bool WriteSlot(void** slot, void* value, uintptr_t relroStart, uintptr_t relroEnd)
{
    const auto address = reinterpret_cast<uintptr_t>(slot);
    const bool readOnly = address >= relroStart && address < relroEnd;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    void* pageStart = reinterpret_cast<void*>(address & ~(page - 1));
    if (readOnly && mprotect(pageStart, page, PROT_READ | PROT_WRITE) != 0)
        return false;
    // Stored atomically, since other threads may be calling through the slot: they load either the
    // old pointer or the new one.
    __atomic_store_n(slot, value, __ATOMIC_RELEASE);
    if (readOnly)
        mprotect(pageStart, page, PROT_READ);
    return true;
}

void RewriteRelocations(const dl_phdr_info& info, const ElfW(Rela) * relocations, size_t size,
                        const ElfW(Sym) * symbols, const char* names, ImportSearch& search,
                        uintptr_t relroStart, uintptr_t relroEnd)
{
    if (!relocations)
        return;
    // The size is in bytes: a table of 240 bytes holds 10 entries of 24.
    for (size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i)
    {
        const ElfW(Rela)& relocation = relocations[i];
        const auto type = ELF64_R_TYPE(relocation.r_info);
        // Accepts slots that hold exactly the symbol's address: for calls, for the global offset
        // table and for pointers in data. With an addend the slot points past the symbol, and a
        // replacement would lose that offset.
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT &&
            !(type == R_X86_64_64 && relocation.r_addend == 0))
            continue;
        const char* name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
        for (ImportRedirect& redirect : search.redirects)
        {
            if (std::strcmp(name, redirect.symbol) != 0)
                continue;
            auto** slot = reinterpret_cast<void**>(info.dlpi_addr + relocation.r_offset);
            // A symbol can have several slots; the original comes from the first one rewritten,
            // and later ones leave it alone.
            if (redirect.slotsRewritten == 0)
                redirect.original = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
            if (WriteSlot(slot, redirect.replacement, relroStart, relroEnd))
                ++redirect.slotsRewritten;
            else
                search.written = false;
        }
    }
}

// Returning 0 lets dl_iterate_phdr go on to the next object, 1 ends the walk, so at most one
// object is rewritten.
int VisitLoadedObject(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<ImportSearch*>(data);
    if (!IsNamed(*info, search.libraryName))
        return 0;
    search.found = true;
    const ElfW(Dyn)* dynamic = nullptr;
    uintptr_t relroStart = 0;
    uintptr_t relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
        // The loader makes only the whole pages of this range read-only.
        if (header.p_type == PT_GNU_RELRO)
        {
            const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            // Both ends are rounded down: with 4096-byte pages, a range from 0x3d90 to 0x4010
            // gives 0x3000 to 0x4000, and a slot at 0x4008 counts as writable.
            relroStart = (info->dlpi_addr + header.p_vaddr) & ~(page - 1);
            relroEnd = (info->dlpi_addr + header.p_vaddr + header.p_memsz) & ~(page - 1);
        }
    }
    if (!dynamic)
        return 1;
    const uintptr_t base = info->dlpi_addr;
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela)* relocations = nullptr;
    const ElfW(Rela)* jumpSlots = nullptr;
    size_t relocationsSize = 0;
    size_t jumpSlotsSize = 0;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry)
    {
        switch (entry->d_tag)
        {
        case DT_SYMTAB:
            symbols = reinterpret_cast<const ElfW(Sym)*>(DynamicAddress(base, entry->d_un.d_ptr));
            break;
        case DT_STRTAB:
            names = reinterpret_cast<const char*>(DynamicAddress(base, entry->d_un.d_ptr));
            break;
        case DT_RELA:
            relocations =
                reinterpret_cast<const ElfW(Rela)*>(DynamicAddress(base, entry->d_un.d_ptr));
            break;
        case DT_RELASZ:
            relocationsSize = entry->d_un.d_val;
            break;
        case DT_JMPREL:
            jumpSlots =
                reinterpret_cast<const ElfW(Rela)*>(DynamicAddress(base, entry->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            jumpSlotsSize = entry->d_un.d_val;
            break;
        default:
            break;
        }
    }
    // Without both tables a relocation cannot be traced to a name.
    if (!symbols || !names)
        return 1;
    RewriteRelocations(*info, relocations, relocationsSize, symbols, names, search, relroStart,
                       relroEnd);
    RewriteRelocations(*info, jumpSlots, jumpSlotsSize, symbols, names, search, relroStart,
                       relroEnd);
    return 1;
}

} // namespace

bool RedirectLibraryImports(const char* libraryName, std::span<ImportRedirect> redirects)
{
    for (ImportRedirect& redirect : redirects)
    {
        // Cleared first because the original is recorded only while the count is zero; a count
        // left from an earlier call would keep the old pointer.
        redirect.original = nullptr;
        redirect.slotsRewritten = 0;
    }
    ImportSearch search{libraryName, redirects};
    dl_iterate_phdr(VisitLoadedObject, &search);
    // A symbol the library does not import is no failure here: its slotsRewritten just stays 0.
    return search.found && search.written;
}

} // namespace platform
