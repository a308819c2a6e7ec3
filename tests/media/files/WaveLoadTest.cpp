// The wave load component: loading, channel selection, statuses, clearing, the stored wave and
// the replacement of its block.

#include "MediaFixture.h"
#include "WavBytes.h"
#include "media/files/InstWaveLoad.h"
#include "platform/sys/GuiPass.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"

namespace
{

// The GUI thread runs when the test pumps it.
class WaveLoadTest : protected ManualGuiLoop, public MediaFixture
{
protected:
    // Input 0 gets the path and input 3 the channel selection; the tests trigger inputs 1 and 2
    // directly. The watcher records which outputs fire, by index.
    WaveLoadTest()
        : component(Add<CInstWaveLoad>()), path(Source(component, 0, kCtString)),
          selection(Source(component, 3, kCtInt)), watcher(Watch(component))
    {
    }
    // The path has to be in place before input 1 fires.
    void Load(const std::string& name)
    {
        path->stringValue = name;
        Trigger(1);
    }
    // The trigger in a pass; a file is read after it and goes out in the next pass.
    void Trigger(int input)
    {
        {
            // The inner block ends the pass before the loop starts, as the file is read only after
            // it. The loop pumps until no work is left, since reading and publishing take separate
            // turns.
            platform::GuiPassScope pass;
            component->L2R_TriggerId(component->NewPassId(), input);
        }
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    int32_t Output(int index) { return component->R2L_GetInt(component->NewPassId(), index); }
    CMemBlock* Block()
    {
        return ReadAsOwner([this] { return component->R2L_GetMem(component->NewPassId(), 0); });
    }

    // Declared first because the other three are initialized from it, and members are initialized
    // in the order of declaration.
    CInstWaveLoad* component;
    RecordingInst* path;
    RecordingInst* selection;
    RecordingInst* watcher;
};

// Three interleaved frames: left 0.5, 0.25, -1 and right -0.5, 0.75, 0. The channels differ in
// every frame, so a mix-up shows.
const std::vector<float> kStereo = {0.5f, -0.5f, 0.25f, 0.75f, -1.0f, 0.0f};

} // namespace

TEST_F(WaveLoadTest, HasTheConnectorsOfItsDescriptor)
{
    ASSERT_EQ(component->m_inputs.size(), 4u);
    ASSERT_EQ(component->m_outputs.size(), 5u);
    EXPECT_EQ(component->m_inputs[0]->GetType(), kCtString);
    EXPECT_EQ(component->m_inputs[3]->GetType(), kCtInt);
    EXPECT_EQ(component->m_outputs[0]->GetType(), kCtMem);
    EXPECT_EQ(component->m_outputs[4]->GetType(), kCtInt);
    EXPECT_EQ(Output(4), kWaveEmpty);
    EXPECT_EQ(Block(), nullptr);
}

TEST_F(WaveLoadTest, LoadsAStereoFileIntoAnAlignedBlock)
{
    Load(WriteFloatWav("stereo.wav", 2, kStereo, 48000));
    EXPECT_EQ(Output(1), 48000);
    EXPECT_EQ(Output(2), 2);
    EXPECT_EQ(Output(3), 3);
    EXPECT_EQ(Output(4), kWaveLoaded);
    CMemBlock* block = Block();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetChannelLayout(), 2);
    // Six samples of four bytes each; the frame count above is 6 / 2 = 3.
    EXPECT_EQ(block->GetSize(), 24u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->GetData()) % 16, 0u);
    EXPECT_EQ(BlockSamples(block), kStereo);
    // The status fires when the file opens; the values with the load's pass id; the status again.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{4, 0, 1, 2, 3, 4}));
}

struct SelectionCase
{
    int32_t selection;
    std::vector<float> samples;
    int32_t channels;
};

// WaveLoadTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WaveLoadSelection : public WaveLoadTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(WaveLoadSelection, ChannelSelection)
{
    // Set before the load, because the selection is applied while the file is loaded.
    selection->intValue = GetParam().selection;
    Load(WriteFloatWav("stereo.wav", 2, kStereo));
    EXPECT_EQ(BlockSamples(Block()), GetParam().samples);
    EXPECT_EQ(Output(2), GetParam().channels);
    EXPECT_EQ(Block()->GetChannelLayout(), GetParam().channels);
    EXPECT_EQ(Output(3), 3);
}

// 1 keeps the left channel and 2 the right one. -1 averages them: (0.5 - 0.5) / 2 = 0, (0.25 +
// 0.75) / 2 = 0.5, (-1 + 0) / 2 = -0.5. 0 and 3 leave both channels in place. The frame count is 3
// in each case.
INSTANTIATE_TEST_SUITE_P(Selections, WaveLoadSelection,
                         ::testing::Values(SelectionCase{1, {0.5f, 0.25f, -1.0f}, 1},
                                           SelectionCase{2, {-0.5f, 0.75f, 0.0f}, 1},
                                           SelectionCase{-1, {0.0f, 0.5f, -0.5f}, 1},
                                           SelectionCase{0, kStereo, 2},
                                           SelectionCase{3, kStereo, 2}));

