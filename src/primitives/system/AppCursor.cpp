/*
 * Hands a cursor id back unchanged if it lies in the program's own range or stands in the table of
 * system ids, and gives 0 otherwise; nothing is loaded or remembered.
 */
#include "primitives/system/AppCursor.h"

#include "platform/ui/WindowMessages.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr uint32_t kAppCursorLimit = 32000;
constexpr uint32_t kSystemCursors[] = {
    platform::kIdcArrow,       platform::kIdcIBeam,    platform::kIdcWait,     platform::kIdcCross,
    platform::kIdcUpArrow,     platform::kIdcSizeNwse, platform::kIdcSizeNesw, platform::kIdcSizeWe,
    platform::kIdcSizeNs,      platform::kIdcSizeAll,  platform::kIdcNo,       platform::kIdcHand,
    platform::kIdcAppStarting, platform::kIdcHelp,
};

} // namespace

uint32_t LoadAppOrSystemCursor(uint32_t cursorId)
{
    if (cursorId < kAppCursorLimit && cursorId >= platform::kFirstOwnCursor &&
        cursorId <= platform::kLastOwnCursor)
        return cursorId;
    // An id below the limit but outside the own range also gets here, so the table decides about
    // it.
    const bool system = std::find(std::begin(kSystemCursors), std::end(kSystemCursors), cursorId) !=
                        std::end(kSystemCursors);
    return system ? cursorId : 0;
}
