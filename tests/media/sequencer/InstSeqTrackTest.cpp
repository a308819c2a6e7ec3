// The track components: their factories, the audio track's ring and generated code, the MIDI
// track's held notes and activity, their stored form, and playing and recording end to end in
// an engine whose blocks the test renders between PrepareBlock and FinishBlock.

#include "SeqTrackTest.h"
#include "asm/CompiledCode.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/TimedEventScheduler.h"
#include "media/sequencer/InstSeqMidi.h"
#include "media/sequencer/InstSeqStream.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SharedWave.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "streams/StreamBench.h"
#include "streams/midi/MidiBench.h"
#include "support/OtherThreadLock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace
{

CMidiMessage Short(int status, int data1, int data2)
{
    return CMidiMessage::FromShortMessage(status, data1, data2);
}

std::vector<MidiBytes> BytesOfAll(std::initializer_list<CMidiMessage> messages)
{
    std::vector<MidiBytes> bytes;
    for (const CMidiMessage& message : messages)
        bytes.push_back(BytesOf(message));
    return bytes;
}

// The MIDI track in an engine whose scheduler and clock the test runs; its output records.
class SeqMidiTrackTest : public MidiBench
{
protected:
    SeqMidiTrackTest()
    {
        SetRunMode(0);
        track = Add<CInstSeqMidi>();
        recorder = RecordMidi(track, 0);
    }
    CSequencer& Sequencer() { return *engine->m_sequencer; }
    void Play(std::initializer_list<CMidiMessage> messages)
    {
        std::vector<const CMidiMessage*> list;
        for (const CMidiMessage& message : messages)
            list.push_back(&message);
        track->PlayMidi(nullptr, list);
        RunAudioQueue();
    }

    // Only the test's blocks and calls prepare ahead: no tick of the sequencer takes its lock
    // during a block, which would hold that block's notes back.
    HeldTicks held;
    CInstSeqMidi* track = nullptr;
    MidiRecorder* recorder = nullptr;
};

// An audio track between a code component and the host output of a stream bench; the code
// passes the bench's source on, halved.
class SeqStreamTrackTest : public ::testing::Test
{
protected:
    SeqStreamTrackTest()
    {
        source = bench.AddSource(kCtStream);
        code = bench.Add<CInstStreamCode>(kTypeIdDspCode);
        CMultiLineStateData state;
        state.text = "streamin in; streamout out; out = in*0.5;";
        code->SetData(&state);
        track = bench.Add<CInstSeqStream>(CInstSeqStream::kTypeId);
        bench.Link(source, 0, code, 0);
        // Output 0 of the code component carries its text; the declared outputs follow.
        bench.Link(code, 1, track, 0);
        bench.Watch(track, 0);
        bench.Compile();
    }
    CSequencer& Sequencer() { return *bench.GetEngine().m_sequencer; }
    // One block: the sequencer prepares it, the code runs sample by sample with the source at
    // input(k) for sample k of the song, and the track's output lanes are kept.
    template <typename Input> void RenderBlock(int32_t samples, Input input)
    {
        Sequencer().PrepareBlock(samples);
        for (int32_t i = 0; i < samples; ++i, ++rendered)
        {
            bench.Set(source, input(rendered));
            bench.Run(1);
            output.push_back(bench.Lanes<float>(track, 0));
        }
        Sequencer().FinishBlock();
    }

    HeldTicks held;
    StreamBench bench;
    StreamBenchSource* source = nullptr;
    CInstStreamCode* code = nullptr;
    CInstSeqStream* track = nullptr;
    int32_t rendered = 0;
    std::vector<std::array<float, 4>> output;
};

std::array<float, 4> Lanes(int32_t sample)
{
    const float base = float(sample) / 1024.0f;
    return {base, -base, base + 0.25f, 0.5f};
}

} // namespace

