/*
 * Sends triggers, data requests and mouse events through CLink and checks what arrives, how loops
 * are cut off, and what joining, detaching and deleting leave behind. Triggers and mouse events
 * travel from an output to the linked inputs, requests from an input back to the outputs. Each
 * link counts the passes nested in it in m_pushDepth and m_pullDepth; exceeding the limit sets the
 * loop mark of that direction, which raises the error flag of the modules around it. The loop
 * tests link a component to itself and let its callbacks send the pass back in, so delivery is
 * recursion.
 */
#include "GraphFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioEngineLock.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <thread>

namespace
{

// One engine trigger mode and the number of triggers that get through the loop before the link
// refuses more.
struct LoopCase
{
    const char* name;
    int32_t mode;
    int delivered;
};

void PrintTo(const LoopCase& c, std::ostream* out)
{
    *out << c.name;
}

class TriggerLoop : public ::testing::TestWithParam<LoopCase>
{
};

// A component whose input re-triggers its own output, linked output to input: every trigger
// through the link comes back to it while the link still delivers.
TEST_P(TriggerLoop, DeliversUpToTheLimitPlusGraceAndMarksTheLink)
{
    TestSchematic schematic;
    schematic.synth.m_settings->SetTriggerMode(GetParam().mode);
    CInstCustom* module = schematic.AddModule();
    RecordingInst* echo = schematic.Add(1, 1, kCtTrigger, module);
    CLink* loop = schematic.Link(echo, 0, echo, 0);
    // The callback captures this flag by reference, so clearing it later breaks the feedback
    // without replacing the callback or the link.
    bool feedBack = true;
    echo->onTrigger = [&](int32_t passId, int)
    {
        if (feedBack)
            echo->m_outputs[0]->L2R_TriggerId(passId);
    };

    echo->m_outputs[0]->L2R_TriggerId(echo->NewPassId());

    // Each delivered trigger adds one entry before the next is sent, so the size is the depth the
    // recursion reached. In the normal mode 20 arrive and the next one is refused by the link.
    EXPECT_EQ(static_cast<int>(echo->triggers.size()), GetParam().delivered);
    EXPECT_TRUE(loop->m_pushLoopMark);
    // Each pass undoes its own step on the way out, including the refused one. A remainder here
    // would make later triggers reach the limit too early.
    EXPECT_EQ(loop->m_pushDepth.load(), 0);
    // The link's module and every ancestor carry the error flag.
    EXPECT_TRUE(module->m_errorFlag);
    EXPECT_TRUE(schematic.root->m_errorFlag);

    // The next trigger that stays under the limit clears the mark and the flags.
    feedBack = false;
    // Drops the entries of the loop run, so that the size below counts only the second trigger.
    echo->triggers.clear();
    echo->m_outputs[0]->L2R_TriggerId(echo->NewPassId());
    EXPECT_EQ(echo->triggers.size(), 1u);
    EXPECT_FALSE(loop->m_pushLoopMark);
    EXPECT_FALSE(module->m_errorFlag);
    EXPECT_FALSE(schematic.root->m_errorFlag);
}

// The last argument turns the case names into test name suffixes, which must be made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, TriggerLoop,
                         ::testing::Values(LoopCase{"Normal", 1000, 20}, LoopCase{"High", 1, 1009}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both schematics exist at the same time with different modes, so a limit kept in one global place
// would give both loops the same count. Each link has to ask the engine of its own module.
TEST(LinkNesting, LimitsAreThoseOfTheLinksOwnEngine)
{
    TestSchematic normal, high;
    high.synth.m_settings->SetTriggerMode(1);
    for (TestSchematic* schematic : {&normal, &high})
    {
        RecordingInst* echo = schematic->Add(1, 1, kCtTrigger);
        schematic->Link(echo, 0, echo, 0);
        echo->onTrigger = [echo](int32_t passId, int)
        { echo->m_outputs[0]->L2R_TriggerId(passId); };
        echo->m_outputs[0]->L2R_TriggerId(1);
    }
    EXPECT_EQ(normal.root->m_content->m_components[0] != nullptr, true);
    // The cast holds because Add creates RecordingInst objects and echo is the first component of
    // each schematic.
    EXPECT_EQ(static_cast<RecordingInst*>(normal.root->m_content->m_components[0])->triggers.size(),
              20u);
    EXPECT_EQ(static_cast<RecordingInst*>(high.root->m_content->m_components[0])->triggers.size(),
              1009u);
}

// The handler asks its own input, which leads through the link to the handler again. The 22nd
// request finds 21 nested and gets null, so the innermost handler returns the component's own
// array, and the handlers outside it pass that pointer on unchanged.
TEST(LinkNesting, ArrayRequestLoopAnswersNullPastTheGraceAndMarksOnceAtTheEnd)
{
    TestSchematic schematic;
    RecordingInst* echo = schematic.Add(1, 1, kCtFloatArray);
    CLink* loop = schematic.Link(echo, 0, echo, 0);
    int asked = 0;
    int16_t depthSeen = 0;
    echo->onFloatArray = [&](int32_t passId, int) -> CInst::FloatArray*
    {
        ++asked;
        depthSeen = std::max(depthSeen, loop->m_pullDepth.load());
        // Asking its own input runs the request through the link again.
        CInst::FloatArray* inner = echo->m_inputs[0]->GetFloatArray(passId);
        EXPECT_FALSE(loop->m_pullLoopMark); // marked only when the outermost request ends
        return inner != nullptr ? inner : &echo->floatArray;
    };

    CInst::FloatArray* answer = echo->m_inputs[0]->GetFloatArray(1);

    EXPECT_EQ(answer, &echo->floatArray);
    // Requests that found 0 to 20 already nested were forwarded; the one that found 21 was not.
    EXPECT_EQ(asked, 21);
    EXPECT_EQ(loop->m_pullDepth.load(), 0);
    EXPECT_TRUE(loop->m_pullLoopMark);
    EXPECT_TRUE(schematic.root->m_errorFlag);
}

// Each handler puts one x in front of the inner answer. The refused request yields an empty
// string, so the length of the text equals the number of forwarded requests. That is 20 here, one
// fewer than in the array request loop above.
TEST(LinkNesting, ScalarRequestLoopDropsTheRequestPastTheGrace)
{
    TestSchematic schematic;
    RecordingInst* echo = schematic.Add(1, 1, kCtString);
    CLink* loop = schematic.Link(echo, 0, echo, 0);
    echo->onString = [&](int32_t passId, int)
    { return "x" + echo->m_inputs[0]->GetString(passId); };

    std::string text = echo->m_inputs[0]->GetString(1);

    EXPECT_EQ(text, std::string(20, 'x'));
    EXPECT_EQ(loop->m_pullDepth.load(), 0);
    EXPECT_TRUE(loop->m_pullLoopMark);
}

// Counts the triggers that reach it, from any thread.
class CountingInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Replaces the base handler without calling it, so two threads meet only in the atomic counter
    // and not in the list of triggers or the callback of RecordingInst.
    void L2R_TriggerId(int32_t, int) override { reached.fetch_add(1); }
    std::atomic<int> reached{0};
};

// A GUI thread's timer and the audio thread may pass the same link at once: neither may lose
// the other's step through it, or the link would stay closed (as if in a loop) or unguarded.
TEST(LinkNesting, PassesOfTwoThreadsAtOnceLeaveTheLinkOpen)
{
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtFloat);
    source->floatValue = 0.5f;
    auto* sink = new CountingInst(schematic.root, 1, 0, kCtFloat);
    schematic.root->m_content->AddComponent(sink);
    CLink* link = schematic.Link(source, 0, sink, 0);

