// The sequencer's media in a schematic stream: written before the track components and read
// back before them, so that every loaded clip finds its medium; streams without them read as
// before, and a damaged pool fails the load.

#include "SeqTrackTest.h"
#include "engine/FileVersion.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "media/sequencer/InstSeqMidi.h"
#include "media/sequencer/InstSeqStream.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SequencerMediaStream.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"

namespace
{

// Track components in the root of one engine, saved as a schematic stream saves them (the
// media, then the components) and loaded into another engine the same way.
class SequencerMediaStreamTest : public SeqTrackFixture
{
protected:
    SequencerMediaStreamTest() { SetRunMode(0); }

    template <typename T> T* AddTrack(CSynth& engine)
    {
        CInstCustom* root = engine.m_rootContainer;
        auto* component = new T(root, {2.0f, 2.0f});
        root->m_content->AddComponent(component);
        return component;
    }
    template <typename Clip> Clip& AddClip(CSeqTrack& track, int32_t kind, double position)
    {
        auto clip = track.CreateClip(kind);
        Clip& added = static_cast<Clip&>(*clip);
        added.SetPosition(position, 0);
        track.AddClip(std::move(clip));
        return added;
    }

    std::vector<uint8_t> Save(const std::vector<CInst*>& components)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        WriteSequencerMedia(archive, &synth);
        for (CInst* component : components)
            component->SaveCommon(archive);
        return file.Detach();
    }
    std::vector<CInst*> Load(const std::vector<uint8_t>& bytes, size_t count)
    {
        platform::MemFile file(bytes);
        platform::Archive archive(file, platform::Archive::kLoad);
        ReadSequencerMedia(archive, &loaded, GetCurrentFileVersion());
        std::vector<CInst*> components;
        CInstCustom* root = loaded.m_rootContainer;
        for (size_t i = 0; i < count; ++i)
        {
            components.push_back(CreateInstFromArchive(archive, GetCurrentFileVersion(), root));
            root->m_content->AddComponent(components.back());
        }
        EXPECT_EQ(archive.Remaining(), 0u);
        return components;
    }

    CSynth loaded;
};

CSeqTrack& TrackOf(CInst* component)
{
    return *dynamic_cast<ISeqIO&>(*component).GetTrack();
}

} // namespace

TEST_F(SequencerMediaStreamTest, LoadedClipsKeepTheirMediaAndContent)
{
    auto* audio = AddTrack<CInstSeqStream>(synth);
    auto* midi = AddTrack<CInstSeqMidi>(synth);
    // The MIDI medium is listed first, then the wave one; the second MIDI clip shares the first
    // one's medium.
    auto& riff = AddClip<CSeqClipMidi>(*midi->GetTrack(), kSeqMediaMidi, 0.0);
    riff.AddMidi(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
    riff.AddMidi(1.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
    riff.AddMidi(1.75, CMidiMessage::FromShortMessage(0xB0, 7, 90));
    std::unique_ptr<CSeqClip> again = riff.Clone();
    again->SetPosition(8.0, 0);
    midi->GetTrack()->AddClip(std::move(again));
    auto& take = AddClip<CSeqClipWave>(*audio->GetTrack(), kSeqMediaWave, 4.0);
    auto* wave = static_cast<CSeqSharedWave*>(take.MediaOfKind(kSeqMediaWave));
    wave->m_channels = 2;
    wave->m_sampleRate = 48000;
    // Past one chunk, so that the medium is stored in two.
    std::vector<float> samples(2 * (CSeqSharedWave::kChunkFrames + 3));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i % 1000) / 1000.0f - 0.5f;
    wave->AppendFrames(samples.data(), uint32_t(samples.size() / 2), 2);
    CSeqSharedMediaPool& pool = Sequencer().GetPool();
    ASSERT_EQ(pool.GetMediaCount(), 2u);
    ASSERT_EQ(pool.IndexOf(riff.GetMedia()), 0);

    const std::vector<CInst*> components = Load(Save({audio, midi}), 2);
    EXPECT_EQ(loaded.m_sequencer->GetPool().GetMediaCount(), 2u);
    const auto& waveClips = TrackOf(components[0]).GetClips();
    const auto& midiClips = TrackOf(components[1]).GetClips();
    ASSERT_EQ(waveClips.size(), 1u);
    ASSERT_EQ(midiClips.size(), 2u);
    EXPECT_EQ(midiClips[0]->GetMedia(), midiClips[1]->GetMedia());
    EXPECT_EQ(midiClips[1]->GetPosition(), 8.0);
    // Each medium of its kind, with the content it was saved with.
    auto* loadedMidi = dynamic_cast<CSeqSharedMidi*>(midiClips[0]->GetMedia());
    auto* loadedWave = dynamic_cast<CSeqSharedWave*>(waveClips[0]->GetMedia());
    ASSERT_NE(loadedMidi, nullptr);
    ASSERT_NE(loadedWave, nullptr);
    EXPECT_EQ(loadedMidi->GetOwners().size(), 2u);
    EXPECT_EQ(SavedBytes(*loadedMidi), SavedBytes(*riff.GetMedia()));
    std::vector<const CMidiMessage*> range;
    loadedMidi->CollectRange(0.0, 2.0, range);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[0]->ToHexString(), CMidiMessage::FromShortMessage(0x90, 60, 100).ToHexString());
    EXPECT_EQ(loadedWave->m_channels, 2u);
    EXPECT_EQ(loadedWave->m_sampleRate, 48000u);
    EXPECT_EQ(loadedWave->GetNaturalLength().value, double(CSeqSharedWave::kChunkFrames + 3));
    EXPECT_EQ(loadedWave->GetFrame(CSeqSharedWave::kChunkFrames + 2)[1],
              samples[2 * (CSeqSharedWave::kChunkFrames + 2) + 1]);
    EXPECT_EQ(SavedBytes(*loadedWave), SavedBytes(*wave));
    EXPECT_EQ(waveClips[0]->GetPosition(), 4.0);
}