TEST(SeqTrackComponents, FactoriesMakeTheTracksWithTheirConnectors)
{
    TestSchematic schematic;
    for (int typeId : {802, 803, 805})
    {
        std::unique_ptr<CInst> made(CreateInstById(typeId, schematic.root, {0, 0}));
        auto* midi = dynamic_cast<CInstSeqMidi*>(made.get());
        ASSERT_NE(midi, nullptr) << typeId;
        EXPECT_EQ(midi->GetTypeId(), CInstSeqMidi::kTypeId);
        ASSERT_EQ(midi->m_inputs.size(), 1u);
        ASSERT_EQ(midi->m_outputs.size(), 1u);
        EXPECT_EQ(midi->GetInput(0)->GetType(), kCtMidi);
        EXPECT_EQ(midi->GetOutput(0)->GetType(), kCtMidi);
        EXPECT_EQ(midi->GetTrack()->GetKind(), 1);
        // The label strip: 2 units high, 1.5 above the origin, the body's 10 units less 1.
        const platform::RectF label = midi->GetLabelRect({3, 4});
        EXPECT_EQ(label.X, 3.0f);
        EXPECT_EQ(label.Y, 2.5f);
        EXPECT_EQ(label.Width, 9.0f);
        EXPECT_EQ(label.Height, 2.0f);
    }
    // The older audio-track ids make the track of id 804 as well.
    for (int typeId : {800, 801})
    {
        std::unique_ptr<CInst> older(CreateInstById(typeId, schematic.root, {0, 0}));
        auto* audio = dynamic_cast<CInstSeqStream*>(older.get());
        ASSERT_NE(audio, nullptr) << typeId;
        EXPECT_EQ(audio->GetTypeId(), CInstSeqStream::kTypeId);
        EXPECT_EQ(audio->GetInput(0)->GetType(), kCtMono4);
        EXPECT_EQ(audio->GetOutput(0)->GetType(), kCtMono4);
    }
    std::unique_ptr<CInst> made(CreateInstById(804, schematic.root, {0, 0}));
    auto* audio = dynamic_cast<CInstSeqStream*>(made.get());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetTrack()->GetKind(), 0);
    ASSERT_NE(audio->GetCode(), nullptr);
    EXPECT_FALSE(audio->GetCode()->m_hasError);
    EXPECT_EQ(audio->GetInput(0)->GetType(), kCtMono4);
    EXPECT_EQ(audio->GetOutput(0)->GetType(), kCtMono4);
    // The text keeps the stored 32-bit form beside a 64-bit section of its own.
    const std::string& text = CInstSeqStream::GetCodeText();
    EXPECT_NE(text.find("x86_32;"), std::string::npos);
    EXPECT_NE(text.find("x86_64;"), std::string::npos);
    EXPECT_NE(text.find("and edx,65532;"), std::string::npos);
}

TEST(SeqTrackComponents, TracksAreNamedAfterTheirPlaceAndRenamedThroughTheirLabel)
{
    struct View : ISeqView
    {
        void OnTrackAdded(ISeqIO*) override {}
        void OnTrackRemoved(ISeqIO*) override {}
        void OnTrackChanged(ISeqIO* endpoint) override { changed.push_back(endpoint); }
        std::vector<ISeqIO*> changed;
    } view;
    TestSchematic schematic;
    schematic.synth.m_sequencer->SetView(&view);
    std::unique_ptr<CInst> first(CreateInstById(805, schematic.root, {0, 0}));
    std::unique_ptr<CInst> second(CreateInstById(804, schematic.root, {0, 0}));
    auto* midi = static_cast<CInstSeqMidi*>(first.get());
    auto* audio = static_cast<CInstSeqStream*>(second.get());
    EXPECT_EQ(midi->GetLabel(), "Track 1");
    EXPECT_EQ(audio->GetName(), "Track 2");
    view.changed.clear();
    audio->SetLabel("Drums");
    audio->SetLabel("Drums");
    EXPECT_EQ(audio->GetName(), "Drums");
    EXPECT_EQ(view.changed, std::vector<ISeqIO*>{audio});
    schematic.synth.m_sequencer->SetView(nullptr);
}

