#pragma once
// What a component that allocates voices (a MIDI-to-voices component) offers the poly side:
// the poly sound processes tell it when a voice's sound has ended or its process goes away,
// so that it can forget the voice.

#include <cstdint>

class IVoices
{
public:
    virtual ~IVoices() = default;
    // Called with the audio-engine lock held; an id the allocator no longer knows changes
    // nothing.
    virtual void ReleaseVoice(int32_t voiceId) = 0;
};
