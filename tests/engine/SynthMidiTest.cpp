// The engine's MIDI tables: their layout per run mode, claims and releases with their
// notifications, reopening after a load, device messages routed to the claimant, the wake on
// Control Change 120, and the PC keyboard.

#include "engine/AudioEngineLock.h"
#include "engine/ManualEngine.h"
#include "engine/MidiStatus.h"
#include "engine/TimedEventScheduler.h"
#include "graph/EngineListeners.h"
#include "platform/ProcessState.h"
#include "support/LoopbackMidi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using RoutedBytes = std::vector<uint8_t>;

// Registers itself on construction and unregisters on destruction, so the engine has to outlive
// it; the tests declare it after the bench for that reason. Messages arrive on a device's thread
// and go through the mutex, while the change count and the lost entries are kept without it.
class InputListener : public IMidiInputListener
{
public:
    explicit InputListener(CSynth* engine) : IMidiInputListener(engine) { Register(); }
    ~InputListener() override { Unregister(); }

    void OnMidiIn(const CMidiMessage& message) override
    {
        std::lock_guard lock(mutex);
        received.emplace_back(message.m_bytes, message.m_bytes + message.m_length);
        // Sampled inside the callback because the flag is down again by the time a test could look
        // at it from outside.
        hostEventSeen = platform::GetProcessState().hostEvent.load();
    }
    void OnMidiInputsChanged() override { ++changes; }
    void OnMidiInputLost(int32_t entry) override { lost.push_back(entry); }

    std::vector<RoutedBytes> Take()
    {
        std::lock_guard lock(mutex);
        // Moving the vector out leaves the member empty, so each call hands over what arrived
        // since the previous one. The result is built before the guard lets go of the mutex.
        return std::move(received);
    }

    std::mutex mutex;
    std::vector<RoutedBytes> received;
    bool hostEventSeen = false;
    int changes = 0;
    std::vector<int32_t> lost;
};

// The output side has no incoming messages, so it records notifications alone. As with the input
// listener, registration spans the object's life and the engine must still exist when it ends.
class OutputListener : public IMidiOutputListener
{
public:
    explicit OutputListener(CSynth* engine) : IMidiOutputListener(engine) { Register(); }
    ~OutputListener() override { Unregister(); }
    void OnMidiOutputsChanged() override { ++changes; }
    void OnMidiOutputLost(int32_t entry) override { lost.push_back(entry); }

    int changes = 0;
    std::vector<int32_t> lost;
};

// The run mode for the life of the object.
class ScopedRunMode
{
public:
    // The initialiser reads the old mode before the body sets the new one; the destructor can
    // therefore put it back, and one test's mode does not leak into the next.
    explicit ScopedRunMode(int mode) : m_previous(GetRunMode()) { SetRunMode(mode); }
    ~ScopedRunMode() { SetRunMode(m_previous); }

private:
    int m_previous;
};

// Bundles an engine with the surroundings it is built in. The loopback ports and the run mode come
// first, because the layout of the engine's MIDI tables depends on both.
struct MidiEngine
{
    explicit MidiEngine(int32_t ports, int runMode = 0) : midi(ports), mode(runMode)
    {
        engine = MakeEngine(clock);
    }
    // The engine goes while the clock, the run mode and the loopback ports still exist. Declaring
    // it last gives the same order, so keep it below the others when adding members.
    ~MidiEngine() { engine.reset(); }

    ScopedLoopbackMidi midi;
    ScopedRunMode mode;
    platform::ManualClock clock;
    std::unique_ptr<CSynth> engine;
};

} // namespace

