// The envelope runs its shared code natively, sample by sample, on a sound process's data
// block: the stage advances from its start value, jumps to 5 where the finished input is true
// and shows the value from before the sample's update.
#include "StreamComponentFixture.h"

#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/Var.h"
#include "dsp/InstStreamEnvelope.h"
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Assembles the envelope's code into executable memory, calls it once per sample and reads the
// results from the data block of a sound process. Values there are vectors of four 32-bit lanes,
// so one run can test four situations side by side. The fixture allocates offsets first, then
// writes the start values, then compiles, because the code addresses its variables by those
// offsets. The later tests need no execution: they check the envelope's record, its hold input and
// what it passes to the sound collector. A true mask has all 32 bits set, and a false one is zero.
constexpr uint32_t kTrue = 0xFFFFFFFFu;

class EnvelopeRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // The fault record outlives a test, so a fault left by an earlier one would make the check
        // in RunSample fail.
        ClearGeneratedCodeFault();
        m_envelope = new CInstStreamEnvelope(481, m_schematic.root, {0, 0});
        m_schematic.root->m_content->AddComponent(m_envelope);
        // Starting above zero keeps a real offset distinct from a 0 that merely means none was
        // set.
        int32_t counter = 64;
        m_envelope->R2L_AllocateOffsets(1, counter, 0);
        // The process below has a block of 1024 bytes; a variable beyond it would let the
        // generated code write outside.
        ASSERT_LE(counter, 1024);
        m_envelope->R2L_InitData(1, &m_process, 0);

        std::vector<uint8_t> buffer(4096);
        int32_t position = 0;
        Append(buffer, position, *GetLibraryCode(kLibraryPrologue, false));
        // Stage 2 goes before 1 and 3, the order in which Append also lays out the prologue and
        // epilogue.
        for (int stage : {2, 1, 3})
            m_envelope->R2L_Compile(1, stage, buffer.data(), position, 0);
        Append(buffer, position, *GetLibraryCode(kLibraryEpilogue, false));
        // Only the bytes in use are copied, and the copy must come before MakeExecutable, after
        // which the memory is meant to be run and not written.
        m_memory.Resize(size_t(position));
        std::memcpy(m_memory.Data(), buffer.data(), size_t(position));
        m_memory.MakeExecutable();
    }
    void TearDown() override { ClearGeneratedCodeFault(); }

    // Copies the three stages of a code one after the other and moves position past what was
    // written, so that the next piece follows without a gap.
    static void Append(std::vector<uint8_t>& buffer, int32_t& position, const CCompiledCode& code)
    {
        for (int slot : {2, 1, 3})
            position += int32_t(code.CopyStage(buffer.data() + position, slot));
    }

    void RunSample()
    {
        // Holds the floating-point settings for generated code during the call and restores them
        // when the function is left.
        platform::ScopedCodeFpuControl fpuControl;
        CallGeneratedCode(m_memory.Data(), int32_t(m_memory.Size()), Block(), 0);
        // A fault in the generated code is recorded and not thrown, so it has to be asked for
        // here. In this helper the ASSERT ends only RunSample; the calling test goes on, marked as
        // failed.
        ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    }

    uint8_t* Block() { return m_process.GetData().GetBytes(); }
    float Float(int32_t offset, int lane)
    {
        float value;
        // Copying the bytes avoids reading a float through a byte pointer. Lanes are 4 bytes
        // apart, so lane 2 of offset 96 is at byte 104.
        std::memcpy(&value, Block() + offset + 4 * lane, 4);
        return value;
    }
    uint32_t Mask(int32_t offset, int lane)
    {
        uint32_t value;
        std::memcpy(&value, Block() + offset + 4 * lane, 4);
        return value;
    }
    void SetFloat(int32_t offset, int lane, float value)
    {
        std::memcpy(Block() + offset + 4 * lane, &value, 4);
    }
    void SetMask(int32_t offset, int lane, uint32_t value)
    {
        std::memcpy(Block() + offset + 4 * lane, &value, 4);
    }
    int32_t Stage() { return m_envelope->GetEnvelopeRecord()->stageOffset; }
    int32_t Finished() { return m_envelope->GetInputOffsets()[0]; }
    int32_t Out(int index) { return m_envelope->R2L_GetOffset(1, index); }

    TestSchematic m_schematic;
    // Declared after the schematic because it is built with the schematic's synth; members are
    // destroyed in reverse order, so it also goes first.
    CMonoSoundProcess m_process{&m_schematic.synth, 1024};
    CInstStreamEnvelope* m_envelope = nullptr;
    platform::ExecutableMemory m_memory;
};

