#include "editor/support/export/StaticLink.h"

#include "engine/Paths.h"
#include "platform/sys/ShellOpen.h"
#include "primitives/system/AppCursor.h"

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
