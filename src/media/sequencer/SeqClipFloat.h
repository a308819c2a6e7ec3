#pragma once
// An automation clip: plays the value its medium holds at the end of each segment it covers.

#include "media/sequencer/SeqClip.h"

class CSeqClipFloat : public CSeqClip
{
public:
    using CSeqClip::CSeqClip;

    std::unique_ptr<CSeqClip> Clone() const override;
    int32_t GetKind() const override { return 2; }
    const platform::Bitmap* RenderPreview(double from, double to, int32_t width,
                                          int32_t height) override;

    // The medium's value at the end of the clip's overlap with the segment; false without an
    // overlap or a point at or before that time.
    bool GetValueInSegment(const CSeqBlockContext& context, const CSeqSegment& segment,
                           float& value) const;
    // Records a point at a time from the clip's start; the clip grows to the medium's length.
    void AddValue(double time, float value);
};
