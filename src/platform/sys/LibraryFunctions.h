#pragma once
// Libraries opened on first use instead of linked: a linked library is mapped into the host with
// the plug-in, whatever the schematic; one opened on first use only once a component needs it.
// Their functions are called through a table: a struct with a pointer of each function's own
// type, filled from the library by name.
//
//   #define VELMORANT_ZIP_FUNCTIONS(X) X(zip_open) X(zip_close)
//   struct ZipFunctions
//   {
//       VELMORANT_ZIP_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
//   };
//   VELMORANT_LIBRARY_TABLE_GETTER(ZipFunctions, GetZipFunctions, "libzip.so.4",
//                                  &platform::LoadSharedLibrary, VELMORANT_ZIP_FUNCTIONS)

#include "platform/sys/SharedLibrary.h"

#include <atomic>
#include <mutex>
#include <span>
#include <string>

// A member of a function table: a pointer of the function's type, under its name.
#define VELMORANT_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
// The slot of a member of the table named functions.
#define VELMORANT_LIBRARY_FUNCTION_SLOT(name) platform::LibraryFunctionSlot{#name, &functions.name},
// Defines const Table* getter(): the table once the library of that name, opened by the opener
// (a LazyLibrary::Opener), has given every function the list names; null while it cannot.
#define VELMORANT_LIBRARY_TABLE_GETTER(Table, getter, name, opener, FUNCTIONS)                     \
    const Table* getter()                                                                          \
    {                                                                                              \
        static Table functions;                                                                    \
        static platform::LazyLibrary library(name, opener);                                        \
        const platform::LibraryFunctionSlot slots[] = {                                            \
            FUNCTIONS(VELMORANT_LIBRARY_FUNCTION_SLOT)};                                           \
        return library.Load(slots) ? &functions : nullptr;                                         \
    }

namespace platform
{

// A function of a library and the table member its address goes into.
struct LibraryFunctionSlot
{
    const char* name;
    void* member;
};

class LazyLibrary
{
public:
    using Opener = LibraryHandle (*)(const std::string& name);

    // The library of that name, opened by the opener (LoadSharedLibrary for a system library,
    // LoadDriverLibrary for one a test may replace or hide).
    LazyLibrary(const char* name, Opener opener);

    // Whether every slot holds its function. The first call opens the library and fills the
    // slots; once that succeeded the slots stay as they are, after a failure the next call tries
    // again. The first failure is logged.
    bool Load(std::span<const LibraryFunctionSlot> slots);
    const char* GetName() const { return m_name; }

private:
    const char* const m_name;
    const Opener m_opener;
    std::mutex m_mutex;
    std::atomic<bool> m_loaded{false};
    bool m_failureLogged = false;
};

} // namespace platform
