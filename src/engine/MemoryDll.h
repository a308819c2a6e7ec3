#pragma once
// Libraries loaded from an image held in memory (container entries, SDK modules, user
// libraries that components keep in memory). The image is an x86-64 ELF shared object; the
// dynamic loader binds its imports and runs its initialisers.

#include <cstddef>
#include <cstdint>
#include <string>

class CMemoryDll;

// Failure codes left by the functions below, read with GetMemoryDllLastError.
enum : uint32_t
{
    kErrorSuccess = 0,
    kErrorOutOfMemory = 14,
    kErrorModNotFound = 126,
    kErrorProcNotFound = 127,
    kErrorBadExeFormat = 193,
    kErrorDllInitFailed = 1114,
};

// Loads the image; null on failure, with the reason left as the thread's last error. The
// caller may free the image bytes afterwards. The name only labels the mapping.
CMemoryDll* LoadMemoryDll(const void* image, size_t size, const std::string& name = "");
// The export whose name equals name without regard to letter case, or null
// (kErrorProcNotFound).
void* GetMemoryDllProc(CMemoryDll* dll, const char* name);
// Unloads the library; null does nothing.
void FreeMemoryDll(CMemoryDll* dll);
// The failure code of this thread's last load or lookup.
uint32_t GetMemoryDllLastError();

// Replaces the icon resources of an executable with the images of an icon file. Shared
// objects carry no icon resources, so this does nothing and reports success.
bool ReplaceIconResource(const std::string& targetPath, const std::string& iconPath);
