// The engine's MIDI routing: the tables of MIDI inputs and outputs that components claim, the
// messages of input devices handed to their claimants, and the PC keyboard as a MIDI keyboard
// in the editing environment.

#include "engine/MidiStatus.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/EngineListeners.h"
#include "platform/Keyboard.h"
#include "platform/ProcessState.h"

#include <atomic>
#include <mutex>

namespace
{

constexpr const char* kPcKeyboardName = "PC Keyboard";
constexpr const char* kNotAvailableName = "<not available>";
// The lowest note of the PC keyboard, and the velocity of its notes.
constexpr int kPcKeyboardBaseNote = 48;
constexpr int kPcKeyboardVelocity = 127;
// The navigator preference while a device message is handled: its redraws leave the navigator
// and bookmark panels alone.
constexpr int32_t kNavigatorUpdatesOff = 2;

// The semitone above the base note of each scan code of the two note rows.
struct PcKeyboardNote
{
    uint32_t scanCode;
    int semitone;
};
constexpr PcKeyboardNote kPcKeyboardNotes[kPcKeyboardNoteCount] = {
    {44, 0}, {31, 1},  {45, 2},  {32, 3},  {46, 4}, {47, 5},  {34, 6},  {48, 7},  {35, 8},
    {49, 9}, {36, 10}, {50, 11}, {16, 12}, {3, 13}, {17, 14}, {4, 15},  {18, 16}, {19, 17},
    {6, 18}, {20, 19}, {7, 20},  {21, 21}, {8, 22}, {22, 23}, {23, 24},
};

// The device of an input entry: outside the plug-in's run modes entry 0 is the PC keyboard.
int32_t InputDeviceOffset()
{
    return IsPluginRunMode() ? 0 : 1;
}

template <class Entry>
void FillEntries(Entry& entries, int32_t& count, int32_t first, int32_t devices,
                 std::string (*name)(int32_t))
{
    for (auto& entry : entries)
        entry = {};
    count = first;
    for (int32_t device = 0; device < devices && count < kMidiDeviceTableSize; ++device, ++count)
    {
        entries[size_t(count)].name = name(device);
        entries[size_t(count)].available = !entries[size_t(count)].name.empty();
    }
}

template <class Entry> std::vector<std::string> EntryNames(const Entry& entries, int32_t count)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(entries[size_t(i)].available ? entries[size_t(i)].name : kNotAvailableName);
    return names;
}

enum class ClaimResult
{
    kRefused,
    kHeld,
    kClaimed,
};

// A claim of an entry in use: one the listener holds stays held; a free and available one is
// claimed when its device opens.
template <class Entries, class Listener, class Open>
ClaimResult ClaimEntry(Entries& entries, int32_t count, int32_t entry, Listener* listener,
                       RankedMutex& route, Open open)
{
    if (entry < 0 || entry >= count)
        return ClaimResult::kRefused;
    auto& slot = entries[size_t(entry)];
    if (listener && slot.listener == listener)
        return ClaimResult::kHeld;
    if (slot.listener || !slot.available || !open())
        return ClaimResult::kRefused;
    std::lock_guard lock(route);
    slot.listener = listener;
    return ClaimResult::kClaimed;
}

// True when the listener held the entry, which is free afterwards.
template <class Entries, class Listener>
bool ReleaseEntry(Entries& entries, int32_t count, int32_t entry, Listener* listener,
                  RankedMutex& route)
{
    if (entry < 0 || entry >= count || !listener || entries[size_t(entry)].listener != listener)
        return false;
    std::lock_guard lock(route);
    entries[size_t(entry)].listener = nullptr;
    return true;
}

// Sets or clears the process-wide host-event flag and holds the navigator preference off for
// the time a device message is handled.
class DeviceEventScope
{
public:
    DeviceEventScope()
        : m_navigator(GetPreferences().m_navigatorUpdates),
          m_saved(m_navigator.load(std::memory_order_relaxed))
    {
        platform::GetProcessState().hostEvent.store(true, std::memory_order_relaxed);
        if (m_saved < kNavigatorUpdatesOff)
            m_navigator.store(kNavigatorUpdatesOff, std::memory_order_relaxed);
    }
    ~DeviceEventScope()
    {
        m_navigator.store(m_saved, std::memory_order_relaxed);
        platform::GetProcessState().hostEvent.store(false, std::memory_order_relaxed);
    }
    DeviceEventScope(const DeviceEventScope&) = delete;
    DeviceEventScope& operator=(const DeviceEventScope&) = delete;

private:
    std::atomic_ref<int32_t> m_navigator;
    int32_t m_saved;
};

// Wakes the sound for MIDI on the thread that runs the audio-time queue.
class CTimedEventMidiWake : public CTimedEventBase
{
public:
    CTimedEventMidiWake(CSynth* engine, double time)
        : CTimedEventBase(nullptr, time), m_engine(engine)
    {
    }
    std::string GetKindName() const override { return "MidiWake"; }
    void Execute() override { m_engine->PrepareForMidi(); }

private:
    CSynth* m_engine;
};

} // namespace

void CSynth::InitMidiInputs()
{
    const int32_t offset = InputDeviceOffset();
    FillEntries(m_midiInputs, m_midiInputCount, offset, GetMidiInDeviceCount(),
                &GetMidiInDeviceName);
    if (offset == 1)
        m_midiInputs[0] = {kPcKeyboardName, nullptr, true};
}

void CSynth::InitMidiOutputs()
{
    FillEntries(m_midiOutputs, m_midiOutputCount, 0, GetMidiOutDeviceCount(),
                &GetMidiOutDeviceName);
}

