#pragma once
// What a plug-in brings into a host's process: the shared objects mapped into the process, and
// the libraries a plug-in file names in its dynamic section (those the loader maps with it).

#include <string>
#include <vector>

namespace tools
{

// The files mapped into this process that are shared objects (their name holds ".so"), each
// once, in the order of their first mapping.
std::vector<std::string> ListMappedSharedObjects();

// The entries of list that are not in before, in list's order.
std::vector<std::string> ObjectsAddedTo(const std::vector<std::string>& before,
                                        const std::vector<std::string>& list);

// The names of the libraries the 64-bit ELF file needs (its DT_NEEDED entries), in order; false
// with the reason in error when the file cannot be read as one.
bool ReadNeededLibraries(const std::string& path, std::vector<std::string>& names,
                         std::string& error);

} // namespace tools