TEST(SeqTrackComponents, StoredFormFollowsTheVersionAndTheExportFlag)
{
    TestSchematic schematic;
    SetRunMode(0);
    std::unique_ptr<CInst> made(CreateInstById(805, schematic.root, {0, 0}));
    auto* midi = static_cast<CInstSeqMidi*>(made.get());
    midi->m_savedTrackIndex = 3;
    midi->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    midi->GetTrack()->m_height = 2.0f;
    const std::vector<uint8_t> saved = SavedBytes(*midi);
    // Index, flags, height, no clips.
    ASSERT_EQ(saved.size(), 16u);
    EXPECT_EQ(saved[0], 3);

    std::unique_ptr<CInst> copy(CreateInstById(805, schematic.root, {0, 0}));
    auto* loaded = static_cast<CInstSeqMidi*>(copy.get());
    LoadFromBytes(*loaded, saved, 164);
    EXPECT_EQ(loaded->m_savedTrackIndex, 3);
    EXPECT_EQ(loaded->GetTrack()->GetState(), CSeqTrack::kShown | CSeqTrack::kMute);
    EXPECT_EQ(loaded->GetTrack()->m_height, 2.0f);
    // Version 163: no index, no height.
    loaded->m_savedTrackIndex = -1;
    LoadFromBytes(*loaded, {1, 1, 0, 0, 0, 0, 0, 0}, 163);
    EXPECT_EQ(loaded->m_savedTrackIndex, -1);
    EXPECT_TRUE(loaded->GetTrack()->IsMuted());

    // Exported schematics carry no track data, and run modes 1 to 3 read none.
    schematic.synth.m_readingSchematic = true;
    EXPECT_TRUE(SavedBytes(*midi).empty());
    schematic.synth.m_readingSchematic = false;
    SetRunMode(2);
    loaded->m_savedTrackIndex = 7;
    LoadFromBytes(*loaded, saved, 164);
    EXPECT_EQ(loaded->m_savedTrackIndex, 7);
    platform::ResetProcessState();
}

TEST_F(SeqMidiTrackTest, ARepeatedNoteOnIsEndedFirst)
{
    Play({Short(0x92, 60, 100), Short(0x92, 60, 90)});
    EXPECT_EQ(recorder->Bytes(),
              BytesOfAll({Short(0x92, 60, 100), Short(0x82, 60, 0), Short(0x92, 60, 90)}));
    EXPECT_EQ(track->GetHeldNotes(60), 1u << 2);
    // A note-on of velocity 0 ends the note without a note-off before it.
    Play({Short(0x92, 60, 0)});
    EXPECT_EQ(track->GetHeldNotes(60), 0u);
    EXPECT_EQ(recorder->Bytes().size(), 4u);
}

TEST_F(SeqMidiTrackTest, AllNotesOffEndsWhatTheMasksHoldAndClearsThem)
{
    Play({Short(0x90, 60, 100), Short(0x91, 60, 100), Short(0x90, 64, 100)});
    recorder->All();
    track->AllNotesOff();
    RunAudioQueue();
    const std::vector<MidiBytes> bytes = recorder->Bytes();
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_EQ(std::vector<MidiBytes>(bytes.begin() + 3, bytes.end()),
              BytesOfAll({Short(0x80, 60, 0), Short(0x81, 60, 0), Short(0x80, 64, 0)}));
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(track->GetHeldNotes(note), 0u) << note;
    track->AllNotesOff();
    RunAudioQueue();
    EXPECT_EQ(recorder->Bytes().size(), 6u);
}

TEST_F(SeqMidiTrackTest, ActivityHoldsForAQuarterSecond)
{
    clock.Set(5000);
    EXPECT_EQ(track->GetValue(), 0.0);
    Play({Short(0x90, 60, 100)});
    EXPECT_EQ(track->GetValue(), 1.0);
    clock.Advance(CInstSeqMidi::kActivityMilliseconds - 1);
    EXPECT_EQ(track->GetValue(), 1.0);
    clock.Advance(1);
    EXPECT_EQ(track->GetValue(), 0.0);
    // A muted track sends silently.
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    Play({Short(0x90, 62, 100)});
    EXPECT_EQ(track->GetValue(), 0.0);
    // A clock that wrapped behind the last event counts from 0.
    track->GetTrack()->SetFlags(CSeqTrack::kShown);
    Play({Short(0x90, 64, 100)});
    clock.Set(10);
    EXPECT_EQ(track->GetValue(), 1.0);
    clock.Set(CInstSeqMidi::kActivityMilliseconds);
    EXPECT_EQ(track->GetValue(), 0.0);
}

