// The wave file array: slots, loading with channel conversion, mode changes, clearing and the
// stored waves.

#include "MediaFixture.h"
#include "WavBytes.h"
#include "media/files/InstWaveFileArray.h"
#include "support/PaintReads.h"

#include <cstring>
#include <thread>

namespace
{

// Drives the component through its inputs. Setting a source's value does nothing until the
// matching trigger: 1 applies the slot count from input 0, 5 loads the path from input 4 into the
// slot from input 3, 2 clears that slot, 7 clears them all and 6 applies the mono switch. Input 8
// is read when the schematic is saved and needs no trigger. The outputs are the blocks, their
// rates, their frame counts and the mode.
class WaveFileArrayTest : public MediaFixture
{
protected:
    WaveFileArrayTest()
        : component(Add<CInstWaveFileArray>()), count(Source(component, 0, kCtInt)),
          slot(Source(component, 3, kCtInt)), path(Source(component, 4, kCtString)),
          mono(Source(component, 6, kCtBoolean)), noStore(Source(component, 8, kCtBoolean)),
          watcher(Watch(component))
    {
    }
    void Trigger(int input) { component->L2R_TriggerId(component->NewPassId(), input); }
    void SetSlots(int32_t slots)
    {
        count->intValue = slots;
        Trigger(1);
    }
    void LoadSlot(int32_t index, const std::string& name)
    {
        slot->intValue = index;
        path->stringValue = name;
        Trigger(5);
    }
    // Read as the owner, so tests can compare and watch the component's own block pointers. Other
    // readers may be answered with waves that outlast a clear, as a later test shows. Call it
    // again after a change and don't hold on to the reference.
    CInst::MemArray& Blocks()
    {
        return *ReadAsOwner([this] { return component->R2L_GetMemArray(0, 0); });
    }
    CInst::IntArray& Rates() { return *component->R2L_GetIntArray(0, 1); }
    CInst::IntArray& Frames() { return *component->R2L_GetIntArray(0, 2); }
    // The mode is the channel count that the loaded waves are converted to: 1 for mono, 2 for
    // stereo.
    int32_t Mode() { return component->R2L_GetInt(0, 3); }

    CInstWaveFileArray* component;
    RecordingInst* count;
    RecordingInst* slot;
    RecordingInst* path;
    RecordingInst* mono;
    RecordingInst* noStore;
    RecordingInst* watcher;
};

} // namespace

TEST_F(WaveFileArrayTest, StartsWithoutSlotsInStereo)
{
    ASSERT_EQ(component->m_inputs.size(), 9u);
    ASSERT_EQ(component->m_outputs.size(), 4u);
    EXPECT_EQ(component->m_outputs[0]->GetType(), kCtMemArray);
    EXPECT_EQ(component->m_outputs[1]->GetType(), kCtIntArray);
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(Mode(), 2);
    // Output 0 carries memory blocks, so asking it for integers answers null.
    EXPECT_EQ(component->R2L_GetIntArray(0, 0), nullptr);
}

