// The state machine component: its text, events, resets and rebuilds, its default machine,
// and two machines parsing at the same time on two threads.

#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace
{

// A state machine with sources for its event and text and recorders on both outputs.
struct MachineBench
{
    // Input 0 takes the event and input 1 the text; output 0 gives the number and output 1 the
    // valid flag. Linking the text does not load it, so a new bench runs the default machine until
    // Load is called.
    MachineBench()
    {
        machine = AddComponent<CInstStateMachine>(schematic);
        event = schematic.Add(0, 1, kCtInt);
        text = schematic.Add(0, 1, kCtString);
        schematic.Link(event, 0, machine, 0);
        schematic.Link(text, 0, machine, 1);
        number = schematic.Add(1, 0, kCtInt);
        valid = schematic.Add(1, 0, kCtBoolean);
        schematic.Link(machine, 0, number, 0);
        schematic.Link(machine, 1, valid, 0);
    }

    // The text is read on a trigger of input 1.
    void Load(const std::string& value)
    {
        // Changing the source alone has no effect; the trigger on the next line makes the machine
        // read it.
        text->stringValue = value;
        machine->L2R_TriggerId(++passId, 1);
    }

    // The number after an event.
    int32_t Event(int32_t value)
    {
        event->intValue = value;
        machine->L2R_TriggerId(++passId, 0);
        // Reads the number back in the same pass. An ignored event also returns a value, the
        // unchanged number, so tests count triggers to tell the two apart.
        return machine->R2L_GetInt(passId, 0);
    }

    TestSchematic schematic;
    CInstStateMachine* machine = nullptr;
    RecordingInst* event = nullptr;
    RecordingInst* text = nullptr;
    RecordingInst* number = nullptr;
    RecordingInst* valid = nullptr;
    // Raised before each trigger of Load and Event, so every one runs as a new pass and tests can
    // compare recorded ids with it.
    int32_t passId = 100;
};

// The states as "number:event>target,..." in list order.
std::vector<std::string> Describe(const CInstStateMachine::States& states)
{
    // Keeps list order and repeated states, so both can be checked. State 5 with the transition
    // 2->7 becomes "5:2>7,"; a state without transitions is just "1:".
    std::vector<std::string> lines;
    for (const auto& state : states)
    {
        std::string line = std::to_string(state->m_number) + ":";
        for (const CSMachTransition& transition : state->m_transitions)
            line += std::to_string(transition.m_event) + ">" + std::to_string(transition.m_target) +
                    ",";
        lines.push_back(line);
    }
    return lines;
}

struct MachineTextCase
{
    std::string text;
    bool valid;
    // Filled in for invalid texts too, because the parser keeps the statements completed before
    // the error.
    std::vector<std::string> states;
};

// Whitespace may stand before a token, but after the last semicolon it makes the text invalid,
// while a text of nothing but whitespace is valid. A transition ahead of the first state is
// accepted and dropped. An unfinished one, as in "s1; 1->2", is not added to its state.
TEST(StateMachineText, ReadsStatesAndTransitions)
{
    // In the last entry the length 7 is needed to carry the zero byte into the string: 3
    // characters, the zero, then 3 more. Parsing ends at the zero, so s2 is not read and the text
    // still counts as valid.
    const MachineTextCase cases[] = {
        {"s0; 1->1; s1; 0->0;", true, {"0:1>1,", "1:0>0,"}},
        {"s0; 1->1; s1; 0->0;\n", false, {"0:1>1,", "1:0>0,"}},
        {"s0; 1->1; s1; 0->0; ", false, {"0:1>1,", "1:0>0,"}},
        {"", true, {}},
        {" \t\r\n ", true, {}},
        {"  s 5 ;\n 2 -> 7 ;", true, {"5:2>7,"}},
        {"s+5;+1->-2;", true, {"5:1>-2,"}},
        {"5->6; s1;", true, {"1:"}},
        {"s3; 1->1; s3; 2->2;", true, {"3:1>1,", "3:2>2,"}},
        {"s1; 1->2; x; s2;", false, {"1:1>2,"}},
        {"s1; 1->2", false, {"1:"}},
        {"s1; 1- >2;", false, {"1:"}},
        {"s+ 5;", false, {}},
        {"s9999999999;", false, {}},
        {"S1;", false, {}},
        {std::string("s1;\0s2;", 7), true, {"1:"}},
    };
    for (const MachineTextCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CInstStateMachine::States states;
        EXPECT_EQ(CInstStateMachine::calculator::Parse(c.text, states), c.valid);
        EXPECT_EQ(Describe(states), c.states);
    }
}

TEST(StateMachineText, TheGrammarsTableOfTextsHolds)
{
    const std::string first = "s 0; 1 -> 2; s 2; 1 -> 0;";
    std::string broken = first;
    // Line breaks in place of the blanks must give the same states, as the kind of whitespace does
    // not matter.
    std::replace(broken.begin(), broken.end(), ' ', '\n');
    const std::vector<std::string> firstStates = {"0:1>2,", "2:1>0,"};
    // Numbers have to fit a signed 32-bit integer: -2147483648 is read, 2147483648 is refused. A
    // semicolon with nothing before it is an error, but state 0 ahead of it is kept.
    const MachineTextCase cases[] = {
        {first, true, firstStates},
        {"s0;1->2;s2;1->0;", true, firstStates},
        {broken, true, firstStates},
        {first + "\n", false, firstStates},
        {first + " ", false, firstStates},
        {"\n\n " + first, true, firstStates},
        {"", true, {}},
        {" \n \n ", true, {}},
        {"1 -> 2; s 0;", true, {"0:"}},
        {"s 0; s 1", false, {"0:"}},
        {"s 0; 1 - > 2;", false, {"0:"}},
        {"S 0;", false, {}},
        {"state 0;", false, {}},
        {"s 2147483648;", false, {}},
        {"s -2147483648;", true, {"-2147483648:"}},
        {"s +7; 3->-1;", true, {"7:3>-1,"}},
        {"s 1; 5 -> 2; s 1; 6 -> 3;", true, {"1:5>2,", "1:6>3,"}},
        {"s 0; ;", false, {"0:"}},
    };
    for (const MachineTextCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CInstStateMachine::States states;
        EXPECT_EQ(CInstStateMachine::calculator::Parse(c.text, states), c.valid);
        EXPECT_EQ(Describe(states), c.states);
    }
}

// Event 1 leads from state 0 to 1, a second 1 finds no transition there, and event 0 leads back.
// The number output has then fired twice for three events. It passes on the event's pass id,
// whereas the valid output fires under an id of its own.
TEST(StateMachine, FollowsEventsOfAValidText)
{
    MachineBench bench;
    bench.Load("s0; 1->1; s1; 0->0;");
    EXPECT_TRUE(bench.machine->R2L_GetBoolean(1, 1));
    ASSERT_EQ(bench.valid->triggers.size(), 1u);
    EXPECT_NE(bench.valid->triggers[0].passId, bench.passId) << "a fresh pass id";
    EXPECT_EQ(bench.Event(1), 1);
    EXPECT_EQ(bench.number->triggers.size(), 1u);
    EXPECT_EQ(bench.number->triggers[0].passId, bench.passId);
    EXPECT_EQ(bench.Event(1), 1) << "no transition on 1 in state 1";
    EXPECT_EQ(bench.number->triggers.size(), 1u) << "an ignored event triggers nothing";
    EXPECT_EQ(bench.Event(0), 0);
    EXPECT_EQ(bench.number->triggers.size(), 2u);
}

TEST(StateMachine, AnInvalidTextKeepsWhatWasRead)
{
    MachineBench bench;
    bench.Load("s0; 1->1; s1; 0->0;\n");
    // The flag only reports the trailing line break; both states were read and the machine runs on
    // them.
    EXPECT_FALSE(bench.machine->m_valid);
    EXPECT_EQ(bench.Event(1), 1);
    EXPECT_EQ(bench.Event(0), 0);
}

TEST(StateMachine, AnEmptyTextLeavesNoStates)
{
    for (const char* text : {"", "   "})
    {
        MachineBench bench;
        // Moves the default machine to 2 first, so that a kept number can be told from one set
        // back to 0.
        bench.Event(1);
        EXPECT_EQ(bench.machine->m_currentNumber, 2);
        bench.Load(text);
        EXPECT_TRUE(bench.machine->m_valid);
        EXPECT_TRUE(bench.machine->m_states.empty());
        EXPECT_EQ(bench.Event(1), 2) << "events do nothing";
        size_t triggers = bench.number->triggers.size();
        bench.machine->L2R_TriggerId(++bench.passId, 2);
        EXPECT_EQ(bench.machine->m_currentState, nullptr);
        EXPECT_EQ(bench.machine->m_currentNumber, 2) << "reset keeps the number";
        EXPECT_EQ(bench.number->triggers.size(), triggers + 1);
    }
}

TEST(StateMachine, EntersTheStateDeclaredLast)
{
    MachineBench bench;
    // State 3 is declared twice. Event 2 would lead to 0 from the first one and to 5 from the
    // second, so the result shows which was entered.
    bench.Load("s0; 1->3; s3; 2->0; s3; 2->5; s5;");
    EXPECT_EQ(bench.Event(1), 3);
    EXPECT_EQ(bench.Event(2), 5) << "the second state 3";
}

TEST(StateMachine, ATargetWithoutStateSetsOnlyTheNumber)
{
    MachineBench bench;
    // Event 1 sets the number to 9 but, with no state 9, the machine stays in state 0. That is why
    // event 2 still finds its transition to 4.
    bench.Load("s0; 1->9; 2->4; s4;");
    EXPECT_EQ(bench.Event(1), 9);
    EXPECT_EQ(bench.Event(2), 4) << "still in state 0";
}

TEST(StateMachine, ResetGoesBackToTheFirstState)
{
    MachineBench bench;
    bench.Load("s7; 1->8; s8;");
    EXPECT_EQ(bench.machine->m_currentNumber, 0) << "a rebuild does not change the number";
    EXPECT_EQ(bench.Event(1), 8);
    // Input 2 is the reset. State 8 has no transitions, so the last event giving 8 again shows
    // that the machine really is back in state 7.
    bench.machine->L2R_TriggerId(55, 2);
    EXPECT_EQ(bench.machine->m_currentNumber, 7);
    EXPECT_EQ(bench.number->triggers.back().passId, 55);
    EXPECT_EQ(bench.Event(1), 8);
}

TEST(StateMachine, TheValidOutputFiresBeforeTheNewStatesBecomeTheMachines)
{
    MachineBench bench;
    // A start value no result can match, so the 0 seen below proves that the callback ran.
    size_t statesSeen = 99;
    bool validSeen = false;
    bench.valid->onTrigger = [&](int32_t, int)
    {
        statesSeen = bench.machine->m_states.size();
        validSeen = bench.machine->m_valid;
    };
    bench.Load("s0; 1->1; s1;");
    EXPECT_EQ(statesSeen, 0u);
    EXPECT_TRUE(validSeen);
    EXPECT_EQ(bench.machine->m_states.size(), 2u);
    EXPECT_EQ(bench.Event(1), 1);
}

// The outer load fires the valid output while its own states are not yet in place. The callback
// then loads a second text, which installs states 5 and 6. When the outer load resumes it must
// drop its older result, or states 0 and 1 would replace them.
TEST(StateMachine, ARebuildFromTheValidOutputLeavesTheNewerMachine)
{
    MachineBench bench;
    bool nested = false;
    bench.valid->onTrigger = [&](int32_t, int)
    {
        // The inner load fires this callback again. The exchange returns false the first time and
        // true after that, which ends the recursion.
        if (std::exchange(nested, true))
            return;
        bench.text->stringValue = "s5; 1->6; s6;";
        bench.machine->L2R_TriggerId(++bench.passId, 1);
    };
    bench.Load("s0; 1->1; s1;");
    ASSERT_EQ(bench.machine->m_states.size(), 2u);
    EXPECT_EQ(bench.machine->m_states[0]->m_number, 5);
    // The current state points into the list, so it has to belong to the states that remained.
    EXPECT_EQ(bench.machine->m_currentState, bench.machine->m_states[0].get());
    EXPECT_EQ(bench.Event(1), 6);
}

TEST(StateMachine, TheDefaultMachineAlternatesBetweenTwoAndZero)
{
    MachineBench bench;
    // No text has been read yet, so the flag is false although the default machine works.
    EXPECT_FALSE(bench.machine->m_valid);
    EXPECT_EQ(bench.Event(1), 2);
    EXPECT_EQ(bench.Event(1), 0);
    EXPECT_EQ(bench.Event(1), 2);
    EXPECT_EQ(bench.Event(0), 2);
}

TEST(StateMachine, RebuildsOnlyOnATriggerOrAfterLoading)
{
    MachineBench bench;
    bench.text->stringValue = "s4; 1->4;";
    EXPECT_EQ(bench.Event(1), 2) << "a changed text alone does nothing";
    // Input 3 does not rebuild either: the next event gives 0, the default machine's step back
    // from 2, where the new text would give 4.
    bench.machine->L2R_TriggerId(++bench.passId, 3);
    EXPECT_EQ(bench.Event(1), 0);

    // A component made while this flag is set gets its text from RunAfterLoadUpdates, without a
    // trigger. The link is added in between, so the text is there when the update runs.
    bench.schematic.synth.m_loading = true;
    auto* loaded = AddComponent<CInstStateMachine>(bench.schematic);
    bench.schematic.synth.m_loading = false;
    bench.schematic.Link(bench.text, 0, loaded, 1);
    bench.schematic.synth.RunAfterLoadUpdates();
    EXPECT_TRUE(loaded->m_valid);
    ASSERT_EQ(loaded->m_states.size(), 1u);
    EXPECT_EQ(loaded->m_states[0]->m_number, 4);
}

TEST(StateMachine, TwoMachinesParsingOnTwoThreadsBothEndRight)
{
    // Long texts, so that the two parses overlap.
    auto makeText = [](int first, int count)
    {
        // Each state n has one transition, on event n to n + 1, such as "s0; 0->1;". Any mix-up
        // between the two machines would show in the numbers, as their ranges do not overlap.
        std::string text;
        for (int n = first; n < first + count; ++n)
            text += "s" + std::to_string(n) + "; " + std::to_string(n) + "->" +
                    std::to_string(n + 1) + ";\n";
        return text;
    };
    MachineBench benches[2];
    benches[0].text->stringValue = makeText(0, 3000);
    benches[1].text->stringValue = makeText(100000, 2000) + " ";
    // Each thread touches only its own bench, so what the two have in common is the parser's code.
    auto rebuild = [&](int i)
    {
        for (int round = 0; round < 5; ++round)
            benches[i].machine->L2R_TriggerId(10 + round, 1);
    };
    std::thread other(rebuild, 1);
    rebuild(0);
    // Both machines are read from this thread below, so the other one has to be finished first.
    other.join();

    EXPECT_FALSE(benches[0].machine->m_valid) << "the text ends in a line break";
    EXPECT_FALSE(benches[1].machine->m_valid);
    // The first state's number and the count of states for each machine.
    const std::pair<int, int> expected[] = {{0, 3000}, {100000, 2000}};
    for (int i = 0; i < 2; ++i)
    {
        const CInstStateMachine::States& states = benches[i].machine->m_states;
        // Has to stop the test on a wrong size, because the loop below indexes up to the expected
        // count.
        ASSERT_EQ(static_cast<int>(states.size()), expected[i].second);
        for (int n = 0; n < expected[i].second; ++n)
        {
            ASSERT_EQ(states[n]->m_number, expected[i].first + n);
            ASSERT_EQ(states[n]->m_transitions.size(), 1u);
            ASSERT_EQ(states[n]->m_transitions[0].m_target, expected[i].first + n + 1);
        }
        EXPECT_EQ(benches[i].Event(expected[i].first), expected[i].first + 1);
    }
}

} // namespace
