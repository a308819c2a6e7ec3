/*
 * Keeps one owned wave and exchanges it as a whole whenever a trigger creates, frees or relabels
 * it. Each trigger builds the next wave aside and passes it to Replace, which announces the change
 * on output 0 under a renewed pass id. Load goes to ReplaceWave directly, and Save writes size,
 * channel layout and bytes in the order Load reads them.
 */
#include "streams/memory/InstMemCreate.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"

namespace
{

// The first format version that stores the channel count.
constexpr int kMemCreateVersionWithChannels = 106;

} // namespace

CInstMemCreate::CInstMemCreate(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

CInstMemCreate::~CInstMemCreate()
{
    ReleaseOwnedWave(m_wave);
}

void CInstMemCreate::Replace(OwnedWave next, int32_t passId)
{
    ReplaceWave(m_wave, std::move(next), [&] { TriggerOutput(*this, 0, RenewPassId(passId)); });
}

void CInstMemCreate::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 1:
    {
        int32_t size = GetInput(0)->GetInt(NewPassId());
        OwnedWave next;
        // A size of 0 or below leaves next empty, so this trigger then drops the current block.
        if (size > 0)
            next = MakeWave(uint32_t(size), GetInput(3)->GetBoolean(passId) ? 2 : 1);
        Replace(std::move(next), passId);
        break;
    }
    case 2:
        Replace({}, passId);
        break;
    case 3:
        if (CMemBlock* block = m_wave.Get())
        {
            // A new block over the same bytes: holders of the old one let it go.
            OwnedWave next;
            // Only the buffer moves here: the old block record stays in m_wave, so its address and
            // size can still be read for the new one.
            next.buffer = std::move(m_wave.buffer);
            next.block = std::make_unique<CMemBlock>(block->GetData(), block->GetSize(),
                                                     GetInput(3)->GetBoolean(passId) ? 2 : 1);
            Replace(std::move(next), passId);
        }
        break;
    default:
        break;
    }
}

CMemBlock* CInstMemCreate::R2L_GetMem(int32_t, int)
{
    return ThreadMemAnswer(GetSynth(), m_memAnswers, [this] { return m_wave.Get(); });
}

void CInstMemCreate::UpdateOutputs()
{
    TriggerOutput(*this, 0, NewPassId());
}

void CInstMemCreate::Load(platform::Archive& archive, int version)
{
    // Only a size above 0 stores a block; any other leaves the component without one.
    const int32_t size = archive.Get<int32_t>();
    OwnedWave next;
    if (size > 0)
    {
        // Older data has no channel field, so reading one would eat into the samples; version 105
        // loads as mono.
        int32_t channels = version >= kMemCreateVersionWithChannels ? archive.Get<int32_t>() : 1;
        next = ReadStoredWave(archive, uint32_t(size), channels);
    }
    // No announcement is made here; UpdateOutputs triggers the output later.
    ReplaceWave(m_wave, std::move(next), nullptr);
}

void CInstMemCreate::Save(platform::Archive& archive)
{
    CMemBlock* block = m_wave.Get();
    if (block == nullptr)
    {
        // A lone 0 is a complete record, since Load reads nothing after it.
        archive << int32_t(0);
        return;
    }
    archive << int32_t(block->GetSize()) << block->GetChannelLayout();
    archive.Write(block->GetData(), block->GetSize());
}
