/*
 * Tests how a host audio output builds machine code for its sound process and calls it once per
 * sample. Most tests set a run mode, register a CodeEndPoint whose bytes join the next build, call
 * Rebuild and then ProcessBlock, and read back what the code left in the process's data block.
 * Expected numbers come from counting: how often the code ran, with which sample position, and
 * which frames of the host buffers changed. Run mode, playback position, code buffer size and the
 * recorded code fault belong to the whole process, so the fixture resets them before each test.
 */
#include "asm/CodeBufferRoom.h"
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/PlaybackInfo.h"
#include "graph/EngineListeners.h"
#include "graph/GraphFixture.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/MonoSoundProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Appends raw machine code to the main code (slot 1) and to the initialisation code (slot 0)
// of every build: rbp points at the data block there.
class CodeEndPoint : public IStreamEndPoint
{
public:
    // Registering here and unregistering in the destructor ties the raw bytes to the object's
    // scope: a build takes them in only while the end point lives, so a test creates it before the
    // Rebuild it is meant for.
    explicit CodeEndPoint(CSynth* synth) : IStreamEndPoint(synth) { Register(); }
    ~CodeEndPoint() override { Unregister(); }
    // Slot 1 gets mainBytes and slot 0 initBytes; any other slot gets the empty vector, so nothing
    // is appended there. The empty vector is a member so that the reference binds to an existing
    // object in all three cases. The bytes are read during the build, so changing them has no
    // effect on code already built.
    void R2L_Compile(int32_t, int32_t slot, unsigned char* buffer, int32_t& position) override
    {
        const std::vector<uint8_t>& bytes = slot == 1 ? mainBytes : slot == 0 ? initBytes : none;
        AppendCodeBytes(buffer, position, bytes.data(), uint32_t(bytes.size()));
    }
    std::vector<uint8_t> mainBytes;
    std::vector<uint8_t> initBytes;
    std::vector<uint8_t> none;
};

// inc dword [rbp+0]: counts the calls in the block's first word.
const std::vector<uint8_t> kCountCalls = {0xFF, 0x45, 0x00};
// mov [rbp+16],ecx: keeps the sample position the code was called with.
const std::vector<uint8_t> kStoreSamplePosition = {0x89, 0x4D, 0x10};
// inc dword [rbp+4]: counts the runs of the initialisation code.
const std::vector<uint8_t> kCountInitRuns = {0xFF, 0x45, 0x04};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Returns a copy of the stage 1 bytes of a library code, or an empty vector when the library
// yields none. Callers check for empty first, as a missing piece would otherwise silently shorten
// the code they expect.
std::vector<uint8_t> LibrarySlot1(int number)
{
    CCompiledCode* code = GetLibraryCode(number, false);
    if (code == nullptr)
        return {};
    const uint8_t* bytes = code->GetStageCode(1);
    return std::vector<uint8_t>(bytes, bytes + code->GetStageSize(1));
}

// The offset counts bytes from the start of the data block, which is also where rbp points in the
// raw code: what "[rbp+16]" stored is read with offset 16. The process must exist, so this comes
// after a Rebuild.
int32_t ProcessWord(CMonoSoundProcess* process, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, process->GetData().GetBytes() + offset, sizeof(value));
    return value;
}

// The same byte offsets as ProcessWord, with the four bytes taken as a float.
float ProcessFloatAt(CMonoSoundProcess* process, int32_t offset)
{
    float value;
    std::memcpy(&value, process->GetData().GetBytes() + offset, sizeof(value));
    return value;
}

// Reaches the stages of a rebuild one by one.
class StagingOutput : public CInstStreamVstOutput
{
public:
    using CInstStreamVstOutput::CInstStreamVstOutput;
    using IAudioOutputProcessing::MakeStagedCodeExecutable;
    using IAudioOutputProcessing::PublishStagedCode;
    using IAudioOutputProcessing::StageCode;
};

class AudioOutputProcessingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State left by an earlier test would change the outcome here: a recorded fault, a moved
        // playback position or a smaller code buffer. Taking the recorded message boxes empties
        // their list, so a later count covers this test alone.
        platform::ResetProcessState();
        ClearGeneratedCodeFault();
        platform::TakeRecordedMessageBoxes();
        ResetPlaybackInfo();
        ResetCodeBufferSize();
        // The output is only created and added here, not built. Tests add inputs and end points
        // first and then call Rebuild themselves.
        output = new CInstStreamVstOutput(schematic.root, {200, 10});
        schematic.root->m_content->AddComponent(output);
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetPlaybackInfo();
        ResetCodeBufferSize();
    }

    TestSchematic schematic;
    CInstStreamVstOutput* output = nullptr;
};

} // namespace

