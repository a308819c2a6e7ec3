// The components that build MIDI messages: one message from values, and a note of a length
// whose note-off the engine's scheduler sends.

#include "MidiBench.h"
#include "graph/ModuleContent.h"
#include "streams/midi/InstMidiBuilders.h"

#include <cstdint>
#include <thread>

namespace
{

// These tests set the inputs of a message builder, fire its trigger input and compare the bytes
// that a MidiRecorder linked to output 0 received. The single-message component sends inside the
// trigger call. The note component sends its note-on there too, but leaves the note-off in the
// engine's audio queue. A test therefore first advances the clock and then calls RunAudioQueue to
// get it. The last test builds a schematic with no engine, where no queue is available.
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
    // The status is the kind's low byte with its channel bits replaced by channel - 1: 0x95 on
    // channel 3 gives 0x90 | 2 = 0x92, and 0x1B0 on channel 2 gives 0xB0 | 1 = 0xB1. Data values
    // keep their low byte, so 0x107 becomes 0x07. INT32_MIN checks that the channel is limited
    // before 1 is taken off, which would overflow.
    const Case cases[] = {
        {144, 1, 60, 100, {0x90, 0x3C, 0x64}},
        {0x95, 3, 60, 100, {0x92, 0x3C, 0x64}}, // the kind's channel bits give way
        {144, 0, 1, 2, {0x90, 1, 2}},           // channel 0 or below is channel 1
        {144, -5, 1, 2, {0x90, 1, 2}},
        {144, INT32_MIN, 1, 2, {0x90, 1, 2}},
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
        // A trigger at one of the value inputs must not send; the one at input 4 does.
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
    // Reads the linked inputs into the fields. The channel is kept counting from zero, so input 2
    // becomes 1 and the status below is 0x91.
    note->UpdateOutputs();
    EXPECT_EQ(note->m_channel, 1);
    EXPECT_EQ(note->m_length, 30);
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    ASSERT_EQ(recorder->Bytes(), (std::vector<MidiBytes>{{0x91, 61, 90}}));
    EXPECT_EQ(recorder->All()[0].thread, std::this_thread::get_id());
    // The length is 30: after 29 the note-off is still waiting, and one more makes it due.
    clock.Advance(29);
    RunAudioQueue();
    EXPECT_EQ(recorder->All().size(), 1u);
    clock.Advance(1);
    RunAudioQueue();
    auto received = recorder->All();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].bytes, (MidiBytes{0x81, 61, 0}));
    // The note-off runs as a pass of its own, not as part of the trigger's pass.
    EXPECT_NE(received[0].passId, received[1].passId);
}

TEST_F(MidiBuilders, NoteEventsOverlap)
{
    auto* note = Add<CInstMidiNoteEvent>();
    note->m_length = 200;
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    clock.Advance(50);
    RunAudioQueue();
    // Changing the note while one sounds must not alter the pending note-off, which still ends 64.
    // The first is due at 200, the second, started at 50, at 250.
    note->m_note = 65;
    note->L2R_TriggerId(2, 4);
    clock.Advance(150);
    RunAudioQueue();
    // Defaults: channel 1, note 64, velocity 127.
    EXPECT_EQ(recorder->Bytes(),
              (std::vector<MidiBytes>{{0x90, 64, 127}, {0x90, 65, 127}, {0x80, 64, 0}}));
    clock.Advance(50);
    RunAudioQueue();
    EXPECT_EQ(
        recorder->Bytes(),
        (std::vector<MidiBytes>{{0x90, 64, 127}, {0x90, 65, 127}, {0x80, 64, 0}, {0x80, 65, 0}}));
}

TEST_F(MidiBuilders, NegativeLengthCountsAsZero)
{
    auto* note = Add<CInstMidiNoteEvent>();
    IntInput(note, 3, -500);
    note->L2R_TriggerId(1, 3);
    // The field keeps the negative value as read; it counts as zero when the note-off is
    // scheduled. The clock never moves here, yet the note-off is already due.
    EXPECT_EQ(note->m_length, -500);
    MidiRecorder* recorder = RecordMidi(note, 0);
    note->L2R_TriggerId(1, 4);
    RunAudioQueue();
    EXPECT_EQ(recorder->Bytes(), (std::vector<MidiBytes>{{0x90, 64, 127}, {0x80, 64, 0}}));
}

TEST_F(MidiBuilders, NoteEventGoingAwayTakesTheNoteOffsStillDueWithIt)
{
    auto* note = new CInstMidiNoteEvent(root, platform::PointF{0, 0});
    note->m_length = 60000;
    note->L2R_TriggerId(1, 4);
    // The single entry is the note-off, since the note-on was sent directly. Left in the queue
    // after the deletion, it would refer to a component that no longer exists.
    EXPECT_EQ(engine->m_scheduler->GetAudioQueueSize(), 1u);
    DeleteComponent(note);
    EXPECT_EQ(engine->m_scheduler->GetAudioQueueSize(), 0u);
}

TEST_F(MidiBuilders, NoteEventWithoutAnEngineEndsTheNoteAtOnce)
{
    // With no parent and no engine there is no scheduler to hold the note-off, so both messages
    // come out of the one trigger call. The link is made by hand because the components live
    // outside the fixture's root.
    auto* detached = new CInstCustom(1, nullptr, {0, 0}, nullptr);
    auto* note = new CInstMidiNoteEvent(detached, platform::PointF{0, 0});
    detached->m_content->AddComponent(note);
    auto* recorder = new MidiRecorder(detached);
    detached->m_content->AddComponent(recorder);
    auto* link = new CLink(detached);
    link->SetOutConnector(note->m_outputs[0]);
    link->SetInConnector(recorder->m_inputs[0]);
    detached->m_content->AddLink(link);
    note->L2R_TriggerId(1, 4);
    EXPECT_EQ(recorder->Bytes(), (std::vector<MidiBytes>{{0x90, 64, 127}, {0x80, 64, 0}}));
    delete detached;
}