TEST_F(SequencerMediaStreamTest, StreamsWithoutMediaReadAsBefore)
{
    // An engine without media writes nothing of its own: the stream is the components alone,
    // as every stream written before; its clips load without media.
    auto* midi = AddTrack<CInstSeqMidi>(synth);
    AddClip<CSeqClipMidi>(*midi->GetTrack(), kSeqMediaMidi, 1.0);
    platform::MemFile alone;
    {
        platform::Archive archive(alone, platform::Archive::kStore);
        midi->SaveCommon(archive);
    }
    const std::vector<uint8_t> bytes = Save({midi});
    EXPECT_EQ(bytes, alone.GetBytes());
    const std::vector<CInst*> components = Load(bytes, 1);
    ASSERT_EQ(TrackOf(components[0]).GetClips().size(), 1u);
    EXPECT_TRUE(TrackOf(components[0]).GetClips()[0]->HasNoMedia());
    EXPECT_EQ(loaded.m_sequencer->GetPool().GetMediaCount(), 0u);
}

TEST_F(SequencerMediaStreamTest, AnExportCarriesNoMedia)
{
    // Under the export flag the tracks write no clips, so no media go with them.
    auto* midi = AddTrack<CInstSeqMidi>(synth);
    AddClip<CSeqClipMidi>(*midi->GetTrack(), kSeqMediaMidi, 0.0)
        .AddMidi(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
    synth.m_readingSchematic = true;
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    WriteSequencerMedia(archive, &synth);
    synth.m_readingSchematic = false;
    EXPECT_TRUE(file.GetBytes().empty());
}

TEST_F(SequencerMediaStreamTest, ADamagedPoolFailsTheLoad)
{
    struct Case
    {
        const char* name;
        std::function<void(platform::Archive&)> write;
    };
    const std::vector<Case> cases = {
        {"count beyond the stream",
         [](platform::Archive& archive) { archive << uint32_t(1000) << int32_t(1); }},
        {"huge count", [](platform::Archive& archive) { archive << uint32_t(0xFFFFFFFF); }},
        {"unknown kind",
         [](platform::Archive& archive)
         { archive << uint32_t(1) << int32_t(7) << std::string() << uint8_t(0); }},
    };
    for (const Case& test : cases)
    {
        platform::MemFile file;
        {
            platform::Archive archive(file, platform::Archive::kStore);
            archive << kSequencerMediaMark;
            test.write(archive);
            // What would follow: a root's bytes.
            archive << int16_t(1) << std::string(16, 'x');
        }
        platform::MemFile in(file.GetBytes());
        platform::Archive archive(in, platform::Archive::kLoad);
        try
        {
            ReadSequencerMedia(archive, &loaded, GetCurrentFileVersion());
            ADD_FAILURE() << test.name;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), "File corrupted!") << test.name;
        }
    }
}
