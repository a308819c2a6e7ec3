#pragma once
// Installs a loopback MIDI back end for the life of the object and empties the process's MIDI
// device tables and counts on both ends, so that engines made inside see only its ports. Make
// it before the engines of a test and let it go after them.

#include "engine/MidiDevices.h"
#include "platform/midi/LoopbackMidiBackend.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ScopedLoopbackMidi
{
public:
    explicit ScopedLoopbackMidi(int32_t ports = 2) : backend(ports)
    {
        m_previous = platform::SetMidiBackend(&backend);
        ResetMidiDevicesForTest();
    }
    ~ScopedLoopbackMidi()
    {
        ResetMidiDevicesForTest();
        platform::SetMidiBackend(m_previous);
    }
    ScopedLoopbackMidi(const ScopedLoopbackMidi&) = delete;
    ScopedLoopbackMidi& operator=(const ScopedLoopbackMidi&) = delete;

    platform::LoopbackMidiBackend backend;

private:
    platform::IMidiBackend* m_previous = nullptr;
};

// A receiver of MIDI input devices that keeps every message with the device and the thread it
// came on.
class RecordingMidiReceiver : public IMIDIInReceiver
{
public:
    struct Received
    {
        int32_t device;
        std::vector<uint8_t> bytes;
        std::thread::id thread;
    };

    void OnMidiInMessage(int32_t device, const CMidiMessage& message) override
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(
            {device, std::vector<uint8_t>(message.m_bytes, message.m_bytes + message.m_length),
             std::this_thread::get_id()});
    }

    std::vector<Received> Take()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_received);
    }

private:
    std::mutex m_mutex;
    std::vector<Received> m_received;
};
