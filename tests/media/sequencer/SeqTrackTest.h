#pragma once
// An engine with its sequencer and endpoints of the three track kinds that record what the
// tracks hand them, and stored forms, for the sequencer tests.

#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The stored form of a track, clip or medium, and loading one from bytes.
template <typename T> std::vector<uint8_t> SavedBytes(T& object)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    object.Save(archive);
    return file.GetBytes();
}

template <typename T> void LoadFromBytes(T& object, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    object.Load(archive, version);
}

class TestSeqEndpoint : public ISeqIO
{
public:
    TestSeqEndpoint(CSynth& synth, std::unique_ptr<CSeqTrack> track)
        : ISeqIO(&synth, std::move(track))
    {
        Register();
    }
    ~TestSeqEndpoint() override { Unregister(); }

    bool UsesDefaultName() override { return true; }
    std::string GetName() override { return name; }
    void SetName(const std::string& newName) override { name = newName; }
    void MixAudio(CSeqBlockContext*, int32_t offset, int32_t count, int32_t lanes,
                  const float* source) override
    {
        if (mixed.size() < size_t(offset + count))
            mixed.resize(size_t(offset + count));
        for (int32_t i = offset; i < offset + count; ++i)
            for (int32_t lane = 0; lane < lanes; ++lane)
                mixed[size_t(i)][size_t(lane)] += source[size_t(i) * 4 + size_t(lane)];
    }
    void AllNotesOff() override { ++allNotesOff; }
    void PlayMidi(CSeqBlockContext*, const std::vector<const CMidiMessage*>& messages) override
    {
        for (const CMidiMessage* message : messages)
            played.push_back(message->ToHexString());
    }
    const float* GetRecordedAudio(int32_t& count) override
    {
        count = int32_t(ring.size());
        return ring.empty() ? nullptr : ring.data();
    }
    bool SetAutomatedValue(float value) override
    {
        values.push_back(value);
        return true;
    }

    std::string name;
    std::vector<std::array<float, 4>> mixed;
    std::vector<std::string> played;
    std::vector<float> values;
    std::vector<float> ring;
    int allNotesOff = 0;
};

// Holds the sequencer's tick (every GUI-thread timer) on a manual clock for a test's length:
// only the test's own calls prepare ahead, so no tick makes or takes a spare clip between two
// of its steps, however late a loaded machine runs them.
struct HeldTicks
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
};

// The sequencer of a fresh engine at 120 beats a minute (22,050 samples a beat at 44,100 Hz),
// its tick held for the test's length: only the test's blocks and calls prepare ahead.
class SeqTrackFixture : public ::testing::Test
{
protected:
    CSequencer& Sequencer() { return *synth.m_sequencer; }
    void Block(int32_t samples)
    {
        Sequencer().PrepareBlock(samples);
        Sequencer().FinishBlock();
    }

    HeldTicks held;
    CSynth synth;
};
