/*
 * Both filters work on the message in place: the key filter judges from the message alone and may
 * drop it, while the wheel filter only rewrites its target window and lets it go on.
 */
#include "editor/schematic/SchematicInputFilters.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

#include <mutex>

void InstallSchematicInputFilters()
{
    static std::once_flag installed;
    // Every schematic window's constructor comes through here, so without the once flag each
    // further window would add both filters again.
    std::call_once(installed,
                   []
                   {
                       platform::WindowSystem& system = platform::WindowSystem::Get();
                       system.AddInputFilter(FilterModifierKeyRepeats);
                       system.AddInputFilter(FilterWheelToWindowUnderPointer);
                   });
}

bool FilterModifierKeyRepeats(platform::InputMessage& message)
{
    if (message.message != platform::kWmKeyDown && message.message != platform::kWmKeyUp)
        return false;
    if (message.wParam != platform::kVkShift && message.wParam != platform::kVkControl &&
        message.wParam != platform::kVkMenu)
        return false;
    const uint32_t flags = uint32_t(message.lParam >> 16) & 0xFFFF;
    const bool transition = (flags & platform::kKeyFlagTransition) != 0;
    const bool previous = (flags & platform::kKeyFlagPrevious) != 0;
    // A first press has 0 and 0 and a release 1 and 1, so both pass; a repeat (0 and 1) or a stray
    // release (1 and 0) differs and is dropped.
    return transition != previous;
}

bool FilterWheelToWindowUnderPointer(platform::InputMessage& message)
{
    if (message.message != platform::kWmMouseWheel)
        return false;
    platform::WindowSystem& system = platform::WindowSystem::Get();
    if (system.GetCapture() != 0)
        return false;
    platform::WindowHandle under = system.WindowFromPoint(platform::PointFromParam(message.lParam));
    if (under != 0 && under != message.window)
        message.window = under;
    return false;
}
