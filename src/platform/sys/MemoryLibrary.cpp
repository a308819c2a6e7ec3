/*
 * Loads an ELF shared object from a byte buffer by copying it into a memory file and giving dlopen
 * that file's /proc/self/fd path. Load checks the header, fills the file, and once the loader has
 * accepted it reads the export names from the caller's bytes, not from the mapped library.
 * FindSymbol searches those names without regard to case and hands the exact spelling to dlsym,
 * which is case-sensitive. The object owns its dlopen handle, so pointers from FindSymbol must not
 * be used after it is destroyed.
 */
#include "platform/sys/MemoryLibrary.h"

#include "platform/Log.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{

namespace
{

bool IsLoadableElf(const uint8_t* image, size_t size)
{
    if (image == nullptr || size < sizeof(Elf64_Ehdr))
        return false;
    // Copied out because the caller's bytes need not be aligned for the header type.
    Elf64_Ehdr header;
    std::memcpy(&header, image, sizeof header);
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
           header.e_type == ET_DYN && header.e_machine == EM_X86_64;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size != 0)
    {
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

template <typename T> bool ReadRecord(const uint8_t* image, size_t size, uint64_t offset, T& record)
{
    // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 90,
    // a 24-byte record fails because only 10 bytes are left.
    if (offset > size || sizeof(T) > size - offset)
        return false;
    std::memcpy(&record, image + offset, sizeof(T));
    return true;
}

} // namespace

std::vector<std::string> ReadElfExportNames(const uint8_t* image, size_t size)
{
    std::vector<std::string> names;
    if (!IsLoadableElf(image, size))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image, sizeof header);
    if (header.e_shentsize != sizeof(Elf64_Shdr))
        return names;
    // Names are found through the section headers, which the loader does not need: an image
    // stripped of them may load and still give an empty list, in which FindSymbol finds nothing.
    for (unsigned i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr symbols;
        if (!ReadRecord(image, size, header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), symbols))
            return names;
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        Elf64_Shdr strings;
        // For a symbol table, sh_link is the index of the section that holds its names.
        if (symbols.sh_link >= header.e_shnum ||
            !ReadRecord(image, size,
                        header.e_shoff + uint64_t(symbols.sh_link) * sizeof(Elf64_Shdr), strings) ||
            strings.sh_offset > size || strings.sh_size > size - strings.sh_offset)
            return names;
        const char* table = reinterpret_cast<const char*>(image + strings.sh_offset);
        for (uint64_t n = 0; n < symbols.sh_size / sizeof(Elf64_Sym); ++n)
        {
            Elf64_Sym symbol;
            if (!ReadRecord(image, size, symbols.sh_offset + n * sizeof(Elf64_Sym), symbol))
                break;
            unsigned kind = ELF64_ST_TYPE(symbol.st_info);
            unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // An undefined section index marks an import. Local, hidden and protected symbols are
            // left out too, as are kinds other than functions and data.
            bool exported = symbol.st_shndx != SHN_UNDEF &&
                            (kind == STT_FUNC || kind == STT_OBJECT) &&
                            (binding == STB_GLOBAL || binding == STB_WEAK) &&
                            ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT;
            if (!exported || symbol.st_name >= strings.sh_size)
                continue;
            // Bounded by the end of the string table, so a last name without a terminator cannot
            // run past it.
            size_t length = strnlen(table + symbol.st_name, strings.sh_size - symbol.st_name);
            names.emplace_back(table + symbol.st_name, length);
        }
        break;
    }
    return names;
}

std::unique_ptr<MemoryLibrary> MemoryLibrary::Load(const void* image, size_t size,
                                                   const std::string& name, Error& error)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    if (!IsLoadableElf(bytes, size))
    {
        error = kBadFormat;
        return nullptr;
    }
    int fd = memfd_create(name.empty() ? "memory-library" : name.c_str(), MFD_CLOEXEC);
    if (fd < 0)
    {
        error = kOutOfMemory;
        return nullptr;
    }
    if (!WriteAll(fd, bytes, size))
    {
        ::close(fd);
        error = kOutOfMemory;
        return nullptr;
    }
    // The loader maps the file; the descriptor is not needed once it has.
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from resolving references of libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        Log("Cannot load " + name + " from memory: " + (reason ? reason : "unknown error"));
        error = kLoadFailed;
        return nullptr;
    }
    error = kNoError;
    return std::unique_ptr<MemoryLibrary>(
        new MemoryLibrary(handle, ReadElfExportNames(bytes, size)));
}

MemoryLibrary::~MemoryLibrary()
{
    dlclose(m_handle);
}

void* MemoryLibrary::FindSymbol(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const std::string& exportName : m_exportNames)
        if (strcasecmp(exportName.c_str(), name) == 0)
            return dlsym(m_handle, exportName.c_str());
    return nullptr;
}

} // namespace platform
