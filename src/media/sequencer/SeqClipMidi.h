#pragma once
// A MIDI clip: sends the events of its medium that fall into each segment, the note-ons of
// notes it starts inside of and the note-offs of notes it ends inside of.

#include "media/sequencer/SeqClip.h"

#include <vector>

class CMidiMessage;

class CSeqClipMidi : public CSeqClip
{
public:
    using CSeqClip::CSeqClip;

    std::unique_ptr<CSeqClip> Clone() const override;
    int32_t GetKind() const override { return 1; }
    const platform::Bitmap* RenderPreview(double from, double to, int32_t width,
                                          int32_t height) override;
    // Clearing the flag closes the medium's open notes at the clip's length.
    bool SetRecording(bool recording) override;

    void CollectMidi(const CSeqBlockContext& context, const CSeqSegment& segment,
                     std::vector<const CMidiMessage*>& messages) const;
    // Records a message at a time from the clip's start; the clip grows to the medium's length.
    void AddMidi(double time, const CMidiMessage& message);
};
