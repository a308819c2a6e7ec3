#pragma once
// A track of the sequencer. Clips and playback are not built yet: a track keeps its state word
// (the flags shown, mute, solo and record armed, one byte each from the lowest) and records
// nothing; it writes and reads no data of its own.

#include <cstdint>

struct CSeqBlockContext;
struct CSeqSegment;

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

    // Within a block, under the sequencer's lock: play the clips into the endpoint, and take
    // what the endpoint recorded.
    virtual void PlaySegment(CSeqBlockContext*, const CSeqSegment*) {}
    virtual void RecordSegment(CSeqBlockContext*, const CSeqSegment*) {}

    void SetState(uint32_t state) { m_state = state; }
    bool IsShown() const { return (m_state & 0xFFu) != 0; }
    bool IsMuted() const { return (m_state & 0xFF00u) != 0; }
    bool IsSoloed() const { return (m_state & 0xFF0000u) != 0; }
    uint32_t GetState() const { return m_state; }

private:
    // A new track has the state word 1.
    uint32_t m_state = 1;
};

// The automation track of a preset value.
class CSeqTrackPresetFloat : public CSeqTrack
{
};