TEST(SynthMidi, EditingEnvironmentPutsThePcKeyboardFirst)
{
    MidiEngine bench(2, 0);
    bench.midi.backend.inputNames = {"Keys", "Pads"};
    // The engine was already built with the backend's first names, so the devices are reset and
    // the input table is filled again to pick up the new ones.
    ResetMidiDevicesForTest();
    bench.engine->InitMidiInputs();
    EXPECT_EQ(bench.engine->GetMidiInputNames(),
              (std::vector<std::string>{"PC Keyboard", "Keys", "Pads"}));
    InputListener listener(bench.engine.get());
    // Entry 1 is device 0.
    ASSERT_TRUE(bench.engine->ClaimMidiInput(1, &listener));
    ASSERT_NE(FindMidiInDevice(0), nullptr);
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kRecording);
    // Devices are opened by claims, not by filling the table: nobody claimed entry 2, so device 1
    // has no object yet.
    EXPECT_EQ(FindMidiInDevice(1), nullptr);
    // The PC keyboard opens no device.
    InputListener keyboard(bench.engine.get());
    EXPECT_TRUE(bench.engine->ClaimMidiInput(0, &keyboard));
}

TEST(SynthMidi, PluginPutsDeviceNAtEntryN)
{
    MidiEngine bench(2, 2);
    EXPECT_EQ(bench.engine->GetMidiInputNames(),
              (std::vector<std::string>{"Loopback 1", "Loopback 2"}));
    EXPECT_EQ(bench.engine->GetMidiOutputNames(),
              (std::vector<std::string>{"Loopback 1", "Loopback 2"}));
    InputListener listener(bench.engine.get());
    ASSERT_TRUE(bench.engine->ClaimMidiInput(1, &listener));
    // Run mode 2 has no keyboard entry to shift the table, so claiming entry 1 opens device 1,
    // where run mode 0 would open device 0.
    EXPECT_NE(FindMidiInDevice(1), nullptr);
    EXPECT_FALSE(bench.engine->IsPcKeyboardMidiActive());
}

TEST(SynthMidi, TablesHoldAtMost101Entries)
{
    struct Case
    {
        int runMode;
        const char* firstName;
        const char* lastName;
    };
    // With 120 ports both layouts overflow and are cut at entry 100. In run mode 2 that entry is
    // device 100, named "Loopback 101"; in run mode 0 the keyboard takes entry 0, so entry 100 is
    // device 99, named "Loopback 100".
    const Case cases[] = {{2, "Loopback 1", "Loopback 101"}, {0, "PC Keyboard", "Loopback 100"}};
    for (const Case& c : cases)
    {
        MidiEngine bench(120, c.runMode);
        EXPECT_EQ(bench.engine->GetMidiInputCount(), 101) << c.runMode;
        EXPECT_EQ(bench.engine->GetMidiOutputCount(), 101) << c.runMode;
        const auto names = bench.engine->GetMidiInputNames();
        ASSERT_EQ(names.size(), 101u);
        EXPECT_EQ(names.front(), c.firstName);
        EXPECT_EQ(names.back(), c.lastName);
    }
}

TEST(SynthMidi, UnavailableEntriesAreNamedAndCannotBeClaimed)
{
    MidiEngine bench(2, 2);
    // A device without a name keeps its place in the table under a substitute text. Dropping it
    // would move "Synth" from entry 1 to entry 0 and break the match between entries and devices.
    bench.midi.backend.outputNames = {"", "Synth"};
    ResetMidiDevicesForTest();
    bench.engine->InitMidiOutputs();
    EXPECT_EQ(bench.engine->GetMidiOutputNames(),
              (std::vector<std::string>{"<not available>", "Synth"}));
    OutputListener listener(bench.engine.get());
    EXPECT_FALSE(bench.engine->IsMidiOutputFree(0));
    EXPECT_FALSE(bench.engine->ClaimMidiOutput(0, &listener));
    EXPECT_TRUE(bench.engine->ClaimMidiOutput(1, &listener));
}

