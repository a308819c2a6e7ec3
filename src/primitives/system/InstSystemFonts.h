#pragma once
// The family names of the installed fonts, listed once and again only after a trigger.

#include "graph/Inst.h"

#include <atomic>
#include <cstdint>

class CInstSystemFonts final : public CInst
{
public:
    static constexpr int16_t kTypeId = 445;
    CInstSystemFonts(CInstCustom* parent, platform::PointF position);

    // Lists the fonts when the list is empty; the list itself otherwise.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    // Empties the list, so that the next read lists the fonts again, and fires the output.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Owned by the holder of the audio mutex: a read lists the fonts outside it and puts the
    // list in place under it; a trigger of any thread empties it under it.
    StringArray m_fonts;

private:
    // A paint's own list, which only the holder of the drawing mutex touches, and the count of
    // triggers it was listed after.
    StringArray m_paintFonts;
    uint32_t m_paintListing = 0;
    // Triggers so far: a paint lists again after one.
    std::atomic<uint32_t> m_listing{0};
};
