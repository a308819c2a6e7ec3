/*
 * Checks how a message sent on an output connector travels over its links to the receivers:
 * triggers, mouse events, timed events, type questions and calls that gain an input index on the
 * way. All tests but the last build a fan-out from one source output, act on that output and then
 * read what the receivers recorded. Some also attach a sound process and a value record, so that
 * the output writes its value into the process's data. The engine's nesting count and its audio
 * and drawing mutexes are shared state that decides what a trigger may do.
 */
#include "GraphFixture.h"

#include "engine/AudioEngineLock.h"
#include "engine/TimedEvent.h"
#include "streams/MonoSoundProcess.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace
{

// Records timed events, answers type and mouse-position questions.
class ReceiverInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Logs the text first and alters the event afterwards, so a sender that hands the same event
    // to several receivers must put the text back between them.
    void T_Event(CTimedEventBase* event, int index) override
    {
        // The cast gives null for an event of another kind, which is logged as "?" and left
        // unchanged.
        auto* text = TimedEventCast<CTimedEventString>(event);
        events.push_back(std::to_string(index) + ":" + (text ? text->m_text : "?"));
        if (text != nullptr)
            text->m_text = "changed by " + name;
    }
    // Gives a fixed answer whatever the pass id and index, so a test decides which receiver can
    // resolve the type. The default 0 is also what the output returns when nobody can.
    int32_t ResolveInputType(int32_t, int) override { return resolvedType; }
    // Counts the request even when the answer is null, which lets a test tell a receiver without a
    // target from one that was not asked.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF, int) override
    {
        ++positionRequests;
        return target;
    }

    std::vector<std::string> events;
    int32_t resolvedType = 0;
    CMouseTarget* target = nullptr;
    int positionRequests = 0;
};

// One output linked, in order, to input 0 of each receiver.
struct FanOut
{
    // Receivers are linked one at a time, so links[i] leads to receivers[i] and the output's link
    // order is r0, r1, r2.
    FanOut(int receivers, int type)
    {
        source = schematic.Add(0, 1, type);
        for (int i = 0; i < receivers; ++i)
        {
            auto* receiver = new ReceiverInst(schematic.root, 1, 0, type);
            receiver->name = "r" + std::to_string(i);
            schematic.root->m_content->AddComponent(receiver);
            links.push_back(schematic.Link(source, 0, receiver, 0));
            // The constructor's parameter of the same name, a count, hides the member, hence the
            // explicit this.
            this->receivers.push_back(receiver);
        }
    }
    CConnectorOut& Output() { return *source->m_outputs[0]; }

    TestSchematic schematic;
    RecordingInst* source;
    std::vector<ReceiverInst*> receivers;
    std::vector<CLink*> links;
};

// The output of a fan-out to one receiver, whose value the running code of a process reads, as
// a compile records it.
struct PushingOutput
{
    explicit PushingOutput(int type)
        : fan(1, type), process(&fan.schematic.synth, 64), output(fan.Output())
    {
        output.m_valueRecord = std::make_unique<CConnectorOut::ValueRecord>();
        output.m_valueRecord->soundProcess = &process;
        // Members are destroyed in reverse order, so the process goes while the output and its
        // record still exist and refer to it.
        process.AddRemoveListener(&output);
    }

    // Must stay first: the process is built on this fan-out's engine and output is a reference
    // into its source.
    FanOut fan;
    CMonoSoundProcess process;
    CConnectorOut& output;
};

