#pragma once
// An audio clip: plays its medium's frames into the endpoint, interpolated when the medium's
// rate differs from the block's, and records what the endpoint captured. Its length is kept in
// samples, so it does not follow tempo changes.

#include "media/sequencer/SeqClip.h"

class ISeqIO;

class CSeqClipWave : public CSeqClip
{
public:
    explicit CSeqClipWave(CSeqTrack* track);

    std::unique_ptr<CSeqClip> Clone() const override;
    int32_t GetKind() const override { return 0; }
    const platform::Bitmap* RenderPreview(double from, double to, int32_t width,
                                          int32_t height) override;
    // The medium's frames as samples at the sequencer's rate.
    ClipLength GetMediaLength() const override;

    // Prepares the clip's frames of the segment in the scratch buffer and mixes them into the
    // endpoint.
    void PlayAudio(ISeqIO& endpoint, const CSeqBlockContext& context,
                   const CSeqSegment& segment) const;
    // Appends the frames the endpoint recorded in the segment (4 lanes), as far as the medium
    // has frames reserved, and grows by the frames appended. Needs a medium; allocates
    // nothing.
    void RecordAudio(ISeqIO& endpoint, const CSeqBlockContext& context, const CSeqSegment& segment);
};
