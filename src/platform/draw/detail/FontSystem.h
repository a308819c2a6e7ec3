#pragma once
// The process-wide font machinery of the text layer: a fontconfig configuration of its own
// (the system's files plus the font mapping built into the library), a Pango font map over
// it and the list of installed families. The host's own fontconfig setup is left alone. Made
// on first use and kept to the end of the process. Pango's shared font map is used under
// the lock, which no other lock is taken inside.

#include <mutex>
#include <string>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;

namespace platform::detail
{

// The text of the font mapping file, built into the library.
extern const char kFontConfigText[];

struct ResolvedFamily
{
    // The installed family (UTF-8); empty when the name stands for none.
    std::string installedName;
    // A weight the mapping gives the family itself (OpenType scale), 0 when none.
    int weight = 0;
};

// The installed family that the family name (UTF-8) stands for.
ResolvedFamily ResolveFontFamily(const std::string& name);
// Every installed family name (UTF-8), sorted without regard to case.
const std::vector<std::string>& InstalledFontFamilies();
// The family names that the built-in font mapping places on installed families, spelled as
// the mapping spells them (UTF-8).
const std::vector<std::string>& MappedFontFamilies();

// The font map; use only while holding FontLock().
PangoFontMap* GetFontMap();
std::mutex& FontLock();

} // namespace platform::detail
