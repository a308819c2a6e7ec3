// A poly section built by code: a voices-to-poly component, the components below it and the
// test end point, whose code in the host output's main code calls the poly code for every
// process and folds the voices' rows into the output.

#include "PolyEndPointFixture.h"
#include "asm/CodeGuard.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/HostBlockRenderer.h"
#include "engine/StagedBuild.h"
#include "graph/GraphFixture.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/Voices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{

constexpr int kPitchOutput = 1;
constexpr int kTagOutput = 5;

// Hears which voices have ended.
class RecordingOwner : public IVoices
{
public:
    void ReleaseVoice(int32_t voiceId) override { released.push_back(voiceId); }
    std::vector<int32_t> released;
};

float LaneFloat(CSoundDataBlock& block, int32_t offset, int lane)
{
    float value;
    std::memcpy(&value, block.GetBytes() + offset + lane * sizeof(float), sizeof(value));
    return value;
}

double LaneDouble(CSoundDataBlock& block, int32_t offset, int lane)
{
    double value;
    std::memcpy(&value, block.GetBytes() + offset + lane * sizeof(double), sizeof(value));
    return value;
}

class PolySectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        ResetCodeBufferSize();
        output = new CInstStreamVstOutput(schematic.root, {200, 10});
        schematic.root->m_content->AddComponent(output);
        output->AddInput();
        voices = static_cast<CInstVoicesToPoly*>(Add(610));
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    CInst* Add(int typeId) { return AddComponentOfType(schematic.root, typeId); }
    CTestPolyEndPoint* AddEndPoint()
    {
        auto* endPoint = new CTestPolyEndPoint(schematic.root);
        schematic.root->m_content->AddComponent(endPoint);
        return endPoint;
    }
    CInstStreamCode* AddCode(int typeId, const std::string& text)
    {
        auto* code = static_cast<CInstStreamCode*>(Add(typeId));
        CMultiLineStateData state;
        state.text = text;
        code->SetData(&state);
        return code;
    }
    void Link(CInst* from, int output, CInst* to, int input)
    {
        LinkAsEditor(schematic.root, from, output, to, input);
    }
    // The end point sums the pitches of the sounding voices into the output.
    CTestPolyEndPoint* BuildPitchSum()
    {
        CTestPolyEndPoint* endPoint = AddEndPoint();
        Link(voices, kPitchOutput, endPoint, 0);
        Link(endPoint, 0, output, 0);
        schematic.synth.RecompileStreams();
        return endPoint;
    }
    std::vector<float> Render(int count)
    {
        std::vector<float> samples(size_t(count), -1.0f);
        float* outputs[] = {samples.data()};
        schematic.Resume();
        CHostBlockRenderer renderer(schematic.synth);
        renderer.ProcessBlock(nullptr, outputs, count, true);
        return samples;
    }
    void NewVoice(int32_t id, int pitch, int32_t tag = 0)
    {
        voices->L2R_VoiceNew(voices->NewPassId(), id, pitch, 100, tag, &owner, 0);
    }
    // An assembler component between the voices' pitch and the end point.
    CInstStreamCode* BuildAsmSection(const std::string& text)
    {
        CInstStreamCode* code = AddCode(kTypeIdAsmCode, text);
        CTestPolyEndPoint* endPoint = AddEndPoint();
        Link(voices, kPitchOutput, code, 0);
        // Output 0 of a code component carries its text; the declared outputs follow.
        Link(code, 1, endPoint, 0);
        Link(endPoint, 0, output, 0);
        schematic.synth.RecompileStreams();
        return code;
    }
    void Release(int32_t id) { voices->L2R_VoiceRelease(voices->NewPassId(), id, 0, 0, 0, 0); }
    CPolyProcessList& Processes() { return voices->GetProcesses(); }

    TestSchematic schematic;
    RecordingOwner owner;
    CInstStreamVstOutput* output = nullptr;
    CInstVoicesToPoly* voices = nullptr;
};

} // namespace

TEST_F(PolySectionTest, BuildFindsTheEndPointAndLaysOutTheSection)
{
    CTestPolyEndPoint* endPoint = BuildPitchSum();
    ASSERT_EQ(voices->GetEndPoints().size(), 1u);
    EXPECT_EQ(endPoint->GetVoices(), voices);
    EXPECT_NE(endPoint->GetPolyCode(), nullptr);
    // The pitch comes from the header: the section adds nothing of its own.
    EXPECT_EQ(voices->GetDataSize(), kDataBlockHeaderSize);
    EXPECT_TRUE(voices->IsPolyCodeEmpty());
    EXPECT_EQ(Processes().GetSpareProcesses().size(), CPolyProcessList::kMaxSpareProcesses);
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    EXPECT_NE(voices->GetCodeText().find("Data Size=12608\r\n"), std::string::npos);
}

