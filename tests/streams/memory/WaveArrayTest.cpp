// Wave arrays: the owned, stored array with channel conversion, the splitter that cuts a block
// into views without copying, and the picker that holds one wave.

#include "MemoryFixture.h"
#include "streams/memory/InstMemArraySetAt.h"
#include "streams/memory/InstMemToMemArray.h"
#include "support/AddressSpaceLimit.h"
#include "support/CapturedLog.h"
#include "support/PaintReads.h"

#include <thread>

namespace
{

// Checks who owns the memory of waves held in arrays and how long it lives, along with the
// conversion, text and stored forms of the array. MemArraySetAtTest works on the component that
// keeps its own converted copies, MemSplitTest on a splitter whose views point into the source
// block, with a picker linked behind it. Helpers set the source fields first and then trigger the
// input that reads them. Reads as the owner see the live blocks, while reads from another thread
// must stay usable after the owner has freed its own. Probes log deletions, which lets the tests
// compare their order with that of the triggers.
class MemArraySetAtTest : public MemoryFixture
{
protected:
    MemArraySetAtTest()
        : component(Add<CInstMemArraySetAt>()), count(Source(component, 0, kCtInt)),
          index(Source(component, 3, kCtInt)), wave(Mem(component, 4)),
          mono(Source(component, 6, kCtBoolean)), watcher(Watch(component))
    {
    }
    // The count is read when input 1 is triggered, so the field must be set before.
    void Resize(int32_t slots)
    {
        count->intValue = slots;
        Trigger(component, 1);
    }
    // Input 5 stores the block from input 4 in the slot from input 3. Both are set first, or the
    // trigger would act on the values of the call before.
    void Set(int32_t slot, CMemBlock* block)
    {
        index->intValue = slot;
        wave->block = block;
        Trigger(component, 5);
    }
    void SetMono(bool value)
    {
        mono->boolValue = value;
        Trigger(component, 6);
    }
    // The reference is to the owner's array and shows its present state. Read it anew after a
    // change, and do not keep block pointers from it across a resize or a set.
    CInst::MemArray& Waves()
    {
        return *ReadAsOwner([this] { return component->R2L_GetMemArray(0, 0); });
    }
    CInst::IntArray& Samples() { return *component->R2L_GetIntArray(0, 1); }

    CInstMemArraySetAt* component;
    RecordingInst* count;
    RecordingInst* index;
    MemSource* wave;
    RecordingInst* mono;
    RecordingInst* watcher;
};

} // namespace

TEST_F(MemArraySetAtTest, SetConvertsToTheArraysChannels)
{
    TestWave stereo({1, 3, 2, 4, -1, 1, 5, 5}, 2);
    TestWave monoWave({1, 2, 3, 4}, 1);
    struct Case
    {
        bool monoArray;
        CMemBlock* source;
        std::vector<float> stored;
        int32_t samples;
    };
    // Stereo to mono takes the mean of each frame: (1, 3), (2, 4), (-1, 1), (5, 5) become 2, 3, 0,
    // 5. Mono to stereo doubles each sample. The sample count is one of frames, so it is 4 in each
    // case, whether 4 or 8 floats are stored.
    const Case cases[] = {
        {true, &stereo.block, {2, 3, 0, 5}, 4},
        {false, &monoWave.block, {1, 1, 2, 2, 3, 3, 4, 4}, 4},
        {false, &stereo.block, {1, 3, 2, 4, -1, 1, 5, 5}, 4},
        {true, &monoWave.block, {1, 2, 3, 4}, 4},
    };
    Resize(1);
    for (const Case& c : cases)
    {
        // From the second case on the slot still holds the wave of the case before, which this
        // switch converts before Set replaces it.
        SetMono(c.monoArray);
        Set(0, c.source);
        EXPECT_EQ(BlockSamples(Waves()[0]), c.stored);
        EXPECT_EQ(Waves()[0]->GetChannelLayout(), c.monoArray ? 1 : 2);
        EXPECT_EQ(Samples(), (CInst::IntArray{c.samples}));
    }
}