TEST_F(SeqMidiTrackTest, IncomingMidiIsRelayedAndRecordedInRunModeZeroOnly)
{
    auto* sender = new RecordingInst(root, 0, 1, kCtMidi);
    root->m_content->AddComponent(sender);
    Link(sender, 0, track, 0);
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Sequencer().PrepareBlock(64);
    Sequencer().FinishBlock();
    clock.Set(1000);
    SetRunMode(2);
    track->L2R_MidiEvent(track->NewPassId(), Short(0x90, 60, 100), 0);
    EXPECT_TRUE(recorder->Bytes().empty());
    EXPECT_EQ(track->GetTrack()->GetRecordingClip(), nullptr);
    EXPECT_EQ(track->GetValue(), 0.0);
    SetRunMode(0);
    track->L2R_MidiEvent(track->NewPassId(), Short(0x90, 60, 100), 0);
    EXPECT_EQ(recorder->Bytes(), BytesOfAll({Short(0x90, 60, 100)}));
    ASSERT_NE(track->GetTrack()->GetRecordingClip(), nullptr);
    // An armed track's activity follows what it receives.
    EXPECT_EQ(track->GetValue(), 1.0);
}

// Notes at beats 0.5 (on), 1 (off), 1.5 (on) and 2 (off): samples 11,025, 22,050, 33,075
// and 44,100 at 22,050 samples a beat, each the first sample of a block of 525. While another
// thread holds the sequencer's lock during the blocks in busy, they play nothing new, and the
// song still keeps the host's time: the later notes leave at their samples.
TEST_F(SeqMidiTrackTest, ClipNotesLeaveTheOutputAtTheirSamples)
{
    auto clip = track->GetTrack()->CreateClip(1);
    auto& midiClip = static_cast<CSeqClipMidi&>(*clip);
    midiClip.AddMidi(0.5, Short(0x90, 60, 100));
    midiClip.AddMidi(1.0, Short(0x80, 60, 0));
    midiClip.AddMidi(1.5, Short(0x90, 67, 80));
    midiClip.AddMidi(2.0, Short(0x80, 67, 0));
    midiClip.SetLengthInBeats(4.0);
    track->GetTrack()->AddClip(std::move(clip));
    struct Counter : IBlockRenderer
    {
        void RenderSample(int32_t) override { ++samples; }
        void RenderTail(int32_t, int32_t count) override { samples += count; }
        int64_t samples = 0;
    } counter;
    using Arrival = std::pair<int64_t, MidiBytes>;
    const std::vector<Arrival> expected = {{11025, BytesOf(Short(0x90, 60, 100))},
                                           {22050, BytesOf(Short(0x80, 60, 0))},
                                           {33075, BytesOf(Short(0x90, 67, 80))},
                                           {44100, BytesOf(Short(0x80, 67, 0))}};
    size_t seen = 0;
    for (const std::vector<int>& busy : {std::vector<int>{}, {50}, {30, 31, 70}})
    {
        SCOPED_TRACE(testing::Message() << busy.size() << " busy blocks");
        Sequencer().Stop();
        Sequencer().SetPosition(0);
        seen = recorder->Bytes().size();
        counter.samples = 0;
        std::vector<Arrival> arrivals;
        Sequencer().Start();
        for (int block = 0; block < 90; ++block)
        {
            std::optional<OtherThreadLock<std::recursive_mutex>> held;
            if (std::find(busy.begin(), busy.end(), block) != busy.end())
                held.emplace(Sequencer().GetLock());
            Sequencer().PrepareBlock(525);
            engine->m_scheduler->RenderBlock(525, counter);
            Sequencer().FinishBlock();
            held.reset();
            const std::vector<MidiBytes> bytes = recorder->Bytes();
            for (; seen < bytes.size(); ++seen)
                arrivals.emplace_back(int64_t(block) * 525, bytes[seen]);
        }
        EXPECT_EQ(arrivals, expected);
        EXPECT_EQ(counter.samples, 90 * 525);
    }
}