TEST_F(WaveFileArrayTest, StereoModeDoublesAMonoFile)
{
    SetSlots(2);
    EXPECT_EQ(Blocks(), (CInst::MemArray{nullptr, nullptr}));
    // Setting the slot count triggered the outputs too. Those entries are dropped so that the
    // check below sees the load alone.
    watcher->triggers.clear();
    LoadSlot(1, WriteFloatWav("mono.wav", 1, {0.5f, -0.25f, 1.0f}, 32000));
    ASSERT_NE(Blocks()[1], nullptr);
    // Each mono sample is written to both channels, so three frames become six samples while the
    // frame count stays 3. The rate is stored as the file gives it, without resampling.
    EXPECT_EQ(BlockSamples(Blocks()[1]),
              (std::vector<float>{0.5f, 0.5f, -0.25f, -0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(Blocks()[1]->GetChannelLayout(), 2);
    EXPECT_EQ(Rates(), (CInst::IntArray{0, 32000}));
    EXPECT_EQ(Frames(), (CInst::IntArray{0, 3}));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
}

TEST_F(WaveFileArrayTest, StereoModeTakesTheFirstTwoChannels)
{
    SetSlots(1);
    LoadSlot(0, WriteFloatWav("three.wav", 3, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    // The third channel is left out and not mixed in: 0.3 and 0.6 leave no trace in the other two.
    EXPECT_EQ(BlockSamples(Blocks()[0]), (std::vector<float>{0.1f, 0.2f, 0.4f, 0.5f}));
    EXPECT_EQ(Frames()[0], 2);
}

TEST_F(WaveFileArrayTest, MonoModeMixesSixChannels)
{
    mono->boolValue = true;
    Trigger(6);
    EXPECT_EQ(Mode(), 1);
    SetSlots(1);
    std::vector<float> samples;
    for (int frame = 0; frame < 2; ++frame)
        for (int channel = 0; channel < 6; ++channel)
            samples.push_back(float(frame * 6 + channel) / 16.0f);
    LoadSlot(0, WriteFloatWav("six.wav", 6, samples));
    // Each result is the mean of six channels. The first frame sums to 15/16 and the second to
    // 51/16, and dividing by 6 gives 15/96 and 51/96. Both are exact in binary, so comparing for
    // equality is sound.
    EXPECT_EQ(BlockSamples(Blocks()[0]), (std::vector<float>{15.0f / 96, 51.0f / 96}));
    EXPECT_EQ(Blocks()[0]->GetChannelLayout(), 1);
    EXPECT_EQ(Frames()[0], 2);
}

TEST_F(WaveFileArrayTest, SwitchingToMonoConvertsEverySlotOnce)
{
    SetSlots(4);
    for (int i = 0; i < 3; ++i)
        LoadSlot(i, WriteFloatWav("s" + std::to_string(i) + ".wav", 2,
                                  {0.5f, 0.25f, float(i) / 4, 0.0f}));
    BlockWatcher dependant;
    // The old blocks are watched before the switch, because converting a slot replaces its block
    // and deletes the old one.
    for (int i = 0; i < 3; ++i)
        dependant.Watch(Blocks()[size_t(i)]);
    watcher->triggers.clear();
    mono->boolValue = true;
    Trigger(6);
    EXPECT_EQ(Mode(), 1);
    // Only the blocks and the mode go out. Mixing down changes neither the rates nor the number of
    // frames, so outputs 1 and 2 stay quiet.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 3}));
    for (int i = 0; i < 3; ++i)
    {
        // The first frame averages 0.5 and 0.25 to 0.375, and the second averages i/4 and 0 to
        // i/8. The varying sample shows that each slot keeps its own wave.
        EXPECT_EQ(BlockSamples(Blocks()[size_t(i)]), (std::vector<float>{0.375f, float(i) / 8}));
        EXPECT_EQ(Blocks()[size_t(i)]->GetChannelLayout(), 1);
    }
    EXPECT_EQ(Blocks()[3], nullptr);
    EXPECT_EQ(Frames(), (CInst::IntArray{2, 2, 2, 0}));
    // Three deletions for three loaded slots, since the fourth is empty. They must happen under
    // the audio lock, because the audio thread could otherwise still be reading a block.
    EXPECT_EQ(dependant.deleted.size(), 3u);
    EXPECT_TRUE(dependant.audioLockHeld);

    // The same value again changes nothing; back to stereo doubles each sample.
    watcher->triggers.clear();
    Trigger(6);
    EXPECT_TRUE(watcher->triggers.empty());
    mono->boolValue = false;
    Trigger(6);
    EXPECT_EQ(Mode(), 2);
    // The mix can't be undone: slot 1 began as 0.5, 0.25, 0.25, 0 and now has the same mean in
    // both channels.
    EXPECT_EQ(BlockSamples(Blocks()[1]), (std::vector<float>{0.375f, 0.375f, 0.125f, 0.125f}));
}

TEST_F(WaveFileArrayTest, FewerSlotsFreeTheDataOfTheOnesRemoved)
{
    SetSlots(5);
    for (int i = 0; i < 5; ++i)
        LoadSlot(i, WriteFloatWav("w.wav", 1, {float(i) / 8}));
    BlockWatcher dependant;
    // The pointers are copied first, because the list no longer holds them once it has shrunk.
    // Comparing with the watcher's record then checks the order of the deletions as well.
    std::vector<CMemBlock*> removed(Blocks().begin() + 2, Blocks().end());
    for (CMemBlock* block : removed)
        dependant.Watch(block);
    watcher->triggers.clear();
    SetSlots(2);
    EXPECT_EQ(Blocks().size(), 2u);
    EXPECT_EQ(Rates().size(), 2u);
    EXPECT_EQ(Frames(), (CInst::IntArray{1, 1}));
    EXPECT_EQ(dependant.deleted, removed);
    EXPECT_TRUE(dependant.audioLockHeld);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
    watcher->triggers.clear();
    // Asking for the count already in force must not trigger anything.
    SetSlots(2);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(WaveFileArrayTest, UnreadableFilesAndInvalidSlotsChangeNothing)
{
    SetSlots(2);
    LoadSlot(0, WriteFloatWav("w.wav", 2, {0.5f, 0.5f}));
    CMemBlock* block = Blocks()[0];
    watcher->triggers.clear();
    LoadSlot(0, temp / "missing.wav");
    // The file is readable and only the slot is wrong: with two slots, index 2 is the first past
    // the end, and -1 lies below the range.
    LoadSlot(2, temp / "w.wav");
    LoadSlot(-1, temp / "w.wav");
    slot->intValue = 5;
    Trigger(2);
    EXPECT_TRUE(watcher->triggers.empty());
    // The same pointer, and not just equal samples, shows that the failed load didn't replace the
    // block.
    EXPECT_EQ(Blocks()[0], block);
    EXPECT_EQ(Blocks()[1], nullptr);
}

TEST_F(WaveFileArrayTest, ClearingOneSlotAndAllSlots)
{
    SetSlots(3);
    for (int i = 0; i < 3; ++i)
        LoadSlot(i, WriteFloatWav("w.wav", 2, {0.5f, 0.5f}, 8000));
    // The last LoadSlot left the index at 2, and trigger 2 clears whichever slot the source names
    // at that moment.
    slot->intValue = 1;
    watcher->triggers.clear();
    Trigger(2);
    EXPECT_EQ(Blocks()[1], nullptr);
    EXPECT_EQ(Rates(), (CInst::IntArray{8000, 0, 8000}));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
    Trigger(7);
    // Clearing all empties the slots but keeps their number. Only a new count on input 0 changes
    // that.
    EXPECT_EQ(Blocks(), (CInst::MemArray{nullptr, nullptr, nullptr}));
    EXPECT_EQ(Frames(), (CInst::IntArray{0, 0, 0}));
}

TEST_F(WaveFileArrayTest, TheSchematicCarriesTheWavesUnlessTold)
{
    SetSlots(3);
    LoadSlot(0, WriteFloatWav("w.wav", 2, {0.5f, 0.25f}, 8000));
    LoadSlot(2, WriteFloatWav("w.wav", 2, {0.5f, 0.25f, 0.0f, 1.0f}, 16000));

    // The copy has no sources attached, and w.wav was overwritten by the second load, so what it
    // answers can only come from the stream.
    auto* copy = Add<CInstWaveFileArray>();
    LoadData(copy, SaveData(component), 200);
    ASSERT_EQ(copy->R2L_GetMemArray(0, 0)->size(), 3u);
    EXPECT_EQ(BlockSamples((*copy->R2L_GetMemArray(0, 0))[2]),
              (std::vector<float>{0.5f, 0.25f, 0.0f, 1.0f}));
    EXPECT_EQ((*copy->R2L_GetMemArray(0, 0))[1], nullptr);
    EXPECT_EQ(*copy->R2L_GetIntArray(0, 1), (CInst::IntArray{8000, 0, 16000}));
    EXPECT_EQ(*copy->R2L_GetIntArray(0, 2), (CInst::IntArray{1, 0, 2}));

    noStore->boolValue = true;
    std::vector<uint8_t> bytes = SaveData(component);
    // Without waves the stream has 4 bytes each for the mode and the slot count, then 12 per slot
    // for its sample count, rate and frames: 8 + 36 = 44. The number of slots therefore survives.
    EXPECT_EQ(bytes.size(), 8u + 3 * 12);
    // The copy still holds waves from the first load. The empty slots must replace them and not
    // leave them standing.
    LoadData(copy, bytes, 200);
    EXPECT_EQ(*copy->R2L_GetMemArray(0, 0), (CInst::MemArray{nullptr, nullptr, nullptr}));
    EXPECT_EQ(*copy->R2L_GetIntArray(0, 1), (CInst::IntArray{0, 0, 0}));
}

TEST_F(WaveFileArrayTest, OlderSchematicsLoadWithoutModeAndRates)
{
    std::vector<uint8_t> bytes;
    // In this older layout the stream begins with the slot count, and a slot has a sample count
    // followed directly by its samples. Stereo is assumed for the missing mode, so four samples
    // make 2 frames, and the unknown rate is 0.
    PutLittle(bytes, 1, 4); // one slot
    PutLittle(bytes, 4, 4); // of four samples
    for (float value : {0.5f, 0.25f, 0.125f, 1.0f})
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        PutLittle(bytes, bits, 4);
    }
    LoadData(component, bytes, 84);
    EXPECT_EQ(Mode(), 2);
    EXPECT_EQ(BlockSamples(Blocks()[0]), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_EQ(Rates(), CInst::IntArray{0});
    EXPECT_EQ(Frames(), CInst::IntArray{2});
}

TEST_F(WaveFileArrayTest, StoredCountsAndModesThatContradictTheStreamAreCorrupt)
{
    struct Case
    {
        std::vector<uint32_t> words;
    };
    // The words are the mode, the slot count and then the first slot's sample count. In the second
    // case nine samples would need 36 bytes, and just 4 follow.
    const Case cases[] = {
        {{2, 1000000}},        // more slots than bytes
        {{2, 1, 9, 0}},        // more samples than bytes
        {{3, 0}},              // neither mono nor stereo
        {{2, 1, 0xffffffffu}}, // a negative sample count
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t word : c.words)
            PutLittle(bytes, word, 4);
        auto* copy = Add<CInstWaveFileArray>();
        // Caught by hand because the message is checked as well as the type.
        try
        {
            LoadData(copy, bytes, 200);
            ADD_FAILURE() << c.words[1];
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), "File corrupted!");
        }
    }
}

TEST_F(WaveFileArrayTest, AWaveOfNoChannelsLeavesItsSlotEmpty)
{
    SetSlots(1);
    const std::string name = temp / "none.wav";
    WriteBytes(name, SimpleWav(1, 0, 44100, 16, {0x00, 0x40, 0x00, 0x20}));
    // Stereo copies channels and mono averages them, so a channel count of zero has to be caught
    // on both routes. The first round keeps the mode the component starts in.
    for (bool toMono : {false, true})
    {
        mono->boolValue = toMono;
        Trigger(6);
        LoadSlot(0, name);
        ASSERT_EQ(Frames().size(), 1u);
        EXPECT_EQ(Frames()[0], 0);
        EXPECT_EQ(Blocks()[0], nullptr);
    }
}

// Input 0 and a stored schematic make at most kMostSlots slots: no count asks for gigabytes.
TEST_F(WaveFileArrayTest, SlotCountsAreBounded)
{
    // A count from the input is cut down to the limit, while the stream below is refused outright
    // once it goes over.
    SetSlots(INT32_MAX);
    EXPECT_EQ(Blocks().size(), size_t(CInstWaveFileArray::kMostSlots));
    EXPECT_EQ(Frames().size(), size_t(CInstWaveFileArray::kMostSlots));
    SetSlots(3);
    EXPECT_EQ(Blocks().size(), 3u);

    // Empty slots (no samples, rate, frames), every one present in the stream.
    for (const int32_t slots : {CInstWaveFileArray::kMostSlots, CInstWaveFileArray::kMostSlots + 1})
    {
        std::vector<uint8_t> bytes;
        PutLittle(bytes, 2, 4);
        PutLittle(bytes, uint32_t(slots), 4);
        // All 12 bytes of every slot are really there, so a stream with one slot too many can't
        // fail for being short. Only the limit itself can reject it.
        bytes.resize(bytes.size() + size_t(slots) * 12, 0);
        auto* copy = Add<CInstWaveFileArray>();
        if (slots == CInstWaveFileArray::kMostSlots)
        {
            LoadData(copy, bytes, 200);
            EXPECT_EQ(copy->R2L_GetMemArray(0, 0)->size(), size_t(slots));
        }
        else
            EXPECT_THROW(LoadData(copy, bytes, 200), platform::ArchiveException);
    }
}

TEST_F(WaveFileArrayTest, AnotherThreadKeepsTheWavesItWasAnsweredWhileTheOwnerClearsThem)
{
    SetSlots(2);
    LoadSlot(1, WriteFloatWav("w.wav", 2, {0.5f, -0.5f, 0.25f, -0.25f}, 22050));
    // A thread that does not hold the audio mutex (a host's or a script's) reads the slots.
    CInst::MemArray* waves = nullptr;
    CInst::IntArray* rates = nullptr;
    // The thread is joined before the owner goes on, so the reads come strictly before the
    // clearing and the pointers it took are ready to use here.
    std::thread(
        [&]
        {
            waves = component->R2L_GetMemArray(component->NewPassId(), 0);
            rates = component->R2L_GetIntArray(component->NewPassId(), 1);
        })
        .join();
    Trigger(7);
    // Clearing drops the waves and this removes their slots as well, yet both answers must still
    // be whole: two slots, the samples and the rate.
    SetSlots(0);
    ASSERT_NE(waves, nullptr);
    ASSERT_EQ(waves->size(), 2u);
    EXPECT_EQ((*waves)[0], nullptr);
    EXPECT_EQ(BlockSamples((*waves)[1]), (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(*rates, (CInst::IntArray{0, 22050}));
}

TEST_F(WaveFileArrayTest, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    SetSlots(1);
    LoadSlot(0, WriteFloatWav("w.wav", 2, {0.5f, -0.5f}));
    // The first function writes everything a paint would read into one text, and the second
    // changes it. Switching to mono turns the mode from 2 to 1 and mixes 0.5 and -0.5 to 0, so a
    // text read after the change can't match the one from before.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth,
        {[this]
         {
             CInst::MemArray* waves = component->R2L_GetMemArray(component->NewPassId(), 0);
             std::string text = ArrayText(component->R2L_GetIntArray(component->NewPassId(), 2)) +
                                std::to_string(Mode());
             if (waves != nullptr)
                 for (const CMemBlock* wave : *waves)
                     for (float sample : BlockSamples(wave))
                         text += " " + std::to_string(sample);
             return text;
         },
         [this]
         {
             mono->boolValue = true;
             Trigger(6);
         }});
}
