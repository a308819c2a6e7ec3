#pragma once
// A library loaded from its file by the dynamic loader, or from an image in memory by the
// in-memory loader (for libraries carried in the plug-in's container or read into memory
// first). Libraries are x86-64 ELF shared objects.

#include "platform/sys/SharedLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMemoryDll;

class CLoadableDll
{
public:
    // From the file; with readIntoMemory the file is read whole and loaded from memory.
    CLoadableDll(std::string path, bool readIntoMemory);
    // From the image, which the caller keeps at least until Load.
    CLoadableDll(const uint8_t* image, size_t size);
    // Unloads what is loaded.
    ~CLoadableDll();
    CLoadableDll(const CLoadableDll&) = delete;
    CLoadableDll& operator=(const CLoadableDll&) = delete;

    // True when a library was loaded; a failure leaves nothing loaded. A missing file fails
    // before anything is opened.
    bool Load();
    // The export of that name; null when nothing is loaded or there is none.
    void* GetProc(const std::string& name) const;
    void Unload();

    bool IsLoaded() const { return m_library != nullptr || m_memoryDll != nullptr; }
    bool IsLoadedFromMemory() const { return m_loadedFromMemory; }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    const uint8_t* m_image = nullptr;
    size_t m_imageSize = 0;
    platform::LibraryHandle m_library = nullptr;
    CMemoryDll* m_memoryDll = nullptr;
    bool m_readIntoMemory = false;
    bool m_loadedFromMemory = false;
};

// Reads the whole library file while no one else may write it; false, with nothing opened,
// for a missing file or a folder, and false when it cannot be read whole.
bool ReadLibraryImage(const std::string& path, std::vector<uint8_t>& image);
