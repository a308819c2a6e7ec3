#pragma once
// The mouse cursor's display counter: the cursor shows while the counter is 0 or above. Each
// call raises or lowers it by one; hide and show requests are not paired. The counter moves
// on any thread without a lock; the window back end hides the pointer over our windows while
// it is below 0, on the GUI thread's next pass. And the wait cursor shown over our windows for
// a scope of work.

namespace platform
{

// Returns the new counter.
int ShowCursor(bool show);
int GetCursorDisplayCount();
// Back to 0: when the last plug-in instance closes, and for tests.
void ResetCursorDisplayCount();

// Shows the wait cursor over every window of ours from construction to destruction (the
// window system's BeginWaitCursor and EndWaitCursor); on the GUI thread.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace platform
