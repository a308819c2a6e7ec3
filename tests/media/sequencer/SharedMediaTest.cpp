// Shared media: the pool's list and stored form, chunked wave frames, MIDI events and
// automation points, and their imports and exports checked on the files written.

#include "SeqTrackTest.h"
#include "media/files/MidiFile.h"
#include "media/files/WaveFileReader.h"
#include "media/files/WaveFileWriter.h"
#include "media/sequencer/DlgSeqExportWave.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedFloat.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ui/ModalDialog.h"
#include "support/CapturedLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

class SharedMediaTest : public ::testing::Test
{
protected:
    template <typename T> std::unique_ptr<T> Make(int32_t kind)
    {
        // Ownership passes from the pool's base pointer to a typed one. The cast is unchecked, so
        // the kind must be the one that belongs to T.
        return std::unique_ptr<T>(static_cast<T*>(pool.CreateMedia(kind).release()));
    }
    // Clips are only compared by address here.
    CSeqClip* Clip(int index) { return reinterpret_cast<CSeqClip*>(&clipSlots[index]); }

    CSequencer sequencer{nullptr};
    // A reference into the sequencer above, so it has to be declared after it. Media made in a
    // test body are destroyed before the fixture, while the pool still exists.
    CSeqSharedMediaPool& pool = sequencer.GetPool();
    // Four distinct addresses that serve as clips. Nothing may call through them, so these tests
    // only add, remove and count owners.
    int clipSlots[4] = {};
    TempFolder temp;
};

// Answers the wave export's dialog.
class ExportDialogAnswer
{
public:
    ExportDialogAnswer(int answer, std::vector<bool> channels, int format)
    {
        // The handler is global: it is swapped in here and the one before is put back by the
        // destructor. The answers are captured by value but requests through this, so the object
        // has to stay where it is for as long as the handler is installed.
        m_previous = platform::SetModalDialogHandler(
            [=, this](const platform::ModalDialogRequest& request)
            {
                requests.push_back(request);
                platform::ModalDialogResult result;
                result.created = true;
                result.answer = answer;
                result.checkBoxesTicked = channels;
                result.radioChoice = format;
                return result;
            });
    }
    ~ExportDialogAnswer() { platform::SetModalDialogHandler(m_previous); }

    // The requests as the export made them, which lets a test check the initial state of the
    // dialog as well as the effect of the answer.
    std::vector<platform::ModalDialogRequest> requests;

private:
    platform::ModalDialogHandler m_previous;
};

} // namespace

TEST_F(SharedMediaTest, ThePoolMakesTheThreeKindsAndListsOwnedMedia)
{
    // Kinds run from 0 to 2. Anything outside gives an empty pointer, not an exception; only a
    // stored pool with an unknown kind throws.
    EXPECT_FALSE(pool.CreateMedia(3));
    EXPECT_FALSE(pool.CreateMedia(-1));
    auto wave = pool.CreateMedia(kSeqMediaWave);
    auto midi = pool.CreateMedia(kSeqMediaMidi);
    auto automation = pool.CreateMedia(kSeqMediaFloat);
    EXPECT_EQ(wave->GetKind(), 0);
    EXPECT_EQ(midi->GetKind(), 1);
    EXPECT_EQ(automation->GetKind(), 2);
    EXPECT_EQ(wave->GetSequencer(), &sequencer);
    // Creating a medium does not list it. It enters the list with its first owner, so the MIDI
    // medium, owned first, gets index 0 although the wave was created before it.
    EXPECT_EQ(pool.IndexOf(wave.get()), -1);

    midi->AddOwner(Clip(0));
    wave->AddOwner(Clip(1));
    wave->AddOwner(Clip(2));
    // Adding the same owner twice counts once. Otherwise the single removal of this clip below
    // would leave an owner behind and the medium in the list.
    wave->AddOwner(Clip(2));
    EXPECT_EQ(wave->GetOwners().size(), 2u);
    EXPECT_EQ(pool.IndexOf(midi.get()), 0);
    EXPECT_EQ(pool.IndexOf(wave.get()), 1);
    EXPECT_EQ(pool.GetMedia(1), wave.get());
    EXPECT_EQ(pool.GetMedia(2), nullptr);
    EXPECT_EQ(pool.GetMedia(-1), nullptr);
    EXPECT_EQ(pool.IndexOf(nullptr), -1);

    // One of two owners leaves and the medium stays listed. It goes when the last owner does, even
    // though the test still holds the object itself.
    wave->RemoveOwner(Clip(1));
    EXPECT_EQ(pool.IndexOf(wave.get()), 1);
    wave->RemoveOwner(Clip(2));
    EXPECT_EQ(pool.IndexOf(wave.get()), -1);
    // A medium destroyed leaves the list.
    midi.reset();
    EXPECT_EQ(pool.GetMediaCount(), 0u);
}

