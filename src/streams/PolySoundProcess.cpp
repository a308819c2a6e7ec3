/*
 * Moves each of four lanes from free to held, from held to releasing and back to free, and mirrors
 * those moves into the block that the generated code reads. Notes enter through StartVoice, Attack
 * and Update, which share HoldLane, CountNote and WriteLaneValues; Release ends the note, and a
 * later FreeEndedLanes gives the lane back once its envelopes allow it. Lane records hold the
 * voice's state, while envelope stages exist only in the block and are reached through
 * ChangeStages. Lane writes are bounds-checked by LaneWord, so a process whose block is missing or
 * short still keeps its records.
 */
#include "streams/PolySoundProcess.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "streams/PolyProcessList.h"
#include "streams/Voices.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int kPitchCount = 128;
// Below 16,777,216, where a float stops telling neighbouring whole numbers apart and adding 1
// would no longer change the counter.
constexpr float kNoteCounterLimit = 16500000.0f;
constexpr float kHalfRateWithoutEngine = 22050.0f;

// Stage values of the envelopes.
constexpr float kStageStart = 1.0f;
constexpr float kStageRelease = 4.0f;
constexpr double kStageReleaseBelow = 4.2;
constexpr float kStageEnded = 4.5f;

float g_noteCounter = 0.0f;

} // namespace

float GetNoteCounter()
{
    return g_noteCounter;
}

void SetNoteCounter(float value)
{
    g_noteCounter = value;
}

const float* GetPitchFrequencyTable()
{
    // Each entry is one equal-tempered step from its neighbour towards A4, the step taken in
    // double precision from the neighbour's float value.
    static const std::array<float, kPitchCount> table = []
    {
        std::array<float, kPitchCount> entries{};
        const double ratio = std::pow(2.0, 1.0 / 12.0);
        constexpr int kA4 = 69;
        // Both loops grow outwards from this entry, so it must be set first: note 70 becomes about
        // 466.16 and note 57 about 220.
        entries[kA4] = 440.0f;
        for (int note = kA4 + 1; note < kPitchCount; ++note)
            entries[note] = static_cast<float>(static_cast<double>(entries[note - 1]) * ratio);
        for (int note = kA4 - 1; note >= 0; --note)
            entries[note] = static_cast<float>(static_cast<double>(entries[note + 1]) / ratio);
        return entries;
    }();
    return table.data();
}

CPolySoundProcess::CPolySoundProcess(CPolyProcessList* list, const CSoundDataBlock& templateBlock,
                                     const EnvelopeRecords* envelopeRecords)
    : m_data(templateBlock.IsPoly()), m_envelopeRecords(envelopeRecords), m_list(list)
{
    // When the template is empty or the allocation fails, the block stays empty and later lane
    // writes are skipped.
    if (templateBlock.GetSize() > 0 && m_data.Allocate(templateBlock.GetSize()))
        std::memcpy(m_data.GetBytes(), templateBlock.GetBytes(), size_t(templateBlock.GetSize()));
}

CPolySoundProcess::~CPolySoundProcess()
{
    if (m_voiceOwner == nullptr)
        return;
    // Voice ids of free lanes are passed too: the owner ignores ids it no longer knows.
    std::optional<AudioEngineGuard> lock;
    // The lock is held until the destructor returns, so it covers both the liveness check and the
    // calls to the owner.
    if (m_list != nullptr && m_list->GetEngine() != nullptr)
        lock.emplace();
    // An owner that left the schematic before the process has nothing to forget.
    if (!IVoices::IsLive(m_voiceOwner))
        return;
    for (const Lane& lane : m_lanes)
        if (lane.voiceId != 0)
            m_voiceOwner->ReleaseVoice(lane.voiceId);
}

int16_t CPolySoundProcess::FirstFreeLane() const
{
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (m_lanes[lane].free != 0)
            return int16_t(lane);
    return -1;
}

// The free flag is not looked at: a freed lane keeps its last voice id and is still found by it,
// and id 0 matches a lane that never had a voice.
int16_t CPolySoundProcess::FindVoice(int32_t voiceId) const
{
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (m_lanes[lane].voiceId == voiceId)
            return int16_t(lane);
    return -1;
}

bool CPolySoundProcess::AllLanesFree() const
{
    for (const Lane& lane : m_lanes)
        if (lane.free == 0)
            return false;
    return true;
}

void CPolySoundProcess::StartVoice(int16_t lane, int32_t voiceId, uint8_t pitch, uint8_t velocity,
                                   int32_t tag)
{
    if (!IsValidLane(lane))
        return;
    m_lanes[lane].voiceId = voiceId;
    HoldLane(lane, pitch, velocity, tag);
    // Set rather than added to, so a count left by the lane's earlier voice does not carry over.
    // The envelope stages are left as they are, unlike in Attack.
    SetLaneFloat(kChannelTriggerOffset, lane, 1.0f);
    CountNote(lane);
    WriteLaneValues(lane);
}

