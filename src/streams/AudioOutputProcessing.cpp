/*
 * Builds the machine code of an audio output and runs it for each block of samples. A rebuild lays
 * out the data block, has the connected components write their code into staging buffers, makes
 * these executable and swaps them in, after which the init code runs once. ProcessBlock then runs
 * the main code frame by frame on the same data block. The audio lock covers the layout and the
 * swap but not the change of page protection between them, and m_compiled keeps the code from
 * running while layout and code do not match.
 */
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
// The order in which the stages follow each other in the main code: the code for stage 2 comes
// first, then 1, then 3.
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

// Called when generated code has faulted. The flag keeps both the init and the main code from
// being called until new code is published or the code is reset.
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

// Replaces the data block and returns null if there is no engine or no memory for it. The old
// process is deleted first, so pointers into its block end here; the listeners are told even when
// no new process could be made.
CMonoSoundProcess* IAudioOutputProcessing::CreateSoundProcess(int32_t dataSize)
{
    delete m_soundProcess;
    m_soundProcess = nullptr;
    if (CSynth* engine = GetEngine())
    {
        m_soundProcess = new CMonoSoundProcess(engine, dataSize);
        // A layout past the bound, or a block the memory could not hold, gets no process: the
        // output stays silent and nothing writes into a block that is not there.
        if (m_soundProcess->GetData().GetBytes() == nullptr)
        {
            if (IsDataLayoutTooLarge(dataSize))
                platform::Log(platform::Format("The streams need more than the %d bytes a data "
                                               "block holds: the audio stays silent",
                                               kMaxDataBlockSize));
            delete m_soundProcess;
            m_soundProcess = nullptr;
        }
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
    // The row must lie inside the block; a smaller block is left untouched.
    if (block.Contains(kChannelMaskOffset, kDataBlockRowSize))
        std::memset(block.GetBytes() + kChannelMaskOffset, 0xFF, kDataBlockRowSize);
}

bool IAudioOutputProcessing::IsCompiled()
{
    return m_compiled;
}

// Writes one complete function: prologue, then for each slot the code of the inputs and the stream
// end points, then the epilogue. Each part appends at the position the one before it left.
void IAudioOutputProcessing::LayOutCode(StagedOutputCode::Code& code, const int32_t* slots,
                                        int slotCount, int32_t passId)
{
    // At least one byte, for the return that an empty buffer holds.
    ReserveStagedCode(code);
    unsigned char* bytes = code.bytes.get();
    int32_t position = 0;
    CodeBufferRoom room(bytes, code.capacity);
    AppendLibraryCode(kLibraryPrologue, bytes, position);
    CSynth* engine = GetEngine();
    for (int i = 0; i < slotCount; ++i)
    {
        for (CConnectorIn* input : InputsOf(GetInst()))
            input->R2L_Compile(passId, slots[i], bytes, position);
        if (engine != nullptr)
            engine->CompileStreamEndPoints(passId, slots[i], bytes, position);
    }
    if (GetRunMode() == 0)
        AppendLibraryCode(kLibraryValueWatch, bytes, position);
    AppendLibraryCode(kLibraryEpilogue, bytes, position);
    code.length = position;
    // Position can end beyond the capacity, which gives the needed size for the message. Code that
    // overflowed is marked here and is never published as compiled.
    code.fits = !room.Overflowed() && position <= code.capacity;
}

void IAudioOutputProcessing::StageCode(int32_t passId, StagedOutputCode& staged)
{
    staged.passId = passId;
    // Makes code staged earlier out of date. If one rebuild stages generation 5 and another then
    // stages 6, publishing 5 is refused.
    staged.generation = ++m_codeGeneration;
    LayOutCode(staged.main, kMainCodeSlots, int(std::size(kMainCodeSlots)), passId);
    LayOutCode(staged.init, kInitCodeSlots, int(std::size(kInitCodeSlots)), passId);
}

void IAudioOutputProcessing::MakeStagedCodeExecutable(StagedOutputCode& staged)
{
    ::MakeStagedCodeExecutable(staged.main);
    ::MakeStagedCodeExecutable(staged.init);
}

// Swaps the staged code in, unless a newer generation exists. The buffers used until now move into
// the staged object, so Rebuild lets go of them after it has released the lock.
bool IAudioOutputProcessing::PublishStagedCode(StagedOutputCode& staged)
{
    if (staged.generation != m_codeGeneration)
        return false;
    std::swap(m_mainCode, staged.main.buffer);
    std::swap(m_mainCodeSize, staged.main.size);
    std::swap(m_initCode, staged.init.buffer);
    std::swap(m_initCodeSize, staged.init.size);
    m_codeFaulted = false;
    // Main and init code count as one: if either did not fit or could not be made ready, neither
    // runs.
    m_compiled = staged.main.fits && staged.main.ready && staged.init.fits && staged.init.ready;
    OnCodeBuilt(staged.passId);
    return true;
}

void IAudioOutputProcessing::ReportCodeTooBig(const StagedOutputCode& staged)
{
    const std::pair<const StagedOutputCode::Code*, int32_t> codes[] = {
        {&staged.main, kMainCodeTooBigTextId}, {&staged.init, kInitCodeTooBigTextId}};
    for (const auto& [code, textId] : codes)
    {
        // A capacity of 0 means that no buffer was reserved, so there is no size to compare with.
        if (code->fits || code->capacity == 0)
            continue;
        const std::string text = platform::LoadResourceStringOr(
            textId, platform::Format("The stream code needs %d bytes, more than the %d bytes "
                                     "of its code buffer. The audio stays silent.",
                                     code->length, code->capacity));
        platform::MessageBox(text, "", platform::kMbOk);
    }
}

void IAudioOutputProcessing::ResetCode()
{
    m_compiled = false;
    m_codeFaulted = false;
    if (!m_codeWatch)
        m_codeWatch = std::make_unique<GeneratedCodeWatch>();
}

// Builds the code for an existing data block. It takes no lock and does not run the init code,
// which Rebuild does for itself.
void IAudioOutputProcessing::CompileOutputCode(int32_t passId)
{
    ResetCode();
    if (m_soundProcess == nullptr)
        return;
    StagedOutputCode staged;
    StageCode(passId, staged);
    MakeStagedCodeExecutable(staged);
    PublishStagedCode(staged);
    ReportCodeTooBig(staged);
}

void IAudioOutputProcessing::OnCodeBuilt(int32_t) {}

void IAudioOutputProcessing::Rebuild()
{
    CSynth* engine = GetEngine();
    if (engine == nullptr)
        return;
    StagedOutputCode staged;
    // Reserved before the lock is taken, to keep the allocation out of the time the audio thread
    // has to wait.
    ReserveStagedCode(staged.main);
    ReserveStagedCode(staged.init);
    {
        AudioEngineGuard lock;
        int32_t passId = engine->m_passId.load(std::memory_order_relaxed);
        // Offsets begin after the header. Inputs and then end points each move the offset on by
        // what they need, so its final value is the size of the block.
        int32_t offset = kDataBlockHeaderSize;
        for (CConnectorIn* input : InputsOf(GetInst()))
            input->R2L_AllocateOffsets(passId, offset);
        engine->AllocateStreamEndPointOffsets(passId, offset);
        CreateSoundProcess(offset);
        m_samplePosition = 0;
        ResetChannelMask();
        // Silent until the new code is in place: the old code would run on the old layout.
        ResetCode();
        if (m_soundProcess == nullptr)
            return;
        StageCode(passId, staged);
        // The starting values are written under the same lock as the new layout and before the
        // init code runs.
        InitData(passId);
    }
    // Without the audio mutex (unless the caller holds it): the pages' changes of protection
    // take far longer than the rest of the rebuild, and the audio thread renders meanwhile.
    MakeStagedCodeExecutable(staged);
    {
        AudioEngineGuard lock;
        // A later rebuild on another thread puts its own code in place.
        if (PublishStagedCode(staged))
            RunInitCode();
    }
    // After the lock is released, as the message box waits for the user and would hold up the
    // audio.
    ReportCodeTooBig(staged);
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

// An output that can describe its writes as a table overrides this. With false, ProcessBlock calls
// WriteFrame after each frame.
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
    // Added in 64 bits, so a large first frame and count cannot overflow. A negative count gives
    // an empty block.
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
            // With a table, 64 frames can go in a single run; without one, the loop makes a run
            // for each frame.
            run.frameEnd = tableWrites ? end : run.frame + 1;
            const int64_t frame = run.frame;
            run.positionLow = advance.low;
            run.positionHigh = advance.high;
            switch (RunGeneratedBlock(run, m_mainCodeSize))
            {
            case GeneratedBlockEnd::kDone:
                break;
            case GeneratedBlockEnd::kLeftPosition:
                // The run stopped because the playback position left its low and high bounds. The
                // advance gets new bounds, and the loop carries on from the frame reached.
                FollowPlaybackBarStart(advance);
                break;
            case GeneratedBlockEnd::kFaulted:
                // The faulted frame runs again without the call and writes silence; one that
                // faults again faults in its writes, and the block is given up.
                StopFaultedCode();
                run.callFrom = end;
                // If frame 10 faults, it is noted and run again without the code. If frame 10 then
                // faults once more, the frame is set to the end and the loop stops instead of
                // repeating for ever.
                if (run.frame == faultedFrame)
                    run.frame = end;
                faultedFrame = run.frame;
                continue;
            }
            // A run can stop before its frame is finished; the frame is written only once it has
            // been passed, so none is written twice.
            if (!tableWrites && run.frame > frame)
                WriteFrame(int32_t(frame), channelCount);
        }
    }
    int32_t samplePosition = run.samplePosition;
    // Subtracting keeps the remainder: a position 5 past the wrap point goes on from 5.
    if (samplePosition > kSamplePositionWrap)
        samplePosition -= kSamplePositionWrap;
    m_samplePosition = samplePosition;
    // The host position moves only during playback, while the output's own sample position also
    // moves when playback is stopped.
    if (playing)
        engine->m_hostSamplePosition = run.framePosition;
}
