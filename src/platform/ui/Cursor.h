#pragma once
// The mouse cursor's display counter: the cursor shows while the counter is 0 or above. Each
// call raises or lowers it by one; hide and show requests are not paired. The counter moves
// on any thread without a lock; the window back end hides the pointer over our windows while
// it is below 0, on the GUI thread's next pass.

namespace platform
{

// Returns the new counter.
int ShowCursor(bool show);
int GetCursorDisplayCount();
// Back to 0: when the last plug-in instance closes, and for tests.
void ResetCursorDisplayCount();

} // namespace platform