    // Many rounds are needed because an update lost between threads shows up only when two steps
    // happen to overlap.
    constexpr int kRounds = 100000;
    std::atomic<int> ready{0};
    auto pass = [&](int32_t firstPass)
    {
        // Each thread reports itself and waits for the other, so that both loops start together.
        // Without this, one could be finished before the other has begun.
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round)
        {
            // Steps of 2 keep the ids apart: the thread started with 1 uses 1, 3, 5 and so on, the
            // other 2, 4, 6. Neither can be mistaken for a repeat of the other's pass.
            source->m_outputs[0]->L2R_TriggerId(firstPass + 2 * round);
            sink->m_inputs[0]->GetFloat(firstPass + 2 * round);
        }
    };
    std::thread other(pass, 2);
    pass(1);
    // The counters are read only after the join; before it the other thread could still be inside
    // the link.
    other.join();

    // Depths of 0 show that no step was lost in either direction. The marks stay clear because two
    // threads nest at most two deep, far below the limit, and all 200000 triggers arrive.
    EXPECT_EQ(link->m_pushDepth.load(), 0);
    EXPECT_EQ(link->m_pullDepth.load(), 0);
    EXPECT_FALSE(link->m_pushLoopMark);
    EXPECT_FALSE(link->m_pullLoopMark);
    EXPECT_EQ(sink->reached.load(), 2 * kRounds);
    EXPECT_EQ(sink->m_inputs[0]->GetTriggerCount(), uint64_t(2 * kRounds));
    EXPECT_FLOAT_EQ(sink->m_inputs[0]->GetFloat(0), 0.5f);
}