TEST_F(AudioOutputProcessingTest, OutputRegistersWithTheEngineAndIsTheActiveOne)
{
    // Creating the output in SetUp is enough for the engine to know it; no build has run yet, so
    // there is neither code nor a sound process.
    EXPECT_EQ(schematic.synth.m_vstAudioOutput, output);
    EXPECT_EQ(schematic.synth.GetActiveAudioOutput(), output);
    EXPECT_FALSE(output->IsCompiled());
    EXPECT_EQ(output->GetSoundProcess(), nullptr);
}

TEST_F(AudioOutputProcessingTest, UnlinkedInputsGetTheHeaderAndOneSlotEach)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(output->AddInput(), nullptr);
    output->Rebuild();
    ASSERT_NE(output->GetSoundProcess(), nullptr);
    // A header of 12608 bytes plus 64 for each of the three inputs gives 12800.
    EXPECT_EQ(output->GetSoundProcess()->GetData().GetSize(), 12608 + 3 * 64);
    EXPECT_TRUE(output->IsCompiled());
}

TEST_F(AudioOutputProcessingTest, CodeOfUnlinkedInputsIsMadeOfLibraryCodesOnly)
{
    const std::vector<uint8_t> prologue = LibrarySlot1(kLibraryPrologue);
    const std::vector<uint8_t> epilogue = LibrarySlot1(kLibraryEpilogue);
    const std::vector<uint8_t> watch = LibrarySlot1(kLibraryValueWatch);
    ASSERT_FALSE(prologue.empty());
    ASSERT_FALSE(epilogue.empty());
    struct Case
    {
        int runMode;
        std::vector<uint8_t> expected;
    };
    // Run mode 0 puts the value watch between prologue and epilogue, run mode 2 leaves it out.
    // With no end point and an unlinked input nothing else is added, so the main and the
    // initialisation code are expected to be the same bytes.
    const Case cases[] = {
        {0, Concat({prologue, watch, epilogue})},
        {2, Concat({prologue, epilogue})},
    };
    output->AddInput();
    for (const Case& c : cases)
    {
        SetRunMode(c.runMode);
        output->Rebuild();
        // Size and bytes are fetched again for each case, after its Rebuild. The size is asserted
        // before the bytes are copied, so the copy cannot read beyond the code.
        const uint8_t* main = output->GetMainCode().Data();
        ASSERT_EQ(output->GetMainCodeSize(), int32_t(c.expected.size())) << c.runMode;
        EXPECT_EQ(std::vector<uint8_t>(main, main + c.expected.size()), c.expected) << c.runMode;
        const uint8_t* init = output->GetInitCode().Data();
        ASSERT_EQ(output->GetInitCodeSize(), int32_t(c.expected.size())) << c.runMode;
        EXPECT_EQ(std::vector<uint8_t>(init, init + c.expected.size()), c.expected) << c.runMode;
    }
}

TEST_F(AudioOutputProcessingTest, RebuildRunsTheInitialisationCodeOnceAndSetsTheChannelMask)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.initBytes = kCountInitRuns;
    output->Rebuild();
    CMonoSoundProcess* process = output->GetSoundProcess();
    ASSERT_NE(process, nullptr);
    // The initialisation bytes add one to the word at offset 4, so 1 means that a single Rebuild
    // ran them exactly once, without a ProcessBlock.
    EXPECT_EQ(ProcessWord(process, 4), 1);
    for (int lane = 0; lane < 4; ++lane)
    {
        // -1 as a 32-bit integer has every bit set, which is a mask that lets a lane through
        // whole. Four lanes of four bytes are checked at each of the two offsets.
        EXPECT_EQ(ProcessWord(process, kChannelMaskOffset + 4 * lane), -1);
        EXPECT_EQ(ProcessWord(process, 4192 + 4 * lane), -1);
    }
}