// Each handler reads the nesting while the output is still going through its links, so it sees 1;
// after the last link the count is back at 0. One trigger counts once at the output and once at
// each receiver's input.
TEST(Trigger, ReachesThreeLinksInOrderWithTheEngineNestingRaised)
{
    FanOut fan(3, kCtTrigger);
    std::vector<std::string> order;
    std::vector<int32_t> nesting;
    // The loop variable is captured by copy, the rest by reference, so each handler keeps its own
    // receiver while all append to the same two vectors.
    for (ReceiverInst* receiver : fan.receivers)
        receiver->onTrigger = [&, receiver](int32_t passId, int index)
        {
            order.push_back(receiver->name + " pass " + std::to_string(passId) + " input " +
                            std::to_string(index));
            nesting.push_back(fan.schematic.synth.m_triggerNesting);
        };

    {
        // A trigger runs in a pass, which holds the audio mutex.
        AudioEngineGuard pass;
        fan.Output().L2R_TriggerId(42);
    }

    EXPECT_EQ(order, (std::vector<std::string>{"r0 pass 42 input 0", "r1 pass 42 input 0",
                                               "r2 pass 42 input 0"}));
    EXPECT_EQ(nesting, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(fan.schematic.synth.m_triggerNesting, 0);
    EXPECT_EQ(fan.Output().GetTriggerCount(), 1u);
    for (ReceiverInst* receiver : fan.receivers)
        EXPECT_EQ(receiver->m_inputs[0]->GetTriggerCount(), 1u);
}

TEST(Trigger, OneLinkLeavesTheEngineNestingAlone)
{
    FanOut fan(1, kCtTrigger);
    // Differs from the expected 0, so a handler that never ran fails the test.
    int32_t seen = -1;
    fan.receivers[0]->onTrigger = [&](int32_t, int)
    { seen = fan.schematic.synth.m_triggerNesting; };
    fan.Output().L2R_TriggerId(1);
    EXPECT_EQ(seen, 0);
}

// The handler of r0 starts a second fan-out while the first is still running, so both leaves see 1
// + 1 = 2. The count reaches 0 again only when both fan-outs have finished.
TEST(Trigger, NestedFanOutsCountEachLevel)
{
    FanOut fan(2, kCtTrigger);
    // The first receiver fans a trigger out again over two links of its own.
    auto* inner = new RecordingInst(fan.schematic.root, 0, 1, kCtTrigger);
    fan.schematic.root->m_content->AddComponent(inner);
    std::vector<int32_t> nesting;
    for (int i = 0; i < 2; ++i)
    {
        RecordingInst* leaf = fan.schematic.Add(1, 0, kCtTrigger);
        leaf->onTrigger = [&](int32_t, int)
        { nesting.push_back(fan.schematic.synth.m_triggerNesting); };
        fan.schematic.Link(inner, 0, leaf, 0);
    }
    // Hands on the pass id it was given, so the inner fan-out belongs to the same pass.
    fan.receivers[0]->onTrigger = [&](int32_t passId, int)
    { inner->m_outputs[0]->L2R_TriggerId(passId); };
    {
        AudioEngineGuard pass;
        fan.Output().L2R_TriggerId(3);
    }
    EXPECT_EQ(nesting, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(fan.schematic.synth.m_triggerNesting, 0);
}

// The first of two receivers sets the count back to 0 while the output still has its own raise to
// undo. Taking 1 off again would leave -1; the count must stay at 0 instead.
TEST(Trigger, NestingCountNeverFallsBelowZero)
{
    FanOut fan(2, kCtTrigger);
    // A receiver that resets the engine's count while the fan-out runs.
    fan.receivers[0]->onTrigger = [&](int32_t, int) { fan.schematic.synth.m_triggerNesting = 0; };
    fan.Output().L2R_TriggerId(1);
    EXPECT_EQ(fan.schematic.synth.m_triggerNesting, 0);
}

// A trigger makes the output read its source, here 1.5, store it in the record and copy it into
// four floats of the process's data, starting at the record's byte offset: bytes 32 to 47 of 64.
TEST(Trigger, PlainValueOutputPushesItsValueIntoTheRunningCode)
{
    PushingOutput pushing(kCtFloat);
    FanOut& fan = pushing.fan;
    CMonoSoundProcess& process = pushing.process;
    CConnectorOut& output = pushing.output;
    output.m_valueRecord->offset = 32;
    fan.source->floatValue = 1.5f;

    output.L2R_TriggerId(1);

    EXPECT_EQ(output.m_valueRecord->value, 1.5f);
    float lanes[4];
    std::memcpy(lanes, process.GetData().GetBytes() + 32, sizeof(lanes));
    for (float lane : lanes)
        EXPECT_EQ(lane, 1.5f);

    // A record whose offset lies outside the block stores the value but writes nothing.
    output.m_valueRecord->offset = 56;
    fan.source->floatValue = 4;
    output.L2R_TriggerId(2);
    EXPECT_EQ(output.m_valueRecord->value, 4.0f);
    // Four floats need 16 bytes, and 56 + 16 = 72 passes the end of the 64-byte block although 56
    // itself lies inside. Bytes 48 to 63 must therefore still be zero.
    std::memcpy(lanes, process.GetData().GetBytes() + 48, sizeof(lanes));
    for (float lane : lanes)
        EXPECT_EQ(lane, 0.0f);
}

// A draw loop triggers outputs inside a paint, which holds the engine's drawing mutex: a plain
// value output pushes into the running code only while the audio mutex, which comes before the
// drawing mutex, is free, and never waits for it.
TEST(Trigger, APaintPushesOnlyWhileTheAudioMutexIsFree)
{
    PushingOutput pushing(kCtFloat);
    FanOut& fan = pushing.fan;
    CConnectorOut& output = pushing.output;
    const auto paintTrigger = [&](int32_t passId)
    {
        std::lock_guard paint(fan.schematic.synth.m_redrawMutex);
        output.L2R_TriggerId(passId);
    };
    fan.source->floatValue = 2;
    // The trigger has to return although the audio mutex is taken. The record still holding 0
    // afterwards shows that the push was dropped, not put off.
    EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(), [&] { paintTrigger(1); }))
        << "the paint waited for the audio mutex";
    EXPECT_EQ(output.m_valueRecord->value, 0.0f) << "pushed without the audio mutex";
    // One of the engine's other threads may hold the mutex a moment longer.
    EXPECT_EQ(ReadUntilEqual(
                  [&]
                  {
                      // Triggers anew for each read, because an attempt that finds the mutex taken
                      // pushes nothing and leaves nothing behind to be completed later.
                      paintTrigger(2);
                      return output.m_valueRecord->value;
                  },
                  2.0f),
              2.0f);
}