TEST_F(PolySectionTest, SectionIsBuiltOnlyWhileAudioRuns)
{
    // In the editing run mode no device runs here: nothing would call the section's code.
    SetRunMode(0);
    CTestPolyEndPoint* endPoint = AddEndPoint();
    Link(voices, kPitchOutput, endPoint, 0);
    const int32_t passId = voices->NewPassId();
    voices->Build(passId);
    EXPECT_TRUE(voices->GetEndPoints().empty());
    EXPECT_EQ(voices->GetDataSize(), 0);
    EXPECT_EQ(voices->GetCodeText(), "No compiled yet");

    // The same pass builds once audio runs.
    SetRunMode(2);
    voices->Build(passId);
    EXPECT_EQ(voices->GetEndPoints().size(), 1u);
    EXPECT_EQ(voices->GetDataSize(), kDataBlockHeaderSize);
}

TEST_F(PolySectionTest, OutputsAnswerTheVoiceRowsOfTheHeader)
{
    const int32_t expected[] = {4256, 4272, 4288, 4112, 4128, 4304, 4320, 4192, 0, 0};
    for (int index = -1; index < 9; ++index)
        EXPECT_EQ(voices->R2L_GetOffset(0, index), index < 0 ? 0 : expected[index]) << index;
    EXPECT_EQ(voices->GetOutputs().size(), 8u);
    EXPECT_EQ(voices->GetInputs().size(), 1u);
}

TEST_F(PolySectionTest, PolyCodeRunsForEveryProcessAndTheEndPointFoldsTheLanes)
{
    BuildPitchSum();
    for (int i = 0; i < 5; ++i)
        NewVoice(i + 1, 60 + i);
    const std::vector<float> samples = Render(8);
    // 60 + 61 + 62 + 63 in the first process, 64 in the second.
    for (float sample : samples)
        EXPECT_FLOAT_EQ(sample, 310.0f);
}

TEST_F(PolySectionTest, FifthVoiceOpensASecondProcessWithTheNextChannelIds)
{
    BuildPitchSum();
    for (int i = 0; i < 5; ++i)
        NewVoice(i + 1, 60);
    const auto& active = Processes().GetActiveProcesses();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(Processes().GetTable().count, 2);
    EXPECT_EQ(Processes().GetTable().blocks[1], active[1]->GetData().GetBytes());
    EXPECT_EQ(active[1]->GetIndex(), 1);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(LaneFloat(active[0]->GetData(), kChannelIdOffset, lane), float(lane));
        EXPECT_EQ(LaneFloat(active[1]->GetData(), kChannelIdOffset, lane), float(4 + lane));
    }
    // The new process came from the spare ones.
    EXPECT_EQ(Processes().GetSpareProcesses().size(), CPolyProcessList::kMaxSpareProcesses - 2);
}

TEST_F(PolySectionTest, FreedIndexIsTakenByTheNextNewProcess)
{
    BuildPitchSum();
    for (int i = 0; i < 5; ++i)
        NewVoice(i + 1, 60);
    for (int id = 1; id <= 4; ++id)
        Release(id);
    Processes().FreeEndedVoices();
    ASSERT_EQ(Processes().GetActiveProcesses().size(), 1u);
    EXPECT_EQ(Processes().GetActiveProcesses()[0]->GetIndex(), 1);
    EXPECT_EQ(owner.released, (std::vector<int32_t>{1, 2, 3, 4}));
    // Three voices fill the process of index 1; the next one opens index 0 again.
    for (int id = 6; id <= 9; ++id)
        NewVoice(id, 60);
    const auto& active = Processes().GetActiveProcesses();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[1]->GetIndex(), 0);
    EXPECT_EQ(LaneFloat(active[1]->GetData(), kChannelIdOffset, 0), 0.0f);
}

TEST_F(PolySectionTest, ProcessTableStopsAtItsCap)
{
    BuildPitchSum();
    // One voice more than the table holds: the voice past the cap gets no process.
    for (int id = 1; id <= 4 * (kProcessTableSize + 1); ++id)
        NewVoice(id, 1);
    const auto& active = Processes().GetActiveProcesses();
    ASSERT_EQ(active.size(), size_t(kProcessTableSize));
    const PolyProcessTable& table = Processes().GetTable();
    EXPECT_EQ(table.count, kProcessTableSize);
    EXPECT_EQ(table.blocks[kProcessTableSize - 1],
              active[kProcessTableSize - 1]->GetData().GetBytes());
    // The count lies where the end points' code reads it.
    int32_t count;
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(&table) + kProcessCountOffset,
                sizeof(count));
    EXPECT_EQ(count, kProcessTableSize);
    // Only the listed processes run: each adds its four pitches of 1.
    EXPECT_FLOAT_EQ(Render(1)[0], float(4 * kProcessTableSize));
}

