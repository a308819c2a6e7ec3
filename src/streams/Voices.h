#pragma once
// What a component that allocates voices (a MIDI-to-voices component) offers the poly side:
// the poly sound processes tell it when a voice's sound has ended or its process goes away,
// so that it can forget the voice.
//
// A poly process keeps its voice owner beyond the owner's life when the owner leaves the
// schematic first; every owner is therefore listed while it lives, and the processes tell
// only listed owners. The list is changed and read under the audio-engine lock.

#include <cstdint>

class IVoices
{
public:
    IVoices();
    virtual ~IVoices();
    IVoices(const IVoices&) = delete;
    IVoices& operator=(const IVoices&) = delete;

    // Called with the audio-engine lock held; an id the allocator no longer knows changes
    // nothing.
    virtual void ReleaseVoice(int32_t voiceId) = 0;

    // True while the owner exists. Call under the audio-engine lock.
    static bool IsLive(const IVoices* owner);
};