bool CSynth::ClaimMidiInput(int32_t entry, IMidiInputListener* listener)
{
    const int32_t offset = InputDeviceOffset();
    const ClaimResult result =
        ClaimEntry(m_midiInputs, m_midiInputCount, entry, listener, m_midiRouteMutex,
                   [&] { return entry < offset || OpenMidiInDevice(this, entry - offset); });
    if (result == ClaimResult::kClaimed)
        NotifyMidiInputListeners();
    return result != ClaimResult::kRefused;
}

bool CSynth::ClaimMidiOutput(int32_t entry, IMidiOutputListener* listener)
{
    const ClaimResult result =
        ClaimEntry(m_midiOutputs, m_midiOutputCount, entry, listener, m_midiRouteMutex,
                   [entry] { return OpenMidiOutDevice(entry); });
    if (result == ClaimResult::kClaimed)
        NotifyMidiOutputListeners();
    return result != ClaimResult::kRefused;
}

bool CSynth::ReleaseMidiInput(int32_t entry, IMidiInputListener* listener)
{
    if (!ReleaseEntry(m_midiInputs, m_midiInputCount, entry, listener, m_midiRouteMutex))
        return false;
    NotifyMidiInputListeners();
    return true;
}

bool CSynth::ReleaseMidiOutput(int32_t entry, IMidiOutputListener* listener)
{
    if (!ReleaseEntry(m_midiOutputs, m_midiOutputCount, entry, listener, m_midiRouteMutex))
        return false;
    NotifyMidiOutputListeners();
    return true;
}

bool CSynth::ReleaseMidiInputsOf(IMidiInputListener* listener)
{
    bool released = false;
    for (int32_t entry = 0; entry < m_midiInputCount; ++entry)
        released = ReleaseMidiInput(entry, listener) || released;
    return released;
}

bool CSynth::ReleaseMidiOutputsOf(IMidiOutputListener* listener)
{
    bool released = false;
    for (int32_t entry = 0; entry < m_midiOutputCount; ++entry)
        released = ReleaseMidiOutput(entry, listener) || released;
    return released;
}

bool CSynth::IsMidiInputFree(int32_t entry) const
{
    return entry >= 0 && entry < m_midiInputCount && m_midiInputs[size_t(entry)].available &&
           !m_midiInputs[size_t(entry)].listener;
}

bool CSynth::IsMidiOutputFree(int32_t entry) const
{
    return entry >= 0 && entry < m_midiOutputCount && m_midiOutputs[size_t(entry)].available &&
           !m_midiOutputs[size_t(entry)].listener;
}

std::vector<std::string> CSynth::GetMidiInputNames() const
{
    return EntryNames(m_midiInputs, m_midiInputCount);
}

std::vector<std::string> CSynth::GetMidiOutputNames() const
{
    return EntryNames(m_midiOutputs, m_midiOutputCount);
}

bool CSynth::SendMidiOutput(int32_t entry, const CMidiMessage& message)
{
    if (entry < 0 || entry >= m_midiOutputCount)
        return false;
    return SendMidiOutMessage(entry, message);
}

void CSynth::ReopenClaimedMidiDevices()
{
    const int32_t offset = InputDeviceOffset();
    for (int32_t entry = 0; entry < m_midiInputCount; ++entry)
    {
        IMidiInputListener* listener = m_midiInputs[size_t(entry)].listener;
        if (listener && entry >= offset && !OpenMidiInDevice(this, entry - offset))
            listener->OnMidiInputLost(entry);
    }
    for (int32_t entry = 0; entry < m_midiOutputCount; ++entry)
    {
        IMidiOutputListener* listener = m_midiOutputs[size_t(entry)].listener;
        if (listener && !OpenMidiOutDevice(entry))
            listener->OnMidiOutputLost(entry);
    }
}

void CSynth::OnMidiInMessage(int32_t device, const CMidiMessage& message)
{
    const int32_t entry = device + InputDeviceOffset();
    if (entry < 0 || entry >= m_midiInputCount)
        return;
    DeviceEventScope scope;
    // The device thread never takes the audio mutex: the wake runs on the audio-time queue,
    // ahead of what the claimant queues for the message.
    if (message.GetType() == kMidiControlChange && message.GetData1() == kMidiAllSoundOff)
        ScheduleEvent(new CTimedEventMidiWake(this, GetTime()));
    std::lock_guard lock(m_midiRouteMutex);
    if (IMidiInputListener* listener = m_midiInputs[size_t(entry)].listener)
        listener->OnMidiIn(message);
}

bool CSynth::IsPcKeyboardMidiActive() const
{
    return !IsPluginRunMode() && m_midiInputCount > 0 && m_midiInputs[0].listener != nullptr;
}

bool CSynth::PlayPcKeyboardNote(uint32_t virtualKey, bool down)
{
    if (!IsPcKeyboardMidiActive())
        return false;
    const uint32_t scanCode = platform::VirtualKeyToScanCode(virtualKey);
    for (size_t key = 0; key < kPcKeyboardNoteCount; ++key)
    {
        if (kPcKeyboardNotes[key].scanCode != scanCode || scanCode == 0)
            continue;
        if (m_pcKeyboardNotes[key] == down)
            return false;
        m_pcKeyboardNotes[key] = down;
        const CMidiMessage note = CMidiMessage::FromShortMessage(
            down ? kMidiNoteOn : kMidiNoteOff, kPcKeyboardBaseNote + kPcKeyboardNotes[key].semitone,
            kPcKeyboardVelocity);
        std::lock_guard lock(m_midiRouteMutex);
        if (IMidiInputListener* listener = m_midiInputs[0].listener)
            listener->OnMidiIn(note);
        return true;
    }
    return false;
}
