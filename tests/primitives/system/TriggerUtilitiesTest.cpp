/*
 * Checks three components that handle triggers: one passes on a fraction of them, one delivers
 * them from another thread, and one outputs the number of the input a trigger came in on. The
 * tests send triggers straight into L2R_TriggerId and read what a watching RecordingInst on the
 * outputs received. The thread tests steer the timing with a gate or by holding the GUI mutex, so
 * that they need no sleeps. The index tests change links through the notifying helpers, because
 * the number of inputs follows the links, and then check how that number is stored and loaded.
 */
#include "primitives/flow/MathsBench.h"
#include "support/ComponentFixture.h"

#include "platform/sys/GuiThread.h"
#include "primitives/system/InstTriggerDiv.h"
#include "primitives/system/InstTriggerThread.h"
#include "primitives/system/InstTriggerToIndex.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace trigger_utilities_test
{

class TriggerUtilities : public ComponentFixture
{
protected:
    // A trigger source linked to the input as the editor links.
    CLink* LinkTrigger(CInst* component, int input)
    {
        RecordingInst* source = schematic.Add(0, 1, kCtTrigger);
        return LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
    }
    static std::vector<bool> Linked(CInst* component)
    {
        std::vector<bool> linked;
        for (CConnectorIn* input : component->m_inputs)
            linked.push_back(input->HasLinks());
        return linked;
    }
};

// Divider ----------------------------------------------------------------------------------------

TEST_F(TriggerUtilities, TheDividerPassesEveryNthTrigger)
{
    auto* divider = Add<CInstTriggerDiv>();
    RecordingInst* divisor = Source(divider, 1, kCtInt);
    divisor->intValue = 3;
    // A trigger on input 1 makes the divider read the divisor; it comes before the watcher so that
    // nothing from it is recorded.
    divider->L2R_TriggerId(1, 1);
    RecordingInst* watcher = Watch(divider);
    std::vector<int32_t> passed;
    for (int32_t pass = 10; pass < 17; ++pass)
        divider->L2R_TriggerId(pass, 0);
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        passed.push_back(delivery.passId);
    // Passes 10 to 16 are seven triggers: the third is 12, the sixth is 15, and 16 only starts the
    // next group.
    EXPECT_EQ(passed, (std::vector<int32_t>{12, 15}));
}

TEST_F(TriggerUtilities, ANewDivisorRestartsTheCount)
{
    auto* divider = Add<CInstTriggerDiv>();
    RecordingInst* divisor = Source(divider, 1, kCtInt);
    divisor->intValue = 3;
    divider->UpdateOutputs();
    RecordingInst* watcher = Watch(divider);
    // This first trigger counts one of three. If that count outlived the new divisor 2, the
    // trigger of pass 3 would be the second and would pass; since the count restarts, pass 3 is
    // the first and pass 4 the second.
    divider->L2R_TriggerId(1, 0);
    divisor->intValue = 2;
    divider->L2R_TriggerId(2, 1);
    divider->L2R_TriggerId(3, 0);
    EXPECT_TRUE(watcher->triggers.empty());
    divider->L2R_TriggerId(4, 0);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(TriggerUtilities, TheDividerReadsItsDivisorWhenItsLinksChange)
{
    auto* divider = Add<CInstTriggerDiv>();
    RecordingInst* watcher = Watch(divider);
    RecordingInst* divisor = schematic.Add(0, 1, kCtInt);
    divisor->intValue = 2;
    // Neither a trigger nor UpdateOutputs follows, so the divisor 2 can only have been read
    // through the notice of the link.
    CLink* link = LinkNotified(schematic.root, divisor->GetOutput(0), divider->GetInput(1));
    EXPECT_EQ(divider->m_divisor, 2);
    EXPECT_TRUE(divider->IsInputLinked(1));
    EXPECT_FALSE(divider->IsInputLinked(0));
    UnlinkNotified(link);
    // Unlinked reads 0: every trigger passes.
    EXPECT_EQ(divider->m_divisor, 0);
    divider->L2R_TriggerId(5, 0);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

// Thread -----------------------------------------------------------------------------------------

TEST_F(TriggerUtilities, TheThreadComponentDeliversOnAnotherThread)
{
    auto* relay = Add<CInstTriggerThread>();
    RecordingInst* watcher = Watch(relay);
    std::mutex mutex;
    std::condition_variable arrived;
    std::thread::id deliveredOn;
    watcher->onTrigger = [&](int32_t, int)
    {
        // This runs on the delivering thread, so the id is written under the mutex that the
        // waiting test holds when it looks at it.
        std::lock_guard lock(mutex);
        deliveredOn = std::this_thread::get_id();
        arrived.notify_all();
    };
    relay->L2R_TriggerId(3, 0);
    std::unique_lock lock(mutex);
    // A default thread id stands for no thread. Testing for it ends the wait also when the
    // delivery came before the wait began, and ignores spurious wakeups.
    arrived.wait(lock, [&] { return deliveredOn != std::thread::id(); });
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
}

// Out of the module's list (the destructor takes the links), then destroyed.
void DestroyComponent(CInstCustom* root, CInst* component)
{
    std::vector<CInst*>& components = root->m_content->m_components;
    // The component must be in the list: erasing at the end iterator is undefined.
    components.erase(std::find(components.begin(), components.end(), component));
    delete component;
}

TEST_F(TriggerUtilities, DestroyingTheThreadComponentWaitsForTheDeliveryUnderWay)
{
    auto* relay = Add<CInstTriggerThread>();
    RecordingInst* watcher = Watch(relay);
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    int delivered = 0;
    // The delivery waits inside until the test opens the gate.
    watcher->onTrigger = [&](int32_t, int)
    {
        // A unique_lock is needed because the wait lets go of the mutex, which the opener must
        // take to set the gate.
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        ++delivered;
    };
    relay->L2R_TriggerId(1, 0);
    {
        std::unique_lock lock(mutex);
        // Destruction may start only once the delivery is inside the watcher; earlier, the thread
        // could still give up and deliver nothing.
        changed.wait(lock, [&] { return entered; });
    }
    // The gate needs a thread of its own, started before the destruction: the destructor waits for
    // the delivery, so this thread could not open the gate after entering it.
    std::thread opener(
        [&]
        {
            std::lock_guard lock(mutex);
            open = true;
            changed.notify_all();
        });
    DestroyComponent(schematic.root, relay);
    {
        std::lock_guard lock(mutex);
        // The count is raised after the gate, so 1 here means that the destructor returned only
        // after the delivery had passed it.
        EXPECT_EQ(delivered, 1);
    }
    opener.join();
}

// Threads still waiting for the GUI lock when the component goes give up without delivering.
TEST_F(TriggerUtilities, QueuedThreadsOfADestroyedComponentGiveUp)
{
    auto* relay = Add<CInstTriggerThread>();
    RecordingInst* watcher = Watch(relay);
    std::atomic<int> delivered{0};
    watcher->onTrigger = [&](int32_t, int) { ++delivered; };
    {
        // While this thread holds the GUI mutex none of the three relay threads can deliver. The
        // component is destroyed inside the same scope, so its destructor has to end them without
        // their ever getting the lock.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        for (int i = 0; i < 3; ++i)
            relay->L2R_TriggerId(i, 0);
        EXPECT_EQ(relay->CountRunningThreads(), 3);
        DestroyComponent(schematic.root, relay);
    }
    EXPECT_EQ(delivered.load(), 0);
}

// Trigger to index -------------------------------------------------------------------------------

TEST_F(TriggerUtilities, LinkingTheFreeInputAddsAnother)
{
    auto* index = Add<CInstTriggerToIndex>();
    ASSERT_EQ(index->m_inputs.size(), 1u);
    LinkTrigger(index, 0);
    EXPECT_EQ(Linked(index), (std::vector<bool>{true, false}));
    LinkTrigger(index, 1);
    EXPECT_EQ(Linked(index), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(index->m_inputs[2]->m_index, 2);
    EXPECT_EQ(index->m_inputs[2]->GetType(), kCtTrigger);
}

TEST_F(TriggerUtilities, UnlinkingTrimsToOneFreeInputAfterTheLastLinked)
{
    auto* index = Add<CInstTriggerToIndex>();
    std::vector<CLink*> links;
    for (int input = 0; input < 3; ++input)
        links.push_back(LinkTrigger(index, input));
    ASSERT_EQ(index->m_inputs.size(), 4u);
    // Inputs 0 to 2 are linked and 3 is free. Without the link on 2 there would be two free inputs
    // at the end, so one goes and three remain.
    UnlinkNotified(links[2]);
    EXPECT_EQ(Linked(index), (std::vector<bool>{true, true, false}));

    // With inputs 0 to 3 linked, unlinking input 2 keeps everything up to input 3.
    links[2] = LinkTrigger(index, 2);
    LinkTrigger(index, 3);
    ASSERT_EQ(index->m_inputs.size(), 5u);
    UnlinkNotified(links[2]);
    // Input 2 stays as a gap, because removing it would renumber the linked input 3 and change the
    // index it outputs.
    EXPECT_EQ(Linked(index), (std::vector<bool>{true, true, false, true, false}));
}

TEST_F(TriggerUtilities, APooledInputWithLinksComesBack)
{
    auto* index = Add<CInstTriggerToIndex>();
    LinkTrigger(index, 0);
    CLink* second = LinkTrigger(index, 1);
    UnlinkNotified(second);
    ASSERT_EQ(index->m_inputs.size(), 2u);
    // Two links made three inputs. Unlinking input 1 left it as the free one, and input 2 went to
    // the pool instead of being destroyed, so pointers to it stay good.
    ASSERT_EQ(index->m_spareInputs.size(), 1u);
    // An undo puts the link back on the connector that now waits in the pool.
    CConnectorIn* pooled = index->m_spareInputs.back();
    RecordingInst* source = schematic.Add(0, 1, kCtTrigger);
    CLink* restored = schematic.root->AddLink(source->GetOutput(0), pooled);
    (void)restored;
    // The link was made with plain AddLink, so the inputs are settled by hand here. The pooled
    // connector returns at its old place 2, after the free input 1, and a new free input 3 follows
    // it.
    index->EnsureSpareInput();
    index->RemoveTrailingInputs();
    EXPECT_EQ(Linked(index), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(index->m_inputs[2], pooled);
    EXPECT_EQ(pooled->m_index, 2);
}

TEST_F(TriggerUtilities, ATriggerOutputsTheIndexOfItsInput)
{
    auto* index = Add<CInstTriggerToIndex>();
    RecordingInst* watcher = Watch(index);
    index->L2R_TriggerId(21, 2);
    EXPECT_EQ(index->R2L_GetInt(22, 0), 2);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 21);
}

// One stored form of the input count, with the number of inputs expected after loading it. The
// version is not part of the bytes; it is handed to LoadData beside them.
struct IndexLoadCase
{
    int version;
    std::vector<int32_t> words; // after an optional leading byte
    bool leadingByte;
    size_t inputs;
};

// Lays out the optional leading byte and then four bytes for each word. The byte is written as
// uint8_t because a plain 1 would be an int and take the overload for a wider type.
std::vector<uint8_t> Stream(const IndexLoadCase& c)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    if (c.leadingByte)
        archive << uint8_t{1};
    for (int32_t word : c.words)
        archive << word;
    return file.Detach();
}

TEST_F(TriggerUtilities, TheInputCountLoadsFromEachStreamForm)
{
    // The pairs 148 and 147, and 128 and 127, sit on both sides of a change of form. From 148 the
    // count is the only word, from 128 to 147 it is the middle word after a leading byte, and in
    // 127 it is the first of three. The 99s fill the words that must not affect the count. A
    // stored 2 gives 3 inputs in version 147 but 4 in version 127.
    const IndexLoadCase cases[] = {
        {170, {3}, false, 4},        {148, {0}, false, 1},         {147, {99, 2, 99}, true, 3},
        {128, {99, 0, 99}, true, 1}, {127, {2, 99, 99}, false, 4},
    };
    for (const IndexLoadCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        auto* index = Add<CInstTriggerToIndex>();
        const std::vector<uint8_t> bytes = Stream(c);
        LoadData(index, bytes, c.version);
        EXPECT_EQ(index->m_inputs.size(), c.inputs);
        for (size_t i = 0; i < index->m_inputs.size(); ++i)
            EXPECT_EQ(index->m_inputs[i]->m_index, int(i));
    }
}

// Damaged counts of every stream form are refused, also where the oldest form adds its free
// input to the stored count.
TEST_F(TriggerUtilities, DamagedInputCountsAreRefused)
{
    // The expected number of inputs is not looked at here, since each load throws. In version 127
    // the count 0x7FFFFFFF would overflow a 32-bit integer when the free input is added, so the
    // check cannot wait for the sum.
    const IndexLoadCase cases[] = {
        {170, {-1}, false, 0},
        {147, {99, -5, 99}, true, 0},
        {127, {0x7FFFFFFF, 99, 99}, false, 0},
        {127, {-3, 99, 99}, false, 0},
    };
    for (const IndexLoadCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        auto* index = Add<CInstTriggerToIndex>();
        EXPECT_THROW(LoadData(index, Stream(c), c.version), platform::ArchiveException);
    }
}

TEST_F(TriggerUtilities, ThreeLinkedInputsSaveThreeAndLoadFour)
{
    auto* index = Add<CInstTriggerToIndex>();
    for (int input = 0; input < 3; ++input)
        LinkTrigger(index, input);
    const std::vector<uint8_t> stored = SaveData(index);
    // There are four inputs, but the free one at the end is not counted: 3 is stored, low byte
    // first.
    EXPECT_EQ(stored, (std::vector<uint8_t>{3, 0, 0, 0}));
    auto* reloaded = Add<CInstTriggerToIndex>();
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->m_inputs.size(), 4u);
    // The reloaded component has no links and still stores 3, so the count comes from its inputs
    // and not from the linked ones.
    EXPECT_EQ(SaveData(reloaded), stored);
}

TEST_F(TriggerUtilities, AnImpossibleInputCountIsRefused)
{
    auto* index = Add<CInstTriggerToIndex>();
    // The bytes are 0x7FFFFFFF, low byte first, the largest positive 32-bit count.
    EXPECT_THROW(LoadData(index, {0xFF, 0xFF, 0xFF, 0x7F}, 170), platform::ArchiveException);
}

} // namespace trigger_utilities_test