TEST(SynthMidi, ClaimsAreExclusiveAndEveryListenerHearsOfThem)
{
    MidiEngine bench(2, 2);
    CSynth& engine = *bench.engine;
    InputListener first(&engine);
    InputListener second(&engine);
    EXPECT_TRUE(engine.IsMidiInputFree(0));
    ASSERT_TRUE(engine.ClaimMidiInput(0, &first));
    // The notice goes to every registered listener, the claimant included, which is why both
    // counts rise by one.
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 1);
    EXPECT_FALSE(engine.IsMidiInputFree(0));
    // A second claim fails and keeps the first; a repeated claim succeeds without a notice.
    EXPECT_FALSE(engine.ClaimMidiInput(0, &second));
    EXPECT_TRUE(engine.ClaimMidiInput(0, &first));
    EXPECT_EQ(second.changes, 1);
    // Only the holder releases; the device stays open.
    EXPECT_FALSE(engine.ReleaseMidiInput(0, &second));
    EXPECT_TRUE(engine.ReleaseMidiInput(0, &first));
    EXPECT_EQ(second.changes, 2);
    EXPECT_NE(FindMidiInDevice(0), nullptr);
    // Entries outside those in use.
    for (int32_t entry : {-1, 2, 101})
    {
        // With two ports the valid entries are 0 and 1. The values try one below the range, the
        // first one past the ports and the first one past the table's 101 places; claim, release
        // and send each refuse them by returning false.
        EXPECT_FALSE(engine.ClaimMidiInput(entry, &first)) << entry;
        EXPECT_FALSE(engine.ReleaseMidiInput(entry, &first)) << entry;
        EXPECT_FALSE(engine.SendMidiOutput(entry, CMidiMessage::FromShortMessage(0x90, 1, 1)))
            << entry;
    }
    ASSERT_TRUE(engine.ClaimMidiInput(0, &first));
    ASSERT_TRUE(engine.ClaimMidiInput(1, &first));
    // Releases both entries in one call. The result tells whether there was anything to release,
    // so the repeated call returns false.
    EXPECT_TRUE(engine.ReleaseMidiInputsOf(&first));
    EXPECT_FALSE(engine.ReleaseMidiInputsOf(&first));
    EXPECT_TRUE(engine.IsMidiInputFree(0) && engine.IsMidiInputFree(1));
}

TEST(SynthMidi, ClaimOfADeviceThatFailsToOpenIsRefused)
{
    MidiEngine bench(2, 2);
    // Input 1 and output 0 fail, so each claim below names a device that exists but cannot be
    // opened. A refused claim leaves no trace: no notice is sent and the input entry stays free.
    bench.midi.backend.failingInputs = {1};
    bench.midi.backend.failingOutputs = {0};
    InputListener input(bench.engine.get());
    OutputListener output(bench.engine.get());
    EXPECT_FALSE(bench.engine->ClaimMidiInput(1, &input));
    EXPECT_FALSE(bench.engine->ClaimMidiOutput(0, &output));
    EXPECT_EQ(input.changes, 0);
    EXPECT_EQ(output.changes, 0);
    EXPECT_TRUE(bench.engine->IsMidiInputFree(1));
}

TEST(SynthMidi, ReopeningAfterALoadTellsTheClaimantsOfLostDevices)
{
    MidiEngine bench(2, 2);
    CSynth& engine = *bench.engine;
    InputListener input(&engine);
    OutputListener output(&engine);
    ASSERT_TRUE(engine.ClaimMidiInput(0, &input));
    ASSERT_TRUE(engine.ClaimMidiInput(1, &input));
    ASSERT_TRUE(engine.ClaimMidiOutput(1, &output));
    // The failures are set after the claims have succeeded, so it is the reopening that meets
    // them. Input 0 is left out of the list and shows that a working device comes back recording.
    bench.midi.backend.failingInputs = {1};
    bench.midi.backend.failingOutputs = {1};
    engine.ReopenClaimedMidiDevices();
    // The listener holds entries 0 and 1 but is told of entry 1 alone; the number it gets is the
    // table entry.
    EXPECT_EQ(input.lost, (std::vector<int32_t>{1}));
    EXPECT_EQ(output.lost, (std::vector<int32_t>{1}));
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kRecording);
    // The lost devices stay in their slots, closed: another engine may still use them.
    ASSERT_NE(FindMidiInDevice(1), nullptr);
    EXPECT_EQ(FindMidiInDevice(1)->GetState(), CMIDIInDevice::kClosed);
    ASSERT_NE(FindMidiOutDevice(1), nullptr);
    EXPECT_EQ(FindMidiOutDevice(1)->GetState(), CMIDIOutDevice::kClosed);
}