TEST_F(SharedMediaTest, ThePoolSavesAndLoadsItsMediaInListOrder)
{
    auto automation = Make<CSeqSharedFloat>(kSeqMediaFloat);
    automation->AddPoint(1.0, 0.5f);
    automation->m_name = "Level";
    auto midi = Make<CSeqSharedMidi>(kSeqMediaMidi);
    midi->AddEvent(0.0, CMidiMessage::FromShortMessage(0xB0, 7, 100));
    // The flag is cleared on one medium and left alone on the other, so that the load shows both
    // values coming back.
    midi->m_flag = false;
    automation->AddOwner(Clip(0));
    midi->AddOwner(Clip(1));
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    pool.Save(out);

    // A second sequencer gives an empty pool, so what is found in it can only have come from the
    // stream.
    CSequencer other(nullptr);
    platform::MemFile in(file.GetBytes());
    platform::Archive archive(in, platform::Archive::kLoad);
    other.GetPool().Load(archive, 170);
    // Loaded media are listed before they have an owner, unlike created ones. Clips can therefore
    // find them by index afterwards.
    ASSERT_EQ(other.GetPool().GetMediaCount(), 2u);
    auto* loadedAutomation = dynamic_cast<CSeqSharedFloat*>(other.GetPool().GetMedia(0));
    auto* loadedMidi = dynamic_cast<CSeqSharedMidi*>(other.GetPool().GetMedia(1));
    ASSERT_TRUE(loadedAutomation && loadedMidi);
    EXPECT_EQ(loadedAutomation->m_name, "Level");
    EXPECT_TRUE(loadedAutomation->m_flag);
    EXPECT_EQ(loadedAutomation->GetPoints().size(), 1u);
    EXPECT_FALSE(loadedMidi->m_flag);
    EXPECT_EQ(loadedMidi->GetEvents()->size(), 1u);
    // A clip takes a loaded medium over; the pool deletes the ones nobody took.
    loadedMidi->AddOwner(Clip(0));
    // Gaining its first owner does not list the medium again or move it: it keeps index 1.
    // References by index depend on this.
    EXPECT_EQ(other.GetPool().IndexOf(loadedMidi), 1);
}

TEST_F(SharedMediaTest, AStoredPoolWithAnUnknownKindOrABadCountIsCorrupted)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The \"beyond the stream\" cases announce more entries than there are bytes left. Load has to
    // turn each of them down with an ArchiveException.
    const Case cases[] = {
        {"unknown kind", {1, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"count beyond the stream", {0xFF, 0xFF, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"points beyond the stream", {1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0}},
        {"events beyond the stream",
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}},
        {"a wave of one frame on more channels than stored waves have",
         [] {
             std::vector<uint8_t> bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0,
                                        CSeqSharedWave::kMaxStoredChannels + 1, 0, 0, 0,
                                        0x44, 0xAC, 0, 0};
             // Supplies the whole frame, 4 bytes for each channel, so the stream is long enough
             // and only the limit on channels can refuse it.
             bytes.resize(bytes.size() + (CSeqSharedWave::kMaxStoredChannels + 1) * 4);
             return bytes;
         }()},
    };
    for (const Case& test : cases)
    {
        platform::MemFile file(test.bytes);
        platform::Archive archive(file, platform::Archive::kLoad);
        try
        {
            pool.Load(archive, 170);
            // Reached only when Load returns normally. An exception of another type would not be
            // caught below and would fail the test as well.
            ADD_FAILURE() << test.name;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), platform::kFileCorrupted) << test.name;
        }
    }
}

