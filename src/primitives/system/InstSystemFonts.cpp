#include "primitives/system/InstSystemFonts.h"

#include "graph/OutputTrigger.h"
#include "primitives/gui/draw/TextDrawing.h"

CInstSystemFonts::CInstSystemFonts(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInst::StringArray* CInstSystemFonts::R2L_GetStringArray(int32_t, int)
{
    if (m_fonts.empty())
        m_fonts = EnumerateFontFamilyNames();
    return &m_fonts;
}

void CInstSystemFonts::L2R_TriggerId(int32_t passId, int)
{
    m_fonts.clear();
    TriggerOutput(*this, 0, passId);
}
