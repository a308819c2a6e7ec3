#pragma once
// Points what a loaded shared library imports by name (functions it calls, variables it
// reads) at replacements of our own, by rewriting the library's own relocated slots (its GOT).
// Only that library's references change: the process and every other library keep the real
// symbols.

#include <cstddef>
#include <span>

namespace platform
{

struct ImportRedirect
{
    const char* symbol;     // the imported name: "sigaction", "environ"
    void* replacement;      // the address the library's references resolve to from now on
    void* original;         // filled in: what the first rewritten slot held (null: none found)
    int slotsRewritten = 0; // filled in
};

// Rewrites the imports of the loaded library whose file name starts with libraryName
// ("libruby-3.1.so"). Returns false when no such library is loaded or a slot could not be
// written.
bool RedirectLibraryImports(const char* libraryName, std::span<ImportRedirect> redirects);

} // namespace platform
