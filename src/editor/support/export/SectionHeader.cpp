/*
 * The font is set once, when the control is taken over, while the colours and transparency are
 * copied out at each OnCtlColor call, so later changes to those fields take effect there.
 */
#include "editor/support/export/SectionHeader.h"

namespace
{

constexpr const char* kHeaderFace = "Tahoma";
constexpr int32_t kHeaderHeight = 13;
constexpr int32_t kBoldWeight = 700;
constexpr int32_t kRegularWeight = 400;

} // namespace

void CSectionHeader::PreSubclassWindow(platform::Dialog& dialog, uint32_t id)
{
    dialog.SetControlFont(id, {kHeaderFace, kHeaderHeight, m_bold ? kBoldWeight : kRegularWeight});
}

bool CSectionHeader::OnCtlColor(platform::DialogControl&, platform::DialogControlPaint& paint)
{
    paint.transparent = m_transparent;
    paint.backgroundColour = m_backgroundColour;
    paint.textColour = m_textColour;
    paint.atTopLeft = true;
    return true;
}
