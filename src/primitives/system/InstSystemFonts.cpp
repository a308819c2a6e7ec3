#include "primitives/system/InstSystemFonts.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "primitives/gui/draw/TextDrawing.h"

CInstSystemFonts::CInstSystemFonts(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInst::StringArray* CInstSystemFonts::R2L_GetStringArray(int32_t, int)
{
    CSynth* engine = GetSynth();
    if (engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread())
    {
        // A paint takes no mutex: it lists into its own list, again after a trigger.
        const uint32_t listing = m_listing.load(std::memory_order_acquire);
        if (m_paintFonts.empty() || m_paintListing != listing)
        {
            m_paintFonts = EnumerateFontFamilyNames();
            m_paintListing = listing;
        }
        return &m_paintFonts;
    }
    {
        CRequestLock lock(engine);
        if (!m_fonts.empty())
            return &m_fonts;
    }
    // Listed without the mutex (a thread that holds it already lists under it).
    StringArray listed = EnumerateFontFamilyNames();
    CRequestLock lock(engine);
    if (m_fonts.empty())
        m_fonts.swap(listed);
    return &m_fonts;
}

void CInstSystemFonts::L2R_TriggerId(int32_t passId, int)
{
    StringArray listed;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_fonts.swap(listed);
        m_listing.fetch_add(1, std::memory_order_acq_rel);
    }
    TriggerOutput(*this, 0, passId);
}