TEST(SynthMidi, DeviceMessagesReachTheClaimantWithTheHostEventFlagSet)
{
    MidiEngine bench(2, 0);
    InputListener listener(bench.engine.get());
    ASSERT_TRUE(bench.engine->ClaimMidiInput(2, &listener));
    // Entry 2 is device 1 in run mode 0, since the keyboard sits at entry 0. Device 0 plays as
    // well, on another channel, and its message must not turn up because nobody claimed entry 1.
    bench.midi.backend.Play(1, {0x91, 0x40, 0x20});
    bench.midi.backend.Play(0, {0x92, 0x40, 0x20});
    bench.midi.backend.WaitUntilDelivered();
    EXPECT_EQ(listener.Take(), (std::vector<RoutedBytes>{{0x91, 0x40, 0x20}}));
    EXPECT_TRUE(listener.hostEventSeen);
    EXPECT_FALSE(platform::GetProcessState().hostEvent.load());
    // Released, the claimant hears nothing more; a destroyed engine gets nothing at all.
    ASSERT_TRUE(bench.engine->ReleaseMidiInput(2, &listener));
    bench.midi.backend.Play(1, {0x91, 0x41, 0x20});
    bench.midi.backend.WaitUntilDelivered();
    EXPECT_TRUE(listener.Take().empty());
}

TEST(SynthMidi, ControlChange120WakesTheEngineAnd121DoesNot)
{
    struct Case
    {
        RoutedBytes message;
        bool wakes;
    };
    // 0xB0 and 0xBF are Control Change on the first and last MIDI channel, so the wake does not
    // depend on the channel. 0x90 with 120 is a Note On for note 120: the second byte alone must
    // not trigger it.
    const Case cases[] = {
        {{0xB0, 121, 0}, false},
        {{0xB0, 120, 0}, true},
        {{0xBF, 120, 0}, true},
        {{0x90, 120, 0}, false},
    };
    for (const Case& c : cases)
    {
        MidiEngine bench(1, 2);
        InputListener listener(bench.engine.get());
        ASSERT_TRUE(bench.engine->ClaimMidiInput(0, &listener));
        bench.midi.backend.Play(0, c.message);
        bench.midi.backend.WaitUntilDelivered();
        // The claimant gets the message in all four cases; waking the engine does not use it up.
        EXPECT_EQ(listener.Take().size(), 1u);
        // The wake runs on the audio-time queue, never on the device thread.
        EXPECT_FALSE(bench.engine->m_settings->m_soundOffHandled);
        bench.engine->m_scheduler->RunIdle();
        EXPECT_EQ(bench.engine->m_settings->m_soundOffHandled, c.wakes) << int(c.message[0]);
    }
}

TEST(SynthMidi, ControlChange120FromADeviceArrivesWhileTheAudioMutexIsHeld)
{
    MidiEngine bench(1, 2);
    InputListener listener(bench.engine.get());
    ASSERT_TRUE(bench.engine->ClaimMidiInput(0, &listener));
    {
        // This thread keeps the mutex until the block ends. If delivery had to wait for it, the
        // message could not reach the listener in here. The wake itself is checked after the guard
        // is gone, once the queue has run.
        AudioEngineGuard lock;
        bench.midi.backend.Play(0, {0xB0, 120, 0});
        bench.midi.backend.WaitUntilDelivered();
        EXPECT_EQ(listener.Take().size(), 1u);
    }
    bench.engine->m_scheduler->RunIdle();
    EXPECT_TRUE(bench.engine->m_settings->m_soundOffHandled);
}