void CPolySoundProcess::Attack(int16_t lane, uint8_t pitch, uint8_t velocity, int32_t tag)
{
    if (!IsValidLane(lane))
        return;
    HoldLane(lane, pitch, velocity, tag);
    AddToLaneFloat(kChannelTriggerOffset, lane, 1.0f);
    CountNote(lane);
    ChangeStages(lane, [](float, const EnvelopeRecord&) { return kStageStart; });
    WriteLaneValues(lane);
}

void CPolySoundProcess::Update(int16_t lane, uint8_t pitch, uint8_t velocity, int32_t tag)
{
    if (!IsValidLane(lane))
        return;
    if (velocity == 0)
    {
        // A voice taken for another note: the envelopes are asked for a fast release.
        if (m_envelopeRecords != nullptr)
            for (const EnvelopeRecord* record : *m_envelopeRecords)
                if (record != nullptr && record->fastReleaseOffset >= 0)
                    SetLaneBits(record->fastReleaseOffset, lane, kAllOnes);
        // Returns before HoldLane, so the lane's record, gate and stages stay as they were.
        return;
    }
    // Must be read before HoldLane, which sets noteOn and so ends the releasing state.
    const bool restarted = IsReleasing(lane);
    HoldLane(lane, pitch, velocity, tag);
    if (restarted)
    {
        AddToLaneFloat(kChannelTriggerOffset, lane, 1.0f);
        CountNote(lane);
        ChangeStages(lane, [](float, const EnvelopeRecord&) { return kStageStart; });
    }
    WriteLaneValues(lane);
}

void CPolySoundProcess::Release(int16_t lane)
{
    if (!IsValidLane(lane))
        return;
    Lane& record = m_lanes[lane];
    // Neither free nor note-on is what IsReleasing tests for. The channel mask stays set, and the
    // block keeps its pitch and velocity for the fading sound; calling WriteLaneValues now would
    // write the cleared pitch and tag.
    record.free = 0;
    record.noteOn = 0;
    record.pitch = 0;
    record.tag = 0;
    SetLaneBits(kChannelGateOffset, lane, 0);
    // A stage still at its start value is left for the envelope's code, which moves it on.
    ChangeStages(lane,
                 [](float stage, const EnvelopeRecord&)
                 {
                     // Stage 2 becomes 4, while 4.3 stays, so a release already under way is not
                     // set back. The comparison is in double: a float 4.2 is really 4.1999998 and
                     // counts as below.
                     return static_cast<double>(stage) < kStageReleaseBelow && stage != kStageStart
                                ? kStageRelease
                                : stage;
                 });
}

void CPolySoundProcess::RaiseReleaseStages()
{
    for (int lane = 0; lane < kLaneCount; ++lane)
        if (IsReleasing(lane))
            ChangeStages(lane, [](float stage, const EnvelopeRecord&)
                         { return stage > kStageRelease ? stage : kStageRelease; });
}

// Expects Release to have run first, since held lanes are skipped. With no envelope records
// nothing can hold a lane, so a releasing lane is freed on the first call.
void CPolySoundProcess::FreeEndedLanes()
{
    for (int lane = 0; lane < kLaneCount; ++lane)
    {
        if (!IsReleasing(lane))
            continue;
        bool ended = true;
        ChangeStages(lane,
                     [&ended](float stage, const EnvelopeRecord& record)
                     {
                         // Also catches a stage that Release left at 1, so that envelope enters
                         // its release here at the latest.
                         if (stage < kStageRelease)
                             stage = kStageRelease;
                         // One holding envelope below 4.5 is enough to keep the lane; envelopes
                         // without hold never delay it. The walk goes on regardless, so the
                         // remaining stages are still raised to 4.
                         if (record.hold && stage < kStageEnded)
                             ended = false;
                         return stage;
                     });
        if (!ended)
            continue;
        // The gate is already 0 from Release, so only the mask, trigger and global id are reset.
        SetLaneBits(kChannelMaskOffset, lane, 0);
        SetLaneFloat(kChannelTriggerOffset, lane, 0.0f);
        SetLaneBits(kChannelGlobalIdOffset, lane, kAllOnes);
        if (m_lanes[lane].voiceId != 0 && IVoices::IsLive(m_voiceOwner))
            m_voiceOwner->ReleaseVoice(m_lanes[lane].voiceId);
        // Set after the owner has been told, so during that call the lane still counts as taken.
        m_lanes[lane].free = 1;
    }
}

