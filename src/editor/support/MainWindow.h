#pragma once
// The main window of the editing application on the current thread, which hears of changes
// of the undo list and takes the status texts of the windows under the pointer. The plug-in
// has none.

#include "platform/ui/Window.h"

#include <cstdint>
#include <string>

// Null when the thread has none.
platform::Window* GetMainWindow();
// Registers the thread's main window; null unregisters it.
void SetMainWindow(platform::Window* window);

// The status texts a window sends the main window (notification kStatusTextsNotifyId).
constexpr uint32_t kStatusTextsNotifyId = 99002;
class CStatusTextsNotify : public platform::NotifyPayload
{
public:
    // The notification header: the sending window, its control id (0: the windows that send
    // status texts have none) and the code, always 0.
    platform::WindowHandle window = 0;
    uint32_t controlId = 0;
    uint32_t code = 0;
    std::string title;
    std::string text;
    // Set on a posted copy, which the receiver owns; clear on a sent record.
    bool allocated = false;
};
// Sends (synchronous) or posts the status text and title of the window to the main window;
// nothing without one.
void NotifyStatusTexts(const platform::Window& window, const std::string& text,
                       const std::string& title, bool synchronous);
