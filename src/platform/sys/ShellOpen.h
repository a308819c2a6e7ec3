#pragma once
// Opening a document, folder or address with the program the desktop associates with it.
// The opener is a seam: the library's own starts "xdg-open" with an argument vector (never
// through a shell), in a session of its own, and does not wait for it; tests install a
// stand-in.

#include <functional>
#include <string>
#include <vector>

namespace platform
{

struct ShellOpenRequest
{
    // "open", or empty for the default verb; the desktop knows no other verbs.
    std::string verb;
    std::string target;
    // Empty for the caller's.
    std::string workingFolder;
    // Given when the target is a program to start with these arguments (each one argument,
    // as it stands); the program is then started directly, not through the desktop.
    std::vector<std::string> parameters;
};

// True when the opener was started.
bool ShellOpen(const ShellOpenRequest& request);

using ShellOpener = std::function<bool(const ShellOpenRequest&)>;
// Returns the previous opener; an empty one puts the library's own back.
ShellOpener SetShellOpener(ShellOpener opener);

} // namespace platform
