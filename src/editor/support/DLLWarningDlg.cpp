#include "editor/support/DLLWarningDlg.h"

#include "platform/Log.h"
#include "platform/ui/ModalDialog.h"

#include <atomic>
#include <utility>

namespace
{

std::atomic<bool> g_hideTicked{false};

} // namespace

CDLLWarningDlg::CDLLWarningDlg(int templateId, std::string text)
    : m_templateId(templateId), m_text(std::move(text))
{
}

int CDLLWarningDlg::DoModal()
{
    platform::ModalDialogRequest request;
    request.templateId = m_templateId;
    request.text = m_text;
    request.checkBoxId = kHideCheckBoxId;
    request.checkBoxText = "Do not show this warning again";
    request.linkId = kLinkId;
    const platform::ModalDialogResult result = platform::ShowModalDialog(request);
    if (!result.created)
        return -1;
    if (result.answer == platform::kIdOk)
    {
        m_hide = result.checkBoxTicked ? 1 : 0;
        g_hideTicked.store(result.checkBoxTicked);
    }
    return result.answer;
}

bool CDLLWarningDlg::WasHideTicked()
{
    return g_hideTicked.load();
}