TEST_F(PolySectionTest, EndedProcessesAreKeptAsSparesUpToSixteen)
{
    BuildPitchSum();
    for (int id = 1; id <= 4 * 20; ++id)
        NewVoice(id, 60);
    ASSERT_EQ(Processes().GetActiveProcesses().size(), 20u);
    EXPECT_TRUE(Processes().GetSpareProcesses().empty());
    for (int id = 1; id <= 4 * 20; ++id)
        Release(id);
    Processes().FreeEndedVoices();
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    EXPECT_EQ(Processes().GetSpareProcesses().size(), CPolyProcessList::kMaxSpareProcesses);
    EXPECT_EQ(Processes().GetTable().count, 0);
    // Every voice is reported as it ends; the four deleted processes report their lanes' ids
    // again as they go, which the owner ignores.
    EXPECT_EQ(owner.released.size(), 96u);
    const std::set<int32_t> ended(owner.released.begin(), owner.released.end());
    EXPECT_EQ(ended.size(), 80u);
    EXPECT_EQ(*ended.begin(), 1);
    EXPECT_EQ(*ended.rbegin(), 80);
}

TEST_F(PolySectionTest, EndedVoicesAreFreedAfterEachRenderedBlock)
{
    BuildPitchSum();
    NewVoice(1, 60);
    NewVoice(2, 62);
    EXPECT_FLOAT_EQ(Render(4)[3], 122.0f);
    Release(1);
    // The released lane sounds on to the end of the block; then it is free.
    EXPECT_FLOAT_EQ(Render(4)[3], 122.0f);
    EXPECT_EQ(owner.released, std::vector<int32_t>{1});
    EXPECT_FLOAT_EQ(Render(4)[0], 62.0f);
    EXPECT_EQ(Processes().GetActiveProcesses()[0]->FirstFreeLane(), 0);
    Release(2);
    Render(4);
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    EXPECT_EQ(owner.released, (std::vector<int32_t>{1, 2}));
}

TEST_F(PolySectionTest, VoiceWithoutEndPointIsDropped)
{
    schematic.synth.RecompileStreams();
    EXPECT_TRUE(voices->GetEndPoints().empty());
    NewVoice(1, 60);
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    Release(1);
    voices->L2R_VoiceAttack(voices->NewPassId(), 1, 60, 100, 0, 0);
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    EXPECT_EQ(voices->R2L_GetString(0, 0), "No Sound Processes");
}

TEST_F(PolySectionTest, RelinkKeepsSoundingVoicesAndRaisesReleaseStages)
{
    CInst* envelope = Add(481);
    CTestPolyEndPoint* endPoint = AddEndPoint();
    // Tag 0 never finishes the envelope.
    Link(voices, kTagOutput, envelope, 0);
    Link(envelope, 0, endPoint, 0);
    Link(endPoint, 0, output, 0);
    schematic.synth.RecompileStreams();
    ASSERT_EQ(Processes().GetEnvelopeRecords().size(), 1u);
    const int32_t stageOffset = Processes().GetEnvelopeRecords()[0]->stageOffset;
    ASSERT_GE(stageOffset, kDataBlockHeaderSize);

    NewVoice(1, 60);
    NewVoice(2, 62);
    CSoundDataBlock& block = Processes().GetActiveProcesses()[0]->GetData();
    ASSERT_EQ(LaneFloat(block, stageOffset, 0), 1.0f);
    // A voice released before its envelope left the start keeps stage 1.
    Release(2);
    ASSERT_EQ(LaneFloat(block, stageOffset, 1), 1.0f);

    const uint8_t* code = endPoint->GetPolyCode();
    endPoint->calls.clear();
    voices->Relink(schematic.synth.m_passId + 100);
    // The end point takes the relinked code, and once the stream below it has relinked it is
    // told again.
    EXPECT_EQ(endPoint->calls, "ARA");
    ASSERT_EQ(Processes().GetActiveProcesses().size(), 1u);
    EXPECT_EQ(&Processes().GetActiveProcesses()[0]->GetData(), &block);
    EXPECT_EQ(LaneFloat(block, stageOffset, 0), 1.0f);
    EXPECT_EQ(LaneFloat(block, stageOffset, 1), 4.0f);
    EXPECT_EQ(endPoint->relinks, 1);
    EXPECT_NE(endPoint->GetPolyCode(), nullptr);
    (void)code;
    // The voices go on sounding: the envelope's code moves the held voice's stage to 3.
    Render(2);
    EXPECT_EQ(LaneFloat(block, stageOffset, 0), 3.0f);
}

