#pragma once
// Shared libraries loaded from files, by path or by bare name (then the dynamic loader's
// search path decides). A handle stays valid until FreeSharedLibrary.

#include <string>

namespace platform
{

using LibraryHandle = void*;

// Null when the library cannot be loaded; '\' in the path is read as '/'.
LibraryHandle LoadSharedLibrary(const std::string& path);
// The address of an exported function or object; null when there is none.
void* FindLibrarySymbol(LibraryHandle library, const std::string& name);
void FreeSharedLibrary(LibraryHandle library);

} // namespace platform
