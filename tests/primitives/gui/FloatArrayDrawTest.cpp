/*
 * Drives a float-array component through its inputs and checks the stored array and whether its
 * output fired. The fixture links value sources to the inputs and a recording watcher to the
 * output. The helpers set the source values first and then send the trigger that makes the
 * component read them, so a changed source alone has no effect. Strokes carry state from one apply
 * to the next until an apply with the button up ends them. The last test resizes and draws while a
 * second thread reads the array.
 */
#include "FrontPanelBench.h"

#include "engine/AudioEngineLock.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/gui/InstFloatArrayDraw.h"

#include <atomic>
#include <thread>

namespace float_array_draw_test
{

class FloatArrayDraw : public FrontPanelBench
{
protected:
    FloatArrayDraw()
    {
        // Input 4 gets no source: Apply only sends a trigger there, and the component then reads
        // inputs 1 to 3.
        draw = static_cast<CInstFloatArrayDraw*>(Make(CInstFloatArrayDraw::kTypeId));
        size = Feed(draw, 0, I(0));
        index = Feed(draw, 1, I(0));
        value = Feed(draw, 2, F(0));
        pressed = Feed(draw, 3, B(false));
        replacement = Feed(draw, 5, FA({}));
        watcher = Watch(draw);
    }
    // Sets the length; whether the output fired.
    bool Resize(int32_t length)
    {
        size->value.i = length;
        // The watcher keeps every trigger since it was attached, so only the difference across
        // this call tells whether the output fired.
        const size_t before = watcher->triggers.size();
        draw->L2R_TriggerId(draw->NewPassId(), 0);
        return watcher->triggers.size() != before;
    }
    // One apply; whether the output fired.
    bool Apply(bool down, int32_t at, float v)
    {
        pressed->value.b = down;
        index->value.i = at;
        value->value.f = v;
        const size_t before = watcher->triggers.size();
        draw->L2R_TriggerId(draw->NewPassId(), 4);
        return watcher->triggers.size() != before;
    }

    CInstFloatArrayDraw* draw;
    ValueSource* size;
    ValueSource* index;
    ValueSource* value;
    ValueSource* pressed;
    ValueSource* replacement;
    RecordingInst* watcher;
};

TEST_F(FloatArrayDraw, SizeGrowsWithZerosAndShrinksFromTheEnd)
{
    EXPECT_TRUE(Resize(4));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 0, 0, 0}));
    // Asking for the length the array already has is no change, so the output stays quiet.
    EXPECT_FALSE(Resize(4));
    draw->m_array = {1, 2, 3, 4};
    EXPECT_TRUE(Resize(2));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{1, 2}));
    // A negative size leaves no elements.
    EXPECT_TRUE(Resize(-3));
    EXPECT_TRUE(draw->m_array.empty());
    // Both -3 and -1 mean length 0, so the second one changes nothing.
    EXPECT_FALSE(Resize(-1));
}

// A size past what an array holds changes nothing, as it does for the other array components.
TEST_F(FloatArrayDraw, SizesPastTheArrayBoundChangeNothing)
{
    draw->m_array = {1, 2, 3};
    for (int32_t length : {int32_t(kMaxArrayElements) + 1, INT32_MAX})
    {
        EXPECT_FALSE(Resize(length)) << length;
        EXPECT_EQ(draw->m_array, (CInst::FloatArray{1, 2, 3})) << length;
    }
}

TEST_F(FloatArrayDraw, StrokesInterpolateUpToTheNewPoint)
{
    Resize(5);
    draw->m_array = {9, 9, 9, 9, 9};
    EXPECT_TRUE(Apply(true, 0, 0));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 9, 9, 9, 9}));
    // The stroke runs from (0, 0) to (4, 4) and writes indexes 0 to 3 with 0, 1, 2, 3. The end
    // point itself stays 9 until the next apply.
    EXPECT_TRUE(Apply(true, 4, 4));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 1, 2, 3, 9}));
    EXPECT_TRUE(Apply(true, 4, 4));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 1, 2, 3, 4}));
    // Backwards: from 4 down to (not including) 2.
    EXPECT_TRUE(Apply(true, 2, 0));
    // From (4, 4) to (2, 0) the value falls by 2 per index: element 4 gets 4, element 3 gets 2,
    // and element 2 keeps its earlier 2.
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 1, 2, 2, 4}));
    // The release ends the stroke; the next applies change nothing.
    EXPECT_FALSE(Apply(false, 0, 7));
    EXPECT_FALSE(Apply(false, 1, 7));
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{0, 1, 2, 2, 4}));
}