TEST_F(SeqStreamTrackTest, AnArmedBlockRecordsIntoTheRingAndReportsTheCount)
{
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    // Leftovers in the ring from a playing block are cleared by the next one.
    CSeqBlockContext context;
    std::vector<float> frames(4 * 256, 3.0f);
    track->MixAudio(&context, 0, 256, 4, frames.data());
    Sequencer().PrepareBlock(256);
    EXPECT_EQ(track->GetMode(), CInstSeqStream::kModeRecord);
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(track->GetRing()[i], 0.0f) << i;
    for (int32_t i = 0; i < 256; ++i)
    {
        bench.Set(source, Lanes(i));
        bench.Run(1);
        // Recording passes the input through.
        const std::array<float, 4> expected = {Lanes(i)[0] * 0.5f, Lanes(i)[1] * 0.5f,
                                               Lanes(i)[2] * 0.5f, Lanes(i)[3] * 0.5f};
        ASSERT_EQ(bench.Lanes<float>(track, 0), expected) << i;
    }
    EXPECT_EQ(track->GetCounter(), 1024);
    int32_t count = 0;
    const float* ring = track->GetRecordedAudio(count);
    EXPECT_EQ(count, 1024);
    EXPECT_EQ(ring[4 * 100 + 2], Lanes(100)[2] * 0.5f);
    Sequencer().FinishBlock();
    // The meter rose toward the block's peak.
    EXPECT_GT(track->GetValue(), 0.0);
    EXPECT_LE(track->GetValue(), 0.25);
}

TEST_F(SeqStreamTrackTest, MixedAudioSwitchesTheBlockToPlayback)
{
    CSeqBlockContext context;
    context.blockLength = 8;
    track->BeginBlock(&context);
    EXPECT_EQ(track->GetMode(), CInstSeqStream::kModeBypass);
    std::vector<float> frames(4 * 8);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(i);
    // Two lanes of frames 2 to 4.
    track->MixAudio(&context, 2, 3, 2, frames.data());
    track->MixAudio(&context, 2, 0, 2, frames.data());
    EXPECT_EQ(track->GetMode(), CInstSeqStream::kModePlay);
    const float* ring = track->GetRing();
    EXPECT_EQ(ring[4 * 2], 8.0f);
    EXPECT_EQ(ring[4 * 4 + 1], 17.0f);
    EXPECT_EQ(ring[4 * 4 + 2], 0.0f);
    EXPECT_EQ(ring[4 * 5], 0.0f);
    int32_t count = -1;
    EXPECT_EQ(track->GetRecordedAudio(count), ring);
    EXPECT_EQ(count, 0);
}

TEST_F(SeqStreamTrackTest, TheMeterFollowsThePeakWithItsBallistics)
{
    CSeqBlockContext context;
    context.blockLength = 64;
    context.sampleRate = 48000.0;
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    track->BeginBlock(&context);
    for (int32_t i = 0; i < 64; ++i)
    {
        bench.Set(source, std::array<float, 4>{i == 10 ? -1.6f : 0.2f, 0, 0, 0});
        bench.Run(1);
    }
    track->EndBlock(&context);
    // Rising: coefficient 0.01 ^ (1 / ((48000 / 256) * 0.005)), peak 0.8.
    const double rise = std::pow(0.01, 1.0 / ((48000.0 / 256.0) * 0.005));
    EXPECT_NEAR(track->GetValue(), (1.0 - rise) * 0.8, 1e-6);
    const double level = track->GetValue();
    track->BeginBlock(&context);
    for (int32_t i = 0; i < 64; ++i)
    {
        bench.Set(source, std::array<float, 4>{0.2f, 0, 0, 0});
        bench.Run(1);
    }
    track->EndBlock(&context);
    // Falling toward 0.1 more slowly.
    const double fall = std::pow(0.01, 1.0 / ((48000.0 / 256.0) * 0.5));
    EXPECT_NEAR(track->GetValue(), fall * (level - 0.1) + 0.1, 1e-6);
    // A block that moved no samples reads 0.
    track->GetTrack()->SetFlags(CSeqTrack::kShown);
    track->BeginBlock(&context);
    track->EndBlock(&context);
    EXPECT_EQ(track->GetValue(), 0.0);
}

