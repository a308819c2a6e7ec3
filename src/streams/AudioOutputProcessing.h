#pragma once
// An audio output that runs compiled stream code: the host output and the ASIO and
// DirectSound outputs of the exported run times. The engine's render passes call ProcessBlock
// for single samples and for the rest of a block.

#include <cstdint>

class CMonoSoundProcess;

class IAudioOutputProcessing
{
public:
    virtual ~IAudioOutputProcessing() = default;
    // The main sound process; null when none.
    virtual CMonoSoundProcess* GetMainSoundProcess() = 0;
    // True once the output's code has been built to the end.
    virtual bool IsCodeReady() const = 0;
    // Rebuilds the output's code, with the voices-to-poly processes.
    virtual void CompileOutputCode() = 0;
    // Passes the sound data again with the pass id and reinitialises the code's data.
    virtual void ReinitSoundData(int32_t passId) = 0;
    // Runs the compiled code once per sample of the range and writes the outputs.
    virtual void ProcessBlock(int32_t startSample, int32_t sampleCount, int32_t channelCount) = 0;
    // The output's sample position.
    virtual int64_t GetSamplePosition() const = 0;
};
