// The components that read MIDI into values: what each keeps and which outputs fire for a
// sequence of messages, and which messages they defer to the GUI thread.

#include "MidiBench.h"
#include "streams/PolySoundProcess.h"
#include "streams/midi/InstMidiReaders.h"

#include <string>

namespace
{

// One message and what follows from it.
struct Step
{
    MidiBytes message;
    // The component's value after the message, whether or not the message changed it.
    int32_t value;
    // The outputs that fire for this message alone, in order; empty if it is ignored or changes
    // nothing.
    std::vector<int> fired;
};

// Feeds tables of messages to the readers. Tests with one value to follow use Run; those that
// watch several outputs at once have loops of their own.
class MidiReaders : public MidiBench
{
protected:
    // Feeds the steps to the component; value(component) is compared after each.
    template <typename T, typename ValueOf>
    void Run(T* component, const std::vector<Step>& steps, ValueOf value)
    {
        // Attached before the first step, so that step's triggers count too. The component is not
        // reset between steps: each expected value builds on the messages before it.
        RecordingInst* watcher = WatchTriggers(component);
        int32_t passId = 100;
        for (const Step& step : steps)
        {
            component->L2R_MidiEvent(++passId, MidiOf(step.message), 0);
            EXPECT_EQ(value(*component), step.value) << StepName(step);
            EXPECT_EQ(Fired(watcher), step.fired) << StepName(step);
        }
    }

    // Names a step in a failure report by its bytes in decimal: {0xE0, 0x00, 0x40} gives "224 0 64
    // ".
    static std::string StepName(const Step& step)
    {
        std::string name;
        for (uint8_t byte : step.message)
            name += std::to_string(byte) + " ";
        return name;
    }
};

} // namespace

TEST_F(MidiReaders, PitchBendCombinesBothDataBytesAndFiresOnChange)
{
    auto* bend = Add<CInstMidiPitchBend>();
    // The value is the second data byte times 128 plus the first: 0x40 gives 64 * 128 = 8192, and
    // 0x7F, 0x7F gives 127 * 128 + 127 = 16383. The first step fires nothing because 8192 is
    // already the starting value. The channel does not matter, as 0xE3 shows.
    Run(bend,
        {
            {{0xE0, 0x00, 0x40}, 8192, {}},
            {{0xE0, 0x7F, 0x7F}, 16383, {0}},
            {{0xE0, 0x7F, 0x7F}, 16383, {}},
            {{0xE3, 0x00, 0x00}, 0, {0}},
            {{0xB0, 0x01, 0x02}, 0, {}},
        },
        [](CInstMidiPitchBend& c) { return c.R2L_GetInt(0, 0); });
    EXPECT_EQ(bend->R2L_GetFloat(0, 5), 0.0f);
}

TEST_F(MidiReaders, PitchBendRestsAtZeroOnceItsInputHasNoLink)
{
    auto* bend = Add<CInstMidiPitchBend>();
    EXPECT_EQ(bend->m_value, 8192);
    // The call looks at whether a link remains, not just at having been called: with none the
    // value goes to 0, and with the source linked it returns to the centre, 8192.
    bend->OnInputUnlinked(0);
    EXPECT_EQ(bend->m_value, 0);
    auto* source = new RecordingInst(root, 0, 1, kCtMidi);
    root->m_content->AddComponent(source);
    Link(source, 0, bend, 0);
    bend->OnInputUnlinked(0);
    EXPECT_EQ(bend->m_value, 8192);
}

TEST_F(MidiReaders, AftertouchKeepsTheChannelPressure)
{
    auto* touch = Add<CInstMidiAftertouch>();
    // The same pressure on another channel is no change and fires nothing. 0xA0 is the pressure of
    // a single note and is ignored.
    Run(touch,
        {
            {{0xD0, 0x30}, 48, {0}},
            {{0xD5, 0x30}, 48, {}},
            {{0xA0, 0x3C, 0x10}, 48, {}},
            {{0xD1, 0x00}, 0, {0}},
        },
        [](CInstMidiAftertouch& c) { return c.R2L_GetInt(0, 3); });
}

TEST_F(MidiReaders, ControllerFiresItsSecondOutputOnEveryMessageOfItsNumber)
{
    auto* controller = Add<CInstMidiCC>();
    IntInput(controller, 1, 7);
    // Takes the controller number from input 1 into the field; without it the component would
    // still listen to its earlier number.
    controller->UpdateOutputs();
    EXPECT_EQ(controller->m_controller, 7);
    // Output 0 fires when the value changes, output 1 for each message of controller 7. The
    // repeated 5 on another channel therefore fires output 1 alone.
    Run(controller,
        {
            {{0xB0, 10, 5}, 0, {}},
            {{0xB0, 7, 5}, 5, {0, 1}},
            {{0xB2, 7, 5}, 5, {1}},
            {{0xB0, 7, 6}, 6, {0, 1}},
            {{0x90, 7, 6}, 6, {}},
        },
        [](CInstMidiCC& c) { return c.R2L_GetInt(0, 0); });
}

