/*
 * Exercises the components that join a schematic to a plug-in host: audio in and out, MIDI in and
 * out, and the notice that the editor opened or closed. The audio input tests run its generated
 * per-sample code on a process's data and compare the lanes it wrote. The MIDI tests render one
 * block and note the host output's sample position as each message comes through. Components enter
 * themselves in engine fields when added to the root module, so the tests also check that
 * detaching or deleting them clears those fields. Offsets are allocated before code runs, and the
 * output is rebuilt before a block is rendered.
 */
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/HostBlockRenderer.h"
#include "engine/MidiMessage.h"
#include "engine/VstPlugin.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "platform/sys/ExecutableMemory.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVSTEditorOpen.h"
#include "streams/MonoSoundProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Copies the stage 1 bytes out of the compiled code so that several pieces can be joined into one
// buffer. The code must not be null.
std::vector<uint8_t> Slot1(const CCompiledCode* code)
{
    const uint8_t* bytes = code->GetStageCode(1);
    return std::vector<uint8_t>(bytes, bytes + code->GetStageSize(1));
}

// The host input's per-sample code framed by the library's prologue and epilogue, as an
// output's main code holds it.
class InputCodeRunner
{
public:
    // Joins the prologue, the input's body and the epilogue in that order, so that the body runs
    // as one complete function. The bytes are copied, so code the input gets later does not reach
    // a runner made earlier.
    explicit InputCodeRunner(CInstStreamVstInput& input)
    {
        std::vector<uint8_t> code = Slot1(GetLibraryCode(kLibraryPrologue, false));
        std::vector<uint8_t> body = Slot1(input.GetCode());
        std::vector<uint8_t> epilogue = Slot1(GetLibraryCode(kLibraryEpilogue, false));
        code.insert(code.end(), body.begin(), body.end());
        code.insert(code.end(), epilogue.begin(), epilogue.end());
        m_memory.Resize(code.size());
        std::memcpy(m_memory.Data(), code.data(), code.size());
        // Comes after the copy, as executable pages need not stay writable.
        m_memory.MakeExecutable();
    }
    // One call plays one sample: where a host sample is left, the input's current index rises by
    // one.
    void Run(CMonoSoundProcess& process)
    {
        CallGeneratedCode(m_memory.Data(), int32_t(m_memory.Size()), process.GetData().GetBytes(),
                          0);
    }

private:
    platform::ExecutableMemory m_memory;
};

// Reads the four floats of one output. The offset counts bytes, and 16 bytes hold four lanes of 4
// bytes each, so the next output starts 16 further on.
std::vector<float> Lanes(CMonoSoundProcess& process, int32_t offset)
{
    std::vector<float> lanes(4);
    std::memcpy(lanes.data(), process.GetData().GetBytes() + offset, 16);
    return lanes;
}

class HostComponentsTest : public ::testing::Test
{
protected:
    // These settings belong to the process and not to the fixture, so they are set again here to
    // keep one test from changing the next.
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
    }
    void TearDown() override { platform::ResetProcessState(); }

    // The root's content keeps the component from here on. A test that wants it gone first takes
    // it out with RemoveComponent and then deletes it itself.
    template <typename T> T* Add(platform::PointF position = {1, 10})
    {
        auto* component = new T(schematic.root, position);
        schematic.root->m_content->AddComponent(component);
        return component;
    }

    TestSchematic schematic;
};

} // namespace