void CPolySoundProcess::WriteLaneValues(int16_t lane)
{
    if (!IsValidLane(lane))
        return;
    CSynth* engine = m_list != nullptr ? m_list->GetEngine() : nullptr;
    const int32_t position = engine != nullptr ? int32_t(engine->GetOutputSamplePosition()) : 0;
    const float halfRate =
        engine != nullptr ? engine->GetSampleRate() * 0.5f : kHalfRateWithoutEngine;
    // The position is shared by the whole process, so starting one voice refreshes it for its
    // neighbours as well.
    for (int each = 0; each < kLaneCount; ++each)
        SetLaneBits(kSamplePosOffset, each, uint32_t(position));

    const Lane& record = m_lanes[lane];
    // Pitches come as bytes; the table holds the 128 note numbers.
    const int pitchIndex = record.pitch < 0              ? 0
                           : record.pitch >= kPitchCount ? kPitchCount - 1
                                                         : record.pitch;
    // At 44,100 Hz half the rate is 22,050, so note 69 is stored as 440 / 22050, about 0.01995.
    SetLaneFloat(kPitchFrequencyOffset, lane, GetPitchFrequencyTable()[pitchIndex] / halfRate);
    SetLaneFloat(kPitchOffset, lane, float(record.pitch));
    SetLaneFloat(kVelocityOffset, lane, float(record.velocity) / 127.0f);
    SetLaneFloat(kTagOffset, lane, float(record.tag));
    // Numbers lanes across processes: lane 2 of the process with index 3 gets 2 + 4 * 3 = 14.
    SetLaneFloat(kChannelIdOffset, lane, float(lane + kLaneCount * m_index));
}

bool CPolySoundProcess::IsReleasing(int lane) const
{
    return m_lanes[lane].free == 0 && m_lanes[lane].noteOn == 0;
}

uint8_t* CPolySoundProcess::LaneWord(int64_t offset, int lane)
{
    // Lanes are neighbouring 32-bit words: lane 2 of the gate row at 4112 lies at 4120.
    const int64_t position = offset + int64_t(lane) * int64_t(sizeof(uint32_t));
    return m_data.Contains(position, sizeof(uint32_t)) ? m_data.GetBytes() + position : nullptr;
}

void CPolySoundProcess::SetLaneBits(int64_t offset, int lane, uint32_t bits)
{
    if (uint8_t* word = LaneWord(offset, lane))
        std::memcpy(word, &bits, sizeof(bits));
}

void CPolySoundProcess::SetLaneFloat(int64_t offset, int lane, float value)
{
    if (uint8_t* word = LaneWord(offset, lane))
        std::memcpy(word, &value, sizeof(value));
}

void CPolySoundProcess::AddToLaneFloat(int64_t offset, int lane, float amount)
{
    uint8_t* word = LaneWord(offset, lane);
    if (word == nullptr)
        return;
    // Copied out and back because the block is raw bytes; memcpy avoids reading them through a
    // float pointer.
    float value;
    std::memcpy(&value, word, sizeof(value));
    value += amount;
    std::memcpy(word, &value, sizeof(value));
}

void CPolySoundProcess::CountNote(int lane)
{
    g_noteCounter += 1.0f;
    SetLaneFloat(kChannelGlobalIdOffset, lane, g_noteCounter);
    // Tested after the store: the note numbered 16,500,001 keeps that id, and the next one gets 1.
    if (g_noteCounter > kNoteCounterLimit)
        g_noteCounter = 0.0f;
}

void CPolySoundProcess::HoldLane(int lane, uint8_t pitch, uint8_t velocity, int32_t tag)
{
    Lane& record = m_lanes[lane];
    record.pitch = pitch;
    record.velocity = velocity;
    record.tag = tag;
    record.free = 0;
    record.noteOn = 1;
    // Mask and gate are set together here but cleared apart: Release drops the gate,
    // FreeEndedLanes the mask.
    SetLaneBits(kChannelMaskOffset, lane, kAllOnes);
    SetLaneBits(kChannelGateOffset, lane, kAllOnes);
}

template <typename Change> void CPolySoundProcess::ChangeStages(int lane, Change change)
{
    if (m_envelopeRecords == nullptr)
        return;
    for (const EnvelopeRecord* record : *m_envelopeRecords)
    {
        // A negative offset must be refused before the lane is added: -4 with lane 1 would give
        // position 0, which passes the bounds check.
        if (record == nullptr || record->stageOffset < 0)
            continue;
        uint8_t* word = LaneWord(record->stageOffset, lane);
        if (word == nullptr)
            continue;
        float stage;
        std::memcpy(&stage, word, sizeof(stage));
        stage = change(stage, *record);
        std::memcpy(word, &stage, sizeof(stage));
    }
}
