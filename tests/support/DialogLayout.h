#pragma once
// Finds the faults of a dialog's layout as a display draws it: a control without area, one
// that does not lie wholly inside the dialog, and two controls that overlap, the buttons that
// the drawn frame adds counted. The controls of a tab page may lie inside the tab control, and
// controls of different pages may share their place.

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogModelWindow.h"

#include <string>
#include <utility>
#include <vector>

inline std::vector<std::string> FindDialogLayoutFaults(const platform::Dialog& dialog)
{
    using platform::DialogControl;
    using platform::WindowRect;
    const auto name = [](const DialogControl& control)
    { return "control " + std::to_string(control.id) + " \"" + control.text + "\""; };
    const auto overlaps = [](const WindowRect& a, const WindowRect& b)
    { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; };
    const auto inside = [](const WindowRect& inner, const WindowRect& outer)
    {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    const WindowRect client{0, 0, dialog.GetSize().x, dialog.GetSize().y};
    std::vector<std::string> faults;
    std::vector<DialogControl> controls = dialog.GetControls();
    for (DialogControl& button : platform::DialogModelWindow::GetFrameButtons(dialog))
    {
        button.text = "frame " + button.text;
        controls.push_back(std::move(button));
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const DialogControl& control = controls[i];
        if (control.rect.IsEmpty())
            faults.push_back(name(control) + " has no area");
        else if (!inside(control.rect, client))
            faults.push_back(name(control) + " lies outside the dialog");
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            const DialogControl& other = controls[j];
            if (!overlaps(control.rect, other.rect))
                continue;
            if (control.page >= 0 && other.page >= 0 && control.page != other.page)
                continue;
            const auto onPageOf = [&](const DialogControl& tabs, const DialogControl& item)
            {
                return tabs.kind == platform::DialogControlKind::TabPages && item.page >= 0 &&
                       inside(item.rect, tabs.rect);
            };
            if (onPageOf(control, other) || onPageOf(other, control))
                continue;
            faults.push_back(name(control) + " overlaps " + name(other));
        }
    }
    return faults;
}