TEST_F(FloatArrayDraw, IndexesAreClampedToTheArray)
{
    struct Case
    {
        int32_t index;
        CInst::FloatArray expected;
    };
    // In five elements, index 9 becomes 4 and index -3 becomes 0.
    const Case cases[] = {{9, {0, 0, 0, 0, 5}}, {-3, {5, 0, 0, 0, 0}}, {2, {0, 0, 5, 0, 0}}};
    for (const Case& c : cases)
    {
        draw->m_array.assign(5, 0);
        // The release ends the previous case's stroke; without it this apply would interpolate
        // from that case's point.
        Apply(false, 0, 0);
        Apply(true, c.index, 5);
        EXPECT_EQ(draw->m_array, c.expected) << c.index;
    }
}

TEST_F(FloatArrayDraw, EmptyArrayAndUnchangedValuesFireNothing)
{
    EXPECT_FALSE(Apply(true, 0, 1));
    EXPECT_TRUE(draw->m_array.empty());
    Apply(false, 0, 0);
    Resize(3);
    EXPECT_TRUE(Apply(true, 1, 0.5f));
    // The element already holds 0.5, so this apply changes nothing and does not fire.
    EXPECT_FALSE(Apply(true, 1, 0.5f));
    // Other inputs' triggers do nothing by themselves.
    const size_t before = watcher->triggers.size();
    for (int input : {1, 2, 3})
        draw->L2R_TriggerId(draw->NewPassId(), input);
    EXPECT_EQ(watcher->triggers.size(), before);
}

TEST_F(FloatArrayDraw, ReplacementIsCutOrPaddedToTheLengthSilently)
{
    Resize(4);
    replacement->value.fa = {1, 2};
    const size_t before = watcher->triggers.size();
    draw->L2R_TriggerId(draw->NewPassId(), 5);
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{1, 2, 0, 0}));
    replacement->value.fa = {5, 6, 7, 8, 9};
    draw->L2R_TriggerId(draw->NewPassId(), 5);
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{5, 6, 7, 8}));
    // An empty replacement is ignored; it is not padded to four zeros.
    replacement->value.fa = {};
    draw->L2R_TriggerId(draw->NewPassId(), 5);
    EXPECT_EQ(draw->m_array, (CInst::FloatArray{5, 6, 7, 8}));
    EXPECT_EQ(watcher->triggers.size(), before);
}

TEST_F(FloatArrayDraw, TheArrayIsSavedAndLoaded)
{
    draw->m_array = {1.5f, -2, 3};
    const std::vector<uint8_t> bytes = SaveData(draw);
    EXPECT_EQ(bytes.size(), 16u);
    auto* loaded = static_cast<CInstFloatArrayDraw*>(Make(CInstFloatArrayDraw::kTypeId));
    LoadData(loaded, bytes, 200);
    EXPECT_EQ(loaded->m_array, draw->m_array);
    EXPECT_EQ(*loaded->R2L_GetFloatArray(0, 3), draw->m_array);
}

TEST_F(FloatArrayDraw, TheAudioThreadReadsTheArrayWhileStrokesAndSizesChangeIt)
{
    // The audio thread reads the array in blocks of its own, holding the audio mutex as a
    // host's block does, while the GUI thread resizes it and draws into it.
    constexpr int kRounds = 4000;
    std::atomic<bool> audioDone{false};
    float sum = 0;
    std::thread audio(
        [&]()
        {
            for (int block = 0; block < kRounds; ++block)
            {
                // The getter returns a pointer to the array, so the lock has to cover the whole
                // loop over the elements and not just the call.
                AudioEngineGuard lock;
                for (float element : *draw->R2L_GetFloatArray(block, 0))
                    sum += element;
            }
            audioDone = true;
        });
    // Runs on past kRounds until the reader is done, so changes go on for as long as there are
    // reads.
    for (int round = 0; round < kRounds || !audioDone; ++round)
    {
        // The length alternates between 64 and 1. In odd rounds the apply's index is therefore
        // clamped to 0.
        Resize(round % 2 == 0 ? 64 : 1);
        Apply(true, round % 64, float(round));
        Apply(false, 0, 0);
    }
    audio.join();
    EXPECT_GE(sum, 0.0f);
}

} // namespace float_array_draw_test
