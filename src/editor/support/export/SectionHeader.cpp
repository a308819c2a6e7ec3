#include "editor/support/export/SectionHeader.h"

bool CSectionHeader::OnCtlColor(platform::DialogControl&, platform::DialogControlPaint& paint)
{
    paint.textColour = m_textColour;
    return true;
}
