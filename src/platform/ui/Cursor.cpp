/*
 * Keeps one atomic display counter for the process, and brackets a scope with the window system's
 * wait cursor calls.
 */
#include "platform/ui/Cursor.h"

#include "platform/ui/WindowSystem.h"

#include <atomic>

namespace platform
{

namespace
{

std::atomic<int>& DisplayCount()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

// The atomic calls return the old value, hence the correction by one: hiding from 0 returns -1.
int ShowCursor(bool show)
{
    return show ? DisplayCount().fetch_add(1) + 1 : DisplayCount().fetch_sub(1) - 1;
}

int GetCursorDisplayCount()
{
    return DisplayCount().load();
}

void ResetCursorDisplayCount()
{
    DisplayCount().store(0);
}

WaitCursor::WaitCursor()
{
    WindowSystem::Get().BeginWaitCursor();
}

WaitCursor::~WaitCursor()
{
    WindowSystem::Get().EndWaitCursor();
}

} // namespace platform
