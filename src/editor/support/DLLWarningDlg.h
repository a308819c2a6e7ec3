#pragma once
// The warning that an exported module needs a group of driver libraries: a modal dialog from
// the group's template, without parent, with a check box that hides the group's warning from
// then on and a link control.

#include <cstdint>
#include <string>

class CDLLWarningDlg
{
public:
    static constexpr int kHideCheckBoxId = 7509;
    static constexpr int kLinkId = 7510;

    CDLLWarningDlg(int templateId, std::string text);

    // Shows the dialog and waits for it to end; answers kIdOk or kIdCancel, or -1 when it
    // could not be created. On OK the check box's state is kept here and in the process-wide
    // flag.
    int DoModal();

    // Whether the box was ticked when the last dialog ended with OK.
    static bool WasHideTicked();

    int m_templateId;
    std::string m_text;
    // 1 when the box was ticked at OK, else 0.
    int32_t m_hide = 0;
};
