#pragma once
// Cursor codes 0 to 23, read from the cursor texts that users type into components' cursor
// inputs, and the cursor id that shows each (below 32000 the program's own cursors, the
// others system cursors; the window layer loads both).

#include <cstdint>
#include <string>

// A name in any case with blanks around it, or a decimal number from 0 to 23 (read up to the
// first non-digit); 0 for anything else.
int32_t ParseCursorName(const std::string& text);
// The id of the code's cursor; the default cursor 5011 for 0 and for any unknown code.
uint32_t CursorIdForCode(int32_t code);