TEST_F(WaveLoadTest, SelectionLeavesMonoFilesAlone)
{
    selection->intValue = 1;
    Load(WriteFloatWav("mono.wav", 1, {0.5f, 0.25f}));
    EXPECT_EQ(BlockSamples(Block()), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(Output(2), 1);
    EXPECT_EQ(Output(3), 2);
}

TEST_F(WaveLoadTest, MissingFileChangesOnlyTheStatus)
{
    Load(WriteFloatWav("stereo.wav", 2, kStereo));
    CMemBlock* before = Block();
    // Forgets what the first load fired, so the list checked below belongs to the failed one
    // alone. The wave loaded before stays in place.
    watcher->triggers.clear();
    Load(temp / "missing.wav");
    EXPECT_EQ(Output(4), kWaveNotOpened);
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{4});
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(Output(3), 3);
}

TEST_F(WaveLoadTest, ForeignFileOfAtMostFourBytesIsNotOpened)
{
    std::string name = temp / "notes.txt";
    WriteBytes(name, {'n', 'o', 'n', 'e'});
    Load(name);
    EXPECT_EQ(Output(4), kWaveNotOpened);
    EXPECT_EQ(Block(), nullptr);
}

TEST_F(WaveLoadTest, FileWithoutReadableSamplesGoesFromLoadingToNoSamples)
{
    std::vector<int32_t> statuses;
    // The status is read each time output 4 fires, because after the load only the last one could
    // be seen.
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 4)
            statuses.push_back(Output(4));
    };
    // A WAV file of 64-bit floats, and a foreign file of more than 4 bytes, which opens as an
    // MP3 stream without frames.
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"double.wav", SimpleWav(3, 1, 44100, 64, std::vector<uint8_t>(16))},
        {"notes.txt", {'n', 'o', ' ', 'w', 'a', 'v', 'e', '\n'}}};
    for (const auto& [file, bytes] : files)
    {
        statuses.clear();
        std::string name = temp / file;
        WriteBytes(name, bytes);
        Load(name);
        EXPECT_EQ(statuses, (std::vector<int32_t>{kWaveLoading, kWaveNoSamples})) << file;
        EXPECT_EQ(Block(), nullptr);
    }
}

TEST_F(WaveLoadTest, AWaveOfNoChannelsLoadsItsSamplesWithoutFrames)
{
    const std::string name = temp / "none.wav";
    WriteBytes(name, SimpleWav(1, 0, 44100, 16, {0x00, 0x40, 0x00, 0x20}));
    // Asks for the average of the channels, which must leave a wave without channels alone. Its
    // two samples are kept as floats, 8 bytes, while the frame count is 0.
    selection->intValue = -1;
    Load(name);
    EXPECT_EQ(Output(4), kWaveLoaded);
    EXPECT_EQ(Output(2), 0);
    EXPECT_EQ(Output(3), 0);
    CMemBlock* block = Block();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetSize(), 8u);
}

TEST_F(WaveLoadTest, RelativeAndBareNamesAreFoundBesideTheSchematic)
{
    // The files have one and two frames, so the frame count tells which one was loaded. The last
    // name shows that backslashes separate folders and that .. is resolved.
    std::filesystem::create_directory(temp / "waves");
    WriteFloatWav("waves/a.wav", 1, {0.5f});
    WriteFloatWav("b.wav", 1, {0.25f, 0.25f});
    Load("waves/a.wav");
    EXPECT_EQ(Output(3), 1);
    Load("b.wav");
    EXPECT_EQ(Output(3), 2);
    Load("waves\\..\\waves\\a.wav");
    EXPECT_EQ(Output(3), 1);
}

TEST_F(WaveLoadTest, ClearEmptiesAndTellsTheBlocksDependants)
{
    Load(WriteFloatWav("stereo.wav", 2, kStereo));
    BlockWatcher dependant;
    CMemBlock* block = Block();
    dependant.Watch(block);
    watcher->triggers.clear();
    Trigger(2);
    EXPECT_EQ(Block(), nullptr);
    EXPECT_EQ(Output(1), 0);
    EXPECT_EQ(Output(2), 0);
    EXPECT_EQ(Output(3), 0);
    EXPECT_EQ(Output(4), kWaveEmpty);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4}));
    // The old block is gone by now; its pointer is only compared as an address and must not be
    // followed.
    EXPECT_EQ(dependant.deleted, std::vector<CMemBlock*>{block});
    EXPECT_TRUE(dependant.audioLockHeld);
}

TEST_F(WaveLoadTest, ANewLoadReplacesTheBlockUnderTheAudioLockAfterTheOutputsFire)
{
    Load(WriteFloatWav("stereo.wav", 2, kStereo));
    BlockWatcher dependant;
    CMemBlock* first = Block();
    dependant.Watch(first);
    CMemBlock* seen = nullptr;
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 0)
        {
            // While output 0 fires, readers already get the new block and the old one still
            // exists. That is also why the two addresses are sure to differ; the old block goes
            // only after the outputs have fired.
            seen = Block();
            EXPECT_TRUE(dependant.deleted.empty());
        }
    };
    Load(WriteFloatWav("mono.wav", 1, {0.5f}));
    EXPECT_NE(seen, first);
    EXPECT_EQ(seen, Block());
    EXPECT_EQ(dependant.deleted, std::vector<CMemBlock*>{first});
    EXPECT_TRUE(dependant.audioLockHeld);
}

