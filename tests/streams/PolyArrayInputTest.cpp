// An array input of per-voice code, sent from another thread (as a GUI-thread trigger sends it)
// while host MIDI starts and ends many voices on the rendering thread: every voice's process
// gets the array, and no write reaches a process that has gone.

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

class PolyArrayInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        ResetCodeBufferSize();
        CInstMidiToVoices::ResetVoiceIds();
        schematic.synth.SetSampleRate(44100.0f, true);

        auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
        schematic.root->m_content->AddComponent(output);
        output->AddInput();
        CInst* midiIn = Add(CInstMidiVstInput::kTypeId);
        CInst* allocator = Add(CInstMidiToVoices::kTypeId);
        voices = static_cast<CInstVoicesToPoly*>(Add(610));
        code = static_cast<CInstStreamCode*>(Add(kTypeIdDspCode));
        CMultiLineStateData state;
        state.text = kArrayVoiceCode;
        code->SetData(&state);
        source = new RecordingInst(schematic.root, 0, 1, kCtFloatArray);
        schematic.root->m_content->AddComponent(source);
        source->floatArray.assign(4096, 0.5f);
        auto* endPoint = new CTestPolyEndPoint(schematic.root);
        schematic.root->m_content->AddComponent(endPoint);

        Link(midiIn, 0, allocator, 0);
        Link(allocator, 0, voices, 0);
        Link(voices, 2, code, 0);
        Link(source, 0, code, 1);
        Link(code, 1, endPoint, 0);
        Link(endPoint, 0, output, 0);
        schematic.synth.RecompileStreams();
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    CInst* Add(int typeId) { return AddComponentOfType(schematic.root, typeId); }
    void Link(CInst* from, int output, CInst* to, int input)
    {
        LinkAsEditor(schematic.root, from, output, to, input);
    }
    // One block as the plug-in renders it: under the audio mutex.
    void RenderBlock(CHostBlockRenderer& renderer, float* samples)
    {
        AudioEngineGuard lock;
        float* outputs[] = {samples};
        renderer.ProcessBlock(nullptr, outputs, kVoiceBlockSize, true);
    }

    TestSchematic schematic;
    CInstVoicesToPoly* voices = nullptr;
    CInstStreamCode* code = nullptr;
    RecordingInst* source = nullptr;
};

TEST_F(PolyArrayInputTest, ArraySentFromAnotherThreadWhileVoicesStartAndEnd)
{
    ASSERT_EQ(code->GetInput(1)->GetType(), kCtFloatArray);
    schematic.Resume();
    CHostBlockRenderer renderer(schematic.synth);
    std::vector<float> samples(kVoiceBlockSize);

    std::atomic<bool> stop = false;
    std::atomic<int> sends = 0;
    std::thread sender(
        [&]
        {
            while (!stop.load())
            {
                source->GetOutput(0)->L2R_TriggerId(source->NewPassId());
                sends.fetch_add(1);
            }
        });
    // Every note on three channels starts, sounds a block and ends, again and again, until the
    // other thread has sent the array many times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int cycles = 0;
    size_t mostProcesses = 0;
    while ((cycles < 20 || sends.load() < 200) && std::chrono::steady_clock::now() < deadline)
    {
        for (int channel = 0; channel < kVoiceChannels; ++channel)
            for (int note = 0; note < 128; ++note)
                renderer.AddHostMidi(0, uint8_t(0x90 | channel), uint8_t(note), 100);
        RenderBlock(renderer, samples.data());
        {
            AudioEngineGuard lock;
            mostProcesses =
                std::max(mostProcesses, voices->GetProcesses().GetActiveProcesses().size());
        }
        for (int channel = 0; channel < kVoiceChannels; ++channel)
            for (int note = 0; note < 128; ++note)
                renderer.AddHostMidi(0, uint8_t(0x80 | channel), uint8_t(note), 0);
        RenderBlock(renderer, samples.data());
        ++cycles;
    }
    stop.store(true);
    sender.join();
    ASSERT_GE(sends.load(), 200);
    EXPECT_EQ(mostProcesses, size_t(kVoiceChannels * 128 / 4));
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);

    // A voice that sounds while the array changes plays the new first element.
    renderer.AddHostMidi(0, 0x90, 60, 127);
    RenderBlock(renderer, samples.data());
    EXPECT_NEAR(samples.back(), 0.5f, 1e-6f);
    source->floatArray.assign(4096, 0.25f);
    source->GetOutput(0)->L2R_TriggerId(source->NewPassId());
    RenderBlock(renderer, samples.data());
    EXPECT_NEAR(samples.back(), 0.25f, 1e-6f);
}

} // namespace