TEST_F(AudioOutputProcessingTest, ProcessBlockCallsTheCodeOncePerSampleAndWritesEachFrame)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.mainBytes = Concat({kCountCalls, kStoreSamplePosition});
    output->AddInput();
    output->Rebuild();
    CMonoSoundProcess* process = output->GetSoundProcess();
    ASSERT_TRUE(output->IsCompiled());
    std::vector<float> channel(16, -1.0f);
    float* buffers[] = {channel.data()};
    output->SetOutputBuffers(buffers, true);
    // The arguments are the first frame, the number of frames and the number of channels. Eight
    // calls see the sample positions 0 to 7, so the last one stored is 7 and the next position is
    // 8. Frames 4 to 11 are written; the others keep the -1 they were filled with.
    output->ProcessBlock(4, 8, 1);
    EXPECT_EQ(ProcessWord(process, 0), 8);
    EXPECT_EQ(ProcessWord(process, 16), 7);
    EXPECT_EQ(output->GetSamplePosition(), 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(channel[size_t(i)] != -1.0f, i >= 4 && i < 12) << i;
}

TEST_F(AudioOutputProcessingTest, SamplePositionWrapsOnlyAfterTheBlock)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.mainBytes = kStoreSamplePosition;
    output->Rebuild();
    // Five samples starting two before the wrap run at wrap-2 to wrap+2, so generated code can see
    // positions beyond the wrap. Only then is the end position, wrap+3, brought back to 3.
    output->SetSamplePosition(kSamplePositionWrap - 2);
    output->ProcessBlock(0, 5, 0);
    EXPECT_EQ(ProcessWord(output->GetSoundProcess(), 16), kSamplePositionWrap + 2);
    EXPECT_EQ(output->GetSamplePosition(), 3);
}

TEST_F(AudioOutputProcessingTest, FramePositionMovesOnlyWhileTheHostPlays)
{
    SetRunMode(2);
    output->Rebuild();
    CSynth& synth = schematic.synth;
    synth.SetBeatsPerSample(0.25);
    struct Case
    {
        bool playing;
        int32_t frames;
        int32_t framePosition;
        float lane0;
        double playback;
    };
    // The rows build on each other, as the position is set to 100 only once. Stopped, ten frames
    // leave it there; playing, they move it to 110 and the playback position by 10 * 0.25 = 2.5
    // beats; a block without frames then changes neither.
    const Case cases[] = {
        {false, 10, 100, 100.0f, 0.0},
        {true, 10, 110, 110.0f, 2.5},
        {true, 0, 110, 110.0f, 2.5},
    };
    synth.m_hostSamplePosition = 100;
    for (const Case& c : cases)
    {
        synth.m_settings->SetPlaying(c.playing);
        output->ProcessBlock(0, c.frames, 0);
        EXPECT_EQ(synth.m_hostSamplePosition, c.framePosition) << c.playing << c.frames;
        EXPECT_EQ(ProcessFloatAt(output->GetSoundProcess(), kFramePosOffset), c.lane0);
        EXPECT_DOUBLE_EQ(GetPlaybackValue(kPlaybackPosition), c.playback);
    }
}

TEST_F(AudioOutputProcessingTest, BlockOfZeroFramesOnlyStoresTheFramePosition)
{
    SetRunMode(2);
    output->Rebuild();
    schematic.synth.m_hostSamplePosition = 42;
    output->ProcessBlock(0, 0, 0);
    // The host's frame position reaches the data block as a float even though no sample is run,
    // and the output's own sample position stays at 0.
    EXPECT_EQ(ProcessFloatAt(output->GetSoundProcess(), kFramePosOffset), 42.0f);
    EXPECT_EQ(output->GetSamplePosition(), 0);
}

TEST_F(AudioOutputProcessingTest, HostOutputReplacesOrAddsToTheHostBuffers)
{
    SetRunMode(2);
    output->AddInput();
    output->AddInput();
    output->Rebuild();
    // The values are pointers into the data block of the current process, so they are fetched
    // after Rebuild. No code writes these unlinked inputs, so the numbers set here are what every
    // frame puts out.
    ASSERT_EQ(output->GetInputValues().size(), 2u);
    ASSERT_NE(output->GetInputValues()[0], nullptr);
    ASSERT_NE(output->GetInputValues()[1], nullptr);
    *output->GetInputValues()[0] = 0.5f;
    *output->GetInputValues()[1] = -0.25f;
    struct Case
    {
        bool replacing;
        float left;
        float right;
    };
    // Both buffers start at 1.0. Replacing gives 0.5 and -0.25; adding gives 1 + 0.5 = 1.5 and 1 -
    // 0.25 = 0.75. The block covers frames 1 and 2 of four, so the first and last must stay 1.0.
    for (const Case& c : {Case{true, 0.5f, -0.25f}, Case{false, 1.5f, 0.75f}})
    {
        std::vector<float> left(4, 1.0f);
        std::vector<float> right(4, 1.0f);
        float* buffers[] = {left.data(), right.data()};
        output->SetOutputBuffers(buffers, c.replacing);
        output->ProcessBlock(1, 2, 2);
        EXPECT_EQ(left, (std::vector<float>{1.0f, c.left, c.left, 1.0f})) << c.replacing;
        EXPECT_EQ(right, (std::vector<float>{1.0f, c.right, c.right, 1.0f})) << c.replacing;
    }
}