TEST_F(SharedMediaTest, WaveFramesLieInChunksOf65536)
{
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    // The channel count is set before frames are appended, because it decides how many floats of
    // each source frame are kept.
    wave->m_channels = 2;
    wave->m_sampleRate = 48000;
    // Source frames of 3 floats: the first 2 of each are taken.
    std::vector<float> source(size_t(65537) * 3);
    // Every float holds its own index, so an expected value can be read off the source position:
    // frame 65536 starts at 65536 * 3 = 196608. These numbers are small enough for a float to hold
    // exactly.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i);
    wave->AppendFrames(source.data(), 65537, 3);
    EXPECT_EQ(wave->m_frames, 65537u);
    // 65,537 frames are one full chunk and a single frame in the next, the smallest wave that
    // crosses the boundary.
    EXPECT_EQ(wave->GetChunkCount(), 2u);
    EXPECT_EQ(wave->GetFrame(65536)[0], float(65536 * 3));
    EXPECT_EQ(wave->GetFrame(65536)[1], float(65536 * 3 + 1));
    EXPECT_EQ(wave->GetNaturalLength().unit, 0);
    EXPECT_EQ(wave->GetNaturalLength().value, 65537.0);

    const std::vector<uint8_t> saved = SavedBytes(*wave);
    // Name, flag, the three numbers, 65,536 frames of the first chunk and 1 of the second.
    EXPECT_EQ(saved.size(), 1u + 1u + 12u + 65537u * 2 * 4);
    auto loaded = Make<CSeqSharedWave>(kSeqMediaWave);
    LoadFromBytes(*loaded, saved, 170);
    EXPECT_EQ(loaded->m_frames, 65537u);
    EXPECT_EQ(loaded->m_channels, 2u);
    EXPECT_EQ(loaded->m_sampleRate, 48000u);
    EXPECT_EQ(loaded->GetChunkCount(), 2u);
    EXPECT_EQ(loaded->GetFrame(65536)[1], float(65536 * 3 + 1));
    EXPECT_EQ(loaded->GetFrame(3)[0], float(9));

    // A stored frame count beyond the stream.
    std::vector<uint8_t> bad = saved;
    // The frame count follows one byte of name and one of flag. It was 65537, low byte first;
    // filling its three low bytes makes it 16,777,215 frames, which at 8 bytes a frame is far more
    // than the roughly 524,000 bytes that follow.
    bad[2] = 0xFF;
    bad[3] = 0xFF;
    bad[4] = 0xFF;
    EXPECT_THROW(LoadFromBytes(*loaded, bad, 170), platform::ArchiveException);
    wave->Clear();
    EXPECT_EQ(wave->m_frames, 0u);
    EXPECT_EQ(wave->GetChunkCount(), 0u);
}

TEST_F(SharedMediaTest, WaveImportsReplaceTheFramesOrKeepThem)
{
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    {
        // The writer lives only in this block, so it is gone before the import opens the file.
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(temp / "in.wav", kWaveFloat32, 22050, 2));
        const float samples[] = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, 0.0f};
        // Write counts single samples, not frames: 6 samples on 2 channels are 3 frames. Frame 1
        // of channel 1 is therefore the fourth value, -0.25.
        ASSERT_TRUE(writer.Write(samples, 6));
    }
    ASSERT_TRUE(wave->ImportFile(temp / "in.wav"));
    EXPECT_EQ(wave->m_frames, 3u);
    EXPECT_EQ(wave->m_channels, 2u);
    EXPECT_EQ(wave->m_sampleRate, 22050u);
    EXPECT_EQ(wave->GetFrame(1)[1], -0.25f);

    // No reader at all: the frames stay.
    EXPECT_FALSE(wave->ImportFile(temp / "missing.wav"));
    EXPECT_EQ(wave->m_frames, 3u);
    // A file of neither kind opens as an MP3 without frames: the frames go.
    std::ofstream(temp / "noise.bin", std::ios::binary) << "not audio at all";
    EXPECT_FALSE(wave->ImportFile(temp / "noise.bin"));
    EXPECT_EQ(wave->m_frames, 0u);
}