TEST_F(HostComponentsTest, HostInputCodeCopiesEachHostSampleIntoAllLanesOfItsOutput)
{
    auto* input = Add<CInstStreamVstInput>();
    EXPECT_EQ(schematic.synth.m_vstAudioInput, input);
    ASSERT_NE(input->GetCode(), nullptr);
    ASSERT_FALSE(input->GetCode()->m_hasError);
    input->AddOutput();
    input->AddOutput();
    EXPECT_EQ(input->GetOutput(1)->GetType(), kCtMono);
    int32_t offset = 12608;
    input->R2L_AllocateOffsets(1, offset, 0);
    // Each mono output takes 16 bytes, so the second lies at 12608 + 16 = 12624.
    ASSERT_EQ(input->GetOutputOffsets(), (std::vector<int32_t>{12608, 12624}));
    CMonoSoundProcess process(&schematic.synth, offset);
    InputCodeRunner runner(*input);

    std::vector<float> left = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<float> right = {-0.1f, -0.2f, -0.3f, -0.4f};
    float* buffers[] = {left.data(), right.data()};
    // The piece starts at sample 1 and is 2 long, so the runs read samples 1 and 2 (0.2 and 0.3 on
    // the left) and the index stops at 1 + 2 = 3.
    input->CopyHostInputs(buffers, 1, 2);
    EXPECT_EQ(input->GetChannelCount(), 2);
    struct Step
    {
        float left;
        float right;
        int32_t nextIndex;
    };
    // The third sample lies past the block piece: nothing is read, the index stays.
    const Step steps[] = {{0.2f, -0.2f, 2}, {0.3f, -0.3f, 3}, {0.3f, -0.3f, 3}};
    for (const Step& step : steps)
    {
        runner.Run(process);
        EXPECT_EQ(Lanes(process, 12608), std::vector<float>(4, step.left));
        EXPECT_EQ(Lanes(process, 12624), std::vector<float>(4, step.right));
        EXPECT_EQ(input->GetCurrentIndex(), step.nextIndex);
    }
}

TEST_F(HostComponentsTest, HostInputCopiesNothingWithoutBuffersOrWithAChannelLimitOfZero)
{
    auto* input = Add<CInstStreamVstInput>();
    input->AddOutput();
    int32_t offset = 12608;
    input->R2L_AllocateOffsets(1, offset, 0);
    CMonoSoundProcess process(&schematic.synth, offset);
    InputCodeRunner runner(*input);
    // No host buffers have been handed over yet, so this run must leave the output at zero.
    runner.Run(process);
    EXPECT_EQ(Lanes(process, 12608), std::vector<float>(4, 0.0f));

    std::vector<float> samples = {1.0f, 2.0f};
    float* buffers[] = {samples.data()};
    // Set before the copy, whose channel count it caps: one output and one buffer still give zero
    // channels.
    input->SetChannelLimit(0);
    input->CopyHostInputs(buffers, 0, 2);
    EXPECT_EQ(input->GetChannelCount(), 0);
    runner.Run(process);
    EXPECT_EQ(Lanes(process, 12608), std::vector<float>(4, 0.0f));
    // The index moves on even when no channel is copied, from 0 to 1.
    EXPECT_EQ(input->GetCurrentIndex(), 1);
}

TEST_F(HostComponentsTest, HostInputCopiesAtMostSixtyFourChannelsAndTheHostsLimit)
{
    struct Case
    {
        int outputs;
        int32_t limit; // from the host's speaker arrangement, through the engine
        int32_t channels;
    };
    // The channel count is the smallest of the outputs, 64 and the limit, where a limit of -1 sets
    // no bound. Four outputs with limit 2 give 2, and 70 outputs with limit 100 give 64.
    for (const Case& c : {Case{4, 2, 2}, Case{4, -1, 4}, Case{70, -1, 64}, Case{70, 100, 64}})
    {
        // Each new host input is the engine's one from then on.
        auto* input = Add<CInstStreamVstInput>();
        for (int i = 0; i < c.outputs; ++i)
            input->AddOutput();
        int32_t offset = 12608;
        input->R2L_AllocateOffsets(1, offset, 0);
        std::vector<std::vector<float>> samples(size_t(c.outputs), std::vector<float>(1, 0.5f));
        std::vector<float*> buffers;
        for (auto& channel : samples)
            buffers.push_back(channel.data());
        schematic.synth.SetHostInputChannelLimit(c.limit);
        input->CopyHostInputs(buffers.data(), 0, 1);
        EXPECT_EQ(input->GetChannelCount(), c.channels) << c.outputs << " " << c.limit;
        // Checks the offset of the last copied channel: for 2 channels 12608 + 16 = 12624, for 64
        // channels 12608 + 63 * 16 = 13616.
        EXPECT_EQ(input->GetOutOffsetArray()[size_t(c.channels - 1)], 12608 + (c.channels - 1) * 16);
    }
}

