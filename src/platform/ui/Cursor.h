#pragma once
// The mouse cursor's display counter: the cursor shows while the counter is 0 or above. Each
// call raises or lowers it by one; hide and show requests are not paired.

namespace platform
{

// Returns the new counter.
int ShowCursor(bool show);
int GetCursorDisplayCount();
// Back to 0; for tests.
void ResetCursorDisplayCount();

} // namespace platform
