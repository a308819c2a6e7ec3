#pragma once
// The family names of the installed fonts, listed once and again only after a trigger.

#include "graph/Inst.h"

class CInstSystemFonts final : public CInst
{
public:
    static constexpr int16_t kTypeId = 445;
    CInstSystemFonts(CInstCustom* parent, platform::PointF position);

    // Lists the fonts when the list is empty; the list itself otherwise.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    // Empties the list, so that the next read lists the fonts again, and fires the output.
    void L2R_TriggerId(int32_t passId, int index) override;

    StringArray m_fonts;
};