TEST_F(AudioOutputProcessingTest, CodeThatDoesNotFitItsBufferIsNeitherWrittenPastNorRun)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    // The schematic's code buffer size holds; "inc dword [rbp+0]" beyond it.
    SetCodeBufferSize(1000);
    // 400 copies of a three-byte instruction make 1200 bytes, more than the 1000 the buffer holds
    // even before the library code is added.
    for (int i = 0; i < 400; ++i)
        endPoint.mainBytes.insert(endPoint.mainBytes.end(), kCountCalls.begin(), kCountCalls.end());
    endPoint.initBytes = kCountInitRuns;
    output->Rebuild();
    EXPECT_FALSE(output->IsCompiled());
    // The reported size stops at the buffer's 1000 bytes, and the first byte is 0xC3, the x86
    // return instruction, so a call into the buffer would come straight back.
    EXPECT_EQ(output->GetMainCodeSize(), 1000);
    EXPECT_EQ(output->GetMainCode().Data()[0], 0xC3);
    auto boxes = platform::TakeRecordedMessageBoxes();
    // The failed build tells the user once; SetUp emptied the list, so this box comes from the
    // Rebuild above.
    ASSERT_EQ(boxes.size(), 1u);
    // Neither code runs: the block stays as it was made.
    EXPECT_EQ(ProcessWord(output->GetSoundProcess(), 4), 0);
    output->ProcessBlock(0, 4, 0);
    EXPECT_EQ(ProcessWord(output->GetSoundProcess(), 0), 0);

    // Once the code fits again it is built and runs.
    endPoint.mainBytes = kCountCalls;
    // The buffer limit is still 1000 here: the shorter code alone makes the build succeed. The
    // initialisation counter going from 0 to 1 shows that the failed build had not run it.
    output->Rebuild();
    EXPECT_TRUE(output->IsCompiled());
    EXPECT_EQ(ProcessWord(output->GetSoundProcess(), 4), 1);
}

TEST_F(AudioOutputProcessingTest, RelinkRebuildsTheCodeOnTheSameProcessOncePerPass)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.initBytes = kCountInitRuns;
    output->Rebuild();
    CMonoSoundProcess* process = output->GetSoundProcess();
    output->L2R_ReLink(1000, 0);
    output->L2R_ReLink(1000, 0);
    EXPECT_EQ(output->GetSoundProcess(), process);
    // One run comes from Rebuild and one from the two relinks together, because both carry the
    // pass number 1000. The counter lives in the data block, so reaching 2 also needs the process
    // to be kept rather than made anew.
    EXPECT_EQ(ProcessWord(process, 4), 2);
}

TEST_F(AudioOutputProcessingTest, EngineRecompileMakesANewProcessAndRestartsTheSamplePosition)
{
    SetRunMode(2);
    output->Rebuild();
    output->ProcessBlock(0, 5, 0);
    // The position is moved off 0 first, so that the 0 found after the recompile shows a restart.
    ASSERT_EQ(output->GetSamplePosition(), 5);
    schematic.synth.RecompileStreams();
    EXPECT_NE(output->GetSoundProcess(), nullptr);
    EXPECT_EQ(output->GetSamplePosition(), 0);
    EXPECT_TRUE(output->IsCompiled());
}