TEST_F(EnvelopeRun, RecordPointsAtTheStageAndFastReleaseVariables)
{
    const EnvelopeRecord* record = m_envelope->GetEnvelopeRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stageOffset, m_envelope->GetCode()->FindVar("stage")->GetOffset());
    EXPECT_EQ(record->fastReleaseOffset,
              m_envelope->GetCode()->FindVar("fastRelease")->GetOffset());
    // SetUp starts the counter at 64, and 32 bytes are the room of two four-lane vectors, the two
    // outputs.
    EXPECT_GE(record->stageOffset, 64 + 32);
}

TEST_F(EnvelopeRun, StagesAdvanceSampleBySample)
{
    // R2L_InitData has written the start value into all four lanes before any code ran.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(Float(Stage(), lane), 1.0f);
    RunSample();
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(Float(Out(0), lane), 1.0f) << "the stage before the update";
        // The start stage 1 moves on by 2 in one sample, while output 0 still shows the 1.
        EXPECT_EQ(Float(Stage(), lane), 3.0f);
    }

    // From here each lane plays its own case: 0 is left alone, 1 is finished, 2 is released and 3
    // asks for a fast release.
    SetFloat(Stage(), 2, 2.0f); // released at a stage of 2
    SetMask(Finished(), 1, kTrue);
    SetMask(m_envelope->GetEnvelopeRecord()->fastReleaseOffset, 3, kTrue);
    RunSample();
    EXPECT_EQ(Float(Stage(), 0), 3.0f);
    EXPECT_EQ(Float(Stage(), 1), 5.0f);
    // The released stage moves from 2 to 4, the same step of 2 that led from 1 to 3.
    EXPECT_EQ(Float(Stage(), 2), 4.0f);
    EXPECT_EQ(Float(Stage(), 3), 3.0f);
    EXPECT_EQ(Float(Out(0), 2), 2.0f);
    // Output 1 passes on the fast-release mask, set in lane 3 only. The stage of that lane is not
    // changed by it.
    EXPECT_EQ(Mask(Out(1), 3), kTrue);
    EXPECT_EQ(Mask(Out(1), 0), 0u);

    RunSample();
    EXPECT_EQ(Float(Stage(), 2), 4.0f) << "a released stage stays";
    EXPECT_EQ(Float(Stage(), 1), 5.0f);
}

TEST_F(EnvelopeRun, FinishedAtTheStartValueReachesFiveWithinOneSample)
{
    SetMask(Finished(), 0, kTrue);
    RunSample();
    EXPECT_EQ(Float(Out(0), 0), 1.0f);
    // Both steps happen in the same sample: 1 advances to 3, and the finished mask then takes 3 to
    // 5. Lane 1, without the mask, stops at 3.
    EXPECT_EQ(Float(Stage(), 0), 5.0f);
    EXPECT_EQ(Float(Stage(), 1), 3.0f);
}

TEST(InstStreamEnvelope, HoldFollowsInputOne)
{
    TestSchematic schematic;
    auto* envelope = new CInstStreamEnvelope(481, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(envelope);
    RecordingInst* hold = schematic.Add(0, 1, kCtBoolean);
    schematic.Link(hold, 0, envelope, 1);
    hold->boolValue = true;
    envelope->L2R_TriggerId(50, 0);
    // The trigger arrived at input 0, so the hold input is not read although its source is already
    // true.
    EXPECT_FALSE(envelope->GetEnvelopeRecord()->hold);
    envelope->L2R_TriggerId(51, 1);
    EXPECT_TRUE(envelope->GetEnvelopeRecord()->hold);
    hold->boolValue = false;
    // UpdateOutputs reads the hold input too, without a trigger.
    envelope->UpdateOutputs();
    EXPECT_FALSE(envelope->GetEnvelopeRecord()->hold);
}

// An envelope whose code lacks the fast-release variable.
class EnvelopeWithoutFastRelease : public CInstStreamEnvelope
{
public:
    explicit EnvelopeWithoutFastRelease(CInstCustom* parent)
        : CInstStreamEnvelope(481, parent, {0, 0})
    {
        // The replacement happens during construction, before offsets are allocated, so the record
        // is filled from this code. It has a stage variable but no fastRelease, and the unique_ptr
        // hands its ownership over.
        ReplaceCode(std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(
            "float stage=1.0;movaps xmm0,stage;movaps out0,xmm0;", kTargetX64)));
    }
};

