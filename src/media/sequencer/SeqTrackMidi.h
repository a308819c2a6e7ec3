#pragma once
// The track of a MIDI endpoint: plays the messages of its MIDI clips and records the messages
// the endpoint receives.

#include "media/sequencer/SeqTrack.h"

class CSeqTrackMidi : public CSeqTrack
{
public:
    CSeqTrackMidi();

    int32_t GetKind() const override { return 1; }
    void OnFlagsChanged(uint32_t oldFlags) override;
    std::unique_ptr<CSeqClip> RemoveClip(CSeqClip* clip) override;
    void OnRunningChanged(bool running) override;
    void PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
    void RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
    size_t GetMessageRoom() const { return m_messages.capacity(); }

protected:
    // Room in the message list for every message the clips can hand one segment.
    void PlanAhead(Preparation& made) override;
    void MakeAhead(Preparation& made) override;
    void InstallAhead(Preparation& made) override;

private:
    // Reused by every segment: the messages of the clips.
    std::vector<const CMidiMessage*> m_messages;
};