TEST_F(PolySectionTest, OnlyTheFirstEndPointOfAPassTakesThePolyCode)
{
    BuildPitchSum();
    const int32_t pass = schematic.synth.m_passId + 50;
    EXPECT_NE(voices->TakePolyCode(pass), nullptr);
    EXPECT_EQ(voices->TakePolyCode(pass), nullptr);
    EXPECT_NE(voices->TakePolyCode(pass + 1), nullptr);
}

TEST_F(PolySectionTest, DoubleVariableKeepsItsValueWhenAnotherVoiceStarts)
{
    // Stage 0 sets d to 7 in every lane; each sample adds 1 to every lane. An index of a double
    // counts doubles.
    CInstStreamCode* code =
        AddCode(kTypeIdAsmCode, "streamin in;streamout out;double d;double one=1;double seven=7;"
                                "stage 0;movapd xmm0,seven;movapd d[0],xmm0;movapd d[2],xmm0;"
                                "stage 2;movapd xmm0,d[0];addpd xmm0,one;movapd d[0],xmm0;"
                                "movapd xmm1,d[2];addpd xmm1,one;movapd d[2],xmm1;");
    CTestPolyEndPoint* endPoint = AddEndPoint();
    Link(voices, kPitchOutput, code, 0);
    // Output 0 of a code component carries its text; the declared outputs follow.
    Link(code, 1, endPoint, 0);
    Link(endPoint, 0, output, 0);
    schematic.synth.RecompileStreams();
    ASSERT_FALSE(code->GetCode()->m_hasError);
    EXPECT_GT(code->GetCode()->GetStageSize(0), 0u);
    EXPECT_EQ(voices->GetEndPoints().size(), 1u);
    ASSERT_FALSE(voices->IsInitCodeEmpty());
    CVar* d = code->GetCode()->FindVar("d");
    ASSERT_NE(d, nullptr);

    NewVoice(1, 60);
    CSoundDataBlock& block = Processes().GetActiveProcesses()[0]->GetData();
    ASSERT_EQ(LaneDouble(block, d->GetOffset(), 0), 7.0);
    Render(5);
    ASSERT_EQ(LaneDouble(block, d->GetOffset(), 0), 12.0);
    NewVoice(2, 62);
    for (int lane : {0, 2, 3})
        EXPECT_EQ(LaneDouble(block, d->GetOffset(), lane), 12.0) << lane;
    EXPECT_EQ(LaneDouble(block, d->GetOffset(), 1), 7.0);
}

// A rebuild laid out under the audio mutex is put in place under it later: a voice that starts
// in between takes the new layout and gets the initialisation code once it is in place, the
// spare processes made meanwhile come with the code, and only the last build staged is put
// in place.
TEST_F(PolySectionTest, VoiceStartedWhileABuildIsStagedGetsTheInitialisationCodeWhenInPlace)
{
    CInstStreamCode* code =
        BuildAsmSection("streamin in;streamout out;float n;float seven=7;stage 0;movaps xmm0,seven;"
                        "movaps n[0],xmm0;");
    ASSERT_FALSE(code->GetCode()->m_hasError);
    ASSERT_FALSE(voices->IsInitCodeEmpty());
    const int32_t n = code->GetCode()->FindVar("n")->GetOffset();
    std::unique_ptr<IStagedBuild> earlier;
    std::unique_ptr<IStagedBuild> build;
    {
        AudioEngineGuard lock;
        Processes().Clear();
        earlier = voices->StageBuild(voices->NewPassId());
        build = voices->StageBuild(voices->NewPassId());
    }
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(build, nullptr);
    NewVoice(1, 60);
    ASSERT_EQ(Processes().GetActiveProcesses().size(), 1u);
    CSoundDataBlock& block = Processes().GetActiveProcesses()[0]->GetData();
    EXPECT_EQ(block.GetSize(), voices->GetDataSize());
    EXPECT_EQ(LaneFloat(block, n, 0), 0.0f);
    earlier->Finish();
    build->Finish();
    {
        AudioEngineGuard lock;
        earlier->Publish();
        EXPECT_EQ(LaneFloat(block, n, 0), 0.0f);
        build->Publish();
    }
    build->Report();
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(LaneFloat(block, n, lane), 7.0f) << lane;
    EXPECT_EQ(Processes().GetSpareProcesses().size(), CPolyProcessList::kMaxSpareProcesses);
    // A voice that starts now runs the code at once.
    NewVoice(2, 62);
    EXPECT_EQ(LaneFloat(block, n, 1), 7.0f);
}

