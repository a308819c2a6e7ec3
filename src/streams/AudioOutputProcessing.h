#pragma once
// What an audio output that runs compiled stream code carries beside its component: the main
// sound process of the schematic and two buffers of machine code, the main code (run once per
// sample) and the initialisation code (run once after each rebuild), built by asking the
// input connectors, and through them the whole stream graph upstream, to append their code.
// The host output carries it, and the ASIO and DirectSound outputs of the exported run times.

#include "asm/CodeGuard.h"
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"
#include "streams/SoundDataBlock.h"
#include "streams/StagedCode.h"

#include <cstdint>
#include <memory>

class CInst;
class CMonoSoundProcess;
class CSynth;

// Where the sample position wraps back.
inline constexpr int32_t kSamplePositionWrap = 1000000000;
// Texts of the messages shown when the code does not fit its buffer.
inline constexpr int32_t kMainCodeTooBigTextId = 19230;
inline constexpr int32_t kInitCodeTooBigTextId = 19231;

// The frame writes of an output for one block (IAudioOutputProcessing::GetFrameWrites).
struct FrameWriteTable
{
    const platform::FrameWrite* writes = nullptr;
    int64_t count = 0;
    bool accumulate = false; // add into the buffers instead of replacing their samples
};

// An output's code built aside (IAudioOutputProcessing::Rebuild, StagedCode).
struct StagedOutputCode
{
    using Code = StagedCode;
    Code main;
    Code init;
    int32_t passId = 0;
    uint64_t generation = 0;
};

class IAudioOutputProcessing
{
public:
    IAudioOutputProcessing() = default;
    IAudioOutputProcessing(const IAudioOutputProcessing&) = delete;
    IAudioOutputProcessing& operator=(const IAudioOutputProcessing&) = delete;

    // Virtual operations, in table order ------------------------------------------------------
    // The resources go with ReleaseResources, which each output calls from its destructor.
    virtual ~IAudioOutputProcessing();
    // The component that carries the interface.
    virtual CInst* GetInst() = 0;
    // Replaces the sound process by a new one with a data block of dataSize bytes (none
    // without an engine), tells the engine's main-sound-process listeners and returns it.
    virtual CMonoSoundProcess* CreateSoundProcess(int32_t dataSize);
    virtual CMonoSoundProcess* GetSoundProcess();
    // Every lane of the main process counts as active.
    virtual void ResetChannelMask();
    virtual bool IsCompiled();
    // Builds the main and the initialisation code. The compiled flag is set only when both fit
    // their buffers; code that did not fit never runs. The caller holds the audio mutex.
    virtual void CompileOutputCode(int32_t passId);
    // Lays out a new data block, makes the sound process and builds and starts the code. The
    // audio mutex is held for the layout and again to put the code in place, but not while
    // the code's pages are made executable, which takes the longest (unless the caller holds
    // it); until then the output is silent.
    virtual void Rebuild();
    // Writes the initial values of the stream graph into the data block.
    virtual void InitData(int32_t passId);
    virtual int32_t GetSamplePosition();
    virtual void RunInitCode();
    // Runs the main code once per sample of the range under the audio-engine lock and writes
    // each sample out (the frame writes, else WriteFrame). The samples run in one guarded
    // loop. From a fault of its code (or its stop by the watchdog) on, the output writes
    // silence and calls neither code again until they are built anew.
    virtual void ProcessBlock(int32_t firstFrame, int32_t frameCount, int32_t channelCount);
    // Writes the values of one sample to the device or host buffers.
    virtual void WriteFrame(int32_t frame, int32_t channelCount) = 0;
    // The same writes as a table that the block loop runs itself, with the buffers' frame 0
    // as destinations; false when the output writes its frames through WriteFrame only. The
    // table stays valid until the output's buffers or code change.
    virtual bool GetFrameWrites(int32_t channelCount, FrameWriteTable& table);
    // Called under the audio mutex once new code is in place on the sound process.
    virtual void OnCodeBuilt(int32_t passId);

    // Non-virtual operations ------------------------------------------------------------------
    // Frees the sound process and both code buffers.
    void ReleaseResources();
    // The engine of the carrying component; null without one.
    CSynth* GetEngine();
    const platform::ExecutableMemory& GetMainCode() const { return m_mainCode; }
    const platform::ExecutableMemory& GetInitCode() const { return m_initCode; }
    int32_t GetMainCodeSize() const { return m_mainCodeSize; }
    int32_t GetInitCodeSize() const { return m_initCodeSize; }
    // Whether the code faulted since it was last built.
    bool IsCodeFaulted() const { return m_codeFaulted; }
    // For tests: starts the sample position elsewhere.
    void SetSamplePosition(int32_t position) { m_samplePosition = position; }
    // The output stays silent until its code is built again (the engine rebuilds what the
    // code calls). Under the audio mutex. A staging still on its way is older than the rebuild
    // that follows: it is never put in place.
    void SilenceUntilRebuilt()
    {
        m_compiled = false;
        ++m_codeGeneration;
    }

protected:
    // Copies the input connectors' (and the engine's end points') code of the slots, framed by
    // the library's prologue and epilogue, into the staged bytes. Under the audio mutex.
    void LayOutCode(StagedOutputCode::Code& code, const int32_t* slots, int slotCount,
                    int32_t passId);
    // Both codes of the pass laid out; the staging counts as the latest.
    void StageCode(int32_t passId, StagedOutputCode& staged);
    // Makes executable buffers of the staged bytes; needs no lock. Code that did not fit gets
    // a buffer of its full size that returns at once, and must not run.
    static void MakeStagedCodeExecutable(StagedOutputCode& staged);
    // Puts the staged code in place when no later staging came meanwhile (false otherwise).
    // Under the audio mutex.
    bool PublishStagedCode(StagedOutputCode& staged);
    // The message about each code that did not fit its buffer; without the audio mutex.
    static void ReportCodeTooBig(const StagedOutputCode& staged);
    // No code runs until new code is put in place; the watchdog is there for it.
    void ResetCode();
    // Stops calling the code and zeroes the data block, so that the output writes silence.
    void StopFaultedCode();

    CMonoSoundProcess* m_soundProcess = nullptr;
    platform::ExecutableMemory m_mainCode;
    platform::ExecutableMemory m_initCode;
    int32_t m_mainCodeSize = 0;
    int32_t m_initCodeSize = 0;
    int32_t m_samplePosition = 0;
    bool m_compiled = false;
    bool m_codeFaulted = false; // changed and read under the audio mutex
    // Counts the stagings, so that only the latest is put in place.
    uint64_t m_codeGeneration = 0;
    // The watchdog runs while an output has code.
    std::unique_ptr<GeneratedCodeWatch> m_codeWatch;
};
