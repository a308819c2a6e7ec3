#include "editor/support/export/StaticLink.h"

#include "engine/Paths.h"
#include "platform/sys/ShellOpen.h"
#include "primitives/system/AppCursor.h"

CStaticLink::~CStaticLink()
{
    if (m_dialog != nullptr)
        if (platform::DialogControl* control = m_dialog->GetDlgItem(m_id))
            if (control->handler == this)
                control->handler = nullptr;
}

bool CStaticLink::SubclassDlgItem(uint32_t id, platform::Dialog& dialog)
{
    platform::DialogControl* control = dialog.GetDlgItem(id);
    if (control == nullptr || control->kind != platform::DialogControlKind::Static)
        return false;
    control->handler = this;
    m_dialog = &dialog;
    m_id = id;
    return true;
}

bool CStaticLink::OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint)
{
    // Clicks are reported only with the notify style.
    control.style |= platform::kSsNotify;
    // Pictures and frames keep their own drawing.
    if ((control.style & 0xFF) > platform::kSsRight)
        return false;
    paint.underline = true;
    paint.textColour = m_visited ? m_visitedColour : m_unvisitedColour;
    return true;
}

bool CStaticLink::OnReflectedNotify(platform::DialogControl& control, uint32_t code)
{
    if (code != platform::kBnClicked)
        return false;
    OnClicked(control);
    return true;
}

uint32_t CStaticLink::OnSetCursor(platform::DialogControl&)
{
    return LoadAppOrSystemCursor(kHandCursor);
}

void CStaticLink::OnClicked(platform::DialogControl& control)
{
    if (m_link.empty())
        m_link = control.text;
    if (platform::ShellOpen({"open", m_link, {}, {}}))
    {
        m_visited = true;
        return;
    }
    // The default verb, from the link's folder; the colour stays whatever the answer.
    platform::ShellOpen({{}, m_link, GetPathFolder(m_link), {}});
}
