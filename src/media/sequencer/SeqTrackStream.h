#pragma once
// The track of an audio endpoint: plays its audio clips into the endpoint and, while armed,
// records what the endpoint captured into a new clip at every jump. Recording on the render
// thread only takes what PrepareRecording made: the spare clip and the frames reserved ahead
// in the recording medium; what does not fit waits for nothing and is left out.

#include "media/sequencer/SeqTrack.h"

class CSeqTrackStream : public CSeqTrack
{
public:
    int32_t GetKind() const override { return 0; }
    void OnFlagsChanged(uint32_t oldFlags) override;
    void PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
    void RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment) override;

protected:
    // A wave medium of 4 channels at the sequencer's rate with a chunk of frames ahead.
    void PrepareClip(CSeqClip& clip) override;
    // The recording's medium gets its next chunk when less than one is left ahead.
    void PlanAhead(Preparation& made) override;
    void MakeAhead(Preparation& made) override;
    void InstallAhead(Preparation& made) override;
    // A recording holds data once it has frames.
    bool KeepsRecording(const CSeqClip& clip) const override;
};