TEST_F(PolySectionTest, ListsItsProcessesAndLanes)
{
    BuildPitchSum();
    NewVoice(1, 60, 3);
    Release(1);
    NewVoice(2, 64);
    EXPECT_EQ(voices->R2L_GetString(0, 0),
              "Sound Processes = 1\r\n\r\n***** Process 1 : Notes = 2 ****\r\n\r\n"
              "Channel 1 pitch=0 velocity=100 note=Off tag=0 chanId=0 channel=Used "
              "Channel 2 pitch=64 velocity=100 note=On tag=0 chanId=1 channel=Used "
              "Channel 3 pitch=1 velocity=100 note=Off tag=0 chanId=2 channel=Free "
              "Channel 4 pitch=1 velocity=100 note=Off tag=0 chanId=3 channel=Free ");
}

TEST_F(PolySectionTest, EndPointAndVoicesForgetEachOtherInEitherOrder)
{
    CTestPolyEndPoint* endPoint = BuildPitchSum();
    schematic.root->m_content->RemoveComponent(endPoint);
    delete endPoint;
    EXPECT_TRUE(voices->GetEndPoints().empty());

    CTestPolyEndPoint* second = BuildPitchSum();
    ASSERT_EQ(second->GetVoices(), voices);
    schematic.root->m_content->RemoveComponent(voices);
    delete voices;
    EXPECT_EQ(second->GetVoices(), nullptr);
    EXPECT_EQ(second->GetPolyCode(), nullptr);
}

TEST_F(PolySectionTest, VoiceOwnerThatLeavesFirstIsToldNothingMore)
{
    BuildPitchSum();
    {
        RecordingOwner leaving;
        voices->L2R_VoiceNew(voices->NewPassId(), 1, 60, 100, 0, &leaving, 0);
        NewVoice(2, 62);
    }
    // The first process still names the owner that went: ending its voices does not reach it.
    // The next process belongs to the fixture's owner, which hears of its voice as it goes.
    Release(1);
    Release(2);
    Processes().FreeEndedVoices();
    NewVoice(3, 64);
    Processes().Clear();
    EXPECT_TRUE(Processes().GetActiveProcesses().empty());
    EXPECT_EQ(owner.released, std::vector<int32_t>{3});
}

// Initialisation code that faults is not run again for the next voices until it is built
// anew: one fault, not one per voice.
TEST_F(PolySectionTest, FaultingInitialisationCodeStopsUntilItIsBuiltAnew)
{
    CInstStreamCode* code =
        BuildAsmSection("streamin in;streamout out;float n;stage 0;mov eax,[0];mov n[0],eax;");
    ASSERT_FALSE(code->GetCode()->m_hasError);
    ASSERT_FALSE(voices->IsInitCodeEmpty());
    NewVoice(1, 60);
    EXPECT_NE(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    ClearGeneratedCodeFault();
    NewVoice(2, 62);
    NewVoice(3, 64);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    schematic.synth.RecompileStreams();
    NewVoice(4, 66);
    EXPECT_NE(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    ClearGeneratedCodeFault();
}

// A voice code too big for its buffer is reported once the build has let go of the audio
// mutex: a message box may wait for the user.
TEST_F(PolySectionTest, CodeTooBigIsReportedWithoutTheAudioMutex)
{
    platform::TakeRecordedMessageBoxes();
    std::atomic<bool> audioHeld{true};
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
        [&](const std::string&, const std::string&, unsigned)
        {
            std::thread(
                [&]
                {
                    audioHeld = !GetAudioEngineMutex().try_lock();
                    if (!audioHeld)
                        GetAudioEngineMutex().unlock();
                })
                .join();
            return int(platform::kIdOk);
        });
    CInstStreamCode* code = BuildAsmSection(
        "streamin in;streamout out;float n;stage 2;mov eax,n[0];inc eax;mov n[0],eax;");
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    SetCodeBufferSize(int32_t(code->GetCode()->GetStageSize(2)));
    voices->Build(schematic.synth.m_passId + 100);
    platform::SetMessageBoxHandler(previous);
    EXPECT_FALSE(platform::TakeRecordedMessageBoxes().empty());
    EXPECT_FALSE(audioHeld);
}
