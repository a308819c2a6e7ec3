#pragma once
// Saving and restoring the line flags of a code view's buffer with the editor's state data:
// a map from line to flag word (stored as a signed 32-bit value) holding only lines whose
// flags are not zero.

#include <cstdint>
#include <map>

namespace platform
{
class TextBuffer;
}

// Adds every line of the buffer whose flags are not zero; the caller empties the map first.
void SaveLineFlags(const platform::TextBuffer& buffer, std::map<int32_t, int32_t>& flags);
// Clears every flag of every line, then sets the map's flags on their lines; lines the buffer
// does not have are passed over. True when a bookmark (numbered or plain) was set.
bool RestoreLineFlags(platform::TextBuffer& buffer, const std::map<int32_t, int32_t>& flags);
