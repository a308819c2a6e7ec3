/*
 * Checks the components that build, split, centre and unite areas, first by value and then under
 * two threads. Table-driven tests link sources to a component's inputs, ask an output for its
 * answer and compare it with worked-out numbers, while the trigger test sends a trigger in and
 * looks at which outputs passed it on. The union tests use a bench that takes its inputs as typed
 * values, and also cover saved types. The last part feeds builders from a source whose value
 * depends on the asking thread, then lets an audio thread and a painting thread ask at the same
 * time, so an answer shared between them shows up as a wrong read.
 */
#include "GuiSource.h"
#include "primitives/flow/MathsBench.h"
#include "support/ComponentFixture.h"

#include "engine/AudioEngineLock.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstColorConvert.h"
#include "registry/FactoryTable.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace area_components_test
{

class AreaComponents : public ComponentFixture
{
protected:
    CInst* Make(int typeId) { return AddById(schematic, typeId); }
    // Each pair is an input index and its value. Inputs that are not listed stay unlinked, which
    // lets a test tell an unlinked input from one linked to zero.
    void Floats(CInst* component, std::initializer_list<std::pair<int, float>> inputs)
    {
        for (auto [input, value] : inputs)
            LinkSource(schematic, component, input, kCtFloat)->floatValue = value;
    }
    void Points(CInst* component, std::initializer_list<std::pair<int, platform::PointF>> inputs)
    {
        for (auto [input, value] : inputs)
            LinkSource(schematic, component, input, kCtPoint)->point = value;
    }
    // The source is linked even when the area is nullopt, so those cases test a linked input that
    // answers no area, not a missing link.
    CInst* WithArea(int typeId, std::optional<platform::RectF> area)
    {
        CInst* component = Make(typeId);
        LinkSource(schematic, component, 0, kCtArea)->area = area;
        return component;
    }
};

// One builder with the sources to link and the area it must answer. Inputs in neither list stay
// unlinked, so a row can also pin what the builder does without them.
struct BuiltAreaCase
{
    const char* name;
    int typeId;
    std::vector<std::pair<int, float>> floats;
    std::vector<std::pair<int, platform::PointF>> points;
    platform::RectF expected;
};

TEST_F(AreaComponents, BuildersMakeTheArea)
{
    // The points may come in either order: (10, 10) and (4, 6) give the smaller corner (4, 6) and
    // the size 6 by 4. Around a point, a lone width or height serves for both sides, so width 2 at
    // (5, 5) gives {4, 4, 2, 2}; with width 2 and height 4 the corner is (5 - 1, 5 - 2) = (4, 3).
    const BuiltAreaCase cases[] = {
        {"from floats",
         CInstAreaFromFloat::kTypeId,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
         {},
         {1, 2, 3, 4}},
        {"from floats unlinked", CInstAreaFromFloat::kTypeId, {{2, 5}}, {}, {0, 0, 5, 0}},
        {"from points",
         CInstAreaFromPoints::kTypeId,
         {},
         {{0, {10, 10}}, {1, {4, 6}}},
         {4, 6, 6, 4}},
        {"from points in order",
         CInstAreaFromPoints::kTypeId,
         {},
         {{0, {1, 2}}, {1, {4, 6}}},
         {1, 2, 3, 4}},
        {"around a point, width only",
         CInstAreaAroundPoint::kTypeId,
         {{1, 2}},
         {{0, {5, 5}}},
         {4, 4, 2, 2}},
        {"around a point, height only",
         CInstAreaAroundPoint::kTypeId,
         {{2, 4}},
         {{0, {5, 5}}},
         {3, 3, 4, 4}},
        {"around a point, both",
         CInstAreaAroundPoint::kTypeId,
         {{1, 2}, {2, 4}},
         {{0, {5, 5}}},
         {4, 3, 2, 4}},
    };
    for (const BuiltAreaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInst* component = Make(c.typeId);
        for (auto [input, value] : c.floats)
            LinkSource(schematic, component, input, kCtFloat)->floatValue = value;
        for (auto [input, value] : c.points)
            LinkSource(schematic, component, input, kCtPoint)->point = value;
        platform::RectF* area = component->R2L_GetArea(1, 0);
        // Must stop the test here on null, because the comparison and its message read through the
        // pointer.
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(*area, c.expected)
            << area->X << ", " << area->Y << ", " << area->Width << ", " << area->Height;
    }
}

TEST_F(AreaComponents, ToFloatAnswersEachField)
{
    CInst* split = WithArea(CInstAreaToFloat::kTypeId, platform::RectF{1, 2, 3, 4});
    EXPECT_EQ(split->R2L_GetFloat(1, 0), 1);
    EXPECT_EQ(split->R2L_GetFloat(1, 1), 2);
    EXPECT_EQ(split->R2L_GetFloat(1, 2), 3);
    EXPECT_EQ(split->R2L_GetFloat(1, 3), 4);
    // Without an area all four outputs answer 0 instead of failing.
    CInst* none = WithArea(CInstAreaToFloat::kTypeId, std::nullopt);
    for (int output = 0; output < 4; ++output)
        EXPECT_EQ(none->R2L_GetFloat(1, output), 0);
}

// An area, or none, and the point that one output must answer for it.
struct PointCase
{
    const char* name;
    int typeId;
    std::optional<platform::RectF> area;
    int output;
    platform::PointF expected;
};

TEST_F(AreaComponents, PointsOfAnArea)
{
    // A negative size is turned round before the corners are taken: from 3 with size -2 the area
    // spans 1 to 3, so the top left is (1, 1) and the bottom right (3, 3). The centre is the
    // corner plus half the size: (1 + 4 / 2, 2 + 6 / 2) = (3, 5).
    const PointCase cases[] = {
        {"top left of a negative area",
         CInstAreaToPoints::kTypeId,
         platform::RectF{3, 3, -2, -2},
         0,
         {1, 1}},
        {"bottom right of a negative area",
         CInstAreaToPoints::kTypeId,
         platform::RectF{3, 3, -2, -2},
         1,
         {3, 3}},
        {"corner without area", CInstAreaToPoints::kTypeId, std::nullopt, 1, {0, 0}},
        {"centre", CInstAreaCenterPoint::kTypeId, platform::RectF{1, 2, 4, 6}, 0, {3, 5}},
        {"centre without area", CInstAreaCenterPoint::kTypeId, std::nullopt, 0, {0, 0}},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const platform::PointF point = WithArea(c.typeId, c.area)->R2L_GetPoint(1, c.output);
        EXPECT_EQ(point.X, c.expected.X);
        EXPECT_EQ(point.Y, c.expected.Y);
    }
}

TEST_F(AreaComponents, SplittersTriggerEveryOutputAndBuildersTheirOne)
{
    // The outputs expected to fire after a trigger at input 0. The whole list is compared, so an
    // output that is absent from it must stay silent.
    const std::pair<int, std::vector<int>> cases[] = {
        {CInstAreaToFloat::kTypeId, {0, 1, 2, 3}},
        {CInstAreaToPoints::kTypeId, {0, 1}},
        {CInstAreaFromFloat::kTypeId, {0}},
        {CInstAreaFromPoints::kTypeId, {0}},
        {CInstAreaAroundPoint::kTypeId, {0}},
        {CInstAreaCenterPoint::kTypeId, {0}},
        {CInstAreaUnion::kTypeId, {0}},
    };
    for (const auto& [typeId, outputs] : cases)
    {
        CInst* component = Make(typeId);
        RecordingInst* watcher = Watch(component);
        component->L2R_TriggerId(31, 0);
        EXPECT_EQ(TriggeredInputs(watcher), outputs) << typeId;
    }
}

// Input values in input order and their union. An empty expected value would stand for a null
// answer.
struct UnionCase
{
    const char* name;
    std::vector<Value> inputs;
    std::optional<platform::RectF> expected;
};

TEST(AreaUnion, UnitesAreasPointsAndPointArrays)
{
    // The union runs from the smallest to the largest edges: {0, 0, 2, 2} and {-1, 3, 1, 1} reach
    // from -1 to 2 and from 0 to 4, giving {-1, 0, 3, 4}. A point counts as an area of no size, so
    // one alone gives {2, 3, 0, 0}. An empty or missing array adds nothing; were it taken as (0,
    // 0), it would pull the corner there.
    const UnionCase cases[] = {
        {"area and point", {A(0, 0, 2, 2), P(5, 1)}, platform::RectF{0, 0, 5, 2}},
        {"two areas", {A(0, 0, 2, 2), A(-1, 3, 1, 1)}, platform::RectF{-1, 0, 3, 4}},
        {"point array and point", {PA({{1, 1}, {3, 4}}), P(0, 2)}, platform::RectF{0, 1, 3, 3}},
        {"empty point array", {PA({}), A(1, 1, 1, 1)}, platform::RectF{1, 1, 1, 1}},
        {"missing point array", {Missing(kCtPointArray), P(2, 3)}, platform::RectF{2, 3, 0, 0}},
        {"two points", {P(4, 4), P(1, 2)}, platform::RectF{1, 2, 3, 2}},
    };
    for (const UnionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MathsBench bench(CInstAreaUnion::kTypeId, c.inputs);
        platform::RectF* area = bench.maths->R2L_GetArea(1, 0);
        // Compares presence first, so that a null answer is reported as a failure and never
        // dereferenced.
        ASSERT_EQ(area != nullptr, c.expected.has_value());
        if (area != nullptr)
        {
            EXPECT_EQ(*area, *c.expected)
                << area->X << ", " << area->Y << ", " << area->Width << ", " << area->Height;
        }
    }
}

TEST(AreaUnion, AnUnlinkedPointContributesNothing)
{
    MathsBench bench(CInstAreaUnion::kTypeId, {A(0, 0, 2, 2), P(5, 1)});
    UnlinkNotified(bench.maths->GetInput(1)->GetLinks().front());
    // Set after the unlink, so the input is typed as a point while it has no link. The old point
    // (5, 1) would have widened the area to 5; the answer must be back at width 2.
    bench.maths->SetInputType(1, kCtPoint);
    platform::RectF* area = bench.maths->R2L_GetArea(1, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(*area, (platform::RectF{0, 0, 2, 2}));
}

TEST(AreaUnion, NothingLinkedAnswersNone)
{
    MathsBench bench(CInstAreaUnion::kTypeId, {});
    // With no input at all the answer is null, not an area of zero size.
    EXPECT_EQ(bench.maths->R2L_GetArea(1, 0), nullptr);
}

TEST(AreaUnion, TypesLoadFromVersion169AndAreWorkedOutBefore)
{
    MathsBench bench(CInstAreaUnion::kTypeId, {A(0, 0, 1, 1), PA({{1, 1}})});
    const std::vector<uint8_t> stored = SaveOwnData(bench.maths);
    MathsBench reloaded(CInstAreaUnion::kTypeId, {});
    {
        platform::MemFile file(stored);
        platform::Archive archive(file, platform::Archive::kLoad);
        // Version 169 takes the types from the record, so the new component, which has no links,
        // must show the same types and save the same bytes again.
        reloaded.maths->Load(archive, 169);
    }
    EXPECT_EQ(reloaded.Types(), (std::vector<int>{kCtArea, kCtPointArray, kCtArea}));
    EXPECT_EQ(SaveOwnData(reloaded.maths), stored);

    MathsBench older(CInstAreaUnion::kTypeId, {});
    platform::MemFile empty;
    platform::Archive archive(empty, platform::Archive::kLoad);
    // Version 168 is given an empty file: the third type has to come out as kCtArea without any
    // stored types.
    older.maths->Load(archive, 168);
    EXPECT_EQ(older.Types()[2], kCtArea);
}

// A value that differs by the thread that asks: the audio thread's numbers are 1, every other
// thread's 2, as when a block and a paint read a knob between two moves.
class ThreadValues : public CInst
{
public:
    ThreadValues(CInstCustom* parent, int type) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }
    static float Value() { return platform::IsAudioThread() ? 1.0f : 2.0f; }
    float R2L_GetFloat(int32_t, int) override { return Value(); }
    int32_t R2L_GetInt(int32_t, int) override { return int32_t(Value()); }
    platform::PointF R2L_GetPoint(int32_t, int) override { return {Value(), 3 * Value()}; }
    platform::RectF* R2L_GetArea(int32_t, int) override
    {
        // The caller gets a pointer, so each thread needs its own storage; with one shared area
        // the source itself would mix the threads' values. The next call on the same thread
        // overwrites it, whichever ThreadValues object is asked.
        thread_local platform::RectF area;
        area = {Value(), Value(), 4 * Value(), 4 * Value()};
        return &area;
    }
};

// A builder, the type its source has to offer, and the inputs that are all linked to that one
// source.
struct ThreadValuesCase
{
    int typeId;
    int inputType;
    std::vector<int> inputs;
};

// Runs a component under two threads at once and counts the reads that do not match the asking
// thread's own answer. The expected answers are taken beforehand, one thread after the other, so
// no overlap can spoil them.
class AnswersOfEachThread : public AreaComponents
{
protected:
    // The component with the thread values on the inputs.
    CInst* MakeFed(const ThreadValuesCase& c)
    {
        CInst* component = Make(c.typeId);
        auto* values = new ThreadValues(schematic.root, c.inputType);
        schematic.root->m_content->AddComponent(values);
        for (int input : c.inputs)
            LinkNotified(schematic.root, values->GetOutput(0), component->GetInput(input));
        return component;
    }
    // A block and a paint ask at once, each again and again: each reads the answer of its own
    // request (ask(pass id) points at it) until it asks again.
    template <typename Ask> void ExpectEachThreadReadsItsOwn(CInst* component, Ask ask)
    {
        // Returns a copy, not the pointer, so the expected answer survives later requests.
        const auto answer = [&] { return *ask(component->NewPassId()); };
        const auto painted = answer();
        decltype(answer()) played;
        std::thread(
            [&]
            {
                platform::AudioThreadScope audio;
                played = answer();
            })
            .join();
        // If both answers were equal, a mix-up could not be seen. The check comes before the
        // long-running thread starts, because returning past a std::thread that is still joinable
        // would end the process.
        ASSERT_FALSE(played == painted) << "the threads' values make the same answer";

        std::atomic<bool> done{false};
        std::atomic<int> blocksWrong{0};
        std::thread blocks(
            [&]
            {
                platform::AudioThreadScope audio;
                while (!done)
                {
                    AudioEngineGuard block;
                    // The pointer is kept over 20 reads while the other thread goes on asking; a
                    // result slot shared by both threads would change under it.
                    const auto* mine = ask(component->NewPassId());
                    for (int read = 0; read < 20; ++read)
                        blocksWrong += *mine == played ? 0 : 1;
                }
            });
        int paintsWrong = 0;
        for (int paint = 0; paint < 2000; ++paint)
        {
            // Both locks are taken anew for each paint, the GUI mutex before the redraw mutex, and
            // released at its end.
            std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
            std::lock_guard drawing(schematic.synth.m_redrawMutex);
            const auto* mine = ask(component->NewPassId());
            for (int read = 0; read < 20; ++read)
                paintsWrong += *mine == painted ? 0 : 1;
        }
        // The other thread loops until this is set, so it has to come before the join. The counts
        // are checked after the join, when nothing changes them any more.
        done = true;
        blocks.join();
        EXPECT_EQ(paintsWrong, 0);
        EXPECT_EQ(blocksWrong, 0);
    }
};

TEST_F(AnswersOfEachThread, TheAreaBuildersAndTheUnion)
{
    // The union gets the same area on both inputs and so answers it unchanged: {1, 1, 4, 4} on the
    // audio thread, {2, 2, 8, 8} elsewhere.
    const ThreadValuesCase cases[] = {
        {CInstAreaFromFloat::kTypeId, kCtFloat, {0, 1, 2, 3}},
        {CInstAreaFromPoints::kTypeId, kCtPoint, {0}},
        {CInstAreaAroundPoint::kTypeId, kCtFloat, {1, 2}},
        {CInstAreaUnion::kTypeId, kCtArea, {0, 1}},
    };
    for (const ThreadValuesCase& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        CInst* builder = MakeFed(c);
        // The second corner is fixed and only the first depends on the thread: (1, 3) gives {1, 3,
        // 7, 5} on the audio thread, (2, 6) gives {2, 6, 6, 2} elsewhere.
        if (c.typeId == CInstAreaFromPoints::kTypeId)
            Points(builder, {{1, {8, 8}}});
        // Both threads call this lambda. Capturing the local by reference works because the helper
        // joins its threads before it returns.
        ExpectEachThreadReadsItsOwn(builder, [&](int32_t passId)
                                    { return builder->R2L_GetArea(passId, 0); });
    }
}

TEST_F(AnswersOfEachThread, TheColourBuilders)
{
    for (int typeId : {CInstColorFromARGB::kTypeId, CInstColorFromAHSV::kTypeId})
    {
        SCOPED_TRACE(typeId);
        // All four channels read 1 on the audio thread and 2 elsewhere, so the two threads must
        // get different colours.
        CInst* builder = MakeFed({typeId, kCtInt, {0, 1, 2, 3}});
        ExpectEachThreadReadsItsOwn(builder, [&](int32_t passId)
                                    { return builder->R2L_GetColor(passId, 0); });
    }
}

} // namespace area_components_test
