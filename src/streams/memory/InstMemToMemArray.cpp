/*
 * Cuts a block into views of equal length, and lets a second component pick one entry of such a
 * list. The first rebuilds its views on triggers, attach and update, and registers with the source
 * because the views point into its bytes. The second registers with the block it has selected. In
 * both, OnMemBlockDeleted clears the stored pointer, so that nothing later unregisters from a
 * block that is gone.
 */
#include "streams/memory/InstMemToMemArray.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Log.h"

CInstMemToMemArray::CInstMemToMemArray(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

CInstMemToMemArray::~CInstMemToMemArray()
{
    LeaveSource();
    m_views.ReleaseAll();
}

void CInstMemToMemArray::LeaveSource()
{
    if (m_source != nullptr)
        m_source->UnregisterDependant(this);
    m_source = nullptr;
}

void CInstMemToMemArray::Rebuild(int32_t passId)
{
    // The views are made aside and put in place under the audio mutex, which requests take.
    CMemBlock* source = GetInput(0)->R2L_GetMem(passId);
    CMemViews built;
    // The product is taken in 64 bits, as 600000000 samples already make 2400000000 bytes. The
    // narrowing in Add is exact, because a wave is cut only if it fits in the source.
    int64_t waveBytes = int64_t(GetInput(1)->GetInt(passId)) * 4;
    if (source != nullptr && waveBytes > 0)
    {
        auto* data = static_cast<uint8_t*>(source->GetData());
        // Only whole waves count: 1000 bytes in waves of 64 samples, or 256 bytes, give 3 views
        // and leave the last 232 bytes out.
        uint64_t waves = source->GetSize() / uint64_t(waveBytes);
        // One block record per wave: a long block cut into short waves is refused as a whole.
        if (waves > kMostMemViews)
            platform::LogF("Memory to array: %llu waves pass the %llu a list may hold; the "
                           "array is empty",
                           static_cast<unsigned long long>(waves),
                           static_cast<unsigned long long>(kMostMemViews));
        else
            for (uint64_t k = 0; k < waves; ++k)
                built.Add(data + k * uint64_t(waveBytes), uint32_t(waveBytes), 1);
    }
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_views.Replace(built);
    // Leaving before registering keeps a single registration when the source is the same block as
    // before.
    LeaveSource();
    m_source = source;
    if (m_source != nullptr)
        m_source->RegisterDependant(this);
}

void CInstMemToMemArray::Update(int32_t passId)
{
    Rebuild(passId);
    TriggerOutput(*this, 0, passId);
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    // The previous views last until the trigger has run, so receivers can let go of them first.
    m_views.ReleasePrevious();
}

void CInstMemToMemArray::L2R_TriggerId(int32_t passId, int)
{
    Update(RenewPassId(passId));
}

void CInstMemToMemArray::UpdateOutputs()
{
    Update(NewPassId());
}

void CInstMemToMemArray::Attach()
{
    CInst::Attach();
    Update(NewPassId());
}

void CInstMemToMemArray::Detach()
{
    CInst::Detach();
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    LeaveSource();
    m_views.ReleaseAll();
}

void CInstMemToMemArray::OnMemBlockDeleted(CMemBlock* block)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    if (block != m_source)
        return;
    // The views point into the block's bytes, so they go with it.
    m_views.ReleaseAll();
    m_source = nullptr;
}

CInst::MemArray* CInstMemToMemArray::R2L_GetMemArray(int32_t, int)
{
    return ThreadMemArrayAnswer(GetSynth(), m_viewAnswers, [this] { return m_views.Get(); });
}

CInstMemArrayGetAt::CInstMemArrayGetAt(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstMemArrayGetAt::~CInstMemArrayGetAt()
{
    if (m_selected != nullptr)
        m_selected->UnregisterDependant(this);
}

void CInstMemArrayGetAt::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 2)
        return;
    MemArray* waves = GetInput(0)->R2L_GetMemArray(passId);
    int32_t at = GetInput(1)->GetInt(passId);
    // An index outside the list selects nothing: of 4 waves, 0 to 3 pick one, while -1 and 4 give
    // null.
    CMemBlock* selected =
        waves != nullptr && at >= 0 && size_t(at) < waves->size() ? (*waves)[size_t(at)] : nullptr;
    // An unchanged selection keeps its one registration.
    if (selected != m_selected)
    {
        if (selected != nullptr)
            selected->RegisterDependant(this);
        if (m_selected != nullptr)
            m_selected->UnregisterDependant(this);
        m_selected = selected;
    }
    // Both outputs fire even if the selection is the same, and share one new pass id.
    int32_t newPass = NewPassId();
    TriggerOutput(*this, 0, newPass);
    TriggerOutput(*this, 1, newPass);
}

CMemBlock* CInstMemArrayGetAt::R2L_GetMem(int32_t, int)
{
    return ThreadMemAnswer(GetSynth(), m_selectedAnswers, [this] { return m_selected; });
}

void CInstMemArrayGetAt::OnMemBlockDeleted(CMemBlock* block)
{
    if (block == m_selected)
        m_selected = nullptr;
}
