// The MIDI device components over the loopback back end: device lists, the single-device
// components and the option-list selectors with their claims, and MIDI of devices and of the
// host reaching the schematic through the scheduler.

#include "MidiBench.h"
#include "platform/Archive.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiDevices.h"
#include "streams/midi/InstMidiSelectors.h"

namespace
{

// The loopback back end offers two devices, and the engine records which of them are claimed;
// selects and selectors claim through it, and the lists show what is left. Input index 0 is the PC
// keyboard, so input index n is back-end device n - 1, while output indexes match the device
// numbers. Messages from a device or the host wait in the audio queue until RunAudioQueue delivers
// them. Messages to a device go out within the L2R_MidiEvent call. Tests that play input must wait
// for the device thread before they run the queue.
class MidiDeviceComponents : public MidiBench
{
};

} // namespace

TEST_F(MidiDeviceComponents, ListsShowTheEntriesAndWhichAreFree)
{
    auto* inputs = Add<CInstMidiInDevices>();
    auto* outputs = Add<CInstMidiOutDevices>();
    // The editing environment: the PC keyboard comes first.
    EXPECT_EQ(inputs->R2L_GetInt(0, 0), 3);
    EXPECT_EQ(*inputs->R2L_GetStringArray(0, 1),
              (CInst::StringArray{"PC Keyboard", "Loopback 1", "Loopback 2"}));
    EXPECT_EQ(*inputs->R2L_GetIntArray(0, 2), (CInst::IntArray{1, 1, 1}));
    // Output 1 holds the names and output 2 the flags; asking either for the other's type gives
    // null.
    EXPECT_EQ(inputs->R2L_GetIntArray(0, 1), nullptr);
    EXPECT_EQ(inputs->R2L_GetStringArray(0, 2), nullptr);
    EXPECT_EQ(outputs->R2L_GetInt(0, 0), 2);
    RecordingInst* watcher = WatchTriggers(inputs);
    inputs->UpdateOutputs();
    // Fired also empties the watcher, so each later check sees just the triggers since the one
    // before.
    EXPECT_EQ(Fired(watcher), (std::vector<int>{0, 1, 2}));
    // A claim changes a flag: output 2 fires; a release changes it back.
    auto* select = Add<CInstMidiInSelect>();
    // Index 2 is "Loopback 2", so the third flag drops to 0 and the names and the count need no
    // trigger.
    select->Select(2);
    EXPECT_EQ(*inputs->R2L_GetIntArray(0, 2), (CInst::IntArray{1, 1, 0}));
    EXPECT_EQ(Fired(watcher), (std::vector<int>{2}));
    select->Select(-1);
    EXPECT_EQ(*inputs->R2L_GetIntArray(0, 2), (CInst::IntArray{1, 1, 1}));
    EXPECT_EQ(Fired(watcher), (std::vector<int>{2}));
}

TEST_F(MidiDeviceComponents, ListMadeWithNothingFreeShowsZerosUntilAReleaseFires)
{
    auto* first = Add<CInstMidiOutSelect>();
    auto* second = Add<CInstMidiOutSelect>();
    first->Select(0);
    second->Select(1);
    // Added after both claims, the list has seen no change happen. Its first flags must come from
    // the engine's present state, or they would wrongly show free devices.
    auto* outputs = Add<CInstMidiOutDevices>();
    EXPECT_EQ(*outputs->R2L_GetIntArray(0, 2), (CInst::IntArray{0, 0}));
    RecordingInst* watcher = WatchTriggers(outputs);
    second->Select(-1);
    EXPECT_EQ(*outputs->R2L_GetIntArray(0, 2), (CInst::IntArray{0, 1}));
    EXPECT_EQ(Fired(watcher), (std::vector<int>{2}));
}

TEST_F(MidiDeviceComponents, SelectWithoutIndexLinkSelectsNone)
{
    auto* select = Add<CInstMidiInSelect>();
    RecordingInst* watcher = WatchTriggers(select);
    select->UpdateOutputs();
    EXPECT_EQ(select->R2L_GetInt(0, 0), -1);
    // On an input select, output 1 announces the index and output 2 a failed claim. Choosing none
    // is no failure, so output 2 stays quiet.
    EXPECT_EQ(Fired(watcher), (std::vector<int>{1}));
}

