/*
 * Loads a library through one of two loaders and finds its exports through whichever holds it.
 * Load first drops what was held before, so at most one of m_memoryDll and m_library is set, and
 * GetProc and Unload go by which is not null. Addresses from GetProc must not be used after the
 * next Load, Unload or destruction.
 */
#include "primitives/system/LoadableDll.h"

#include "engine/MemoryDll.h"
#include "engine/Paths.h"
#include "platform/Archive.h"
#include "platform/sys/FileShare.h"

#include <utility>
#include <vector>

CLoadableDll::CLoadableDll(std::string path, bool readIntoMemory)
    : m_path(std::move(path)), m_readIntoMemory(readIntoMemory)
{
}

CLoadableDll::CLoadableDll(const uint8_t* image, size_t size) : m_image(image), m_imageSize(size) {}

CLoadableDll::~CLoadableDll()
{
    Unload();
}

bool CLoadableDll::Load()
{
    Unload();
    // These bytes last only until Load returns, so the in-memory library must not depend on them
    // afterwards.
    std::vector<uint8_t> read;
    const uint8_t* image = m_image;
    size_t size = m_imageSize;
    if (m_readIntoMemory)
    {
        if (!ReadLibraryImage(m_path, read))
            return false;
        image = read.data();
        size = read.size();
    }
    if (image != nullptr)
    {
        m_memoryDll = LoadMemoryDll(image, size, GetPathFileName(m_path));
        m_loadedFromMemory = m_memoryDll != nullptr;
        return m_memoryDll != nullptr;
    }
    // The loader takes the file system's own (UTF-8) name, as FileExists does.
    m_library = platform::LoadSharedLibrary(NativePath(m_path));
    m_loadedFromMemory = false;
    return m_library != nullptr;
}

void* CLoadableDll::GetProc(const std::string& name) const
{
    if (m_memoryDll != nullptr)
        return GetMemoryDllProc(m_memoryDll, name.c_str());
    return m_library != nullptr ? platform::FindLibrarySymbol(m_library, name) : nullptr;
}

void CLoadableDll::Unload()
{
    if (m_memoryDll != nullptr)
        FreeMemoryDll(m_memoryDll);
    if (m_library != nullptr)
        platform::FreeSharedLibrary(m_library);
    // With the handles cleared, a repeated call frees nothing; the destructor relies on this after
    // an explicit Unload.
    m_memoryDll = nullptr;
    m_library = nullptr;
    m_loadedFromMemory = false;
}

bool ReadLibraryImage(const std::string& path, std::vector<uint8_t>& image)
{
    // Read whole while no one else writes it; a missing file fails before any opening.
    if (!FileExists(path) || IsDirectory(path) ||
        !platform::CanOpenDenyingWriters(NativePath(path)))
        return false;
    try
    {
        platform::DiskFile file(NativePath(path), platform::DiskFile::kRead);
        image.resize(size_t(file.GetLength()));
        // A short read is a failure. The vector then keeps its new size and whatever was read, so
        // callers must go by the result, as Load does.
        return file.Read(image.data(), image.size()) == image.size();
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
}
