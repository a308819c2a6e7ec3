#pragma once
// Cursors by id: the program's own cursors below 32000, the system's above. A cursor is shown
// through the window layer by its id, so the id is the cursor's shared handle.

#include <cstdint>

// The id when it names one of the program's own cursors or a system cursor; 0 (no cursor)
// for any other id.
uint32_t LoadAppOrSystemCursor(uint32_t cursorId);