TEST_F(MemArraySetAtTest, SetOutsideTheSlotsDoesNothing)
{
    TestWave monoWave({1, 2}, 1);
    Resize(2);
    watcher->triggers.clear();
    // With two slots, 2 is the first index past the end and -1 the last one before the start. The
    // null block below has a valid slot, so it tests the missing wave alone.
    Set(2, &monoWave.block);
    Set(-1, &monoWave.block);
    Set(0, nullptr);
    // A slot without a wave is a null pointer, so the array keeps its size of 2.
    EXPECT_EQ(Waves(), (CInst::MemArray{nullptr, nullptr}));
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(MemArraySetAtTest, ShrinkingDeletesWavesAfterBothTriggers)
{
    TestWave monoWave({1, 2}, 1);
    Resize(3);
    for (int32_t slot = 0; slot < 3; ++slot)
        Set(slot, &monoWave.block);
    MemProbe probe(schematic.root);
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        // Naming the waves in slot order makes them B1 to B3, so the log tells which slots were
        // freed.
        probe.Name(Waves()[size_t(slot)]);
        probe.Hold(Waves()[size_t(slot)]);
    }
    std::vector<std::string> order;
    // Each entry holds the input and the number of deletions logged by then. Both must show 0:
    // receivers have to learn of the smaller array while the old blocks still exist.
    watcher->onTrigger = [&](int32_t, int input) {
        order.push_back("trigger " + std::to_string(input) + " " +
                        std::to_string(probe.log.size()));
    };
    Resize(1);
    EXPECT_EQ(order, (std::vector<std::string>{"trigger 0 0", "trigger 1 0"}));
    EXPECT_EQ(probe.log, (std::vector<std::string>{"deleted B2", "deleted B3"}));
    // The remaining slot keeps its wave of two samples.
    EXPECT_EQ(Samples(), (CInst::IntArray{2}));
    // A negative count acts like 0 and frees the last slot too.
    Resize(-1);
    EXPECT_TRUE(Waves().empty());
    EXPECT_EQ(component->R2L_GetString(0, 0), "Empty wave array");
}

TEST_F(MemArraySetAtTest, ClearEmptiesOneSlot)
{
    TestWave monoWave({1, 2}, 1);
    Resize(2);
    Set(1, &monoWave.block);
    index->intValue = 1;
    // Input 2 empties the slot that the index names. The array keeps both slots, and the sample
    // count of the emptied one goes back to 0.
    Trigger(component, 2);
    EXPECT_EQ(Waves(), (CInst::MemArray{nullptr, nullptr}));
    EXPECT_EQ(Samples(), (CInst::IntArray{0, 0}));
}

TEST_F(MemArraySetAtTest, StereoToMonoAndBackKeepsFrames)
{
    TestWave stereo({1, 3, 2, 4}, 2);
    Resize(2);
    Set(1, &stereo.block);
    watcher->triggers.clear();
    SetMono(true);
    // The frames (1, 3) and (2, 4) become their means 2 and 3.
    EXPECT_EQ(BlockSamples(Waves()[1]), (std::vector<float>{2, 3}));
    EXPECT_EQ(component->R2L_GetInt(0, 2), 1);
    // The waves and the channel number are announced, but not the sample counts on output 1, since
    // two frames stay two frames.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 2}));
    SetMono(false);
    // The way back doubles the means. The difference between left and right is lost for good, only
    // the number of frames is kept.
    EXPECT_EQ(BlockSamples(Waves()[1]), (std::vector<float>{2, 2, 3, 3}));
    EXPECT_EQ(Waves()[1]->GetChannelLayout(), 2);
    EXPECT_EQ(Waves()[0], nullptr);
    EXPECT_EQ(Samples(), (CInst::IntArray{0, 2}));
    watcher->triggers.clear();
    // Setting the value the array already has converts nothing and sends nothing.
    SetMono(false);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(MemArraySetAtTest, TextListsTheSlots)
{
    // 256 mono floats of 4 bytes give the 1024 in the bytes column, and 256 samples. With stereo
    // slots the same wave would take twice the bytes.
    std::vector<float> values(256, 0.0f);
    TestWave monoWave(values, 1);
    SetMono(true);
    Resize(2);
    Set(1, &monoWave.block);
    EXPECT_EQ(component->R2L_GetString(0, 0), "2 Waves\r\n"
                                              "index\tbytes\tsamples\tchannels\r\n"
                                              "0\t\t<empty>\r\n"
                                              "1\t\t1024\t256\t1\r\n");
}

TEST_F(MemArraySetAtTest, StoredFormsLoadAtTheirVersionsAndSaveBack)
{
    struct Case
    {
        int version;
        std::vector<uint8_t> stored;
        int32_t channels;
        CInst::IntArray samples;
    };
    // A mono array of one slot of 2 floats (1.0, 2.0) and one empty slot.
    const std::vector<uint8_t> v88 = {1, 0, 0, 0,    2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f,
                                      0, 0, 0, 0x40, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0};
    // Version 87 has no sample counts, so they are worked out from the floats: 2 in mono. Version
    // 84 has no mono flag either and loads as stereo, where the same 2 floats are 1 sample.
    const Case cases[] = {
        {88, v88, 1, {2, 0}},
        {87,
         {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0, 0},
         1,
         {2, 0}},
        {84, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40}, 2, {1}},
    };
    for (const Case& c : cases)
    {
        auto* loaded = Add<CInstMemArraySetAt>();
        LoadData(loaded, c.stored, c.version);
        EXPECT_EQ(loaded->R2L_GetInt(0, 2), c.channels) << c.version;
        EXPECT_EQ(*loaded->R2L_GetIntArray(0, 1), c.samples) << c.version;
        CMemBlock* first = (*loaded->R2L_GetMemArray(0, 0))[0];
        EXPECT_EQ(BlockSamples(first), (std::vector<float>{1, 2}));
        // Saving writes the layout of version 88, so the older bytes cannot come back unchanged.
        if (c.version == 88)
        {
            EXPECT_EQ(SaveData(loaded), c.stored);
        }
    }
}

