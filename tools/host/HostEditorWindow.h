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
    // An input event the host injects through the X server (XTest) into its window: the
    // pointer moved to a point of the window, the left button pressed or released, a wheel
    // notch (up: away from the user), a key pressed and released.
    struct InputEvent
    {
        enum class Kind
        {
            kMove,
            kPress,
            kRelease,
            kWheel,
            kKey,
        };
        Kind kind = Kind::kMove;
        int32_t x = 0;
        int32_t y = 0;
        bool up = false;
        // The key's X key symbol.
        unsigned long key = 0;
    };
    // "move X Y", "press", "release", "wheel up", "wheel down" or "key NAME" (an X key symbol
    // name such as a, Return or Left); false when the text is none of them.
    static bool ParseInputEvent(const std::string& text, InputEvent& event);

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
    // Whether the first child window is mapped and viewable.
    bool IsChildShown();
    // Sends the event through the X server; false with a message when the server has no
    // XTest extension.
    bool Inject(const InputEvent& event, std::string& error);
    // The window's picture as 8-bit RGB rows; false with a message when the server gives none.
    bool Capture(std::vector<uint8_t>& pixels, std::string& error);
    // A picture Capture gave as a PNG file; false with a message when it cannot be written.
    bool SaveScreenshot(const std::vector<uint8_t>& pixels, const std::string& path,
                        std::string& error);

private:
    HostEditorWindow(void* display, unsigned long window, int32_t width, int32_t height);

    void* m_display;
    unsigned long m_window;
    int32_t m_width;
    int32_t m_height;
};