TEST_F(HostComponentsTest, HostInputAndOutputLeaveTheEngineWhenDetachedOrDestroyed)
{
    auto* input = Add<CInstStreamVstInput>();
    auto* output = Add<CInstStreamVstOutput>();
    // Detaching clears the engine's pointer while the component still exists, and attaching puts
    // the same component back.
    input->Detach();
    output->Detach();
    EXPECT_EQ(schematic.synth.m_vstAudioInput, nullptr);
    EXPECT_EQ(schematic.synth.m_vstAudioOutput, nullptr);
    input->Attach();
    output->Attach();
    EXPECT_EQ(schematic.synth.m_vstAudioInput, input);
    EXPECT_EQ(schematic.synth.m_vstAudioOutput, output);
    schematic.root->m_content->RemoveComponent(output);
    delete output;
    EXPECT_EQ(schematic.synth.m_vstAudioOutput, nullptr);
}

// Notes the host output's sample position when MIDI arrives.
class MidiProbe : public RecordingInst
{
public:
    MidiProbe(CInstCustom* parent, CInstStreamVstOutput* output)
        : RecordingInst(parent, 1, 0, kCtMidi), m_output(output)
    {
    }
    // Called while the block is being rendered, so the position read here is the sample at which
    // the engine delivered the message.
    void L2R_MidiEvent(int32_t, const CMidiMessage& message, int) override
    {
        arrivals.push_back({m_output->GetSamplePosition(), message.GetData1()});
    }
    struct Arrival
    {
        int32_t samplePosition;
        int data1;
        // Lets the tests compare whole lists of arrivals, in order, with one EXPECT_EQ.
        bool operator==(const Arrival&) const = default;
    };
    std::vector<Arrival> arrivals;

private:
    CInstStreamVstOutput* m_output;
};

TEST_F(HostComponentsTest, HostMidiLeavesTheMidiInputAtItsSample)
{
    auto* output = Add<CInstStreamVstOutput>({200, 10});
    auto* midiIn = Add<CInstMidiVstInput>();
    EXPECT_EQ(schematic.synth.m_vstMidiInput, midiIn);
    auto* probe = new MidiProbe(schematic.root, output);
    schematic.root->m_content->AddComponent(probe);
    schematic.root->AddLink(midiIn->GetOutput(0), probe->GetInput(0));
    // Follows the adding and linking, so that the probe and its link are in place when the output
    // is built.
    output->Rebuild();
    ASSERT_TRUE(output->IsCompiled());

    schematic.Resume();
    CHostBlockRenderer renderer(schematic.synth);
    // The first argument is the sample within the block. Both 5 and 12 lie inside the 16 samples
    // rendered below, so each note must arrive at exactly that position.
    renderer.AddHostMidi(5, 0x90, 60, 100);
    renderer.AddHostMidi(12, 0x90, 64, 100);
    float* outputs[] = {nullptr};
    {
        // Held across the block: a tick of the engine's timer that took the audio mutex first
        // would have the block's first samples rendered as silence, and the rest as a piece
        // of its own whose positions start there.
        AudioEngineGuard hold;
        renderer.ProcessBlock(nullptr, outputs, 16, true);
    }
    EXPECT_EQ(probe->arrivals, (std::vector<MidiProbe::Arrival>{{5, 60}, {12, 64}}));
}

// Records the MIDI the engine hands to the plug-in, with the output's sample position.
class RecordingPlugin : public IVstPlugin
{
public:
    explicit RecordingPlugin(CInstStreamVstOutput* output) : m_output(output) {}
    // The plug-in end of the route: it notes the same pair as MidiProbe, so both directions are
    // checked in the same way. The remaining overrides do nothing because the interface requires
    // them.
    void SendMidiToHost(const CMidiMessage& message) override
    {
        sent.push_back({m_output->GetSamplePosition(), message.GetData1()});
    }
    void SetLatency(int32_t) override {}
    void EditParameter(int32_t, bool) override {}
    void SetParameterAutomated(int32_t, float) override {}
    std::vector<MidiProbe::Arrival> sent;

private:
    CInstStreamVstOutput* m_output;
};