TEST_F(SeqStreamTrackTest, AClipPlaysIntoTheStreamAndTheInputIsRecordedBack)
{
    // A clip of 4 channels at the sequencer's rate from the song's start, 300 frames long.
    auto clip = track->GetTrack()->CreateClip(0);
    auto& waveClip = static_cast<CSeqClipWave&>(*clip);
    auto* wave =
        static_cast<CSeqSharedWave*>(Sequencer().GetPool().CreateMedia(kSeqMediaWave).release());
    wave->m_channels = 4;
    wave->m_sampleRate = 44100;
    std::vector<float> frames(4 * 300);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(i % 97) / 128.0f;
    wave->AppendFrames(frames.data(), 300, 4);
    waveClip.SetMedia(wave);
    waveClip.SetLengthInSamples(300.0, Sequencer().GetSamplesPerBeat());
    track->GetTrack()->AddClip(std::move(clip));

    Sequencer().Start();
    for (int block = 0; block < 4; ++block)
        RenderBlock(128, Lanes);
    ASSERT_EQ(output.size(), 512u);
    for (int32_t k = 0; k < 512; ++k)
        for (int lane = 0; lane < 4; ++lane)
        {
            float expected = Lanes(k)[size_t(lane)] * 0.5f;
            if (k < 300)
                expected += frames[size_t(k) * 4 + size_t(lane)];
            ASSERT_EQ(output[size_t(k)][size_t(lane)], expected) << k << " " << lane;
        }

    // Armed, the track records its input from the next position on into a new clip.
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    const int32_t start = rendered;
    for (int block = 0; block < 3; ++block)
        RenderBlock(200, Lanes);
    Sequencer().Stop();
    Sequencer().PrepareBlock(64);
    Sequencer().FinishBlock();
    track->GetTrack()->SetFlags(CSeqTrack::kShown);
    ASSERT_EQ(track->GetTrack()->GetClips().size(), 2u);
    const CSeqClip& recorded = *track->GetTrack()->GetClips()[1];
    EXPECT_EQ(recorded.m_name.rfind("Recording ", 0), 0u);
    EXPECT_DOUBLE_EQ(recorded.GetLengthInSamples(Sequencer().GetSamplesPerBeat()), 600.0);
    EXPECT_NEAR(recorded.GetPosition() * Sequencer().GetSamplesPerBeat(), double(start), 1e-6);
    const auto* media = static_cast<const CSeqSharedWave*>(recorded.GetMedia());
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(media->m_frames, 600u);
    EXPECT_EQ(media->m_channels, 4u);
    for (uint32_t k = 0; k < 600; ++k)
        for (uint32_t lane = 0; lane < 4; ++lane)
            ASSERT_EQ(media->GetFrame(k)[lane], Lanes(start + int32_t(k))[lane] * 0.5f) << k;
}

TEST(SeqTrackComponents, LoadedTracksTakeTheOrderOfTheirSavedIndices)
{
    TestSchematic schematic;
    SetRunMode(0);
    std::unique_ptr<CInst> first(CreateInstById(805, schematic.root, {0, 0}));
    std::unique_ptr<CInst> second(CreateInstById(804, schematic.root, {0, 0}));
    auto* a = static_cast<CInstSeqMidi*>(first.get());
    auto* b = static_cast<CInstSeqStream*>(second.get());
    auto stored = [](uint8_t index)
    { return std::vector<uint8_t>{index, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}; };
    LoadFromBytes(*a, stored(2), 164);
    EXPECT_EQ(schematic.synth.m_sequencer->GetEndpoints(), (std::vector<ISeqIO*>{a, b}));
    LoadFromBytes(*b, stored(0), 164);
    EXPECT_EQ(schematic.synth.m_sequencer->GetEndpoints(), (std::vector<ISeqIO*>{b, a}));
    platform::ResetProcessState();
}

TEST_F(SeqStreamTrackTest, FramesBeyondTheRingAreNotWritten)
{
    // A block longer than the ring's 16,384 frames: what lies past the ring is left out
    // rather than written past its end.
    CSeqBlockContext context;
    context.blockLength = 20000;
    track->BeginBlock(&context);
    std::vector<float> frames(4 * 20000, 1.0f);
    track->MixAudio(&context, 16380, 100, 4, frames.data());
    const float* ring = track->GetRing();
    EXPECT_EQ(ring[4 * 16383 + 3], 1.0f);
    EXPECT_EQ(ring[4 * 16379], 0.0f);
}
