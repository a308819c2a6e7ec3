#pragma once
// The command-line host's own window on the X server named by DISPLAY: the window it hands
// to a plug-in's editor, what the server says of the windows inside it, and a screenshot.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostEditorWindow
{
public:
    // A child window as the server sees it.
    struct Child
    {
        int32_t width = 0;
        int32_t height = 0;
        bool viewable = false;
    };

    // A mapped top-level window of the size; null with a message when no display answers.
    static std::unique_ptr<HostEditorWindow> Open(int32_t width, int32_t height,
                                                  std::string& error);
    ~HostEditorWindow();
    HostEditorWindow(const HostEditorWindow&) = delete;
    HostEditorWindow& operator=(const HostEditorWindow&) = delete;

    // The X window id, as a plug-in's editor takes it.
    void* GetHandle() const;
    // Handles the events the server has queued for the host.
    void Pump();
    // Waits until the server has handled everything asked of it so far.
    void Sync();
    std::vector<Child> GetChildren();
    // The top-level windows on the screen other than this one.
    int32_t CountOtherTopLevelWindows();
    // The window's picture as a PNG file; false with a message when it cannot be written.
    bool SaveScreenshot(const std::string& path, std::string& error);

private:
    HostEditorWindow(void* display, unsigned long window, int32_t width, int32_t height);

    void* m_display;
    unsigned long m_window;
    int32_t m_width;
    int32_t m_height;
};