TEST(InstStreamEnvelope, FastReleaseOffsetStaysUnknownWithoutItsVariable)
{
    TestSchematic schematic;
    auto* envelope = new EnvelopeWithoutFastRelease(schematic.root);
    schematic.root->m_content->AddComponent(envelope);
    int32_t counter = 0;
    envelope->R2L_AllocateOffsets(1, counter, 0);
    EXPECT_GE(envelope->GetEnvelopeRecord()->stageOffset, 0);
    // The missing variable gives -1, not 0, since 0 is a valid offset with a counter that starts
    // there.
    EXPECT_EQ(envelope->GetEnvelopeRecord()->fastReleaseOffset, -1);
}

TEST(InstStreamEnvelope, WithoutEngineThereIsNoCodeAndNoRecord)
{
    CInstStreamEnvelope envelope(481, nullptr, {0, 0});
    EXPECT_EQ(envelope.GetCode(), nullptr);
    EXPECT_EQ(envelope.GetEnvelopeRecord(), nullptr);
}

// An envelope with a stream source on its finished input and another on its hold input.
struct EnvelopeWithSources
{
    EnvelopeWithSources()
    {
        envelope = new CInstStreamEnvelope(481, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(envelope);
        finished = AddTo<RecordingStreamSource>(schematic);
        hold = AddTo<RecordingStreamSource>(schematic);
        // Input 0 is finished and input 1 is hold; the tests tell from the recorded passes which
        // of the two was asked.
        schematic.Link(finished, 0, envelope, 0);
        schematic.Link(hold, 0, envelope, 1);
    }
    TestSchematic schematic;
    CInstStreamEnvelope* envelope = nullptr;
    RecordingStreamSource* finished = nullptr;
    RecordingStreamSource* hold = nullptr;
};

TEST(InstStreamEnvelope, OutsideAPolySectionTheCollectorRefusesItAndGetsNoVariables)
{
    EnvelopeWithSources bench;
    CSoundInitCollector collector;
    bench.envelope->R2L_InitSound(3, &collector, 0);
    // The pass still travels to the finished input even though the envelope itself is not
    // collected.
    EXPECT_EQ(bench.finished->initSoundPasses, (std::vector<int32_t>{3}));
    EXPECT_TRUE(collector.GetEnvelopes().empty());
    EXPECT_TRUE(collector.GetVars().empty());
}

TEST(InstStreamEnvelope, InAPolySectionItHandsItsStateButNoInputToTheCollector)
{
    EnvelopeWithSources bench;
    CSoundInitCollector collector;
    collector.SetCollectEnvelopes(true);
    // Relayed to the finished input only (which combines, so passes each pass once); the collector
    // takes the envelope and its variables once.
    bench.envelope->R2L_InitSound(3, &collector, 0);
    bench.envelope->R2L_InitSound(3, &collector, 0);
    EXPECT_EQ(bench.finished->initSoundPasses, (std::vector<int32_t>{3}));
    EXPECT_TRUE(bench.hold->initSoundPasses.empty());
    EXPECT_EQ(collector.GetEnvelopes(), std::vector<CInstStreamEnvelope*>{bench.envelope});
    // The list holds the envelope's outputs, constants and working state; the variables of its
    // finished and hold inputs are left out.
    EXPECT_EQ(CollectedNames(collector),
              (std::vector<std::string>{"fastRelease", "five", "out0", "out1", "stage",
                                        "stageExecute", "stageOn", "two"}));
    // A name alone would not show whose variable it is, so the owning code is compared as well.
    for (const CVar* var : collector.GetVars())
        EXPECT_EQ(var->GetCode(), bench.envelope->GetCode());
}

TEST(InstStreamEnvelope, DataInitialisationWithTheSoundPassIdStillWritesTheStartStage)
{
    EnvelopeWithSources bench;
    int32_t counter = 64;
    bench.envelope->R2L_AllocateOffsets(1, counter, 0);
    CSoundInitCollector collector;
    collector.SetCollectEnvelopes(true);
    // Uses id 7 on purpose, the same as the data initialisation below. If both kinds of pass
    // shared one record of the last id, the second would be taken for a repeat and the stage would
    // keep no start value.
    bench.envelope->R2L_InitSound(7, &collector, 0);

    CMonoSoundProcess process(&bench.schematic.synth, 1024);
    bench.envelope->R2L_InitData(7, &process, 0);
    const int32_t stage = bench.envelope->GetEnvelopeRecord()->stageOffset;
    for (int lane = 0; lane < 4; ++lane)
    {
        float value;
        std::memcpy(&value, process.GetData().GetBytes() + stage + 4 * lane, sizeof(value));
        EXPECT_EQ(value, 1.0f) << lane;
    }
    // Initialising also registers the process with the code, exactly once.
    EXPECT_EQ(bench.envelope->GetCode()->GetMonoProcesses().count(&process), 1u);
}

} // namespace
