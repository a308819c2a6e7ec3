// Clips: position, offset and trimming, shared media, their stored form, and what each kind
// plays for a segment.

#include "SeqTrackTest.h"
#include "media/sequencer/SeqClipFloat.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"
#include "media/sequencer/SharedFloat.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/Archive.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

class SeqClipTest : public SeqTrackFixture
{
protected:
    template <typename Clip> Clip& AddClip(CSeqTrack& track, int32_t kind)
    {
        auto clip = track.CreateClip(kind);
        Clip& added = static_cast<Clip&>(*clip);
        track.AddClip(std::move(clip));
        return added;
    }
    // A wave medium of one channel whose frame k holds k / 1000.
    CSeqSharedWave* Ramp(CSeqClip& clip, uint32_t frames, uint32_t rate)
    {
        auto media = Sequencer().GetPool().CreateMedia(kSeqMediaWave);
        auto* wave = static_cast<CSeqSharedWave*>(media.release());
        wave->m_channels = 1;
        wave->m_sampleRate = rate;
        std::vector<float> samples(frames);
        for (uint32_t k = 0; k < frames; ++k)
            samples[k] = float(k) / 1000.0f;
        wave->AppendFrames(samples.data(), frames, 1);
        clip.SetMedia(wave);
        return wave;
    }
};

} // namespace

TEST_F(SeqClipTest, TrimmingTheStartKeepsTheContentInPlace)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackPresetFloat>());
    auto& clip = AddClip<CSeqClipFloat>(*endpoint.GetTrack(), 2);
    clip.AddValue(0.0, 1.0f);
    clip.AddValue(8.0, 1.0f);
    EXPECT_TRUE(clip.SetPosition(4.0, 0));
    EXPECT_FALSE(clip.SetPosition(4.0, 0));
    EXPECT_TRUE(clip.SetOffset(1.0));
    // The delta is limited to -offset.
    EXPECT_TRUE(clip.SetPosition(2.0, CSeqClip::kTrimStart));
    EXPECT_EQ(clip.GetPosition(), 3.0);
    EXPECT_EQ(clip.GetOffset(), 0.0);
    EXPECT_FALSE(clip.SetPosition(2.0, CSeqClip::kTrimStart));
    EXPECT_TRUE(clip.SetPosition(5.0, CSeqClip::kTrimStart));
    EXPECT_EQ(clip.GetOffset(), 2.0);
    // The offset stays inside the medium.
    clip.SetOffset(-1.0);
    EXPECT_EQ(clip.GetOffset(), 0.0);
    clip.SetOffset(20.0);
    EXPECT_EQ(clip.GetOffset(), 8.0);
}

TEST_F(SeqClipTest, MovedClipsAreSortedAgain)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint.GetTrack();
    CSeqClip& a = AddClip<CSeqClipMidi>(track, 1);
    CSeqClip& b = AddClip<CSeqClipMidi>(track, 1);
    a.SetPosition(2.0, 0);
    EXPECT_EQ(track.GetClips()[1].get(), &a);
    b.SetPosition(3.0, 0);
    EXPECT_EQ(track.GetClips()[1].get(), &b);
}

TEST_F(SeqClipTest, CopiesShareTheMediumAndTheLastOneFreesIt)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint.GetTrack();
    auto& clip = AddClip<CSeqClipMidi>(track, 1);
    clip.AddMidi(0.0, CMidiMessage::FromShortMessage(0xB0, 1, 1));
    clip.SetPosition(2.0, 0);
    clip.m_name = "Riff";
    clip.m_colour = 3;
    std::unique_ptr<CSeqClip> copy = clip.Clone();
    EXPECT_EQ(copy->GetMedia(), clip.GetMedia());
    EXPECT_EQ(copy->GetPosition(), 2.0);
    EXPECT_EQ(copy->m_name, "Riff");
    EXPECT_EQ(copy->m_colour, 8);
    EXPECT_EQ(clip.GetMedia()->GetOwners().size(), 2u);
    CSeqSharedMediaPool& pool = Sequencer().GetPool();
    EXPECT_EQ(pool.GetMediaCount(), 1u);
    track.RemoveClip(&clip).reset();
    EXPECT_EQ(pool.GetMediaCount(), 1u);
    copy.reset();
    EXPECT_EQ(pool.GetMediaCount(), 0u);
}

