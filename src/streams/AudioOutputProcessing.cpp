#include "streams/AudioOutputProcessing.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/PlaybackInfo.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/Inst.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "platform/sys/FaultGuard.h"
#include "streams/MonoSoundProcess.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t kLibraryCodeSlot = 1;
constexpr int32_t kMainCodeSlots[] = {2, 1, 3};
constexpr int32_t kInitCodeSlots[] = {0};

// Copied: a request may change the component's connector list.
std::vector<CConnectorIn*> InputsOf(CInst* component)
{
    if (component == nullptr)
        return {};
    return component->GetInputs();
}

void AppendLibraryCode(int number, unsigned char* buffer, int32_t& position)
{
    AppendCodeStage(GetLibraryCode(number, false), kLibraryCodeSlot, buffer, position);
}

} // namespace

IAudioOutputProcessing::~IAudioOutputProcessing()
{
    ReleaseResources();
}

void IAudioOutputProcessing::ReleaseResources()
{
    delete m_soundProcess;
    m_soundProcess = nullptr;
    m_mainCode.Release();
    m_initCode.Release();
    m_mainCodeSize = 0;
    m_initCodeSize = 0;
    m_compiled = false;
    m_codeFaulted = false;
    m_codeWatch.reset();
}

void IAudioOutputProcessing::StopFaultedCode()
{
    // Silence from here on: the frame writes and WriteFrame read the zeroed block.
    m_codeFaulted = true;
    if (m_soundProcess != nullptr)
    {
        CSoundDataBlock& block = m_soundProcess->GetData();
        std::memset(block.GetBytes(), 0, block.GetSize());
    }
}

CSynth* IAudioOutputProcessing::GetEngine()
{
    CInst* component = GetInst();
    return component != nullptr ? component->GetSynth() : nullptr;
}

CMonoSoundProcess* IAudioOutputProcessing::CreateSoundProcess(int32_t dataSize)
{
    delete m_soundProcess;
    m_soundProcess = nullptr;
    if (CSynth* engine = GetEngine())
    {
        m_soundProcess = new CMonoSoundProcess(engine, dataSize);
        engine->NotifyMainSoundProcessListeners();
    }
    return m_soundProcess;
}

CMonoSoundProcess* IAudioOutputProcessing::GetSoundProcess()
{
    return m_soundProcess;
}

void IAudioOutputProcessing::ResetChannelMask()
{
    if (m_soundProcess == nullptr)
        return;
    CSoundDataBlock& block = m_soundProcess->GetData();
    if (block.Contains(kChannelMaskOffset, kDataBlockRowSize))
        std::memset(block.GetBytes() + kChannelMaskOffset, 0xFF, kDataBlockRowSize);
}

bool IAudioOutputProcessing::IsCompiled()
{
    return m_compiled;
}

bool IAudioOutputProcessing::BuildCode(platform::ExecutableMemory& buffer, int32_t& size,
                                       const int32_t* slots, int slotCount, int32_t passId,
                                       int32_t tooBigTextId)
{
    // At least one byte, for the return that an empty buffer holds.
    if (!ResizeCodeBuffer(&buffer, size, std::max(GetCodeBufferSize(), 1)))
        return false;
    buffer.MakeWritable();
    unsigned char* code = buffer.Data();
    // A buffer into which nothing is copied returns at once.
    code[0] = 0xC3;
    int32_t position = 0;
    bool fits = true;
    {
        CodeBufferRoom room(code, size);
        AppendLibraryCode(kLibraryPrologue, code, position);
        CSynth* engine = GetEngine();
        for (int i = 0; i < slotCount; ++i)
        {
            for (CConnectorIn* input : InputsOf(GetInst()))
                input->R2L_Compile(passId, slots[i], code, position);
            if (engine != nullptr)
                engine->CompileStreamEndPoints(passId, slots[i], code, position);
        }
        if (GetRunMode() == 0)
            AppendLibraryCode(kLibraryValueWatch, code, position);
        AppendLibraryCode(kLibraryEpilogue, code, position);
        fits = !room.Overflowed() && position <= size;
    }
    if (fits)
    {
        // Shrunk to its content; when the pages cannot be had the code stays in the larger
        // buffer, whose size then stays in force.
        buffer.MakeExecutable();
        ResizeCodeBuffer(&buffer, size, std::max(position, 1));
        return true;
    }
    // The code that did not fit is cut off somewhere: it must never run. The buffer keeps its
    // full size and returns at once.
    code[0] = 0xC3;
    buffer.MakeExecutable();
    const std::string text = platform::LoadResourceStringOr(
        tooBigTextId, platform::Format("The stream code needs %d bytes, more than the %d bytes "
                                       "of its code buffer. The audio stays silent.",
                                       position, size));
    platform::MessageBox(text, "", platform::kMbOk);
    return false;
}

