#include "platform/ui/SystemMessageBox.h"

#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Backend.h"
#include "platform/ui/X11MessageBox.h"

#include <algorithm>
#include <mutex>

namespace platform
{

namespace
{

struct ButtonSet
{
    unsigned buttons;
    std::vector<DisplayBoxButton> row;
};

const std::vector<ButtonSet>& ButtonSets()
{
    static const std::vector<ButtonSet>& sets = *new std::vector<ButtonSet>{
        {kMbOk, {{"OK", kIdOk}}},
        {kMbOkCancel, {{"OK", kIdOk}, {"Cancel", kIdCancel}}},
        {0x2, {{"&Abort", 3}, {"&Retry", 4}, {"&Ignore", 5}}},
        {kMbYesNoCancel, {{"&Yes", kIdYes}, {"&No", kIdNo}, {"Cancel", kIdCancel}}},
        {kMbYesNo, {{"&Yes", kIdYes}, {"&No", kIdNo}}},
        {0x5, {{"&Retry", 4}, {"Cancel", kIdCancel}}},
    };
    return sets;
}

// The display the window layer shows its windows on; empty where none is open or where
// nothing may block.
std::string DisplayToAskOn()
{
    if (IsAudioThread())
        return {};
    return GetDisplayInUse();
}

// The icon bits of a box type; an unknown value shows none.
DisplayBoxIcon IconOf(unsigned type)
{
    switch (type & 0xF0)
    {
    case kMbIconError:
        return DisplayBoxIcon::kError;
    case kMbIconQuestion:
        return DisplayBoxIcon::kQuestion;
    case kMbIconWarning:
        return DisplayBoxIcon::kWarning;
    case kMbIconInformation:
        return DisplayBoxIcon::kInformation;
    default:
        return DisplayBoxIcon::kNone;
    }
}

// The X window of the owner on the display the window layer uses: a window of ours, or a
// foreign one (the host's), whose handle is its X window. 0 for none, and when the GUI lock,
// which guards the window layer, is busy: its holder may be waiting for this thread.
unsigned long OwnerXWindow(WindowHandle owner)
{
    if (owner == 0 || owner == WindowSystem::kDesktopWindow)
        return 0;
    std::unique_lock<RankedMutex> gui(GuiThread::Get().GetGuiMutex(), std::try_to_lock);
    if (!gui.owns_lock())
        return 0;
    auto* backend = dynamic_cast<X11Backend*>(&WindowSystem::Get().GetBackend());
    if (backend == nullptr)
        return 0;
    if (WindowSystem::Get().IsWindow(owner))
        return backend->GetXWindow(owner);
    return owner;
}

std::string WithoutAmpersands(std::string label)
{
    label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
    return label;
}

} // namespace

int ShowSystemMessageBox(const std::string& text, const std::string& caption, unsigned type,
                         WindowHandle owner)
{
    const std::string display = DisplayToAskOn();
    if (!display.empty())
    {
        DisplayBoxRequest request;
        request.caption = caption;
        request.text = text;
        request.icon = IconOf(type);
        request.owner = OwnerXWindow(owner);
        for (const ButtonSet& set : ButtonSets())
            if (set.buttons == (type & 0xF))
                request.buttons = set.row;
        if (request.buttons.empty())
            request.buttons = ButtonSets().front().row;
        for (DisplayBoxButton& button : request.buttons)
            button.label = WithoutAmpersands(button.label);
        request.defaultButton = std::min<size_t>((type >> 8) & 0xF, request.buttons.size() - 1);
        DisplayBoxResult result = ShowDisplayBox(display, request);
        if (result.shown)
            return result.answer;
    }
    if (std::optional<int> answer = OffscreenResponder::Get().TakeMessageBoxAnswer())
        return *answer;
    return DefaultMessageBoxAnswer(type);
}

ModalDialogResult ShowSystemModalDialog(const ModalDialogRequest& request)
{
    const std::string display = DisplayToAskOn();
    if (display.empty())
    {
        LogF("dialog %d not shown (no display): %s", request.templateId, request.text.c_str());
        return ModalDialogResult{};
    }
    DisplayBoxRequest box;
    box.caption = "Velmorant";
    box.text = request.text;
    if (!request.linkText.empty())
        box.text += "\n\n" + request.linkText;
    box.checkBoxText = request.checkBoxText;
    box.buttons = {{"OK", kIdOk}, {"Cancel", kIdCancel}};
    DisplayBoxResult result = ShowDisplayBox(display, box);
    if (!result.shown)
    {
        LogF("dialog %d not shown (display %s gone): %s", request.templateId, display.c_str(),
             request.text.c_str());
        return ModalDialogResult{};
    }
    ModalDialogResult answer(true, result.answer, result.checked);
    answer.radioChoice = request.radioGroup.selected;
    // The box asks only the first check box: the further controls keep their initial states.
    for (const ModalDialogCheckBox& checkBox : request.checkBoxes)
        answer.checkBoxesTicked.push_back(checkBox.checked);
    return answer;
}

} // namespace platform