// Counts below 0 load as empty: no slot, or an empty slot whose samples follow.
TEST_F(MemArraySetAtTest, NegativeStoredCountsLoadEmpty)
{
    auto* noSlots = Add<CInstMemArraySetAt>();
    // The slot count reads as -2.
    LoadData(noSlots, {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}, 88);
    EXPECT_TRUE(noSlots->R2L_GetMemArray(0, 0)->empty());
    EXPECT_EQ(noSlots->R2L_GetString(0, 0), "Empty wave array");

    auto* emptySlot = Add<CInstMemArraySetAt>();
    // The number of floats reads as -2, so no floats follow and the next four bytes are the sample
    // count 5. It is kept although the slot has no wave, and saving writes 0 in place of the -2.
    LoadData(emptySlot, {1, 0, 0, 0, 1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 5, 0, 0, 0}, 88);
    EXPECT_EQ(*emptySlot->R2L_GetIntArray(0, 1), (CInst::IntArray{5}));
    EXPECT_EQ(SaveData(emptySlot),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
}

TEST_F(MemArraySetAtTest, AHugeStoredCountFailsBeforeAllocating)
{
    const std::vector<std::vector<uint8_t>> damaged = {
        {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f},                         // 2^31 slots
        {1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x1f, 1, 2, 3, 4}, // 2 GiB of floats
    };
    // The first count has no bytes behind it and the second has four, so the loads can fail on
    // comparing the count with what is left.
    for (const std::vector<uint8_t>& bytes : damaged)
        EXPECT_ANY_THROW(LoadData(component, bytes, 88));
}

namespace
{

// The splitter is linked to the picker, so one source block runs through both. A test has to
// trigger the splitter before the picker, which looks up its wave in the array that the splitter
// made.
class MemSplitTest : public MemoryFixture
{
protected:
    MemSplitTest()
        : splitter(Add<CInstMemToMemArray>()), source(Mem(splitter, 0)),
          perWave(Source(splitter, 1, kCtInt)), picker(Add<CInstMemArrayGetAt>()),
          index(Source(picker, 1, kCtInt))
    {
        schematic.Link(splitter, 0, picker, 0);
    }
    // The pointer is null when there is no array, so tests check it before they look inside.
    CInst::MemArray* Views()
    {
        return ReadAsOwner([this] { return splitter->R2L_GetMemArray(0, 0); });
    }

    CInstMemToMemArray* splitter;
    MemSource* source;
    RecordingInst* perWave;
    CInstMemArrayGetAt* picker;
    RecordingInst* index;
};

} // namespace

TEST_F(MemSplitTest, SplitsWholeWavesWithoutCopying)
{
    std::vector<uint8_t> data(1000);
    CMemBlock block(data.data(), 1000, 2);
    source->block = &block;
    // A wave is 100 floats, 400 bytes, whatever the channel layout of the source. 1000 bytes give
    // two whole waves, and the last 200 bytes belong to none.
    perWave->intValue = 100;
    Trigger(splitter, 0);
    ASSERT_NE(Views(), nullptr);
    ASSERT_EQ(Views()->size(), 2u);
    // Equal addresses prove that the view points into the source data and is no copy.
    EXPECT_EQ((*Views())[1]->GetData(), data.data() + 400);
    EXPECT_EQ((*Views())[1]->GetSize(), 400u);
    // The views are mono even though the source block is stereo.
    EXPECT_EQ((*Views())[1]->GetChannelLayout(), 1);
    perWave->intValue = 0;
    Trigger(splitter, 1);
    EXPECT_EQ(Views(), nullptr);
}

// Each wave is a block record of its own: a block of 1 GiB cut into waves of one sample would
// make 2^28 of them, gigabytes. Past 2^20 waves the array is empty and the log says why.
TEST_F(MemSplitTest, WavesPastTheViewsBoundMakeNone)
{
    std::vector<uint8_t> data(size_t(4) << 20);
    perWave->intValue = 1;
    // The second size is the smallest that must fail: 4 MiB hold 2^20 floats, and four more bytes
    // make one wave too many.
    for (const uint32_t size : {uint32_t(1) << 30, (uint32_t(4) << 20) + 4})
    {
        // The views never read the data: the block may state more than it holds.
        CMemBlock block(data.data(), size, 1);
        source->block = &block;
        EXPECT_EXIT(
            {
                LimitAddressSpaceGrowth(size_t(512) << 20);
                CapturedLog log;
                Trigger(splitter, 0);
                std::_Exit(Views() == nullptr && log.Count("Memory to array") == 1 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << size;
        // The block ends with this pass of the loop, so the source must not go on pointing at it.
        source->block = nullptr;
    }
    CMemBlock block(data.data(), uint32_t(data.size()), 1);
    source->block = &block;
    Trigger(splitter, 0);
    ASSERT_NE(Views(), nullptr);
    // Exactly 2^20 waves are still allowed.
    EXPECT_EQ(Views()->size(), kMostMemViews);
    // The views are dropped by a rebuild without a source while the block and its data still
    // exist.
    source->block = nullptr;
    Trigger(splitter, 0);
}

TEST_F(MemSplitTest, ADeletedSourceEmptiesTheArrayAndThePick)
{
    std::vector<uint8_t> data(800);
    auto block = std::make_unique<CMemBlock>(data.data(), 800, 1);
    source->block = block.get();
    perWave->intValue = 50;
    Trigger(splitter, 0);
    // 50 floats are 200 bytes, so the 800 bytes make four waves and index 3 begins at byte 600.
    index->intValue = 3;
    Trigger(picker, 2);
    ASSERT_NE(ReadAsOwner([&] { return picker->R2L_GetMem(0, 0); }), nullptr);
    EXPECT_EQ(ReadAsOwner([&] { return picker->R2L_GetMem(0, 0); })->GetData(), data.data() + 600);
    RecordingInst* watcher = Watch(splitter);
    // Deleting the block must by itself reach the splitter and through it the picker. No input is
    // triggered, and none is sent on.
    block.reset();
    source->block = nullptr;
    EXPECT_EQ(Views(), nullptr);
    EXPECT_EQ(ReadAsOwner([&] { return picker->R2L_GetMem(0, 0); }), nullptr);
    EXPECT_TRUE(watcher->triggers.empty());
    // The next rebuild never touches the deleted block.
    Trigger(splitter, 0);
    EXPECT_EQ(Views(), nullptr);
}

TEST_F(MemSplitTest, ARebuildAnnouncesNewViewsBeforeDeletingOldOnes)
{
    std::vector<uint8_t> data(16);
    CMemBlock block(data.data(), 16, 1);
    source->block = &block;
    perWave->intValue = 2;
    Trigger(splitter, 0);
    MemProbe probe(schematic.root);
    probe.Hold((*Views())[0]);
    probe.Hold((*Views())[1]);
    RecordingInst* watcher = Watch(splitter);
    // The start value 99 would remain if no trigger came at all, so the 0 below proves both the
    // trigger and its place before the deletions.
    size_t deletedAtTrigger = 99;
    watcher->onTrigger = [&](int32_t, int) { deletedAtTrigger = probe.log.size(); };
    Trigger(splitter, 0);
    EXPECT_EQ(deletedAtTrigger, 0u);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"deleted B1", "deleted B2"}));
}

TEST_F(MemSplitTest, PickerOutsideTheArrayGivesNullAndTriggers)
{
    std::vector<uint8_t> data(8);
    CMemBlock block(data.data(), 8, 1);
    source->block = &block;
    perWave->intValue = 1;
    Trigger(splitter, 0);
    RecordingInst* watcher = Watch(picker);
    // There are two views, so -1 and 2 are the nearest indices outside. The picker answers null
    // and still announces both outputs, unlike setting a wave outside the slots.
    for (int32_t at : {-1, 2})
    {
        index->intValue = at;
        Trigger(picker, 2);
        EXPECT_EQ(ReadAsOwner([&] { return picker->R2L_GetMem(0, 0); }), nullptr) << at;
    }
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(MemSplitTest, ADestroyedPickerIsNotCalled)
{
    std::vector<uint8_t> data(8);
    auto block = std::make_unique<CMemBlock>(data.data(), 8, 1);
    // Made by hand and not by Add, because the test deletes this picker itself before the
    // schematic ends.
    auto* lonePicker = new CInstMemArrayGetAt(schematic.root, {0, 0});
    auto* arrayMem = new MemSource(schematic.root, kCtMemArray);
    arrayMem->array = {block.get()};
    schematic.root->m_content->AddComponent(arrayMem);
    schematic.root->m_content->AddComponent(lonePicker);
    CLink* link = schematic.Link(arrayMem, 0, lonePicker, 0);
    Trigger(lonePicker, 2);
    EXPECT_EQ(ReadAsOwner([&] { return lonePicker->R2L_GetMem(0, 0); }), block.get());
    // The picker has registered with the block it holds, which is how it learns of the block's
    // deletion.
    EXPECT_EQ(block->GetDependants().size(), 1u);
    // The order matters: the link goes first, then the component leaves its container, and only
    // then is it deleted.
    link->Delete();
    schematic.root->m_content->RemoveComponent(lonePicker);
    delete lonePicker;
    // The destructor has to take the picker off the list. Otherwise deleting the block on the next
    // line would call an object that no longer exists.
    EXPECT_TRUE(block->GetDependants().empty());
    block.reset();
}

TEST_F(MemArraySetAtTest, AnotherThreadKeepsTheWavesItWasAnsweredWhileTheOwnerFreesThem)
{
    TestWave first({1, 2, 3, 4}, 1);
    TestWave second({5, 6}, 1);
    SetMono(true);
    Resize(2);
    Set(1, &first.block);
    // A thread that does not hold the audio mutex (a host's or a script's) reads the array.
    CInst::MemArray* read = nullptr;
    // Joining at once means that the answer must outlive the thread that asked, and that the
    // changes below do not race with the read.
    std::thread([&] { read = component->R2L_GetMemArray(component->NewPassId(), 0); }).join();
    // The owner replaces the wave, then frees every slot.
    Set(1, &second.block);
    Resize(0);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0], nullptr);
    // The answer holds the samples of the first wave, although the owner has since replaced that
    // wave and freed its slots.
    EXPECT_EQ(BlockSamples((*read)[1]), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ((*read)[1]->GetChannelLayout(), 1);
}

TEST_F(MemArraySetAtTest, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    TestWave monoWave({1, 2, 3, 4}, 1);
    Resize(1);
    Set(0, &monoWave.block);
    // The first function reads, the second changes what is read. All the outputs go into one text,
    // so a single comparison would show a mixture of old and new ones. The switch to mono changes
    // the samples from doubled to single ones and the channel number from 2 to 1.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth,
        {[this]
         {
             CInst::MemArray* waves = component->R2L_GetMemArray(component->NewPassId(), 0);
             std::string text = component->R2L_GetString(component->NewPassId(), 0) +
                                ArrayText(component->R2L_GetIntArray(component->NewPassId(), 1)) +
                                std::to_string(component->R2L_GetInt(component->NewPassId(), 2));
             if (waves != nullptr)
                 for (const CMemBlock* wave : *waves)
                     for (float sample : BlockSamples(wave))
                         text += " " + std::to_string(sample);
             return text;
         },
         [this] { SetMono(true); }});
}

