#pragma once
// The sequencer's endpoint of a track: the component side of an automation track. It owns the
// track, remembers the index the track was saved at and saves and loads the track with the
// component.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/sequencer/SeqTrack.h"

class CMidiMessage;
class CSequencer;
class CSynth;
struct CSeqBlockContext;

namespace platform
{
class Archive;
}

class ISeqIO
{
public:
    ISeqIO(CSynth* synth, std::unique_ptr<CSeqTrack> track);
    ISeqIO(const ISeqIO&) = delete;
    ISeqIO& operator=(const ISeqIO&) = delete;
    // Deletes the track.
    virtual ~ISeqIO();

    // True lets the sequencer name an unnamed track "Track %d".
    virtual bool UsesDefaultName() = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& name) = 0;
    // Around every block of the sequencer, on the render thread.
    virtual void BeginBlock(CSeqBlockContext*) {}
    virtual void EndBlock(CSeqBlockContext*) {}
    // Adds count frames of 4 floats from source, lanes of each, at frame offset of the block.
    virtual void MixAudio(CSeqBlockContext*, int32_t /*offset*/, int32_t /*count*/,
                          int32_t /*lanes*/, const float* /*source*/)
    {
    }
    virtual void AllNotesOff() {}
    virtual void PlayMidi(CSeqBlockContext*, const std::vector<const CMidiMessage*>&) {}
    // The ring of 4-float frames the endpoint recorded in this block, with the number of
    // floats in it; null and 0 for none.
    virtual const float* GetRecordedAudio(int32_t& count)
    {
        count = 0;
        return nullptr;
    }
    // The endpoint's value as a number.
    virtual double GetValue() { return 0.0; }
    // The track plays a value into the endpoint; answers whether it changed.
    virtual bool SetAutomatedValue(float) { return false; }

    // Outside run mode 0 nothing is read; otherwise the track index (after version 163), then
    // the track; an endpoint with an index moves before the first listed one with a greater
    // index.
    void Load(platform::Archive& archive, int version, CSynth* synth);
    // Nothing when the engine saves in exported form; otherwise the track index, then the track.
    void Save(platform::Archive& archive, CSynth* synth);
    // Asks the sequencer view to redraw the track.
    void RefreshView();
    // Enter the track into the engine's sequencer or remove it; nothing without a sequencer.
    void Register();
    void Unregister();

    CSeqTrack* GetTrack() const { return m_track.get(); }
    // The engine's sequencer; null without an engine.
    CSequencer* GetSequencer() const;
    bool IsRegistered() const { return m_registered; }

    CSynth* m_seqSynth;
    int32_t m_savedTrackIndex = -1;

protected:
    std::unique_ptr<CSeqTrack> m_track;
    bool m_registered = false;
};