TEST_F(MidiReaders, NoteTracksTheHeldNotes)
{
    auto* note = Add<CInstMidiNote>();
    struct NoteStep
    {
        MidiBytes message;
        int32_t current;
        int32_t held;
        bool fires;
    };
    // Releasing 64 goes back to 60, which is still held. Releasing the last note keeps 60 as the
    // current one with a count of 0. A further note-off must not take the count below 0, and a
    // repeated note-on must not count the same note twice; neither fires.
    const NoteStep steps[] = {
        {{0x90, 60, 100}, 60, 1, true},
        {{0x90, 64, 100}, 64, 2, true},
        {{0x80, 64, 0}, 60, 1, true},
        {{0x90, 60, 0}, 60, 0, true}, // a note-on of velocity 0 releases
        {{0x80, 60, 0}, 60, 0, false},
        {{0x90, 60, 100}, 60, 1, true},
        {{0x90, 60, 100}, 60, 1, false},
        {{0xB0, 60, 100}, 60, 1, false},
    };
    RecordingInst* watcher = WatchTriggers(note);
    for (const NoteStep& step : steps)
    {
        note->L2R_MidiEvent(7, MidiOf(step.message), 0);
        EXPECT_EQ(note->R2L_GetInt(0, 0), step.current);
        EXPECT_EQ(note->R2L_GetInt(0, 1), step.held);
        EXPECT_EQ(Fired(watcher), (step.fires ? std::vector<int>{0, 1, 2} : std::vector<int>{}));
    }
}

TEST_F(MidiReaders, NoteFrequencyIsTheTablesEntryOverHalfTheSampleRate)
{
    auto* note = Add<CInstMidiNote>();
    engine->SetSampleRate(48000.0f, true);
    note->L2R_MidiEvent(1, MidiOf({0x90, 69, 100}), 0);
    // Half of 48000 is 24000, so the frequency is given as a fraction of the highest one the
    // sample rate can carry.
    EXPECT_FLOAT_EQ(note->R2L_GetFloat(0, 2), GetPitchFrequencyTable()[69] / 24000.0f);
    // Read as an integer, the same output drops its fraction.
    EXPECT_EQ(note->R2L_GetInt(0, 2), int32_t(note->R2L_GetFloat(0, 2)));
    EXPECT_EQ(note->R2L_GetInt(0, 3), 0);
    // A note above 127 reads the table's last entry.
    note->m_note = 200;
    EXPECT_FLOAT_EQ(note->R2L_GetFloat(0, 2), GetPitchFrequencyTable()[127] / 24000.0f);
}

TEST_F(MidiReaders, SplitGivesKindChannelAndDataBytes)
{
    struct SplitCase
    {
        MidiBytes message;
        bool fires;
        int32_t kind, channel, data1, data2;
    };
    // For 0x93 the kind is 0x90 = 144 and the channel 3 + 1 = 4. A system message keeps its whole
    // status as kind, with channel 0. Messages starting with 0xF0, 0xF7 or 0xFF that have more
    // bytes are ignored, yet a lone 0xFF is split. An empty message counts as status 0, hence
    // channel 1.
    const SplitCase cases[] = {
        {{0xF8}, true, 248, 0, 0, 0},
        {{0x93, 0x3C, 0x64}, true, 144, 4, 60, 100},
        {{0xF0, 0x01, 0xF7}, false, 0, 0, 0, 0},
        {{0xF7, 0x01}, false, 0, 0, 0, 0},
        {{0xFF, 0x2F, 0x00}, false, 0, 0, 0, 0},
        {{0xFF}, true, 255, 0, 0, 0},
        {{}, true, 0, 1, 0, 0},
    };
    for (const SplitCase& c : cases)
    {
        // A new component for each case, so the zeros expected of an ignored message are its
        // untouched starting values.
        auto* split = Add<CInstMidiSplit>();
        RecordingInst* watcher = WatchTriggers(split);
        split->L2R_MidiEvent(3, MidiOf(c.message), 0);
        EXPECT_EQ(Fired(watcher), (c.fires ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{}));
        EXPECT_EQ(split->R2L_GetInt(0, 0), c.kind);
        EXPECT_EQ(split->R2L_GetInt(0, 1), c.channel);
        EXPECT_EQ(split->R2L_GetFloat(0, 2), float(c.data1));
        EXPECT_EQ(split->R2L_GetInt(0, 3), c.data2);
        EXPECT_EQ(split->R2L_GetInt(0, 4), 0);
    }
}

TEST_F(MidiReaders, TimedMidiIsDeferredToTheGuiThreadOnlyForTheKindsTheyRead)
{
    auto* bend = Add<CInstMidiPitchBend>();
    auto* touch = Add<CInstMidiAftertouch>();
    auto* controller = Add<CInstMidiCC>();
    auto* note = Add<CInstMidiNote>();
    auto* split = Add<CInstMidiSplit>();
    // Two controller messages, because the controller reader still has its default number 0 and
    // must leave number 3 alone.
    const MidiBytes messages[] = {{0xE0, 1, 1}, {0xD0, 9},       {0xB0, 0, 9}, {0xB0, 3, 9},
                                  {0x90, 1, 1}, {0xF0, 1, 0xF7}, {0xF8}};
    CInst* components[] = {bend, touch, controller, note, split};
    for (CInst* component : components)
        for (const MidiBytes& message : messages)
            component->OnMidiMessage(MidiOf(message), 0);
    // Bend 1, pressure 1, controller 0's message 1, note 1, split everything but the SysEx 6.
    EXPECT_EQ(engine->m_scheduler->GetGuiQueueSize(), 10u);
    EXPECT_EQ(bend->m_value, 8192);
    RunGuiQueue();
    // Both data bytes are 1, so the value is 1 * 128 + 1 = 129.
    EXPECT_EQ(bend->m_value, 129);
    EXPECT_EQ(touch->m_value, 9);
    EXPECT_EQ(controller->m_value, 9);
    EXPECT_EQ(note->m_note, 1);
    // The queue is delivered in order, so the split is left with the last message, 0xF8 = 248.
    EXPECT_EQ(split->GetFields().kind, 248);
}