TEST_F(AudioOutputProcessingTest, OutputWithoutEngineDoesNothing)
{
    // With no parent there is no engine to build for. Each call must return without effect: no
    // input, no process, no code, and a sample position that ProcessBlock does not advance.
    CInstStreamVstOutput loose(nullptr, {0, 0});
    EXPECT_EQ(loose.AddInput(), nullptr);
    loose.Rebuild();
    EXPECT_EQ(loose.GetSoundProcess(), nullptr);
    loose.CompileOutputCode(1);
    EXPECT_FALSE(loose.IsCompiled());
    loose.ProcessBlock(0, 4, 0);
    EXPECT_EQ(loose.GetSamplePosition(), 0);
}

namespace
{

// cmp ecx, 3; jne +7; mov eax, [0] -- faults in the call with sample position 3.
const std::vector<uint8_t> kFaultAtSampleThree = {0x83, 0xF9, 0x03, 0x75, 0x07, 0x8B,
                                                  0x04, 0x25, 0,    0,    0,    0};
// mov rax, address
std::vector<uint8_t> MovAbsRax(const void* address)
{
    // 0x48 0xB8 loads a 64-bit constant into rax, and the address follows with its lowest byte
    // first, ten bytes in all. The address is fixed in the code, so the object behind it must
    // outlive every run of that code. An appended 0xFF 0x00 then increments the 32-bit integer
    // there.
    std::vector<uint8_t> bytes = {0x48, 0xB8};
    uint64_t value = reinterpret_cast<uint64_t>(address);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
    return bytes;
}

// An output that writes its frames one by one through WriteFrame.
class FrameByFrameOutput : public CInstStreamVstOutput
{
public:
    using CInstStreamVstOutput::CInstStreamVstOutput;
    // Without a table the block has to fall back to writing each frame, which gives the comparison
    // its second path.
    bool GetFrameWrites(int32_t, FrameWriteTable&) override { return false; }
};

} // namespace

TEST_F(AudioOutputProcessingTest, FaultStopsTheCodeUntilItIsBuiltAnew)
{
    output->AddInput();
    // Every run mode: the code that faulted is not called again, the block goes on.
    for (int runMode : {2, 0})
    {
        SetRunMode(runMode);
        ClearGeneratedCodeFault();
        // Declared before the end point and outside the data block, because the generated code
        // writes to it by address and the count must survive the clearing of the block.
        int32_t calls = 0;
        CodeEndPoint endPoint(&schematic.synth);
        // Counts the calls that returned outside the data block, which the fault clears.
        endPoint.mainBytes = Concat({kFaultAtSampleThree, MovAbsRax(&calls), {0xFF, 0x00}});
        output->Rebuild();
        CMonoSoundProcess* process = output->GetSoundProcess();
        std::vector<float> channel(8, -1.0f);
        float* buffers[] = {channel.data()};
        output->SetOutputBuffers(buffers, true);
        output->ProcessBlock(0, 8, 1);

        GeneratedCodeFault* fault = GetGeneratedCodeFault();
        const uint8_t* main = output->GetMainCode().Data();
        EXPECT_EQ(fault->code.load(), main) << runMode;
        EXPECT_EQ(fault->codeSize.load(), uint32_t(output->GetMainCodeSize()));
        // The recorded address is that of the faulting instruction, not the null address it read,
        // so it must lie within the main code, whose end is exclusive.
        const auto* address = static_cast<const uint8_t*>(fault->faultAddress.load());
        EXPECT_TRUE(address >= main && address < main + output->GetMainCodeSize());
        // Samples 0, 1 and 2 get as far as the increment; sample 3 faults before it, and samples 4
        // to 7 are not called. The sample position still reaches 8, since the block is carried
        // through to its end.
        EXPECT_EQ(calls, 3) << runMode;
        EXPECT_TRUE(output->IsCodeFaulted());
        EXPECT_EQ(ProcessWord(process, 0), 0); // the data block is cleared
        EXPECT_EQ(output->GetSamplePosition(), 8);
        // Every frame is written, the faulted one included.
        for (float sample : channel)
            EXPECT_NE(sample, -1.0f);

        // Clearing the process-wide record does not bring the code back: the output keeps its own
        // faulted state, so the second block adds no call and records no new fault.
        ClearGeneratedCodeFault();
        output->ProcessBlock(0, 8, 1);
        EXPECT_EQ(calls, 3) << runMode;
        EXPECT_EQ(fault->faultAddress.load(), nullptr);

        // Built anew, the code runs again from sample 0 up to its fault.
        output->Rebuild();
        EXPECT_FALSE(output->IsCodeFaulted());
        output->ProcessBlock(0, 2, 1);
        // The two samples of this block end before the faulting position 3, so both calls count: 3
        // + 2 = 5.
        EXPECT_EQ(calls, 5) << runMode;
    }
    ClearGeneratedCodeFault();
}