TEST_F(SharedMediaTest, WaveImportRefusesMoreChannelsThanAWaveHoldsBeforeAllocating)
{
    // Headers of 65,535 and 8,194 channels with two bytes of data: each chunk would take
    // 65,536 frames of every channel.
    const std::string folder = VELMORANT_SOURCE_DIR "/tests/fixtures/regressions/audio_file/";
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    {
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(temp / "in.wav", kWaveFloat32, 22050, 2));
        // One stereo frame is loaded first so that a refusal can be told from a replacement. If
        // the import cleared the wave or took over the new channel count before checking it, the
        // assertions in the loop would show it.
        const float samples[] = {0.5f, -0.5f};
        ASSERT_TRUE(writer.Write(samples, 2));
    }
    ASSERT_TRUE(wave->ImportFile(temp / "in.wav"));
    for (const char* file :
         {"wav-65535-channels-sequencer-import.wav", "wav-8194-channels-sequencer-import.wav"})
    {
        SCOPED_TRACE(file);
        // A new log for each file, so the count of 1 belongs to this import alone.
        CapturedLog log;
        EXPECT_FALSE(wave->ImportFile(folder + file));
        EXPECT_EQ(log.Count("more than the 64 a wave may hold"), 1u);
        EXPECT_EQ(wave->m_frames, 1u) << "the frames stay";
        EXPECT_EQ(wave->m_channels, 2u);
        EXPECT_EQ(wave->GetChunkCount(), 1u);
    }
}

TEST_F(SharedMediaTest, WaveImportMakesAChunkOnlyForFramesTheFileHolds)
{
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    const float frame[CSeqSharedWave::kMaxStoredChannels] = {0.25f};
    // The empty file comes first, while the wave has no chunks, so any chunk found after it was
    // made by that import.
    for (uint32_t frames : {0u, 1u})
    {
        SCOPED_TRACE(frames);
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(temp / "wide.wav", kWaveFloat32, 48000,
                                int32_t(CSeqSharedWave::kMaxStoredChannels)));
        if (frames != 0)
        {
            ASSERT_TRUE(writer.Write(frame, frames * CSeqSharedWave::kMaxStoredChannels));
        }
        // Closed before the import, since the writer itself lives on to the end of the loop body
        // and the file has to be complete when it is read.
        writer.Close();
        EXPECT_EQ(wave->ImportFile(temp / "wide.wav"), frames != 0);
        EXPECT_EQ(wave->m_frames, frames);
        // Holds for the empty file too: its import returns false but has already taken over the
        // channel count.
        EXPECT_EQ(wave->m_channels, CSeqSharedWave::kMaxStoredChannels);
        EXPECT_EQ(wave->GetChunkCount(), size_t(frames));
    }
    EXPECT_EQ(wave->GetFrame(0)[0], 0.25f);
}

TEST_F(SharedMediaTest, WaveExportWritesTheChosenChannelsFromTheStart)
{
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    wave->m_channels = 2;
    wave->m_sampleRate = 44100;
    std::vector<float> source;
    for (int frame = 0; frame < 44100; ++frame)
    {
        source.push_back(0.0f);
        // Channel 0 is silent and channel 1 rises with the frame, so both a wrong channel and a
        // wrong start show in the samples. Dividing by a power of two keeps the values exact,
        // which allows an exact comparison after a float export.
        source.push_back(float(frame) / 65536.0f);
    }
    wave->AppendFrames(source.data(), 44100, 2);
    sequencer.SetTempo(60.0); // 44,100 samples a beat
    ExportDialogAnswer dialog(platform::kIdOk, {false, true, false, false}, kWaveFloat32);
    // Start and length are in beats. At 44,100 samples a beat, 0.25 is frame 11025 and 0.5 is
    // 22,050 frames, so the last one written is 11025 + 22050 - 1 = 33074.
    ASSERT_TRUE(wave->ExportFile(temp / "out.wav", 0.25, 0.5));
    ASSERT_EQ(dialog.requests.size(), 1u);
    const platform::ModalDialogRequest& request = dialog.requests[0];
    EXPECT_EQ(request.templateId, 32600);
    ASSERT_EQ(request.checkBoxes.size(), 4u);
    EXPECT_EQ(request.checkBoxes[1].id, 32602);
    // There are four boxes whatever the wave holds. Those of its two channels start ticked, while
    // the third is neither ticked nor enabled.
    EXPECT_TRUE(request.checkBoxes[1].checked && request.checkBoxes[1].enabled);
    EXPECT_FALSE(request.checkBoxes[2].checked || request.checkBoxes[2].enabled);
    EXPECT_EQ(request.radioGroup.firstId, 32605);
    EXPECT_EQ(request.radioGroup.selected, 1);

    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "out.wav"));
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    // Room for more than the expected 22,050 samples, so an export that runs too long changes the
    // count returned by Read.
    std::vector<float> samples(30000);
    ASSERT_EQ(reader.Read(samples.data(), 30000), 22050u);
    EXPECT_EQ(samples[0], 11025.0f / 65536.0f);
    EXPECT_EQ(samples[22049], 33074.0f / 65536.0f);
}

