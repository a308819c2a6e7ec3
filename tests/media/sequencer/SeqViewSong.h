#pragma once
// A small song for the view's drawing tests: an audio, a MIDI and an automation track with one
// clip each. With a unit height of 60 the rows lie at 46, 106 and 166 in a view whose header
// column is 200 pixels wide at 40 pixels a beat: audio from beat 1 for 2 beats (+-0.5 by
// turns), MIDI "Chords" from beat 4 for 4 beats (C4 then E4), automation from beat 8 for 4
// beats holding 0.5.

#include "SeqTrackTest.h"
#include "media/sequencer/SeqClipFloat.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"
#include "media/sequencer/SharedWave.h"

#include <memory>
#include <vector>

struct SeqViewSong
{
    explicit SeqViewSong(CSynth& synth)
        : audio(std::make_unique<TestSeqEndpoint>(synth, std::make_unique<CSeqTrackStream>())),
          midi(std::make_unique<TestSeqEndpoint>(synth, std::make_unique<CSeqTrackMidi>())),
          automation(
              std::make_unique<TestSeqEndpoint>(synth, std::make_unique<CSeqTrackPresetFloat>()))
    {
        midi->name = "Keys";
        waveClip = &Add<CSeqClipWave>(*audio->GetTrack(), 0, 1.0, 2.0);
        auto* wave = static_cast<CSeqSharedWave*>(
            synth.m_sequencer->GetPool().CreateMedia(kSeqMediaWave).release());
        wave->m_channels = 1;
        wave->m_sampleRate = 44100;
        std::vector<float> frames(44100);
        for (size_t k = 0; k < frames.size(); ++k)
            frames[k] = k % 2 == 0 ? 0.5f : -0.5f;
        wave->AppendFrames(frames.data(), uint32_t(frames.size()), 1);
        waveClip->SetMedia(wave);

        midiClip = &Add<CSeqClipMidi>(*midi->GetTrack(), 1, 4.0, 4.0);
        midiClip->m_name = "Chords";
        midiClip->AddMidi(0.0, CMidiMessage::FromShortMessage(0x90, 60, 100));
        midiClip->AddMidi(2.0, CMidiMessage::FromShortMessage(0x80, 60, 0));
        midiClip->AddMidi(2.0, CMidiMessage::FromShortMessage(0x90, 64, 100));
        midiClip->AddMidi(4.0, CMidiMessage::FromShortMessage(0x80, 64, 0));

        floatClip = &Add<CSeqClipFloat>(*automation->GetTrack(), 2, 8.0, 4.0);
        floatClip->AddValue(0.0, 0.5f);
        floatClip->AddValue(4.0, 0.5f);
        floatClip->SetLengthInBeats(4.0);
    }

    template <typename Clip> static Clip& Add(CSeqTrack& track, int32_t kind, double at, double beats)
    {
        auto made = track.CreateClip(kind);
        Clip& clip = static_cast<Clip&>(*made);
        clip.SetPosition(at, 0);
        clip.SetLengthInBeats(beats);
        track.AddClip(std::move(made));
        return clip;
    }

    std::unique_ptr<TestSeqEndpoint> audio;
    std::unique_ptr<TestSeqEndpoint> midi;
    std::unique_ptr<TestSeqEndpoint> automation;
    CSeqClipWave* waveClip = nullptr;
    CSeqClipMidi* midiClip = nullptr;
    CSeqClipFloat* floatClip = nullptr;
};
