// The components that pass or drop MIDI, and the MIDI buffer.

#include "MidiBench.h"
#include "streams/midi/InstMidiBuffer.h"
#include "streams/midi/InstMidiFilters.h"

namespace
{

// Messages go in at input 0 and, if they pass, come out at output 0, where a MidiRecorder collects
// them. The three components differ in when they send: the channel filter within the call and with
// the same pass id, the note filter through the audio queue, and the buffer at a trigger on its
// input 1. The buffer then fires output 1, so whatever follows it can tell that the sending is
// over.
class MidiFilters : public MidiBench
{
};

} // namespace

TEST_F(MidiFilters, ChannelFilterPassesItsChannelAndEverySystemMessage)
{
    struct Case
    {
        int32_t channel;
        MidiBytes message;
        bool passes;
    };
    // The channel is the status byte's low four bits plus 1: 0x90 is channel 1 and 0xBF is channel
    // 16. An empty message counts as status 0, so it passes on channel 1 and not on 0. Status
    // bytes from 0xF0 up have no channel and pass whatever the input says. INT32_MIN must match no
    // channel, even if arithmetic on it would wrap.
    const Case cases[] = {
        {1, {0x90, 60, 1}, true},
        {1, {0x91, 60, 1}, false},
        {1, {0xF8}, true},
        {1, {}, true},
        {1, {0xF0, 1, 0xF7}, true},
        {16, {0xBF, 1, 1}, true},
        {0, {0x90, 60, 1}, false},
        {0, {0xFE}, true},
        {0, {}, false},
        {INT32_MIN, {0x90, 60, 1}, false},
        {INT32_MIN, {0xF8}, true},
    };
    for (const Case& c : cases)
    {
        auto* filter = Add<CInstMidiChannelFilter>();
        IntInput(filter, 1, c.channel);
        MidiRecorder* recorder = RecordMidi(filter, 0);
        filter->L2R_MidiEvent(77, MidiOf(c.message), 0);
        auto received = recorder->All();
        ASSERT_EQ(received.size(), c.passes ? 1u : 0u) << c.channel;
        if (c.passes)
        {
            EXPECT_EQ(received[0].bytes, c.message);
            EXPECT_EQ(received[0].passId, 77);
        }
    }
}

TEST_F(MidiFilters, NoteEqualQueuesTheNotesOfItsNumberForTheAudioQueue)
{
    struct Case
    {
        MidiBytes message;
        bool passes;
    };
    // Note-on and note-off pass on any channel, as 0x83 shows. 0xA0 also carries a note number in
    // its first data byte, but it is neither of the two and is dropped.
    const Case cases[] = {
        {{0x90, 60, 100}, true}, {{0x83, 60, 0}, true},  {{0x90, 61, 100}, false},
        {{0xB0, 60, 1}, false},  {{0xA0, 60, 1}, false}, {{0xF8}, false},
    };
    for (const Case& c : cases)
    {
        auto* filter = Add<CInstMidiNoteEqual>();
        // Just the low byte of the input counts: 316 & 0xFF is 60.
        IntInput(filter, 1, 60 + 256);
        MidiRecorder* recorder = RecordMidi(filter, 0);
        filter->L2R_MidiEvent(1, MidiOf(c.message), 0);
        // Nothing passes before the scheduler delivers it.
        EXPECT_TRUE(recorder->All().empty());
        RunAudioQueue();
        EXPECT_EQ(recorder->Bytes(),
                  c.passes ? std::vector<MidiBytes>{c.message} : std::vector<MidiBytes>{});
    }
}

TEST_F(MidiFilters, BufferSendsWhatItCollectedInOrderWithTheTriggersPassId)
{
    auto* buffer = Add<CInstMidiBuffer>();
    MidiRecorder* recorder = RecordMidi(buffer, 0);
    RecordingInst* watcher = WatchTriggers(buffer);
    // A channel message, a SysEx and an empty message: the buffer must keep each with its own
    // length.
    const std::vector<MidiBytes> messages = {{0x90, 60, 1}, {0xF0, 1, 2, 0xF7}, {}};
    for (const MidiBytes& message : messages)
        buffer->L2R_MidiEvent(5, MidiOf(message), 0);
    EXPECT_TRUE(recorder->All().empty());
    // Input 1 sends. The messages arrived with pass id 5 but leave with 9, the pass of the
    // trigger.
    buffer->L2R_TriggerId(9, 1);
    auto received = recorder->All();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[i].bytes, messages[i]);
        EXPECT_EQ(received[i].passId, 9);
    }
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].index, 1);
    EXPECT_EQ(watcher->triggers[0].passId, 9);
    EXPECT_EQ(buffer->GetCollectedCount(), 0u);
}

TEST_F(MidiFilters, BufferFiresWhenEmptyAndForgetsOnClear)
{
    auto* buffer = Add<CInstMidiBuffer>();
    MidiRecorder* recorder = RecordMidi(buffer, 0);
    RecordingInst* watcher = WatchTriggers(buffer);
    // An empty buffer still fires output 1, so a chain that waits for it does not stall.
    buffer->L2R_TriggerId(1, 1);
    EXPECT_EQ(Fired(watcher), (std::vector<int>{1}));
    buffer->L2R_MidiEvent(2, MidiOf({0x90, 1, 1}), 0);
    // Input 2 clears without firing. A trigger at the MIDI input, 0, neither sends nor fires, and
    // the next real send finds nothing to deliver.
    buffer->L2R_TriggerId(3, 2);
    buffer->L2R_TriggerId(4, 0);
    EXPECT_TRUE(Fired(watcher).empty());
    buffer->L2R_TriggerId(5, 1);
    EXPECT_EQ(Fired(watcher), (std::vector<int>{1}));
    EXPECT_TRUE(recorder->All().empty());
}

TEST_F(MidiFilters, BufferCollectsFromOneThreadWhileAnotherSends)
{
    auto* buffer = Add<CInstMidiBuffer>();
    MidiRecorder* recorder = RecordMidi(buffer, 0);
    constexpr int kMessages = 2000;
    std::thread collector(
        [buffer]
        {
            for (int i = 0; i < kMessages; ++i)
                buffer->L2R_MidiEvent(1, CMidiMessage::FromShortMessage(0x90, i & 0x7F, 1), 0);
        });
    // These sends overlap with the collecting. A message arriving during one must go out in that
    // send or a later one, never in both or in neither.
    for (int i = 0; i < 200; ++i)
        buffer->L2R_TriggerId(2, 1);
    // The last send must follow the join, or messages collected after it would be missing from the
    // total of 2000.
    collector.join();
    buffer->L2R_TriggerId(3, 1);
    EXPECT_EQ(recorder->All().size(), size_t(kMessages));
}