// The three targets are linked in the same order on both sides, so one order is expected twice:
// triggers run first to third, and the sink's string joins the answers in that sequence. Mouse
// events start with the last link and stop at the first taker: third sees the event, second
// handles it, first never gets it.
TEST(LinkRouting, TriggersAndRequestsGoInLinkOrderMouseInReverse)
{
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtString);
    RecordingInst* sink = schematic.Add(1, 0, kCtString);
    std::vector<RecordingInst*> targets;
    for (const char* name : {"first", "second", "third"})
    {
        RecordingInst* target = schematic.Add(1, 1, kCtString);
        target->name = name;
        target->stringValue = name;
        targets.push_back(target);
        schematic.Link(source, 0, target, 0);
        schematic.Link(target, 0, sink, 0);
    }
    std::vector<std::string> triggered;
    // The callback needs its own copy of target, since the loop variable changes with each turn,
    // while the list of names is shared by reference.
    for (RecordingInst* target : targets)
        target->onTrigger = [&triggered, target](int32_t, int)
        { triggered.push_back(target->name); };

    source->m_outputs[0]->L2R_TriggerId(7);
    EXPECT_EQ(triggered, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(sink->m_inputs[0]->GetString(8), "firstsecondthird");

    std::vector<std::string> mouse;
    targets[1]->takesMouse = true;
    CMouseEventInfo event(kMouseLeftDown, {1, 1}, 8);
    source->m_outputs[0]->L2R_Mouse(9, event);
    EXPECT_TRUE(event.m_handled);
    EXPECT_EQ(targets[2]->mouseEvents, 1);
    EXPECT_EQ(targets[1]->mouseEvents, 1);
    EXPECT_EQ(targets[0]->mouseEvents, 0);
}

// The two targets are siblings of one fan-out, so both see a nesting of 1, not 1 and 2. The output
// counts the fan-out once, no matter how many links it serves.
TEST(LinkRouting, FanOutRaisesTheEngineNestingOnlyDuringDelivery)
{
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtTrigger);
    std::vector<int32_t> seen;
    for (int i = 0; i < 2; ++i)
    {
        RecordingInst* target = schematic.Add(1, 0, kCtTrigger);
        target->onTrigger = [&](int32_t, int) { seen.push_back(schematic.synth.m_triggerNesting); };
        schematic.Link(source, 0, target, 0);
    }
    {
        // A trigger runs in a pass, which holds the audio mutex.
        AudioEngineGuard pass;
        source->m_outputs[0]->L2R_TriggerId(1);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(schematic.synth.m_triggerNesting, 0);
    EXPECT_EQ(source->m_outputs[0]->GetTriggerCount(), 1u);
}

