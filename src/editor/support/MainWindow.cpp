/*
 * Holds a main window pointer for the calling thread and sends status texts to it as
 * notifications. A window registered on one thread is unseen by NotifyStatusTexts on another,
 * which then does nothing.
 */
#include "editor/support/MainWindow.h"

#include "platform/ui/WindowSystem.h"

#include <memory>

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

void NotifyStatusTexts(const platform::Window& window, const std::string& text,
                       const std::string& title, bool synchronous)
{
    platform::Window* frame = GetMainWindow();
    // A registered window may not exist at this moment, so the pointer alone is not enough.
    if (frame == nullptr || !frame->Exists())
        return;
    auto record = std::make_unique<CStatusTextsNotify>();
    record->window = window.GetHandle();
    record->title = title;
    record->text = text;
    // Tells the receiver whether it got a posted copy, which it must free, or a sent record.
    record->allocated = !synchronous;
    platform::WindowSystem& system = platform::WindowSystem::Get();
    if (synchronous)
        system.SendNotify(frame->GetHandle(), kStatusTextsNotifyId, std::move(record));
    else
        system.PostNotify(frame->GetHandle(), kStatusTextsNotifyId, std::move(record));
}