TEST_F(SharedMediaTest, WaveExportFailures)
{
    auto wave = Make<CSeqSharedWave>(kSeqMediaWave);
    wave->m_channels = 1;
    wave->m_sampleRate = 44100;
    const std::vector<float> source(100, 0.5f);
    wave->AppendFrames(source.data(), 100, 1);
    {
        ExportDialogAnswer cancelled(platform::kIdCancel, {true, false, false, false}, 1);
        EXPECT_FALSE(wave->ExportFile(temp / "a.wav", 0.0, 1.0));
    }
    {
        // The wave has one channel and its box is the only one left unticked. The three ticks for
        // channels it lacks select nothing, and the export fails.
        ExportDialogAnswer none(platform::kIdOk, {false, true, true, true}, 1);
        // Only channels that exist count.
        EXPECT_FALSE(wave->ExportFile(temp / "b.wav", 0.0, 1.0));
    }
    ExportDialogAnswer ok(platform::kIdOk, {true, false, false, false}, 7);
    // At the default tempo 1 beat is 22,050 samples, far behind the 100 frames of this wave.
    EXPECT_FALSE(wave->ExportFile(temp / "c.wav", 1.0, 1.0)); // starts past the frames
    EXPECT_FALSE(wave->ExportFile(temp / "d.wav", 0.0, 0.0)); // no frames
    // The length asked for is also 22,050 samples. It is cut to the frames there are, as the count
    // of 100 below shows.
    ASSERT_TRUE(wave->ExportFile(temp / "e.wav", 0.0, 1.0));
    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "e.wav"));
    // An unknown format choice writes 16-bit samples.
    std::vector<float> samples(200);
    EXPECT_EQ(reader.Read(samples.data(), 200), 100u);
    // One step of a 16-bit sample is allowed as rounding.
    EXPECT_NEAR(samples[99], 0.5f, 1.0f / 32768);
    CSeqSharedMediaPool alone(nullptr);
    auto orphan = alone.CreateMedia(kSeqMediaWave);
    // A medium whose pool has no sequencer refuses the export, and does so before a file is
    // created.
    EXPECT_FALSE(orphan->ExportFile(temp / "f.wav", 0.0, 1.0));
    EXPECT_FALSE(std::filesystem::exists(temp / "f.wav"));
}

TEST_F(SharedMediaTest, AutomationValuesHoldFromTheirPoint)
{
    auto automation = Make<CSeqSharedFloat>(kSeqMediaFloat);
    automation->AddPoint(2.0, 3.0f);
    // Added after a later point on purpose: the points are kept in order of time, not of
    // insertion.
    automation->AddPoint(0.0, 1.0f);
    float value = -1.0f;
    // Before the first point there is no value. The call returns false and leaves the output as it
    // was, which the -1 set above makes visible.
    EXPECT_FALSE(automation->GetValueAt(-0.5, value));
    EXPECT_EQ(value, -1.0f);
    struct Case
    {
        double time;
        float value;
    };
    // The value comes from the last point at or before the time, without interpolation: 1.5 still
    // gives the 1.0 set at time 0, a time exactly on a point gives that point, and 9.0 holds the
    // last value.
    for (const Case& test : {Case{0.0, 1.0f}, Case{1.5, 1.0f}, Case{2.0, 3.0f}, Case{9.0, 3.0f}})
    {
        ASSERT_TRUE(automation->GetValueAt(test.time, value));
        EXPECT_EQ(value, test.value) << test.time;
    }
    // A second point at one time goes after the first.
    automation->AddPoint(2.0, 4.0f);
    // With two points at 2.0 the later one in the list wins, so the value added last is heard.
    ASSERT_TRUE(automation->GetValueAt(2.0, value));
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(automation->GetNaturalLength().value, 2.0);
}

