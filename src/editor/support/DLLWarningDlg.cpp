/*
 * Builds the warning's controls in code, fills in its text when the dialog opens, and on OK copies
 * the check box into a flag shared by all these dialogs.
 */
#include "editor/support/DLLWarningDlg.h"

#include "platform/Log.h"

#include <atomic>
#include <utility>

namespace
{

// Lives outside the dialog so that WasHideTicked can still answer once the dialog object is gone.
std::atomic<bool> g_hideTicked{false};

// Where the warnings send the user for the driver libraries.
constexpr const char* kDriverLink = "https://www.example.com/drivers";

} // namespace

CDLLWarningDlg::CDLLWarningDlg(int templateId, std::string text)
    : platform::Dialog(templateId, "Driver Libraries", 420, 180), m_text(std::move(text))
{
    using Kind = platform::DialogControlKind;
    AddControl({kTextId, Kind::Static, "", platform::ControlRect(12, 10, 396, 80)});
    AddControl({kLinkId, Kind::Static, kDriverLink, platform::ControlRect(12, 96, 396, 16)});
    AddControl({kHideCheckBoxId, Kind::CheckBox, "Do not show this warning again",
                platform::ControlRect(12, 120, 396, 16)});
    AddControl(
        {uint32_t(platform::kIdOk), Kind::Button, "OK", platform::ControlRect(328, 146, 80, 24)});
}

bool CDLLWarningDlg::OnInitDialog()
{
    m_link.SubclassDlgItem(kLinkId, *this);
    SetText(kTextId, m_text);
    return platform::Dialog::OnInitDialog();
}

void CDLLWarningDlg::DoDataExchange(platform::DataExchange& exchange)
{
    exchange.Check(kHideCheckBoxId, m_hide);
}

void CDLLWarningDlg::OnOK()
{
    // Must come first: it runs DoDataExchange, which brings the box's state into m_hide. The flag
    // is written only here, so a dialog ended otherwise leaves the previous answer standing.
    UpdateData(true);
    g_hideTicked.store(m_hide != 0);
    EndDialog(platform::kIdOk);
}

bool CDLLWarningDlg::WasHideTicked()
{
    return g_hideTicked.load();
}