// The source has 9 to offer and the record is in place, but an output of trigger type does not
// read it, so the record keeps its 0.
TEST(Trigger, TriggerOutputsPushNothing)
{
    PushingOutput pushing(kCtTrigger);
    pushing.fan.source->floatValue = 9;
    pushing.output.L2R_TriggerId(1);
    EXPECT_EQ(pushing.output.m_valueRecord->value, 0.0f);
}

// In the first round r2 declines, r1 takes the event and r0 gets nothing. In the second nobody
// takes it, so it goes all the way to r0 and stays unhandled.
TEST(MouseMessage, GoesFromTheLastLinkToTheFirstAndStopsOnceHandled)
{
    FanOut fan(3, kCtMouse);
    fan.receivers[1]->takesMouse = true;
    std::vector<std::string> order;
    CMouseEventInfo event(kMouseLeftDown, {1, 1}, 8);
    fan.Output().L2R_Mouse(5, event);
    EXPECT_TRUE(event.m_handled);
    EXPECT_EQ(fan.receivers[2]->mouseEvents, 1);
    EXPECT_EQ(fan.receivers[1]->mouseEvents, 1);
    EXPECT_EQ(fan.receivers[0]->mouseEvents, 0);

    fan.receivers[1]->takesMouse = false;
    CMouseEventInfo unhandled(kMouseLeftDown, {1, 1}, 8);
    fan.Output().L2R_Mouse(6, unhandled);
    EXPECT_FALSE(unhandled.m_handled);
    EXPECT_EQ(fan.receivers[0]->mouseEvents, 1);
}

TEST(MouseMessage, PositionInfoPrefersTheLinkHoldingTheCapture)
{
    FanOut fan(3, kCtMouse);
    // Only the addresses of these numbers matter: they are compared as targets and never
    // dereferenced here.
    int targets[3];
    auto target = [&](int i) { return reinterpret_cast<CMouseTarget*>(&targets[i]); };
    fan.receivers[2]->target = target(2);
    fan.receivers[1]->target = target(1);

    // Last to first: the last link's answer is kept, the others are not asked.
    EXPECT_EQ(fan.Output().L2R_GetMousePositionInfo(1, {0, 0}), target(2));
    EXPECT_EQ(fan.receivers[1]->positionRequests, 0);

    // A capturing link answers at once, even with null.
    fan.links[0]->m_capture = true;
    EXPECT_EQ(fan.Output().L2R_GetMousePositionInfo(2, {0, 0}), nullptr);
    // r0 has no target, so the null is its own answer; r2, which comes first in the usual order,
    // still has one and loses to the capture.
    EXPECT_EQ(fan.receivers[0]->positionRequests, 1);
}

