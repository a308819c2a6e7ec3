// What a paint (a thread holding the engine's drawing mutex) reads of the array and switch
// components while their owner, the holder of the audio mutex, changes them: never the live
// value. While another thread holds the audio mutex a paint answers what an earlier paint took,
// without waiting; once the mutex is free it takes the new value. Another thread's answer stays
// whole while the owner changes the value. A paint computes nothing a trigger would: a rotate
// loaded from an old file computes at the first request of another thread.

#include "ArrayBench.h"
#include "primitives/flow/InstAllArrayGet.h"
#include "primitives/flow/InstAllArrayHistory.h"
#include "primitives/flow/InstAllArrayQueue.h"
#include "primitives/flow/InstAllArrayReshape.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace
{

std::string ArrayText(const CInst::IntArray* array)
{
    if (array == nullptr)
        return "none";
    std::string text;
    for (int32_t value : *array)
        text += std::to_string(value) + " ";
    return text;
}

// A component whose value one trigger sets from the value its inputs give: the inputs, the
// trigger, and what a request reads (as text).
struct PaintCase
{
    const char* name;
    int typeId;
    // Gives the inputs the value v and fires the trigger that takes it.
    void (*take)(ArrayBench& bench, int32_t v);
    std::string (*read)(CInst& component);
};

CInst::IntArray FilledInts(int32_t v)
{
    return CInst::IntArray(size_t(v), v);
}

// The fixed size and the section: an array of v elements v, then the first v of them.
void TakeSizeFromStart(ArrayBench& bench, int32_t v)
{
    bench.Feed(0, IA(FilledInts(v)));
    bench.Feed(1, I(v));
    bench.Feed(2, I(0));
    bench.Fire(3);
}

const PaintCase kPaintCases[] = {
    {"FixedSize", CInstAllArrayFixedSize::kTypeId, TakeSizeFromStart,
     [](CInst& c)
     { return ArrayText(c.R2L_GetIntArray(c.NewPassId(), 0)) + c.R2L_GetString(1, 0); }},
    {"Section", CInstAllArraySection::kTypeId, TakeSizeFromStart,
     [](CInst& c) { return ArrayText(c.R2L_GetIntArray(c.NewPassId(), 0)); }},
    {"Queue", CInstAllArrayQueue::kTypeId,
     [](ArrayBench& bench, int32_t v)
     {
         bench.Feed(0, I(v));
         bench.Feed(4, IA(FilledInts(v)));
         bench.Fire(4);
     },
     [](CInst& c)
     {
         return ArrayText(c.R2L_GetIntArray(c.NewPassId(), 2)) +
                std::to_string(c.R2L_GetInt(1, 0)) + "/" + std::to_string(c.R2L_GetInt(1, 1)) +
                c.R2L_GetString(1, 2);
     }},
    {"HistoryOldestFirst", CInstAllArrayHistory::kTypeId,
     [](ArrayBench& bench, int32_t v)
     {
         bench.Feed(0, I(v));
         bench.Feed(1, I(v));
         bench.Feed(3, B(true));
         bench.Fire(0);
         bench.Fire(2);
     },
     [](CInst& c)
     { return ArrayText(c.R2L_GetIntArray(c.NewPassId(), 0)) + c.R2L_GetString(1, 0); }},
    {"Get", CInstAllArrayGet::kTypeId,
     [](ArrayBench& bench, int32_t v)
     {
         bench.Feed(0, IA(FilledInts(v)));
         bench.Feed(1, I(0));
         bench.Fire(2);
     },
     [](CInst& c) { return std::to_string(c.R2L_GetInt(c.NewPassId(), 0)); }},
    {"SampleAndHold", CInstAllTSwitch::kTypeId,
     [](ArrayBench& bench, int32_t v)
     {
         bench.Feed(0, IA(FilledInts(v)));
         bench.Fire(1);
     },
     [](CInst& c) { return ArrayText(c.R2L_GetIntArray(c.NewPassId(), 0)); }},
};

class PaintReads : public ::testing::TestWithParam<PaintCase>
{
protected:
    std::string Paint()
    {
        std::lock_guard paint(bench.schematic.synth.m_redrawMutex);
        return GetParam().read(*bench.component);
    }
    // As a paint on a thread of its own, while another thread holds the audio mutex: what it
    // read, after it finished without waiting for the mutex.
    std::string PaintWhileTheAudioMutexIsHeld()
    {
        std::optional<OtherThreadLock<AudioEngineMutex>> block(std::in_place,
                                                               GetAudioEngineMutex());
        std::future<std::string> paint = std::async(std::launch::async, [&] { return Paint(); });
        EXPECT_EQ(paint.wait_for(std::chrono::minutes(1)), std::future_status::ready)
            << "the paint waited for the audio mutex";
        block.reset();
        return paint.get();
    }

    ArrayBench bench{GetParam().typeId};
};

} // namespace

TEST_P(PaintReads, APaintAnswersItsEarlierCopyWhileTheOwnerHoldsTheAudioMutex)
{
    GetParam().take(bench, 2);
    const std::string two = Paint();
    GetParam().take(bench, 5);
    const std::string five = GetParam().read(*bench.component);
    ASSERT_NE(two, five);
    EXPECT_EQ(PaintWhileTheAudioMutexIsHeld(), two)
        << "the paint read the owner's value without the audio mutex";
    // Once the mutex is free a paint takes the new value; a pass of another thread may still
    // hold the mutex for a moment, and then the paint rightly answers its earlier copy (of some
    // of the outputs it reads).
    EXPECT_EQ(ReadUntilEqual([this] { return Paint(); }, five), five);
    // Another thread's answer stays whole while the owner changes the value.
    std::string other;
    const CInst::IntArray* answer = nullptr;
    std::thread reader(
        [&]
        {
            other = GetParam().read(*bench.component);
            answer = bench.component->R2L_GetIntArray(
                bench.component->NewPassId(),
                bench.component->GetTypeId() == CInstAllArrayQueue::kTypeId ? 2 : 0);
        });
    reader.join();
    EXPECT_EQ(other, five);
    const std::string held = ArrayText(answer);
    GetParam().take(bench, 3);
    EXPECT_EQ(ArrayText(answer), held);
}

INSTANTIATE_TEST_SUITE_P(Arrays, PaintReads, ::testing::ValuesIn(kPaintCases),
                         [](const ::testing::TestParamInfo<PaintCase>& info)
                         { return std::string(info.param.name); });

TEST(PaintReadsRotate, APaintOfARotateFromAnOldFileComputesNothing)
{
    ArrayBench bench(CInstAllArrayRotate::kTypeId);
    auto* rotate = static_cast<CInstAllArrayRotate*>(bench.component);
    bench.Feed(0, IA({1, 2, 3}));
    bench.Feed(1, I(1));
    // A stream of a version before the rotate saved its array holds nothing of it.
    platform::MemFile empty(std::vector<uint8_t>{});
    platform::Archive archive(empty, platform::Archive::kLoad);
    rotate->Load(archive, 160);
    ASSERT_TRUE(rotate->m_recomputeOnRequest);
    {
        std::lock_guard paint(bench.schematic.synth.m_redrawMutex);
        EXPECT_EQ(rotate->R2L_GetIntArray(rotate->NewPassId(), 0), nullptr);
    }
    EXPECT_TRUE(rotate->m_recomputeOnRequest);
    EXPECT_TRUE(bench.fired.empty());
    // The first request of another thread computes.
    EXPECT_EQ(ArrayText(rotate->R2L_GetIntArray(rotate->NewPassId(), 0)), "3 1 2 ");
}
