#include "editor/support/MainWindow.h"

namespace
{

thread_local platform::Window* t_mainWindow = nullptr;

} // namespace

platform::Window* GetMainWindow()
{
    return t_mainWindow;
}

void SetMainWindow(platform::Window* window)
{
    t_mainWindow = window;
}