TEST_F(AudioOutputProcessingTest, FaultOfTheInitialisationCodeStopsBothCodes)
{
    SetRunMode(2);
    int32_t calls = 0;
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.mainBytes = Concat({MovAbsRax(&calls), {0xFF, 0x00}});
    // ud2 raises an invalid instruction fault as soon as Rebuild runs the initialisation code. The
    // main code itself is sound, so calls staying at 0 shows that the one fault holds back both.
    endPoint.initBytes = {0x0F, 0x0B}; // ud2
    output->Rebuild();
    EXPECT_TRUE(output->IsCodeFaulted());
    output->ProcessBlock(0, 4, 0);
    EXPECT_EQ(calls, 0);
    ClearGeneratedCodeFault();
}

// The position and bar start that generated code reads in each sample are those that one
// AdvancePlaybackPosition per sample gives, across block pieces and bar lines.
TEST_F(AudioOutputProcessingTest, CodeReadsEachSamplesPlaybackPosition)
{
    SetRunMode(2);
    CodeEndPoint endPoint(&schematic.synth);
    // mov rax, &position; movss xmm0, [rax]; movss [rbp+rcx*4+0x40], xmm0
    // mov rax, &bar start; movss xmm0, [rax]; movss [rbp+rcx*4+0x400], xmm0
    endPoint.mainBytes =
        Concat({MovAbsRax(GetPlaybackFloatAddress(kPlaybackPosition)),
                {0xF3, 0x0F, 0x10, 0x00, 0xF3, 0x0F, 0x11, 0x44, 0x8D, 0x40},
                MovAbsRax(GetPlaybackFloatAddress(kPlaybackBarStart)),
                {0xF3, 0x0F, 0x10, 0x00, 0xF3, 0x0F, 0x11, 0x84, 0x8D, 0x00, 0x04, 0x00, 0x00}});
    // The code stores at rbp + 4 * sample position, from 0x40 for the position and from 0x400 for
    // the bar start. The first table has room for (0x400 - 0x40) / 4 = 240 samples before it runs
    // into the second, which bounds kSamples.
    output->Rebuild();
    CSynth& synth = schematic.synth;
    constexpr double kStep = 0.3;
    constexpr int32_t kSamples = 40;
    synth.SetBeatsPerSample(kStep);
    synth.m_settings->SetPlaying(true);
    SetPlaybackPosition(2.5);
    // The 40 samples are cut into blocks of 7, 1 and 32, so a position that was recomputed or
    // rounded differently at a block's start would show up.
    output->ProcessBlock(0, 7, 0);
    output->ProcessBlock(7, 1, 0);
    output->ProcessBlock(8, kSamples - 8, 0);

    // The blocks have moved the playback position, so the reference starts over from the same 2.5.
    // Each sample is compared before the advance, as sample 0 reads the starting position itself.
    // The floats must match exactly, so the reference takes the same steps of 0.3 one by one.
    ResetPlaybackInfo();
    SetPlaybackPosition(2.5);
    for (int32_t sample = 0; sample < kSamples; ++sample)
    {
        EXPECT_EQ(ProcessFloatAt(output->GetSoundProcess(), 0x40 + 4 * sample),
                  GetPlaybackFloat(kPlaybackPosition))
            << sample;
        EXPECT_EQ(ProcessFloatAt(output->GetSoundProcess(), 0x400 + 4 * sample),
                  GetPlaybackFloat(kPlaybackBarStart))
            << sample;
        AdvancePlaybackPosition(kStep);
    }
}