TEST(TypeResolution, FirstConcreteAnswerOverTheLinks)
{
    FanOut fan(3, kCtTemplate);
    // A template type is an answer but not a concrete one, so the search goes on to the next links
    // and ends at the mono input of r2.
    fan.receivers[0]->resolvedType = kCtTemplate;
    fan.receivers[1]->m_inputs[0]->SetType(kCtNone);
    fan.receivers[2]->m_inputs[0]->SetType(kCtMono);
    EXPECT_EQ(fan.Output().ResolveInputType(1), kCtMono);

    fan.receivers[2]->m_inputs[0]->SetType(kCtTemplate);
    // With r2's input a template too, no link gives a concrete type and the result is 0.
    EXPECT_EQ(fan.Output().ResolveInputType(2), 0);
    // The input of r1 still has type none, so the answer comes from the receiver behind it.
    fan.receivers[1]->resolvedType = kCtFloat;
    EXPECT_EQ(fan.Output().ResolveInputType(3), kCtFloat);
}

// r0 changes the text after logging it, so r1 can log "sent" only if the output restores the text
// before the next link.
TEST(TimedEventOverLinks, EveryReceiverSeesTheTextAsItWasSent)
{
    FanOut fan(2, kCtString);
    CTimedEventString event(nullptr, 0.0);
    event.m_text = "sent";
    fan.Output().T_Event(&event);
    EXPECT_EQ(fan.receivers[0]->events, (std::vector<std::string>{"0:sent"}));
    EXPECT_EQ(fan.receivers[1]->events, (std::vector<std::string>{"0:sent"}));
}

// With one link no later receiver could see a changed text, so the output has nothing to keep a
// copy for.
TEST(TimedEventOverLinks, OneLinkDeliversWithoutSavingTheText)
{
    FanOut fan(1, kCtString);
    CTimedEventString event(nullptr, 0.0);
    event.m_text = "only";
    fan.Output().T_Event(&event);
    EXPECT_EQ(fan.receivers[0]->events, (std::vector<std::string>{"0:only"}));
    EXPECT_EQ(event.m_saved, "");
}

// A timed event makes a value output read its source and fill its record, much as a trigger does,
// although the call brings no pass id. The record's offset is left alone here, so only the stored
// value is checked.
TEST(TimedEventOverLinks, ValueOutputPushesWithAFreshPassId)
{
    FanOut fan(1, kCtValue);
    CMonoSoundProcess process(&fan.schematic.synth, 64);
    CConnectorOut& output = fan.Output();
    output.m_valueRecord = std::make_unique<CConnectorOut::ValueRecord>();
    output.m_valueRecord->soundProcess = &process;
    process.AddRemoveListener(&output);
    fan.source->floatValue = 0.75f;
    CTimedEventString event(nullptr, 0.0);
    output.T_Event(&event);
    EXPECT_EQ(output.m_valueRecord->value, 0.75f);
}

// The link ends at input 2 of three and none of the output's calls names an index, so the 2 in
// each entry was added on the way. Its place differs by call: second for nprogs, first for clear,
// last for vst.
TEST(InputForwarding, OwnerReceivesTheIndexWhereThePartSaysSo)
{
    class ProgramInst : public RecordingInst
    {
    public:
        using RecordingInst::RecordingInst;
        void L2R_SetNProgs(int32_t count, int index, bool clear) override
        {
            log.push_back("nprogs " + std::to_string(count) + " " + std::to_string(index) + " " +
                          std::to_string(clear));
        }
        void L2R_ClearCurrentProg(int index, bool trigger) override
        {
            log.push_back("clear " + std::to_string(index) + " " + std::to_string(trigger));
        }
        void L2R_SetVstParameter(int32_t parameter, int32_t flags, float value, int index) override
        {
            // The cast to int logs 3.0 as "3" rather than "3.000000".
            log.push_back("vst " + std::to_string(parameter) + " " + std::to_string(flags) + " " +
                          std::to_string(static_cast<int>(value)) + " " + std::to_string(index));
        }
        std::vector<std::string> log;
    };
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, kCtPreset);
    auto* receiver = new ProgramInst(schematic.root, 3, 0, kCtPreset);
    schematic.root->m_content->AddComponent(receiver);
    schematic.Link(source, 0, receiver, 2);
    CConnectorOut& output = *source->m_outputs[0];
    output.L2R_SetNProgs(8, true);
    output.L2R_ClearCurrentProg(false);
    output.L2R_SetVstParameter(4, 1, 3.0f);
    EXPECT_EQ(receiver->log,
              (std::vector<std::string>{"nprogs 8 2 1", "clear 2 0", "vst 4 1 3 2"}));
}

} // namespace
