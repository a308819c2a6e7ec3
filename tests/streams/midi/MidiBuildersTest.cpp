// The components that build MIDI messages: one message from values, and a note of a length
// whose messages come from the component's own thread.

#include "MidiBench.h"
#include "streams/midi/InstMidiBuilders.h"

#include <thread>

namespace
{

class MidiBuilders : public MidiBench
{
};

} // namespace

TEST_F(MidiBuilders, EventBuildsTheMessageOfItsInputs)
{
    struct Case
    {
        int32_t kind, channel, data1, data2;
        MidiBytes expected;
    };
    const Case cases[] = {
        {144, 1, 60, 100, {0x90, 0x3C, 0x64}},
        {0x95, 3, 60, 100, {0x92, 0x3C, 0x64}}, // the kind's channel bits give way
        {144, 0, 1, 2, {0x90, 1, 2}},           // channel 0 or below is channel 1
        {144, -5, 1, 2, {0x90, 1, 2}},
        {0xC0, 17, 5, 0, {0xC0, 5}}, // channel 17 wraps to its low bits
        {0xF8, 9, 0, 0, {0xF8}},     // a system kind stays as it is
        {0x40, 1, 1, 1, {}},         // below 0x80: an empty message
        {0x1B0, 2, 0x107, 0x100, {0xB1, 0x07, 0x00}},
    };
    for (const Case& c : cases)
    {
        auto* event = Add<CInstMidiEvent>();
        IntInput(event, 0, c.kind);
        IntInput(event, 1, c.channel);
        IntInput(event, 2, c.data1);
        IntInput(event, 3, c.data2);
        MidiRecorder* recorder = RecordMidi(event, 0);
        event->L2R_TriggerId(42, 2);
        EXPECT_TRUE(recorder->All().empty());
        event->L2R_TriggerId(42, 4);
        auto received = recorder->All();
        ASSERT_EQ(received.size(), 1u) << c.kind;
        EXPECT_EQ(received[0].bytes, c.expected) << c.kind;
        EXPECT_EQ(received[0].passId, 42);
        EXPECT_FALSE(event->IsInputLinked(0));
    }
}

TEST_F(MidiBuilders, NoteEventSendsTheNoteOnAtOnceAndTheNoteOffAfterTheLength)
{
    auto* note = Add<CInstMidiNoteEvent>();
    IntInput(note, 0, 2);
    IntInput(note, 1, 61);
    IntInput(note, 2, 90);
    IntInput(note, 3, 30);
    note->UpdateOutputs();
    EXPECT_EQ(note->m_channel, 1);
    EXPECT_EQ(note->m_length, 30);
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    auto received = recorder->WaitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].bytes, (MidiBytes{0x91, 61, 90}));
    EXPECT_EQ(received[1].bytes, (MidiBytes{0x81, 61, 0}));
    EXPECT_NE(received[0].passId, received[1].passId);
    EXPECT_NE(received[0].thread, std::this_thread::get_id());
}

TEST_F(MidiBuilders, NoteEventsOverlap)
{
    auto* note = Add<CInstMidiNoteEvent>();
    note->m_length = 200;
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    note->m_note = 65;
    note->L2R_TriggerId(2, 4);
    std::vector<MidiBytes> bytes;
    for (const auto& received : recorder->WaitFor(4))
        bytes.push_back(received.bytes);
    // Defaults: channel 1, note 64, velocity 127.
    EXPECT_EQ(bytes, (std::vector<MidiBytes>{
                         {0x90, 64, 127}, {0x90, 65, 127}, {0x80, 64, 0}, {0x80, 65, 0}}));
}

TEST_F(MidiBuilders, NegativeLengthCountsAsZero)
{
    auto* note = Add<CInstMidiNoteEvent>();
    IntInput(note, 3, -500);
    note->L2R_TriggerId(1, 3);
    EXPECT_EQ(note->m_length, -500);
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    auto received = recorder->WaitFor(2);
    EXPECT_EQ(received[1].bytes, (MidiBytes{0x80, 64, 0}));
}

TEST_F(MidiBuilders, NoteEventGoingAwayEndsItsThreadWithoutTheNotesStillDue)
{
    auto* note = Add<CInstMidiNoteEvent>();
    note->m_length = 60000;
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    recorder->WaitFor(1);
    EXPECT_EQ(recorder->All().size(), 1u);
    // The schematic goes with the test: the component's thread is joined then, and the
    // minute-long note does not hold it up.
}