TEST_F(AudioOutputProcessingTest, FramesWrittenOneByOneMatchTheFrameWriteTable)
{
    SetRunMode(2);
    auto* single = new FrameByFrameOutput(schematic.root, {300, 10});
    schematic.root->m_content->AddComponent(single);
    std::vector<std::vector<float>> results;
    for (CInstStreamVstOutput* each : {static_cast<CInstStreamVstOutput*>(single), output})
    {
        // The engine's host output is the one the engine compiles for.
        schematic.synth.SetVstAudioOutput(each);
        // A new end point for each output starts with empty bytes, so the first Rebuild below
        // contains none of the code made for the previous one.
        CodeEndPoint endPoint(&schematic.synth);
        // cvtsi2ss xmm0, ecx; movss [rbp+input offset], xmm0 for both inputs
        each->AddInput();
        each->AddInput();
        // The inputs' places in the data block are known only once a process exists, so the output
        // is built first without the test's code. The offsets are then written into the
        // instructions, and CompileOutputCode builds again.
        each->Rebuild();
        std::vector<uint8_t> bytes;
        for (float* value : each->GetInputValues())
        {
            // The distance from the start of the data block is the displacement from rbp. It is
            // appended as four bytes, lowest first, to complete the movss instruction.
            int32_t offset = int32_t(reinterpret_cast<uint8_t*>(value) -
                                     each->GetSoundProcess()->GetData().GetBytes());
            bytes.insert(bytes.end(), {0xF3, 0x0F, 0x2A, 0xC1, 0xF3, 0x0F, 0x11, 0x85});
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(offset >> (8 * i)));
        }
        endPoint.mainBytes = bytes;
        each->CompileOutputCode(schematic.synth.m_passId);
        std::vector<float> left(12, 0.5f), right(12, 0.25f);
        float* buffers[] = {left.data(), right.data()};
        for (bool replacing : {true, false})
        {
            // The sample position runs on from the first block to the second: the replacing one
            // writes 0 to 7 into frames 2 to 9 and the adding one adds 8 to 15. Frame 9 thus ends
            // as 7 + 15 = 22, while frames 0, 1, 10 and 11 keep their fill value.
            each->SetOutputBuffers(buffers, replacing);
            each->ProcessBlock(2, 8, 2);
        }
        left.insert(left.end(), right.begin(), right.end());
        results.push_back(left);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0][2], 8.0f); // sample 0 replaced, then sample 8 added
}

// A rebuild lays its code out aside and puts it in place only when no later one was laid out
// meanwhile (another thread's rebuild wins); until then the output keeps its code, and once
// told so it stays silent.
TEST_F(AudioOutputProcessingTest, OnlyTheLatestStagedCodeIsPutInPlace)
{
    SetRunMode(2);
    auto* staging = new StagingOutput(schematic.root, {300, 10});
    schematic.root->m_content->AddComponent(staging);
    // The output created last must be the active one, or the code staged below would not be built
    // for it.
    ASSERT_EQ(schematic.synth.GetActiveAudioOutput(), staging);
    CodeEndPoint endPoint(&schematic.synth);
    endPoint.mainBytes = kCountCalls;
    staging->Rebuild();
    ASSERT_TRUE(staging->IsCompiled());
    const int32_t builtSize = staging->GetMainCodeSize();

    // Held to the end of the test, so staging, publishing and the blocks all run under the audio
    // engine's lock.
    AudioEngineGuard lock;
    StagedOutputCode earlier;
    staging->StageCode(1, earlier);
    endPoint.mainBytes = Concat({kCountCalls, kCountCalls});
    StagedOutputCode later;
    staging->StageCode(2, later);
    // Made executable in the reverse order on purpose: what decides is the order of the StageCode
    // calls, not which code was ready first.
    StagingOutput::MakeStagedCodeExecutable(later);
    StagingOutput::MakeStagedCodeExecutable(earlier);
    // Laid out, the code is not yet in place.
    EXPECT_EQ(staging->GetMainCodeSize(), builtSize);
    // Refused because a later code has been laid out since; the unchanged size shows that the
    // output still has the code of the first Rebuild.
    EXPECT_FALSE(staging->PublishStagedCode(earlier));
    EXPECT_EQ(staging->GetMainCodeSize(), builtSize);
    EXPECT_TRUE(staging->PublishStagedCode(later));
    EXPECT_EQ(staging->GetMainCodeSize(), builtSize + int32_t(kCountCalls.size()));
    EXPECT_TRUE(staging->IsCompiled());
    staging->ProcessBlock(0, 3, 0);
    // The published code counts twice per call, so three samples give 6. The old code would have
    // given 3.
    EXPECT_EQ(ProcessWord(staging->GetSoundProcess(), 0), 6);

    staging->SilenceUntilRebuilt();
    staging->ProcessBlock(0, 3, 0);
    // The count stays at 6 because a silenced output no longer calls its code.
    EXPECT_EQ(ProcessWord(staging->GetSoundProcess(), 0), 6);
}