// A mouse event kind, the link's capture flag before the event, whether the target gets the event,
// and the flag afterwards.
struct CaptureCase
{
    int kind;
    bool capture;
    bool reaches;
    bool captureAfter;
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
    *out << "kind " << c.kind << (c.capture ? " with capture" : " without capture");
}

class LinkCapture : public ::testing::TestWithParam<CaptureCase>
{
};

// The two capture kinds pass only through a link whose flag is set, and they leave it set. A
// button press or a plain move passes either way and clears the flag, so a link that had the
// capture loses it with the next ordinary event.
TEST_P(LinkCapture, FiltersCaptureKindsByTheCaptureFlag)
{
    const CaptureCase& c = GetParam();
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtView);
    RecordingInst* target = schematic.Add(1, 0, kCtView);
    CLink* link = schematic.Link(source, 0, target, 0);
    link->m_capture = c.capture;
    CMouseEventInfo event(c.kind, {0, 0}, 8);
    link->L2R_Mouse(1, event);
    EXPECT_EQ(target->mouseEvents, c.reaches ? 1 : 0);
    EXPECT_EQ(link->m_capture, c.captureAfter);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinkCapture,
                         ::testing::Values(CaptureCase{kMouseCaptureEnded, false, false, false},
                                           CaptureCase{kMouseCapturedMove, false, false, false},
                                           CaptureCase{kMouseCaptureEnded, true, true, true},
                                           CaptureCase{kMouseCapturedMove, true, true, true},
                                           CaptureCase{kMouseLeftDown, true, true, false},
                                           CaptureCase{kMouseLeftDown, false, true, false},
                                           CaptureCase{kMouseMove, false, true, false}));

// The request starts at the panel's input and runs against the signal direction to the view,
// marking the link it crosses. The two calls use different pass ids, so the second is not taken
// for a repeat of the first.
TEST(LinkCaptureRequest, SetViewMarksEveryLinkOnTheWayAndClearViewUnmarks)
{
    TestSchematic schematic;
    RecordingInst* view = schematic.Add(0, 1, kCtView);
    RecordingInst* panel = schematic.Add(1, 0, kCtView);
    CLink* link = schematic.Link(view, 0, panel, 0);
    panel->m_inputs[0]->R2L_SetView(1);
    EXPECT_TRUE(link->m_capture);
    panel->m_inputs[0]->R2L_ClearView(2);
    EXPECT_FALSE(link->m_capture);
}

// The list is filled to one below its limit of 16383, so the next point is the last one accepted
// and the one after it is dropped silently.
TEST(LinkPoints, AddStopsAtTheLimit)
{
    CLinkPoints points;
    for (int i = 0; i < 16382; ++i)
        points.Add(i, -i);
    EXPECT_EQ(points.GetPointCount(), 16382);
    points.Add(1, 2);
    EXPECT_EQ(points.GetPointCount(), 16383);
    points.Add(3, 4);
    EXPECT_EQ(points.GetPointCount(), 16383);
}