TEST_F(SeqClipTest, ClipsSaveTheirMediumAsItsIndexInThePool)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint.GetTrack();
    auto& empty = AddClip<CSeqClipMidi>(track, 1);
    auto& full = AddClip<CSeqClipMidi>(track, 1);
    full.AddMidi(0.5, CMidiMessage::FromShortMessage(0xB0, 1, 1));
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    empty.Save(archive);
    full.Save(archive);
    const std::vector<uint8_t>& bytes = file.GetBytes();
    // Name, colour, position, unit, length, offset, index.
    ASSERT_EQ(bytes.size(), 2u * (1 + 4 + 8 + 4 + 8 + 8 + 4));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 33, bytes.begin() + 37),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
              (std::vector<uint8_t>{0, 0, 0, 0}));
    platform::MemFile in(bytes);
    platform::Archive reader(in, platform::Archive::kLoad);
    auto loadedEmpty = track.CreateClip(1);
    auto loadedFull = track.CreateClip(1);
    loadedEmpty->Load(reader, 170);
    loadedFull->Load(reader, 170);
    EXPECT_TRUE(loadedEmpty->HasNoMedia());
    EXPECT_EQ(loadedFull->GetMedia(), full.GetMedia());
    EXPECT_EQ(loadedFull->GetLengthInBeats(), 0.5);
    // A clip of another kind refuses the MIDI medium at that index.
    platform::MemFile again(bytes);
    platform::Archive damaged(again, platform::Archive::kLoad);
    auto wave = track.CreateClip(0);
    wave->Load(damaged, 170);
    EXPECT_THROW(wave->Load(damaged, 170), platform::ArchiveException);
    EXPECT_TRUE(wave->HasNoMedia());
}

TEST_F(SeqClipTest, AudioAtTheSameRateIsCopiedAndAtAnotherInterpolated)
{
    for (uint32_t rate : {44100u, 48000u})
    {
        TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
        auto& clip = AddClip<CSeqClipWave>(*endpoint.GetTrack(), 0);
        CSeqSharedWave* wave = Ramp(clip, 2000, rate);
        clip.SetLengthInSamples(1500);
        // The clip starts 100 samples into the block and plays from frame 10 on.
        clip.SetPosition(100.0 / 22050.0, 0);
        clip.SetOffset(10.0 / 22050.0);
        Sequencer().SetPosition(0);
        Sequencer().Start();
        Block(256);
        Sequencer().Stop();
        ASSERT_EQ(endpoint.mixed.size(), 256u) << rate;
        const double ratio = rate / 44100.0;
        for (size_t i = 0; i < 256; ++i)
        {
            if (i < 100)
            {
                EXPECT_EQ(endpoint.mixed[i][0], 0.0f) << rate << " " << i;
                continue;
            }
            const double x = double(10 + i - 100) * ratio;
            const double i0 = std::floor(x);
            const double f = x - i0;
            const double expected = ((1 - f) * i0 + f * std::ceil(x)) / 1000.0;
            if (rate == 44100)
                EXPECT_EQ(endpoint.mixed[i][0], *wave->GetFrame(uint32_t(10 + i - 100)));
            else
                EXPECT_NEAR(endpoint.mixed[i][0], expected, 1e-6) << i;
        }
    }
}

