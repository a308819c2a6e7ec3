#pragma once
// A modal box on an X display: a caption, an optional icon beside a text, an optional check
// box and a row of buttons; transient for its owner's top-level window when it has one. It opens a
// connection of its own and runs its own event loop on the calling thread, so a thread that waits
// for an answer (a script's) needs nothing of the GUI thread. Enter presses the focused button (the
// default one at first), Escape the Cancel or No button when there is one (else the only button),
// Tab and the arrows move the focus, Space toggles the check box; closing the window answers as
// Escape does.

#include <functional>
#include <string>
#include <vector>

namespace platform
{

struct DisplayBoxButton
{
    std::string label;
    int answer = 0;
};

enum class DisplayBoxIcon
{
    kNone,
    kError,
    kQuestion,
    kWarning,
    kInformation,
};

struct DisplayBoxRequest
{
    std::string caption;
    // Windows-1252; line breaks start new lines.
    std::string text;
    std::vector<DisplayBoxButton> buttons;
    size_t defaultButton = 0;
    // Empty for none.
    std::string checkBoxText;
    bool checked = false;
    // Answered when the box is closed by its window; 0 takes the Escape rule.
    int closeAnswer = 0;
    DisplayBoxIcon icon = DisplayBoxIcon::kNone;
    // An X window of the display (any, a child too) whose top-level window the box belongs
    // to; 0 for none.
    unsigned long owner = 0;
};

struct DisplayBoxResult
{
    // False when the display could not be opened.
    bool shown = false;
    int answer = 0;
    bool checked = false;
};

DisplayBoxResult ShowDisplayBox(const std::string& displayName, const DisplayBoxRequest& request);

// Called with the box's X window once it shows and holds the keyboard focus (tests answer
// it from there); empty for none. Returns the previous hook.
using DisplayBoxShownHook = std::function<void(unsigned long window)>;
DisplayBoxShownHook SetDisplayBoxShownHook(DisplayBoxShownHook hook);

} // namespace platform