TEST_F(WaveLoadTest, TheSchematicCarriesTheWave)
{
    Load(WriteFloatWav("stereo.wav", 2, kStereo, 22050));
    std::vector<uint8_t> bytes = SaveData(component);
    // Three 32-bit numbers come first, then the six float samples: 12 + 24 = 36 bytes.
    ASSERT_EQ(bytes.size(), 12u + 24u);
    auto* copy = Add<CInstWaveLoad>();
    LoadData(copy, bytes, 200);
    EXPECT_EQ(copy->R2L_GetInt(0, 1), 22050);
    EXPECT_EQ(copy->R2L_GetInt(0, 2), 2);
    EXPECT_EQ(copy->R2L_GetInt(0, 3), 3);
    EXPECT_EQ(copy->R2L_GetInt(0, 4), kWaveLoaded);
    EXPECT_EQ(BlockSamples(copy->R2L_GetMem(0, 0)), kStereo);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->R2L_GetMem(0, 0)->GetData()) % 16, 0u);

    auto* empty = Add<CInstWaveLoad>();
    std::vector<uint8_t> emptyBytes = SaveData(empty);
    EXPECT_EQ(emptyBytes, std::vector<uint8_t>(12, 0));
    // The copy still holds the wave loaded above, so this shows that storing an empty component
    // and loading it also removes an existing block.
    LoadData(copy, emptyBytes, 200);
    EXPECT_EQ(copy->R2L_GetInt(0, 4), kWaveEmpty);
    EXPECT_EQ(copy->R2L_GetMem(0, 0), nullptr);
}

TEST_F(WaveLoadTest, StoredCountsBeyondTheStreamAreCorrupt)
{
    // The stream below holds 24 bytes after the three numbers, enough for six mono floats. 7 would
    // need 28 bytes, and -1 must not pass as a huge unsigned count.
    for (int32_t count : {7, -1})
    {
        std::vector<uint8_t> bytes;
        PutLittle(bytes, 44100, 4);
        PutLittle(bytes, 1, 4);
        PutLittle(bytes, uint32_t(count), 4);
        PutLittle(bytes, 0, 4 * 6);
        auto* copy = Add<CInstWaveLoad>();
        try
        {
            LoadData(copy, bytes, 200);
            // Reached only when LoadData does not throw.
            ADD_FAILURE() << count;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), "File corrupted!");
        }
        EXPECT_EQ(copy->R2L_GetMem(0, 0), nullptr);
    }
}

TEST_F(WaveLoadTest, UpdateOutputsFiresTheWave)
{
    // Output 0 fires even though nothing has been loaded, and the other outputs stay quiet.
    component->UpdateOutputs();
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
}

// The file is read after the pass that asked, with the audio mutex free, and the wave goes out
// in a later pass.
TEST_F(WaveLoadTest, TheFileIsReadOutsideThePassAndTheWaveGoesOutInALaterOne)
{
    path->stringValue = WriteFloatWav("stereo.wav", 2, kStereo);
    // Created before the trigger, so a read inside the pass would show up in its steps.
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 1);
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(Block(), nullptr);
    // The first turn reads the file and fires nothing, not even the loading status. The second
    // one, below, puts the block in place and fires the outputs.
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("wave file"));
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    ASSERT_NE(Block(), nullptr);
    EXPECT_EQ(Output(4), kWaveLoaded);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{4, 0, 1, 2, 3, 4}));
}

// A clear after a load in the same pass ends empty: the file read after the pass puts nothing
// in place.
TEST_F(WaveLoadTest, AClearAfterALoadEndsEmptyWhenTheFileIsReadLater)
{
    path->stringValue = WriteFloatWav("stereo.wav", 2, kStereo);
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 1);
        component->L2R_TriggerId(component->NewPassId(), 2);
    }
    // The read that the first trigger asked for still gets its turn here, so the checks below
    // cover a late result and not one that is still waiting.
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(Block(), nullptr);
    EXPECT_EQ(Output(4), kWaveEmpty);
}

// A load changes the rate, channels, frames and status under the audio mutex: a paint, which
// never waits for it, answers its earlier copy while it is busy.
TEST_F(WaveLoadTest, APaintKeepsItsCopyOfTheFiguresWhileTheAudioMutexIsBusy)
{
    // Written beforehand, so the second lambda does nothing but load. The first one joins outputs
    // 1 to 4 into a single string, so a paint that mixed old and new figures would not match
    // either state.
    const std::string file = WriteFloatWav("stereo.wav", 2, kStereo, 48000);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this]
                          {
                              std::string figures;
                              for (int index = 1; index <= 4; ++index)
                                  figures += std::to_string(Output(index)) + " ";
                              return figures;
                          },
                          [&] { Load(file); }});
}