void IAudioOutputProcessing::CompileOutputCode(int32_t passId)
{
    m_compiled = false;
    m_codeFaulted = false;
    if (!m_codeWatch)
        m_codeWatch = std::make_unique<GeneratedCodeWatch>();
    if (m_soundProcess == nullptr)
        return;
    bool mainFits = BuildCode(m_mainCode, m_mainCodeSize, kMainCodeSlots,
                              int(std::size(kMainCodeSlots)), passId, kMainCodeTooBigTextId);
    bool initFits = BuildCode(m_initCode, m_initCodeSize, kInitCodeSlots,
                              int(std::size(kInitCodeSlots)), passId, kInitCodeTooBigTextId);
    m_compiled = mainFits && initFits;
}

void IAudioOutputProcessing::Rebuild()
{
    CSynth* engine = GetEngine();
    if (engine == nullptr)
        return;
    int32_t passId = engine->m_passId.load();
    int32_t offset = kDataBlockHeaderSize;
    for (CConnectorIn* input : InputsOf(GetInst()))
        input->R2L_AllocateOffsets(passId, offset);
    engine->AllocateStreamEndPointOffsets(passId, offset);
    CreateSoundProcess(offset);
    m_samplePosition = 0;
    ResetChannelMask();
    CompileOutputCode(passId);
    InitData(passId);
    RunInitCode();
}

void IAudioOutputProcessing::InitData(int32_t passId)
{
    if (m_soundProcess == nullptr)
        return;
    for (CConnectorIn* input : InputsOf(GetInst()))
        input->R2L_InitData(passId, m_soundProcess);
    if (CSynth* engine = GetEngine())
        engine->InitStreamEndPoints(passId, m_soundProcess);
}

int32_t IAudioOutputProcessing::GetSamplePosition()
{
    return m_samplePosition;
}

void IAudioOutputProcessing::RunInitCode()
{
    // Code that did not fit its buffer never runs.
    if (!m_compiled || m_initCode.Data() == nullptr || m_soundProcess == nullptr)
        return;
    if (m_codeFaulted)
        return;
    platform::ScopedCodeFpuControl fpu;
    if (!CallGeneratedCode(m_initCode.Data(), m_initCodeSize, m_soundProcess->GetData().GetBytes(),
                           m_samplePosition))
        StopFaultedCode();
}

bool IAudioOutputProcessing::GetFrameWrites(int32_t, FrameWriteTable&)
{
    return false;
}

void IAudioOutputProcessing::ProcessBlock(int32_t firstFrame, int32_t frameCount,
                                          int32_t channelCount)
{
    CSynth* engine = GetEngine();
    if (engine == nullptr)
        return;
    AudioEngineGuard lock;
    const bool playing = engine->m_settings->IsPlaying();
    if (!m_compiled || m_soundProcess == nullptr)
        return;
    uint8_t* block = m_soundProcess->GetData().GetBytes();
    float* framePositionLane = reinterpret_cast<float*>(block + kFramePosOffset);
    *framePositionLane = float(engine->m_hostSamplePosition);

    platform::GeneratedBlockRun run;
    run.code = m_mainCode.Data();
    run.dataBlock = block;
    run.frame = firstFrame;
    const int64_t end = int64_t(firstFrame) + std::max(frameCount, 0);
    // Code that faulted is not called again until it is built anew.
    run.callFrom = m_codeFaulted ? end : firstFrame;
    run.samplePosition = m_samplePosition;
    run.framePosition = engine->m_hostSamplePosition;
    run.playing = playing ? 1 : 0;
    run.framePositionLane = framePositionLane;
    PlaybackAdvance advance{};
    if (playing)
    {
        const double beatsPerSample = engine->GetBeatsPerSample();
        advance = BeginPlaybackAdvance(beatsPerSample, std::max(frameCount, 0));
        run.position = advance.position;
        run.positionFloat = advance.positionFloat;
        run.positionStep = beatsPerSample;
    }
    FrameWriteTable writes;
    const bool tableWrites = GetFrameWrites(channelCount, writes);
    run.writes = writes.writes;
    run.writeCount = writes.count;
    run.accumulate = writes.accumulate ? 1 : 0;
    {
        platform::ScopedCodeFpuControl fpu;
        int64_t faultedFrame = -1;
        // An output without a table writes each frame itself, one frame per loop.
        while (run.frame < end)
        {
            run.frameEnd = tableWrites ? end : run.frame + 1;
            const int64_t frame = run.frame;
            run.positionLow = advance.low;
            run.positionHigh = advance.high;
            switch (RunGeneratedBlock(run, m_mainCodeSize))
            {
            case GeneratedBlockEnd::kDone:
                break;
            case GeneratedBlockEnd::kLeftPosition:
                FollowPlaybackBarStart(advance);
                break;
            case GeneratedBlockEnd::kFaulted:
                // The faulted frame runs again without the call and writes silence; one that
                // faults again faults in its writes, and the block is given up.
                StopFaultedCode();
                run.callFrom = end;
                if (run.frame == faultedFrame)
                    run.frame = end;
                faultedFrame = run.frame;
                continue;
            }
            if (!tableWrites && run.frame > frame)
                WriteFrame(int32_t(frame), channelCount);
        }
    }
    int32_t samplePosition = run.samplePosition;
    if (samplePosition > kSamplePositionWrap)
        samplePosition -= kSamplePositionWrap;
    m_samplePosition = samplePosition;
    if (playing)
        engine->m_hostSamplePosition = run.framePosition;
}