// Indexes outside the list are treated differently by each method. InsertAt moves a negative index
// to the front but ignores one equal to the count, RemoveAt and SetAt ignore what is out of range,
// and reading gives 0.
TEST(LinkPoints, InsertSetRemoveAndReadOutsideTheList)
{
    CLinkPoints points;
    points.Add(1, 2);
    points.Add(3, 4);
    points.InsertAt(2, 9, 9); // at the end: nothing
    EXPECT_EQ(points.GetPointCount(), 2);
    points.InsertAt(-5, 7, 8); // before the first
    ASSERT_EQ(points.GetPointCount(), 3);
    EXPECT_EQ(points.GetX(0), 7);
    EXPECT_EQ(points.GetY(0), 8);
    EXPECT_EQ(points.GetX(1), 1);
    // A coordinate keeps its low 16 bits as a signed number: 0x12345 becomes 0x2345, and -1 stays
    // -1.
    points.SetAt(2, 0x12345, -1);
    EXPECT_EQ(points.GetX(2), 0x2345);
    EXPECT_EQ(points.GetY(2), -1);
    points.RemoveAt(0);
    EXPECT_EQ(points.GetPointCount(), 2);
    EXPECT_EQ(points.GetX(0), 1);
    EXPECT_EQ(points.GetX(5), 0);
    EXPECT_EQ(points.GetX(-1), 0);
    points.RemoveAt(-1);
    points.SetAt(9, 1, 1);
    EXPECT_EQ(points.GetPointCount(), 2);
}

// The fraction is cut off, not rounded: -2.9 moves -5 to -7, where rounding would give -8. An x
// past the 16-bit range wraps instead of being clamped, so 32767 moved by 1.9 becomes -32768.
TEST(LinkPoints, OffsetTruncatesAndWraps)
{
    CLinkPoints points;
    points.Add(32767, -5);
    points.Offset(1.9f, -2.9f);
    EXPECT_EQ(points.GetX(0), -32768);
    EXPECT_EQ(points.GetY(0), -7);
    points.Clear();
    EXPECT_EQ(points.GetPointCount(), 0);
}

TEST(LinkLifeCycle, DeleteLeavesBothEndsAndTheModule)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(0, 1);
    RecordingInst* b = schematic.Add(1, 0);
    CLink* link = schematic.Link(a, 0, b, 0);
    link->m_points = new CLinkPoints;
    link->m_points->Add(1, 1);
    // The link is neither used nor freed by the test after this call; only the lists that held it
    // are examined.
    link->Delete();
    EXPECT_TRUE(a->m_outputs[0]->m_links.empty());
    EXPECT_TRUE(b->m_inputs[0]->m_links.empty());
    EXPECT_TRUE(schematic.root->m_content->m_links.empty());
}

// After Disconnect the link stands in no list, so nothing else will free it and the test has to.
// The destructor then has no connector or module left to leave.
TEST(LinkLifeCycle, DestructorLeavesTheEndsAlone)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(0, 1);
    RecordingInst* b = schematic.Add(1, 0);
    CLink* link = schematic.Link(a, 0, b, 0);
    // Taken out of everything first, as the content's teardown finds it.
    link->Disconnect(false);
    EXPECT_TRUE(a->m_outputs[0]->m_links.empty());
    EXPECT_TRUE(schematic.root->m_content->m_links.empty());
    delete link;
}

TEST(LinkLifeCycle, DeletingAComponentDeletesItsLinks)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(0, 1);
    RecordingInst* b = schematic.Add(1, 0);
    RecordingInst* c = schematic.Add(1, 0);
    schematic.Link(a, 0, b, 0);
    schematic.Link(a, 0, c, 0);
    auto& components = schematic.root->m_content->m_components;
    // Takes the component out of the content before deleting it by hand; otherwise the module
    // would delete it a second time when the schematic is destroyed.
    components.erase(std::find(components.begin(), components.end(), a));
    delete a;
    EXPECT_TRUE(b->m_inputs[0]->m_links.empty());
    EXPECT_TRUE(c->m_inputs[0]->m_links.empty());
    EXPECT_TRUE(schematic.root->m_content->m_links.empty());
}

// A missing module is reported in a message box, but construction goes on and leaves a usable
// object with a null module. The first call drains older boxes so that the count is exact.
TEST(LinkLifeCycle, NullModuleIsReportedAndKept)
{
    platform::TakeRecordedMessageBoxes();
    CLink link(nullptr);
    auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CLink::CLink>pParentInstCustom==NULL");
    EXPECT_EQ(link.m_module, nullptr);
    EXPECT_EQ(link.m_lastEndPointPass, -1);
}