TEST(SynthMidi, HostControlChange120WakesTheEngine)
{
    MidiEngine bench(0, 2);
    bench.engine->OnHostMidi(CMidiMessage::FromShortMessage(0xB3, 121, 0));
    EXPECT_FALSE(bench.engine->m_settings->m_soundOffHandled);
    bench.engine->OnHostMidi(CMidiMessage::FromShortMessage(0xB3, 120, 0));
    // A host message is handled within the call, so no RunIdle is needed here, unlike for messages
    // from a device.
    EXPECT_TRUE(bench.engine->m_settings->m_soundOffHandled);
}

TEST(SynthMidi, ATransportChangeLetsTheNextControlChange120WakeAgain)
{
    MidiEngine bench(0, 2);
    bench.engine->OnHostMidi(CMidiMessage::FromShortMessage(0xB0, 120, 0));
    ASSERT_TRUE(bench.engine->m_settings->m_soundOffHandled);
    // Handled once: a second All Sound Off does not wake the sound again.
    EXPECT_FALSE(bench.engine->PrepareForMidi());
    // Starting playback clears the handled flag. PrepareForMidi returned false while it was set;
    // now it returns true once and sets it again.
    bench.engine->m_settings->SetPlaying(true);
    EXPECT_FALSE(bench.engine->m_settings->m_soundOffHandled);
    EXPECT_TRUE(bench.engine->PrepareForMidi());
    EXPECT_TRUE(bench.engine->m_settings->m_soundOffHandled);
}

TEST(SynthMidi, PcKeyboardSendsOneNotePerHeldKey)
{
    MidiEngine bench(0, 0);
    CSynth& engine = *bench.engine;
    // Inactive until entry 0 has a claimant.
    EXPECT_FALSE(engine.PlayPcKeyboardNote('Q', true));
    InputListener listener(&engine);
    ASSERT_TRUE(engine.ClaimMidiInput(0, &listener));
    EXPECT_TRUE(engine.IsPcKeyboardMidiActive());
    struct Step
    {
        uint32_t key;
        bool down;
        bool taken;
    };
    // The three keys lie an octave apart: 48, 60 and 72. The engine remembers which keys are down,
    // so a second press or a second release in a row is not taken and sends nothing.
    const Step steps[] = {
        {'Q', true, true},   // scan code 16: note 60
        {'Q', true, false},  // the system's repeat
        {'Z', true, true},   // scan code 44: note 48
        {'I', true, true},   // scan code 23: note 72
        {'Q', false, true},  // released
        {'Q', false, false}, // released again
        {'P', true, false},  // not a note key
    };
    for (const Step& step : steps)
        EXPECT_EQ(engine.PlayPcKeyboardNote(step.key, step.down), step.taken) << char(step.key);
    // Four of the seven steps were taken, which gives four messages. The release is a Note Off,
    // 0x80, that also carries velocity 127. Nothing has to be waited for, as the notes arrive
    // during the calls.
    EXPECT_EQ(listener.Take(),
              (std::vector<RoutedBytes>{
                  {0x90, 60, 127}, {0x90, 48, 127}, {0x90, 72, 127}, {0x80, 60, 127}}));
}

TEST(SynthMidi, PluginHasNoPcKeyboard)
{
    MidiEngine bench(0, 2);
    InputListener listener(bench.engine.get());
    // With no ports and no keyboard entry the table is empty, so even entry 0 is out of range.
    EXPECT_FALSE(bench.engine->ClaimMidiInput(0, &listener));
    EXPECT_FALSE(bench.engine->PlayPcKeyboardNote('Q', true));
}
