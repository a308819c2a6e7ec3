#pragma once
// A sound process of a poly section: a copy of the section's template block whose four lanes
// carry four voices at once, so that one call of the poly code advances all four. The process
// keeps a record per lane, writes each voice's values into its lane of the block and, through
// the envelope records of the section, starts, releases and frees the voices.

#include "streams/EnvelopeRecord.h"
#include "streams/SoundDataBlock.h"

#include <array>
#include <cstdint>
#include <vector>

class CPolyProcessList;
class IVoices;

class CPolySoundProcess
{
public:
    static constexpr int kLaneCount = kDataBlockLanes;
    // Shared by every process of a list and owned by the list.
    using EnvelopeRecords = std::vector<const EnvelopeRecord*>;

    // One voice. A lane is free (holds no voice), held (note on), or releasing (neither: the
    // note has ended but its sound has not).
    struct Lane
    {
        uint8_t free = 1;
        uint8_t noteOn = 0;
        int16_t pitch = 1;
        int16_t velocity = 100;
        int32_t tag = 0;
        int32_t voiceId = 0;
    };

    // The block is a copy of the template (its size, poly flag and bytes); every lane is free.
    // The list and the envelope records may be null.
    CPolySoundProcess(CPolyProcessList* list, const CSoundDataBlock& templateBlock,
                      const EnvelopeRecords* envelopeRecords);
    // Tells the voice owner of every lane's voice id (under the audio-engine lock when the list
    // has an engine), then frees the block.
    virtual ~CPolySoundProcess();
    CPolySoundProcess(const CPolySoundProcess&) = delete;
    CPolySoundProcess& operator=(const CPolySoundProcess&) = delete;

    // The first free lane, or -1.
    int16_t FirstFreeLane() const;
    // The first lane whose voice id is the given one, or -1.
    int16_t FindVoice(int32_t voiceId) const;
    bool AllLanesFree() const;

    // Lane operations; a lane outside 0..3 is ignored. Writes into the block that would not fit
    // inside it are skipped.
    // A new voice on a lane: held, with a trigger count of 1 and a new global id.
    void StartVoice(int16_t lane, int32_t voiceId, uint8_t pitch, uint8_t velocity, int32_t tag);
    // The lane's voice starts again: its trigger count grows and its envelopes restart.
    void Attack(int16_t lane, uint8_t pitch, uint8_t velocity, int32_t tag);
    // New values for the lane's voice. Velocity 0 only asks the envelopes for a fast release;
    // a releasing lane is restarted as by Attack.
    void Update(int16_t lane, uint8_t pitch, uint8_t velocity, int32_t tag);
    // The note ends: gate 0, and the envelopes that have left their start enter their release.
    void Release(int16_t lane);
    // Envelope stages of releasing lanes are raised to at least 4 (after a relink).
    void RaiseReleaseStages();
    // Frees every releasing lane whose envelopes no longer hold it, and tells the voice owner.
    void FreeEndedLanes();
    // The sample position (all lanes) and the lane's pitch frequency, pitch, velocity, tag and
    // channel id.
    void WriteLaneValues(int16_t lane);

    CSoundDataBlock& GetData() { return m_data; }
    int32_t GetIndex() const { return m_index; }
    IVoices* GetVoiceOwner() const { return m_voiceOwner; }
    CPolyProcessList* GetList() const { return m_list; }
    const std::array<Lane, kLaneCount>& GetLanes() const { return m_lanes; }

private:
    friend class CPolyProcessList;

    static bool IsValidLane(int16_t lane) { return lane >= 0 && lane < kLaneCount; }
    bool IsReleasing(int lane) const;
    // The 32-bit word of the lane in the row at the offset; null when it is not in the block.
    uint8_t* LaneWord(int64_t offset, int lane);
    void SetLaneBits(int64_t offset, int lane, uint32_t bits);
    void SetLaneFloat(int64_t offset, int lane, float value);
    void AddToLaneFloat(int64_t offset, int lane, float amount);
    // Counts a note and stores the count as the lane's global id.
    void CountNote(int lane);
    // Stores the voice's values in the lane record and marks the lane held in the block.
    void HoldLane(int lane, uint8_t pitch, uint8_t velocity, int32_t tag);
    // Changes the lane's stage value of every envelope that has one in the block: the function
    // gets the current value and the envelope's record and returns the new value.
    template <typename Change> void ChangeStages(int lane, Change change);

    int32_t m_index = 0;
    CSoundDataBlock m_data;
    IVoices* m_voiceOwner = nullptr;
    std::array<Lane, kLaneCount> m_lanes{};
    const EnvelopeRecords* m_envelopeRecords;
    CPolyProcessList* m_list;
};

// The process-wide note counter: every voice start adds 1 and stores the count as the lane's
// global id; past 16,500,000 it starts again from 0. Changed under the audio-engine lock.
float GetNoteCounter();
void SetNoteCounter(float value);

// 128 frequencies in Hz, one per note number, A4 (69) at 440; built once per process.
const float* GetPitchFrequencyTable();
