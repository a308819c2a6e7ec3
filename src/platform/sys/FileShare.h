#pragma once
// Whether a file may be read while other writers are kept out. Linux has no share modes: a
// program that writes a file and wants it left alone holds a write lock on it (fcntl or
// flock), and such a lock is what counts as "in use" here.

#include <string>

namespace platform
{

// Opens the file (a UTF-8 path) for reading and closes it at once. False when it does not
// open, or when another open file holds a write lock on it.
bool CanOpenDenyingWriters(const std::string& nativePath);

} // namespace platform