TEST_F(SeqClipTest, AnAudioTrackRecordsItsEndpointIntoANewClip)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *endpoint.GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    for (int frame = 0; frame < 128; ++frame)
        endpoint.ring.insert(endpoint.ring.end(), {float(frame), -float(frame), 0.5f, 0.0f});
    Sequencer().Start();
    Block(128);
    auto* clip = static_cast<CSeqClipWave*>(track.GetRecordingClip());
    ASSERT_NE(clip, nullptr);
    const auto* wave = static_cast<const CSeqSharedWave*>(clip->GetMedia());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_channels, 4u);
    EXPECT_EQ(wave->m_sampleRate, 44100u);
    EXPECT_EQ(wave->m_frames, 128u);
    EXPECT_EQ(wave->GetFrame(127)[1], -127.0f);
    EXPECT_EQ(clip->GetLengthInSamples(), 128.0);
    // A jump starts another clip, the spare the last preparation made; the first is listed.
    Sequencer().PrepareAhead();
    Sequencer().SetPosition(0);
    Block(64);
    EXPECT_EQ(track.GetClips().size(), 1u);
    ASSERT_NE(track.GetRecordingClip(), nullptr);
    EXPECT_EQ(static_cast<const CSeqSharedWave*>(track.GetRecordingClip()->GetMedia())->m_frames,
              64u);
    // Without a spare the render thread makes no clip: the recording pauses until the next
    // preparation.
    EXPECT_FALSE(track.HasSpareClip());
    Sequencer().SetPosition(0);
    Block(64);
    EXPECT_EQ(track.GetClips().size(), 2u);
    EXPECT_EQ(track.GetRecordingClip(), nullptr);
    Sequencer().PrepareAhead();
    Block(64);
    ASSERT_NE(track.GetRecordingClip(), nullptr);
    EXPECT_NEAR(track.GetRecordingClip()->GetPosition() * Sequencer().GetSamplesPerBeat(), 64.0,
                1e-9);
}

TEST_F(SeqClipTest, RecordingAudioTakesOnlyTheFramesReservedAhead)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *endpoint.GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    ASSERT_TRUE(track.HasSpareClip());
    endpoint.ring.assign(4 * 16384, 0.25f);
    Sequencer().Start();
    // One chunk is reserved ahead: four blocks of 16,384 fill it, the fifth finds no room.
    for (int block = 0; block < 5; ++block)
        Block(16384);
    auto* clip = static_cast<CSeqClipWave*>(track.GetRecordingClip());
    ASSERT_NE(clip, nullptr);
    const auto* wave = static_cast<const CSeqSharedWave*>(clip->GetMedia());
    EXPECT_EQ(wave->m_frames, CSeqSharedWave::kChunkFrames);
    EXPECT_EQ(wave->GetChunkCount(), 1u);
    // The preparation reserves the next chunk; the clip is as long as the frames it holds.
    Sequencer().PrepareAhead();
    EXPECT_EQ(wave->GetChunkCount(), 2u);
    Block(16384);
    EXPECT_EQ(wave->m_frames, CSeqSharedWave::kChunkFrames + 16384);
    EXPECT_EQ(clip->GetLengthInSamples(), 5.0 * 16384);
    // A ring that reports fewer floats than the segment bounds what is taken.
    endpoint.ring.resize(4 * 100);
    Block(16384);
    EXPECT_EQ(wave->m_frames, CSeqSharedWave::kChunkFrames + 16384 + 100);
    EXPECT_EQ(clip->GetLengthInSamples(), 5.0 * 16384 + 100);
}

TEST_F(SeqClipTest, MidiClipsSendNoteOnsAndOffsAtTheirEdges)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackMidi>());
    auto& clip = AddClip<CSeqClipMidi>(*endpoint.GetTrack(), 1);
    // A note from 0 to 4 beats; the clip shows 1.5 beats of it from 0.5 on, at beat 1.
    clip.AddMidi(0.0, CMidiMessage::FromShortMessage(0x90, 60, 100));
    clip.AddMidi(4.0, CMidiMessage::FromShortMessage(0x80, 60, 0));
    clip.SetOffset(0.5);
    clip.SetPosition(1.0, 0);
    clip.SetLengthInBeats(1.5);
    Sequencer().Start();
    for (int block = 0; block < 8; ++block)
        Block(11025); // half a beat each
    // The note-on where the clip starts, the note-off where it ends.
    EXPECT_EQ(endpoint.played, (std::vector<std::string>{"903C64", "803C00"}));
}

