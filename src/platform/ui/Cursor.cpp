#include "platform/ui/Cursor.h"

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

} // namespace platform
