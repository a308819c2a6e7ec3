// An array input and a value input of per-voice code, sent from another thread (as a GUI-thread
// trigger sends them) while host MIDI starts and ends many voices on the rendering thread:
// every voice's process gets the new value, and no write reaches a process that has gone.

#include "PolyEndPointFixture.h"
#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/HostBlockRenderer.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/midi/InstMidiToVoices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr int kVoiceBlockSize = 64;
// Three channels of every note: 96 processes, past the room kept for active processes and far
// past the spares kept when they all end together.
constexpr int kVoiceChannels = 3;

// Each voice sounds the first element of the array at its velocity.
constexpr const char* kArrayVoiceCode = "streamin vel;floatarrayin table[4096];streamout out;\n"
                                        "out = table[0]*vel;\n";
// Each voice sounds the level at its velocity.
constexpr const char* kValueVoiceCode = "streamin vel;streamin level;streamout out;\n"
                                        "out = level*vel;\n";

class PolyInputFromAnotherThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGeneratedCodeState();
        CInstMidiToVoices::ResetVoiceIds();
        schematic.synth.SetSampleRate(44100.0f, true);
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    // Host MIDI through the voices into the code, whose input 1 the source of the type feeds
    // with the value (a float, or an array of it).
    void Build(const char* text, int sourceType, float value)
    {
        CInstStreamVstOutput* output = AddHostOutput(schematic.root, 1);
        CInst* midiIn = Add(CInstMidiVstInput::kTypeId);
        CInst* allocator = Add(CInstMidiToVoices::kTypeId);
        voices = static_cast<CInstVoicesToPoly*>(Add(610));
        code = static_cast<CInstStreamCode*>(Add(kTypeIdDspCode));
        CMultiLineStateData state;
        state.text = text;
        code->SetData(&state);
        source = new RecordingInst(schematic.root, 0, 1, sourceType);
        schematic.root->m_content->AddComponent(source);
        source->floatValue = value;
        source->floatArray.assign(4096, value);
        auto* endPoint = new CTestPolyEndPoint(schematic.root);
        schematic.root->m_content->AddComponent(endPoint);

        Link(midiIn, 0, allocator, 0);
        Link(allocator, 0, voices, 0);
        Link(voices, 2, code, 0);
        Link(source, 0, code, 1);
        Link(code, 1, endPoint, 0);
        Link(endPoint, 0, output, 0);
        schematic.synth.RecompileStreams();
        schematic.Resume();
        renderer = std::make_unique<CHostBlockRenderer>(schematic.synth);
    }

    CInst* Add(int typeId) { return AddComponentOfType(schematic.root, typeId); }
    void Link(CInst* from, int output, CInst* to, int input)
    {
        LinkAsEditor(schematic.root, from, output, to, input);
    }
    void Send() { source->GetOutput(0)->L2R_TriggerId(source->NewPassId()); }
    // One block as the plug-in renders it, under the audio mutex; its last sample.
    float RenderBlock()
    {
        AudioEngineGuard lock;
        float* outputs[] = {samples.data()};
        renderer->ProcessBlock(nullptr, outputs, kVoiceBlockSize, true);
        return samples.back();
    }
    // Every note on three channels starts, sounds a block and ends, again and again, while
    // another thread sends the source's value, until it has sent it many times.
    void StartAndEndVoicesWhileSending()
    {
        std::atomic<bool> stop = false;
        std::atomic<int> sends = 0;
        std::thread sender(
            [&]
            {
                while (!stop.load())
                {
                    Send();
                    sends.fetch_add(1);
                }
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int cycles = 0;
        size_t mostProcesses = 0;
        while ((cycles < 20 || sends.load() < 200) && std::chrono::steady_clock::now() < deadline)
        {
            for (int channel = 0; channel < kVoiceChannels; ++channel)
                for (int note = 0; note < 128; ++note)
                    renderer->AddHostMidi(0, uint8_t(0x90 | channel), uint8_t(note), 100);
            RenderBlock();
            {
                AudioEngineGuard lock;
                mostProcesses =
                    std::max(mostProcesses, voices->GetProcesses().GetActiveProcesses().size());
            }
            for (int channel = 0; channel < kVoiceChannels; ++channel)
                for (int note = 0; note < 128; ++note)
                    renderer->AddHostMidi(0, uint8_t(0x80 | channel), uint8_t(note), 0);
            RenderBlock();
            ++cycles;
        }
        stop.store(true);
        sender.join();
        ASSERT_GE(sends.load(), 200);
        EXPECT_EQ(mostProcesses, size_t(kVoiceChannels * 128 / 4));
        EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    }

    TestSchematic schematic;
    std::unique_ptr<CHostBlockRenderer> renderer;
    std::vector<float> samples = std::vector<float>(kVoiceBlockSize);
    CInstVoicesToPoly* voices = nullptr;
    CInstStreamCode* code = nullptr;
    RecordingInst* source = nullptr;
};

TEST_F(PolyInputFromAnotherThread, ArraySentWhileVoicesStartAndEnd)
{
    Build(kArrayVoiceCode, kCtFloatArray, 0.5f);
    ASSERT_EQ(code->GetInput(1)->GetType(), kCtFloatArray);
    StartAndEndVoicesWhileSending();

    // A voice that sounds while the array changes plays the new first element.
    renderer->AddHostMidi(0, 0x90, 60, 127);
    EXPECT_NEAR(RenderBlock(), 0.5f, 1e-6f);
    source->floatArray.assign(4096, 0.25f);
    Send();
    EXPECT_NEAR(RenderBlock(), 0.25f, 1e-6f);
}

TEST_F(PolyInputFromAnotherThread, ValueSentWhileVoicesStartAndEnd)
{
    Build(kValueVoiceCode, kCtFloat, 0.5f);
    StartAndEndVoicesWhileSending();

    // A voice that sounds while the value changes plays the new value.
    renderer->AddHostMidi(0, 0x90, 60, 127);
    EXPECT_NEAR(RenderBlock(), 0.5f, 1e-6f);
    source->floatValue = 0.25f;
    Send();
    EXPECT_NEAR(RenderBlock(), 0.25f, 1e-6f);
}

} // namespace
