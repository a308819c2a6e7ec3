#pragma once
// A track of the sequencer. Clips and playback are not built yet: a track keeps its state word
// and records nothing; it writes and reads no data of its own.

#include <cstdint>

namespace platform
{
class Archive;
}

class CSeqTrack
{
public:
    CSeqTrack() = default;
    CSeqTrack(const CSeqTrack&) = delete;
    CSeqTrack& operator=(const CSeqTrack&) = delete;
    virtual ~CSeqTrack() = default;

    // While the sequencer records, writes the value into the recording clip; there is no
    // recording yet, so nothing happens.
    void RecordValue(float value);
    virtual void Save(platform::Archive& archive);
    virtual void Load(platform::Archive& archive, int version);

    void SetState(uint32_t state) { m_state = state; }
    uint32_t GetState() const { return m_state; }

private:
    // A new track has the state word 1.
    uint32_t m_state = 1;
};

// The automation track of a preset value.
class CSeqTrackPresetFloat : public CSeqTrack
{
};