TEST_F(HostComponentsTest, MidiSentToTheMidiOutputReachesTheHostAtItsSample)
{
    auto* output = Add<CInstStreamVstOutput>({200, 10});
    auto* midiIn = Add<CInstMidiVstInput>();
    auto* midiOut = Add<CInstMidiVstOutput>({200, 20});
    EXPECT_EQ(schematic.synth.m_vstMidiOutput, midiOut);
    schematic.root->AddLink(midiIn->GetOutput(0), midiOut->GetInput(0));
    RecordingPlugin plugin(output);
    // The engine keeps a plain pointer to this local object. It is set back to null after the
    // block because the engine belongs to the fixture and outlives the plug-in.
    schematic.synth.m_plugin = &plugin;
    output->Rebuild();

    schematic.Resume();
    CHostBlockRenderer renderer(schematic.synth);
    renderer.AddHostMidi(3, 0x90, 48, 90);
    float* outputs[] = {nullptr};
    renderer.ProcessBlock(nullptr, outputs, 8, true);
    schematic.synth.m_plugin = nullptr;
    EXPECT_EQ(plugin.sent, (std::vector<MidiProbe::Arrival>{{3, 48}}));

    schematic.root->m_content->RemoveComponent(midiOut);
    delete midiOut;
    EXPECT_EQ(schematic.synth.m_vstMidiOutput, nullptr);
}

// With a null parent there is no engine to reach. Nothing is compared: the test passes when both
// calls return without a crash.
TEST_F(HostComponentsTest, MidiInputWithoutEngineQueuesNothing)
{
    CInstMidiVstInput loose(nullptr, {0, 0});
    loose.ReceiveHostMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    CInstMidiVstOutput looseOut(nullptr, {0, 0});
    looseOut.L2R_MidiEvent(1, CMidiMessage::FromShortMessage(0x90, 60, 100), 0);
}

TEST_F(HostComponentsTest, EditorOpenFiresOncePerChangeAndAnswersTheFlag)
{
    auto* first = Add<CInstVSTEditorOpen>();
    auto* second = Add<CInstVSTEditorOpen>();
    RecordingInst* a = schematic.Add(1, 0, kCtTrigger);
    RecordingInst* b = schematic.Add(1, 0, kCtTrigger);
    schematic.root->AddLink(first->GetOutput(0), a->GetInput(0));
    schematic.root->AddLink(second->GetOutput(0), b->GetInput(0));
    CSynth& synth = schematic.synth;
    // The flag starts as open, so the first false below is a change and triggers, while the
    // repeated false does not.
    ASSERT_TRUE(synth.m_editorOpen);
    EXPECT_TRUE(first->R2L_GetBoolean(1, 0));
    struct Case
    {
        bool open;
        size_t triggers;
    };
    // The trigger counts add up over the cases: false, false, true, true give 1, 1, 2, 2.
    for (const Case& c : {Case{false, 1}, Case{false, 1}, Case{true, 2}, Case{true, 2}})
    {
        CInstVSTEditorOpen::NotifyEditorOpen(&synth, c.open);
        EXPECT_EQ(a->triggers.size(), c.triggers) << c.open;
        EXPECT_EQ(b->triggers.size(), c.triggers) << c.open;
        EXPECT_EQ(first->R2L_GetBoolean(1, 0), c.open);
    }
    // Both components fire within one pass, so the last triggers they sent carry the same pass id.
    EXPECT_EQ(a->triggers.back().passId, b->triggers.back().passId);
    // The component is already on the engine's list, and attaching it again must not add a second
    // entry.
    first->OnAttach();
    EXPECT_EQ(synth.m_editorOpenComponents.size(), 2u);
    schematic.root->m_content->RemoveComponent(first);
    delete first;
    EXPECT_EQ(synth.m_editorOpenComponents, (std::vector<CInst*>{second}));
    // A null engine is accepted: the call has to return without doing anything.
    CInstVSTEditorOpen::NotifyEditorOpen(nullptr, false);
}
