#pragma once
// The warning that an exported module needs a group of driver libraries: a modal dialog from
// the group's template, without parent, with the warning's text, a link to where the
// libraries come from, and a check box that hides the group's warning from then on.

#include "editor/support/export/StaticLink.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

class CDLLWarningDlg : public platform::Dialog
{
public:
    static constexpr uint32_t kTextId = 7511;
    static constexpr uint32_t kHideCheckBoxId = 7509;
    static constexpr uint32_t kLinkId = 7510;

    CDLLWarningDlg(int templateId, std::string text);

    // Whether the box was ticked when the last dialog ended with OK.
    static bool WasHideTicked();

    std::string m_text;
    // 1 when the box was ticked at OK, else 0.
    int32_t m_hide = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    void OnOK() override;

private:
    CStaticLink m_link;
};
