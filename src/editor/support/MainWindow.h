#pragma once
// The main window of the editing application on the current thread, which hears of changes
// of the undo list. The plug-in has none.

namespace platform
{
class Window;
}

// Null when the thread has none.
platform::Window* GetMainWindow();
// Registers the thread's main window; null unregisters it.
void SetMainWindow(platform::Window* window);
