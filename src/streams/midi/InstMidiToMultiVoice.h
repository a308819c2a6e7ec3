#pragma once
// MIDI to voices with key and velocity zones: four integer-array inputs give, per zone, the
// lowest and highest note and the lowest and highest velocity; a note-on starts one voice for
// every zone it falls into, each tagged with its zone's index. Without zones every note-on
// uses zone 0.

#include "streams/midi/MidiVoiceAllocator.h"

#include <array>
#include <vector>

class CInstMidiToMultiVoice : public CMidiVoiceAllocator
{
public:
    static constexpr int16_t kTypeId = 492;
    // Made as the first id, whose descriptor it takes: the second one has none.
    static constexpr int16_t kSecondTypeId = 1019;
    static constexpr int32_t kNameTextId = 23355;
    static constexpr int32_t kHelpTextId = 23354;
    // Inputs 2 to 5: lowest note, highest note, lowest velocity, highest velocity of each zone.
    static constexpr int kFirstZoneInput = 2;
    static constexpr int kZoneInputCount = 4;
    // The value Save writes.
    static constexpr int32_t kStoredValue = 2063;

    CInstMidiToMultiVoice(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // After the load: the four zone inputs are read.
    void UpdateOutputs() override;
    // A zone input changed: its array is copied.
    void L2R_TriggerId(int32_t passId, int index) override;

    // The indices of the zones that the note and velocity fall into: zone 0 alone without
    // zones. Valid until the next call.
    const std::vector<int32_t>& MatchZones(int note, int velocity);
    int32_t GetZoneCount() const { return m_zoneCount; }

    // For tests: the next voice of this class gets id 1.
    static void ResetVoiceIds();

protected:
    void NoteOn(int note, int velocity) override;
    void NoteOff(int note, int velocity) override;
    void AllNotesOff() override;

private:
    void CountZones();

    // Lowest notes, highest notes, lowest velocities, highest velocities.
    std::array<std::vector<int32_t>, kZoneInputCount> m_zoneBounds;
    int32_t m_zoneCount = 0;
    std::vector<int32_t> m_matchedZones;
};
