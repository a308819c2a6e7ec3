// SysEx messages as hexadecimal text, both ways.

#include "MidiBench.h"
#include "streams/midi/InstMidiSysex.h"

namespace
{

// Two converters are tested: one turns hexadecimal text into a SysEx message when triggered, the
// other turns an arriving SysEx into upper-case text and fires. Timed messages reach the second
// through the GUI queue, so its text changes only once RunGuiQueue has run.
class MidiSysex : public MidiBench
{
};

} // namespace

TEST_F(MidiSysex, TextIsSentAsTheSysExItDescribes)
{
    struct Case
    {
        std::string text;
        MidiBytes sent; // empty: nothing is sent
    };
    // Text that starts with a data byte such as 43 is wrapped in F0 and F7; text that already
    // starts with F0 or F7 is sent as it stands. A single character makes no byte, so nothing is
    // sent.
    const Case cases[] = {
        {"4300010203", {0xF0, 0x43, 0x00, 0x01, 0x02, 0x03, 0xF7}},
        {"F0430001F7", {0xF0, 0x43, 0x00, 0x01, 0xF7}},
        {"f0430001f7", {0xF0, 0x43, 0x00, 0x01, 0xF7}},
        {"F7", {0xF7}},
        {"4300010", {0xF0, 0x43, 0x00, 0x01, 0xF7}}, // an odd last character is ignored
        {"", {}},
        {"4", {}},
        {"903C64", {}}, // not SysEx
    };
    for (const Case& c : cases)
    {
        auto* toSysex = Add<CInstMidiStringToSysex>();
        StringInput(toSysex, 0, c.text);
        MidiRecorder* recorder = RecordMidi(toSysex, 0);
        // Input 0 takes the text and does not send; input 1 does.
        toSysex->L2R_TriggerId(3, 0);
        EXPECT_TRUE(recorder->All().empty());
        toSysex->L2R_TriggerId(3, 1);
        EXPECT_EQ(recorder->Bytes(),
                  c.sent.empty() ? std::vector<MidiBytes>{} : std::vector<MidiBytes>{c.sent})
            << c.text;
    }
}

TEST_F(MidiSysex, SysExArrivingBecomesItsTextAndOneTrigger)
{
    auto* toString = Add<CInstMidiSysexToString>();
    RecordingInst* watcher = WatchTriggers(toString);
    toString->L2R_MidiEvent(1, MidiOf({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}), 0);
    EXPECT_EQ(toString->R2L_GetString(0, 0), "F07E7F0601F7");
    EXPECT_EQ(toString->R2L_GetString(0, 1), "F07E7F0601F7");
    EXPECT_EQ(Fired(watcher), (std::vector<int>{1}));
    // Other messages leave the last text in place.
    toString->L2R_MidiEvent(2, MidiOf({0x90, 60, 100}), 0);
    EXPECT_EQ(toString->R2L_GetString(0, 0), "F07E7F0601F7");
    EXPECT_TRUE(Fired(watcher).empty());
    // Only SysEx is deferred to the GUI thread.
    toString->OnMidiMessage(MidiOf({0x90, 60, 100}), 0);
    // A message starting with F7 counts as SysEx too, so it is the one entry in the queue.
    toString->OnMidiMessage(MidiOf({0xF7, 0x01}), 0);
    EXPECT_EQ(engine->m_scheduler->GetGuiQueueSize(), 1u);
    RunGuiQueue();
    EXPECT_EQ(toString->m_text, "F701");
}