TEST_F(MemSplitTest, AnotherThreadKeepsTheViewsItWasAnsweredWhenTheSourceGoes)
{
    // The floats are held by pointer so that the test can free them before it reads the answers.
    auto data = std::make_unique<std::vector<float>>(std::vector<float>{1, 2, 3, 4, 5, 6});
    // 24 bytes are six floats, which makes three waves of two. The picker takes the second, {3,
    // 4}.
    auto block = std::make_unique<CMemBlock>(data->data(), 24, 1);
    source->block = block.get();
    perWave->intValue = 2;
    Trigger(splitter, 0);
    index->intValue = 1;
    Trigger(picker, 2);
    CInst::MemArray* views = nullptr;
    CMemBlock* picked = nullptr;
    std::thread(
        [&]
        {
            views = splitter->R2L_GetMemArray(splitter->NewPassId(), 0);
            picked = picker->R2L_GetMem(picker->NewPassId(), 0);
        })
        .join();
    // The source goes, and its memory with it.
    block.reset();
    data.reset();
    source->block = nullptr;
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->size(), 3u);
    // The owner's views point into the source data, which is gone by now, so the answers to the
    // thread must have samples of their own.
    EXPECT_EQ(BlockSamples((*views)[2]), (std::vector<float>{5, 6}));
    EXPECT_EQ(BlockSamples(picked), (std::vector<float>{3, 4}));
}
