/*
 * Copies a clamped range out of a block, as bytes into a new wave or as floats into an array. Both
 * components act only on input 3, read their inputs, build the result aside, put it in place and
 * trigger output 0. Both share ClampSection, which works in whatever unit its total is given in:
 * bytes for the first, floats for the second.
 */
#include "streams/memory/InstMemSection.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"

#include <algorithm>
#include <cstring>

namespace
{

// The range [start, start + count) of total elements: a negative start counts as 0, a count
// below 1 as everything from start on; empty when start is at or beyond the end.
struct SectionRange
{
    uint32_t start = 0;
    uint32_t count = 0;
};

SectionRange ClampSection(int32_t start, int32_t count, uint32_t total)
{
    SectionRange range;
    range.start = uint32_t(std::max(start, 0));
    // This test comes before the subtraction below, which would wrap around for a start past the
    // end.
    if (range.start >= total)
        return {};
    uint32_t left = total - range.start;
    // With a total of 100, start 90 and count 20 give 10 elements; start -5 and count 0 give all
    // 100.
    range.count = count < 1 ? left : std::min(uint32_t(count), left);
    return range;
}

} // namespace

CInstMemSection::CInstMemSection(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstMemSection::~CInstMemSection()
{
    ReleaseOwnedWave(m_wave);
}

void CInstMemSection::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 3)
        return;
    CMemBlock* block = GetInput(0)->R2L_GetMem(passId);
    int32_t start = GetInput(1)->GetInt(passId);
    int32_t length = GetInput(2)->GetInt(passId);
    OwnedWave next;
    if (block != nullptr)
    {
        SectionRange range = ClampSection(start, length, block->GetSize());
        if (range.count > 0)
        {
            next = MakeWave(range.count, block->GetChannelLayout());
            // When MakeWave gives no block, the empty wave still replaces the old one.
            if (next.block != nullptr)
                std::memcpy(next.Bytes(),
                            static_cast<const uint8_t*>(block->GetData()) + range.start,
                            range.count);
        }
    }
    ReplaceWave(m_wave, std::move(next), [&] { TriggerOutput(*this, 0, RenewPassId(passId)); });
}

CMemBlock* CInstMemSection::R2L_GetMem(int32_t, int)
{
    return ThreadMemAnswer(GetSynth(), m_memAnswers, [this] { return m_wave.Get(); });
}

CInstMemToFloatArray::CInstMemToFloatArray(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemToFloatArray::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 3)
        return;
    FloatArray values;
    CMemBlock* block = GetInput(0)->R2L_GetMem(passId);
    int32_t start = GetInput(1)->GetInt(passId);
    int32_t count = GetInput(2)->GetInt(passId);
    if (block != nullptr)
    {
        // Bytes beyond the last whole float are left out: 10 bytes count as 2 floats.
        SectionRange range = ClampSection(start, count, block->GetSize() / 4);
        const auto* floats = static_cast<const float*>(block->GetData()) + range.start;
        values.assign(floats, floats + range.count);
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // The old values move into the local array, so they are freed after the mutex is released.
        m_values.swap(values);
        ++m_version;
    }
    TriggerOutput(*this, 0, NewPassId());
}

CInst::FloatArray* CInstMemToFloatArray::R2L_GetFloatArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_values, m_version);
}