TEST_F(MidiDeviceComponents, SecondClaimOfAnInputFailsAndFiresTheFailureOutput)
{
    auto* first = Add<CInstMidiInSelect>();
    auto* second = Add<CInstMidiInSelect>();
    IntInput(first, 0, 1);
    IntInput(second, 0, 1);
    RecordingInst* watcher = WatchTriggers(second);
    // A trigger at input 0 reads the index and claims it. The order matters: the first component
    // gets input 1, and the second finds it taken and falls back to -1.
    first->L2R_TriggerId(10, 0);
    second->L2R_TriggerId(11, 0);
    EXPECT_EQ(first->m_selectedIndex, 1);
    EXPECT_EQ(second->m_selectedIndex, -1);
    EXPECT_EQ(Fired(watcher), (std::vector<int>{1, 2}));
    // An index equal to the count selects none and releases the old claim only.
    first->Select(3);
    EXPECT_EQ(first->m_selectedIndex, -1);
    EXPECT_TRUE(engine->IsMidiInputFree(1));
}

TEST_F(MidiDeviceComponents, DeselectAndLossFireTheFailureOutput)
{
    auto* select = Add<CInstMidiOutSelect>();
    RecordingInst* watcher = WatchTriggers(select);
    // An output select has no MIDI output of its own, so its index is output 0 and its failure
    // output is 1, each one lower than on an input select.
    select->SelectMidiOutput(1);
    EXPECT_EQ(select->m_selectedIndex, 1);
    EXPECT_EQ(Fired(watcher), (std::vector<int>{0}));
    select->DeselectMidiOutput(0); // not held: nothing
    EXPECT_TRUE(Fired(watcher).empty());
    // Makes the next opening of output 1 fail. Reopening then takes the claim away: the component
    // drops to -1, fires both outputs, and the engine counts the device as free again.
    midi.backend.failingOutputs = {1};
    engine->ReopenClaimedMidiDevices();
    EXPECT_EQ(select->m_selectedIndex, -1);
    EXPECT_EQ(Fired(watcher), (std::vector<int>{0, 1}));
    EXPECT_TRUE(engine->IsMidiOutputFree(1));
}

TEST_F(MidiDeviceComponents, DetachReleasesAndAttachClaimsAgain)
{
    auto* select = Add<CInstMidiInSelect>();
    select->Select(1);
    select->OnDetach();
    EXPECT_TRUE(engine->IsMidiInputFree(1));
    // Detaching gives up the claim but keeps the index, which is how OnAttach knows what to claim
    // again.
    EXPECT_EQ(select->m_selectedIndex, 1);
    select->OnAttach();
    EXPECT_FALSE(engine->IsMidiInputFree(1));
}

TEST_F(MidiDeviceComponents, SelectSkipsTheOldSelectDataOfVersions13To146)
{
    struct Case
    {
        int version;
        size_t bytesRead;
    };
    // Each boundary is tested from both sides: 12 and 147 read nothing, 13 and 146 skip 12 bytes.
    // The file holds 16 bytes, so reading too many would show in the position.
    const Case cases[] = {{12, 0}, {13, 12}, {146, 12}, {147, 0}};
    for (const Case& c : cases)
    {
        auto* select = Add<CInstMidiInSelect>();
        platform::MemFile file(std::vector<uint8_t>(16, 0));
        platform::Archive archive(file, platform::Archive::kLoad);
        select->Load(archive, c.version);
        EXPECT_EQ(file.GetPosition(), c.bytesRead) << c.version;
    }
}

TEST_F(MidiDeviceComponents, InSelectPassesTheDevicesMessagesThroughTheAudioQueue)
{
    auto* select = Add<CInstMidiInSelect>();
    MidiRecorder* recorder = RecordMidi(select, 0);
    select->Select(1); // device 0
    midi.backend.Play(0, {0x90, 0x3C, 0x64});
    midi.backend.Play(0, {0xF0, 0x01, 0xF7});
    // The back end delivers from its own thread. Without this wait the check for an empty recorder
    // would prove nothing, and RunAudioQueue could run before the messages were queued.
    midi.backend.WaitUntilDelivered();
    // The device thread only queued them.
    EXPECT_TRUE(recorder->All().empty());
    RunAudioQueue();
    EXPECT_EQ(recorder->Bytes(), (std::vector<MidiBytes>{{0x90, 0x3C, 0x64}, {0xF0, 0x01, 0xF7}}));
}

TEST_F(MidiDeviceComponents, OutSelectSendsToItsDevice)
{
    auto* select = Add<CInstMidiOutSelect>();
    // With no device selected the message is dropped, not kept for later: the one message sent
    // below carries 2, not 1, as its first data byte.
    select->L2R_MidiEvent(1, MidiOf({0x90, 1, 1}), 0); // nothing selected
    select->Select(1);
    select->L2R_MidiEvent(1, MidiOf({0x90, 2, 2}), 0);
    auto sent = midi.backend.GetSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 1);
    EXPECT_EQ(sent[0].bytes[1], 2);
}

