#pragma once
// Free space of a file system. The reader is a seam: the library's own asks statvfs; tests
// install a stand-in to play a full or a roomy disk.

#include <cstdint>
#include <functional>
#include <string>

namespace platform
{

// The bytes an unprivileged writer may still use on the file system that holds path (a
// native path); false when it cannot be asked (the path does not exist).
bool GetFreeDiskBytes(const std::string& path, uint64_t& bytes);

using FreeDiskSpaceReader = std::function<bool(const std::string& path, uint64_t& bytes)>;
// Returns the previous reader; an empty one puts the library's own back.
FreeDiskSpaceReader SetFreeDiskSpaceReader(FreeDiskSpaceReader reader);

} // namespace platform
