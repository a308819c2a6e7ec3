#pragma once
// MIDI components on an engine whose scheduler runs only when the test runs it, over the
// loopback MIDI back end: sources of MIDI and values, recorders of MIDI and triggers.

#include "engine/ManualEngine.h"
#include "engine/MidiMessage.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "graph/InstCustom.h"
#include "support/LoopbackMidi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using MidiBytes = std::vector<uint8_t>;

inline CMidiMessage MidiOf(const MidiBytes& bytes)
{
    return CMidiMessage::FromBytes(bytes.data(), uint32_t(bytes.size()));
}

inline MidiBytes BytesOf(const CMidiMessage& message)
{
    return MidiBytes(message.m_bytes, message.m_bytes + message.m_length);
}

// One Midi input that keeps every message with its pass id and thread.
class MidiRecorder : public CInst
{
public:
    struct Received
    {
        MidiBytes bytes;
        int32_t passId;
        std::thread::id thread;
    };

    explicit MidiRecorder(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtMidi);
    }

    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int) override
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back({BytesOf(message), passId, std::this_thread::get_id()});
        m_arrived.notify_all();
    }

    // Waits until count messages have arrived from another thread; after a minute the
    // test fails with what has arrived.
    std::vector<Received> WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        if (!m_arrived.wait_for(lock, std::chrono::seconds(60),
                                [&] { return m_received.size() >= count; }))
            ADD_FAILURE() << "only " << m_received.size() << " of " << count
                          << " MIDI messages arrived";
        return m_received;
    }

    std::vector<MidiBytes> Bytes()
    {
        std::lock_guard lock(m_mutex);
        std::vector<MidiBytes> bytes;
        for (const Received& received : m_received)
            bytes.push_back(received.bytes);
        return bytes;
    }

    std::vector<Received> All()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Received> m_received;
};

class MidiBench : public ::testing::Test
{
protected:
    MidiBench()
    {
        engine = MakeEngine(clock);
        root = new CInstCustom(1, nullptr, {0, 0}, engine.get());
    }
    ~MidiBench() override
    {
        delete root;
        engine.reset();
    }

    template <typename T> T* Add()
    {
        auto* component = new T(root, platform::PointF{0, 0});
        root->m_content->AddComponent(component);
        return component;
    }

    void Link(CInst* from, int output, CInst* to, int input)
    {
        auto* link = new CLink(root);
        link->SetOutConnector(from->m_outputs[size_t(output)]);
        link->SetInConnector(to->m_inputs[size_t(input)]);
        root->m_content->AddLink(link);
    }

    // A source whose one output answers the value on the component's input.
    RecordingInst* IntInput(CInst* component, int input, int32_t value)
    {
        auto* source = new RecordingInst(root, 0, 1, kCtInt);
        root->m_content->AddComponent(source);
        source->intValue = value;
        Link(source, 0, component, input);
        return source;
    }

    RecordingInst* StringInput(CInst* component, int input, const std::string& value)
    {
        auto* source = new RecordingInst(root, 0, 1, kCtString);
        root->m_content->AddComponent(source);
        source->stringValue = value;
        Link(source, 0, component, input);
        return source;
    }

    // A recorder with one input per output of the component: its triggers name the outputs.
    RecordingInst* WatchTriggers(CInst* component)
    {
        const int outputs = int(component->m_outputs.size());
        auto* watcher = new RecordingInst(root, outputs, 0, kCtTrigger);
        root->m_content->AddComponent(watcher);
        for (int output = 0; output < outputs; ++output)
            Link(component, output, watcher, output);
        return watcher;
    }

    MidiRecorder* RecordMidi(CInst* component, int output)
    {
        auto* recorder = new MidiRecorder(root);
        root->m_content->AddComponent(recorder);
        Link(component, output, recorder, 0);
        return recorder;
    }

    static std::vector<int> Fired(RecordingInst* watcher)
    {
        std::vector<int> outputs;
        for (const RecordingInst::Delivery& delivery : watcher->triggers)
            outputs.push_back(delivery.index);
        watcher->triggers.clear();
        return outputs;
    }

    // The audio-time queue, as the scheduler's timer runs it while audio is idle.
    void RunAudioQueue() { engine->m_scheduler->RunIdle(); }
    // The GUI queue runs what the clock has passed: the clock moves on first.
    void RunGuiQueue()
    {
        clock.Advance(10);
        RunAudioQueue();
        engine->m_scheduler->RunDueGuiEvents();
    }

    ScopedLoopbackMidi midi{2};
    platform::ManualClock clock;
    std::unique_ptr<CSynth> engine;
    CInstCustom* root = nullptr;
};