TEST_F(SharedMediaTest, AutomationExportShiftsTheRangeAndImportReadsItBack)
{
    auto automation = Make<CSeqSharedFloat>(kSeqMediaFloat);
    for (double time : {0.5, 1.0, 2.0, 2.5, 3.0, 4.0})
        automation->AddPoint(time, float(time * 10));
    // A start of 1.0 and a length of 2.0 take the points from 1.0 up to but not including 3.0.
    // Their times are written relative to the start, so 1.0, 2.0 and 2.5 become 0.0, 1.0 and 1.5,
    // while the values stay.
    ASSERT_TRUE(automation->ExportFile(temp / "auto.vqa", 1.0, 2.0));
    std::ifstream in(temp / "auto.vqa", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VqAm");
    EXPECT_EQ(bytes[4] | (bytes[5] << 8), 170);
    EXPECT_EQ(bytes[6], 3); // 1.0, 2.0 and 2.5
    // The header takes 10 bytes: the tag of 4, the version of 2 and the count. Each point adds 12,
    // a double for its time and a float for its value, which makes 46 in all.
    EXPECT_EQ(bytes.size(), 10u + 3 * 12u);

    auto imported = Make<CSeqSharedFloat>(kSeqMediaFloat);
    // This point has to be gone after the import, which replaces the collection instead of merging
    // into it.
    imported->AddPoint(9.0, 9.0f);
    ASSERT_TRUE(imported->ImportFile(temp / "auto.vqa"));
    std::vector<std::pair<double, float>> points(imported->GetPoints().begin(),
                                                 imported->GetPoints().end());
    EXPECT_EQ(points,
              (std::vector<std::pair<double, float>>{{0.0, 10.0f}, {1.0, 20.0f}, {1.5, 25.0f}}));
    // The whole collection when the start and the length are not above 0.
    ASSERT_TRUE(automation->ExportFile(temp / "all.vqa", 0.0, 0.0));
    ASSERT_TRUE(imported->ImportFile(temp / "all.vqa"));
    EXPECT_EQ(imported->GetPoints().size(), 6u);

    // The stream is a temporary, so the file is closed at the end of this statement. Neither a
    // wrong tag nor a missing file may touch the six points already loaded.
    std::ofstream(temp / "other.vqa", std::ios::binary) << "VqXm\x01\x02";
    EXPECT_FALSE(imported->ImportFile(temp / "other.vqa"));
    EXPECT_FALSE(imported->ImportFile(temp / "missing.vqa"));
    EXPECT_EQ(imported->GetPoints().size(), 6u);
}

TEST_F(SharedMediaTest, MidiEventsAreCollectedByRangeAndAcrossATime)
{
    auto midi = Make<CSeqSharedMidi>(kSeqMediaMidi);
    midi->AddEvent(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
    midi->AddEvent(2.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
    midi->AddEvent(1.0, CMidiMessage::FromShortMessage(0xB0, 1, 2));
    std::vector<const CMidiMessage*> messages;
    // The range includes its start and excludes its end: the note-on at 0.5 is in and the note-off
    // at 2.5 is not. The controller added last comes second, because events are kept by time.
    midi->CollectRange(0.5, 2.5, messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->GetByte(0), 0x90);
    EXPECT_EQ(messages[1]->GetByte(0), 0xB0);
    messages.clear();
    // Gives the note-ons of notes that have begun but not ended at this time. The controller at
    // exactly 1.0 is not a note and stays out.
    midi->CollectSounding(1.0, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->GetByte(0), 0x90);
    messages.clear();
    // The counterpart of CollectSounding: the note-offs that belong to the notes still held at
    // this time.
    midi->CollectEnding(1.0, messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->GetByte(0), 0x80);
    messages.clear();
    midi->CollectSounding(2.6, messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(midi->GetNaturalLength().value, 2.5);
}

TEST_F(SharedMediaTest, MidiMediaSaveAndLoad)
{
    auto empty = Make<CSeqSharedMidi>(kSeqMediaMidi);
    const std::vector<uint8_t> none = SavedBytes(*empty);
    EXPECT_EQ(none.size(), 1u + 1u + 8u + 4u);
    auto midi = Make<CSeqSharedMidi>(kSeqMediaMidi);
    midi->AddEvent(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
    midi->AddEvent(2.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
    const uint8_t sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
    midi->AddEvent(1.0, CMidiMessage::FromBytes(sysex, 4));
    auto loaded = Make<CSeqSharedMidi>(kSeqMediaMidi);
    LoadFromBytes(*loaded, SavedBytes(*midi), 170);
    ASSERT_TRUE(loaded->GetEvents());
    EXPECT_EQ(loaded->GetEvents()->size(), 3u);
    // The link from a note-on to its note-off is there again after loading. Finding the notes held
    // at a time needs both ends of a note.
    EXPECT_EQ(loaded->GetEvents()->begin()->m_partner->m_time, 2.5);
    EXPECT_EQ(std::next(loaded->GetEvents()->begin())->m_message.ToHexString(), "F07E01F7");
    // Loading replaces what was there. A medium stored without events comes back with a null event
    // list, not an empty one, so callers have to check GetEvents before using it.
    LoadFromBytes(*loaded, none, 170);
    EXPECT_FALSE(loaded->GetEvents());
}

TEST_F(SharedMediaTest, MidiExportCutsNotesAtTheRangeAndCarriesTheTempo)
{
    auto midi = Make<CSeqSharedMidi>(kSeqMediaMidi);
    midi->AddEvent(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
    midi->AddEvent(2.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
    midi->AddEvent(0.25, CMidiMessage::FromShortMessage(0xB0, 1, 2));
    // The note sounds from 0.5 to 2.5 and the range runs from 1.0 to 2.0, so neither of its ends
    // lies inside. It is written as a note over the whole range, from 0.0 to 1.0. The controller
    // at 0.25 comes before the range and is dropped.
    ASSERT_TRUE(midi->ExportFile(temp / "out.mid", 1.0, 1.0));
    const auto file = ReadMidiFile(temp / "out.mid");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_formatType, 1);
    EXPECT_EQ(file->m_division, 96);
    // The first track holds nothing but the tempo and its end mark; the events are in the second.
    ASSERT_EQ(file->m_tracks.size(), 2u);
    std::vector<std::string> tempo;
    for (const CMidiBuffer::CEntry& entry : *file->m_tracks[0])
        tempo.push_back(entry.m_message.ToHexString());
    // 500,000 microseconds a beat at 120 beats a minute.
    EXPECT_EQ(tempo, (std::vector<std::string>{"FF510307A120", "FF2F00"}));
    std::vector<std::pair<double, std::string>> events;
    for (const CMidiBuffer::CEntry& entry : *file->m_tracks[1])
        events.emplace_back(entry.m_time, entry.m_message.ToHexString());
    // Times are relative to the start of the range. The end-of-track mark and the closing note-off
    // share the time 1.0, and the mark is expected first in the list that is read back.
    EXPECT_EQ(events, (std::vector<std::pair<double, std::string>>{
                          {0.0, "903C64"}, {1.0, "FF2F00"}, {1.0, "803C00"}}));
}

TEST_F(SharedMediaTest, MidiImportMergesTheTracksWithoutMetaEvents)
{
    auto midi = Make<CSeqSharedMidi>(kSeqMediaMidi);
    midi->AddEvent(0.0, CMidiMessage::FromShortMessage(0xB0, 1, 2));
    // A file that cannot be read leaves the events alone. The successful import further down
    // replaces them, so this controller no longer appears there.
    EXPECT_FALSE(midi->ImportFile(temp / "missing.mid"));
    EXPECT_EQ(midi->GetEvents()->size(), 1u);
    {
        auto source = Make<CSeqSharedMidi>(kSeqMediaMidi);
        source->AddEvent(0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
        source->AddEvent(1.5, CMidiMessage::FromShortMessage(0x80, 60, 0));
        ASSERT_TRUE(source->ExportFile(temp / "in.mid", 0.0, 4.0));
    }
    ASSERT_TRUE(midi->ImportFile(temp / "in.mid"));
    std::vector<std::pair<double, std::string>> events;
    for (const CMidiBuffer::CEntry& entry : *midi->GetEvents())
        events.emplace_back(entry.m_time, entry.m_message.ToHexString());
    // The exported file also holds a tempo and end-of-track marks. None of them reaches the
    // medium; only the two note messages do.
    EXPECT_EQ(events,
              (std::vector<std::pair<double, std::string>>{{0.5, "903C64"}, {1.5, "803C00"}}));
    // The length is that of the exported range, 4.0, and not the time of the last event at 1.5, so
    // silence at the end of a file is kept.
    EXPECT_EQ(midi->GetNaturalLength().value, 4.0);
}