TEST_F(SeqClipTest, AutomationBeforeTheFirstPointGivesNothing)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackPresetFloat>());
    auto& clip = AddClip<CSeqClipFloat>(*endpoint.GetTrack(), 2);
    clip.AddValue(1.0, 0.5f);
    clip.AddValue(2.0, 0.25f);
    clip.SetLengthInBeats(3.0);
    Sequencer().Start();
    Block(11025); // up to half a beat: before the first point
    EXPECT_TRUE(endpoint.values.empty());
    Block(22050); // up to 1.5 beats
    EXPECT_EQ(endpoint.values, std::vector<float>{0.5f});
    Block(22050); // up to 2.5 beats
    EXPECT_EQ(endpoint.values, (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(SeqClipTest, AnEmptyRecordingBecomesTheNextSpareInsteadOfBeingFreedOnTheRenderThread)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *endpoint.GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Block(64); // the endpoint recorded nothing
    const CSeqClip* empty = track.GetRecordingClip();
    ASSERT_NE(empty, nullptr);
    Sequencer().PrepareAhead();
    Sequencer().SetPosition(0);
    Block(64);
    EXPECT_TRUE(track.GetClips().empty());
    ASSERT_TRUE(track.HasSpareClip());
    EXPECT_NE(track.GetRecordingClip(), empty);
    Sequencer().SetPosition(0);
    Block(64);
    // The spare taken at that jump is the empty clip of before.
    EXPECT_EQ(track.GetRecordingClip(), empty);
}

namespace
{

// A stored audio clip at the song's start, 1500 samples long, over a medium of 300 frames,
// with the given offset in samples (at 22,050 samples a beat) written into its stored form.
std::vector<uint8_t> StoredWaveClip(CSeqClip& clip, double offsetSamples)
{
    clip.SetLengthInSamples(1500);
    std::vector<uint8_t> bytes = SavedBytes(clip);
    // Name (empty), colour, position, unit, length, then the offset.
    constexpr size_t kOffsetAt = 1 + 4 + 8 + 4 + 8;
    const double beats = offsetSamples / 22050.0;
    std::memcpy(bytes.data() + kOffsetAt, &beats, sizeof beats);
    return bytes;
}

} // namespace

// A stored offset before the medium's start plays from the start; one beyond the medium's end
// plays nothing: neither reads outside the medium's frames.
TEST_F(SeqClipTest, StoredOffsetsOutsideTheMediumPlayOnlyItsFrames)
{
    struct Case
    {
        double offsetSamples;
        size_t playedFrames; // from frame 0 of the medium, at the clip's start
    };
    // Each child starts afresh and runs the test alone: a forked child could inherit a lock
    // that another thread of this process holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& test : {Case{-100.0, 300}, Case{1000.0, 0}, Case{300.0, 0}})
    {
        EXPECT_EXIT(
            {
                TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
                CSeqTrack& track = *endpoint.GetTrack();
                auto& stored = AddClip<CSeqClipWave>(track, 0);
                Ramp(stored, 300, 44100);
                const std::vector<uint8_t> bytes = StoredWaveClip(stored, test.offsetSamples);
                const int32_t index = Sequencer().GetPool().IndexOf(stored.GetMedia());
                // Kept: the medium lives while it has an owner.
                std::unique_ptr<CSeqClip> removed = track.RemoveClip(&stored);
                auto loaded = track.CreateClip(0);
                LoadFromBytes(*loaded, bytes, 170);
                track.AddClip(std::move(loaded));
                Sequencer().SetPosition(0);
                Sequencer().Start();
                Block(2048);
                Sequencer().Stop();
                bool right = index >= 0 && endpoint.mixed.size() == test.playedFrames;
                for (size_t i = 0; right && i < endpoint.mixed.size(); ++i)
                    right = endpoint.mixed[i][0] == float(i) / 1000.0f;
                std::_Exit(right ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << test.offsetSamples;
    }
}

// Places that are no number are damage.
TEST_F(SeqClipTest, StoredPlacesThatAreNoNumberAreDamage)
{
    TestSeqEndpoint endpoint(synth, std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *endpoint.GetTrack();
    auto& stored = AddClip<CSeqClipWave>(track, 0);
    for (size_t field : {size_t(1 + 4), size_t(1 + 4 + 8 + 4), size_t(1 + 4 + 8 + 4 + 8)})
    {
        std::vector<uint8_t> bytes = SavedBytes(stored);
        const double nan = std::nan("");
        std::memcpy(bytes.data() + field, &nan, sizeof nan);
        auto loaded = track.CreateClip(0);
        EXPECT_THROW(LoadFromBytes(*loaded, bytes, 170), platform::ArchiveException) << field;
    }
}