// The middle link is chosen because its place tells whether order is kept: simply appending it
// again would put it at index 2 instead of 1. While detached, the link leaves the source and the
// module, but b keeps it, which is how Attach finds it again.
TEST(LinkJoins, DetachAndAttachKeepTheOrderNumbers)
{
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1);
    RecordingInst* a = schematic.Add(1, 0);
    RecordingInst* b = schematic.Add(1, 0);
    RecordingInst* c = schematic.Add(1, 0);
    schematic.Link(source, 0, a, 0);
    CLink* middle = schematic.Link(source, 0, b, 0);
    schematic.Link(source, 0, c, 0);

    b->Detach();
    EXPECT_EQ(source->m_outputs[0]->m_links.size(), 2u);
    EXPECT_TRUE(middle->m_detachedFromOutput);
    EXPECT_EQ(schematic.root->m_content->m_links.size(), 2u);
    EXPECT_EQ(b->m_inputs[0]->m_links.size(), 1u); // kept by the detached component

    b->Attach();
    ASSERT_EQ(source->m_outputs[0]->m_links.size(), 3u);
    EXPECT_EQ(source->m_outputs[0]->m_links[1], middle);
    EXPECT_FALSE(middle->m_detachedFromOutput);
    EXPECT_EQ(schematic.root->m_content->m_links.size(), 3u);
}

// The error flag is derived from the links listed in the module, while the mark belongs to the
// link itself. Cutting the link therefore clears the flag but not the mark, and connecting it
// again brings the flag back.
TEST(LinkJoins, CuttingAMarkedLoopRunsBothEndsOnce)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(0, 1, kCtString);
    RecordingInst* b = schematic.Add(1, 0, kCtString);
    CLink* link = schematic.Link(a, 0, b, 0);
    link->SetLoopMark(true, false);
    EXPECT_TRUE(schematic.root->m_errorFlag);
    link->Disconnect(true);
    // The input hears of the change (a trigger on a new link would count too) and once more.
    EXPECT_GE(b->triggers.size(), 1u);
    EXPECT_EQ(a->requestOrder.size(), 1u);
    // The mark stays; the error flag is checked again against the links still listed.
    EXPECT_TRUE(link->m_pushLoopMark);
    EXPECT_FALSE(schematic.root->m_errorFlag);
    link->Connect(true);
    EXPECT_TRUE(schematic.root->m_errorFlag);
}

// Outputs are numbered after the inputs of their component: a has two inputs, so its output 2 has
// index 4. A link without ends answers with neutral values, 0, an empty string or null, instead of
// failing.
TEST(LinkQueries, IndexesAndType)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(2, 3, kCtInt);
    RecordingInst* b = schematic.Add(2, 0, kCtInt);
    CLink* link = schematic.Link(a, 2, b, 1);
    EXPECT_EQ(link->GetOutIndex(), 4);
    EXPECT_EQ(link->GetInIndex(), 1);
    EXPECT_EQ(link->GetType(), kCtInt);
    CLink empty(schematic.root);
    EXPECT_EQ(empty.GetOutIndex(), 0);
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetString(1), "");
    EXPECT_EQ(empty.GetFloatArray(1), nullptr);
}

// The output leads straight back to the input, so the search would go round without end if the
// link did not remember the pass id 5. Returning from the call at all is part of what is tested.
TEST(LinkEndPoints, APolyStreamSearchCrossesEachLinkOncePerPass)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(1, 1, kCtPoly);
    CLink* loop = schematic.Link(a, 0, a, 0);
    CInst::EndPointSet endPoints;
    // Upstream through the link, then downstream from the output back to the same link, which
    // has already passed this search and ends it.
    a->m_inputs[0]->R2L_GetPolyStreamEndPoints(5, endPoints);
    EXPECT_EQ(loop->m_lastEndPointPass, 5);
}

} // namespace