TEST_F(MidiDeviceComponents, InputSelectorTicksWhatItCanClaimAndMergesTheInputs)
{
    auto* selector = Add<CInstMidiInputSelector>();
    EXPECT_EQ(selector->Options(),
              (std::vector<std::string>{"PC Keyboard", "Loopback 1", "Loopback 2"}));
    EXPECT_FALSE(selector->m_singleSelection);
    EXPECT_EQ(selector->m_colourBase, 290);
    auto* other = Add<CInstMidiInSelect>();
    other->Select(2);
    // The option is disabled because another component holds the input. Toggling it tries the
    // claim, fails and leaves the tick off.
    EXPECT_TRUE(selector->IsOptionDisabled(2));
    selector->ToggleOption(2); // held elsewhere: stays unticked
    EXPECT_FALSE(selector->IsSelected(2));
    selector->ToggleOption(1);
    selector->SelectMidiInput(0);
    EXPECT_TRUE(selector->IsSelected(0) && selector->IsSelected(1));
    // Ticked here, the option shows as disabled for everyone.
    EXPECT_TRUE(selector->IsOptionDisabled(1));
    // Once the other select lets go, input 2 can be ticked, so all three inputs feed the
    // selector's single output.
    other->Select(-1);
    selector->SelectOption(2, true);
    MidiRecorder* recorder = RecordMidi(selector, 0);
    midi.backend.Play(0, {0xB0, 1, 1});
    midi.backend.Play(1, {0xB0, 2, 2});
    midi.backend.WaitUntilDelivered();
    RunAudioQueue();
    // Just the number is compared, not the order in which the two devices' messages arrive.
    EXPECT_EQ(recorder->Bytes().size(), 2u);
    selector->DeselectMidiInput(1);
    EXPECT_FALSE(selector->IsSelected(1));
    EXPECT_TRUE(engine->IsMidiInputFree(1));
    // Reattached, the ticks are claimed anew.
    selector->OnDetach();
    EXPECT_TRUE(engine->IsMidiInputFree(2));
    selector->OnAttach();
    EXPECT_TRUE(selector->IsSelected(2));
    EXPECT_FALSE(engine->IsMidiInputFree(2));
}

TEST_F(MidiDeviceComponents, OutputSelectorSendsToEveryTickedOutputInOrder)
{
    auto* selector = Add<CInstMidiOutputSelector>();
    EXPECT_FALSE(selector->m_roundedRight);
    EXPECT_EQ(selector->m_colourBase, 300);
    // Ticked in the order 1, 0 but sent to 0 first: the outputs are served by index, not by the
    // order of ticking.
    selector->ToggleOption(1);
    selector->ToggleOption(0);
    selector->L2R_MidiEvent(1, MidiOf({0x90, 5, 5}), 0);
    auto sent = midi.backend.GetSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].port, 0);
    EXPECT_EQ(sent[1].port, 1);
}

TEST_F(MidiDeviceComponents, SelectorWithoutEngineShowsNoDevices)
{
    // Without a parent there is no engine to ask for devices. Index 0 is then beyond the empty
    // list, so it counts as disabled and selecting it changes nothing.
    auto* selector = new CInstMidiInputSelector(nullptr, {0, 0});
    EXPECT_TRUE(selector->Options().empty());
    EXPECT_EQ(selector->GetEmptyText(), "<no devices>");
    EXPECT_TRUE(selector->IsOptionDisabled(0));
    selector->SelectOption(0, true);
    EXPECT_EQ(selector->CountSelected(), 0);
    delete selector;
}

TEST_F(MidiDeviceComponents, HostMidiReachesTheHostMidiComponent)
{
    auto* host = Add<CInstMidiVstInput>();
    // Having the component in the schematic is what makes the engine report a host MIDI input.
    EXPECT_TRUE(engine->HasVstMidiInput());
    MidiRecorder* recorder = RecordMidi(host, 0);
    engine->OnHostMidi(MidiOf({0x92, 0x40, 0x30}));
    // Host messages go through the scheduler as device messages do, so the queue must run before
    // the recorder is read.
    RunAudioQueue();
    EXPECT_EQ(recorder->Bytes(), (std::vector<MidiBytes>{{0x92, 0x40, 0x30}}));
}
