#pragma once
// The track of an audio endpoint: plays its audio clips into the endpoint and, while armed,
// records what the endpoint captured into a new clip at every jump.

#include "media/sequencer/SeqTrack.h"

class CSeqTrackStream : public CSeqTrack
{
public:
    int32_t GetKind() const override { return 0; }
    void OnFlagsChanged(uint32_t oldFlags) override;
    void PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
    void RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
};
