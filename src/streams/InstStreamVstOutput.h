#pragma once
// The host audio output: one Mono input per host output channel; it runs the schematic's
// stream code through IAudioOutputProcessing and writes each input's value into the host's
// output buffers, overwriting them or adding to them.

#include "graph/Inst.h"
#include "streams/AudioOutputProcessing.h"

#include <vector>

class CInstStreamVstOutput : public CInst, public IAudioOutputProcessing
{
public:
    static constexpr int16_t kTypeId = 332;
    static constexpr int32_t kNameTextId = 26229;
    static constexpr int32_t kHelpTextId = 26230;

    CInstStreamVstOutput(CInstCustom* parent, platform::PointF position);
    // Under the audio-engine lock: forgets the component as the engine's host output and
    // frees the sound process and code.
    ~CInstStreamVstOutput() override;

    // Appends a Mono input with the next index; null without an engine.
    CConnectorIn* AddInput();
    // Set by the engine before each call of ProcessBlock.
    void SetOutputBuffers(float** buffers, bool replacing);
    bool IsReplacing() const { return m_replacing; }
    const std::vector<float*>& GetInputValues() const { return m_inputValues; }

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    // Rebuilds the code on the same sound process (once per pass id).
    void L2R_ReLink(int32_t passId, int index) override;
    // The input goes back to Mono.
    void L2R_TypeChanged(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // IAudioOutputProcessing.
    CInst* GetInst() override;
    // Also records where each input's value lies in the new data block.
    void OnCodeBuilt(int32_t passId) override;
    void WriteFrame(int32_t frame, int32_t channelCount) override;
    // The writes of WriteFrame, from the buffers of the last SetOutputBuffers.
    bool GetFrameWrites(int32_t channelCount, FrameWriteTable& table) override;

private:
    std::vector<float*> m_inputValues;
    // Room for one write per input, kept from the compile so the audio thread never allocates.
    std::vector<platform::FrameWrite> m_frameWrites;
    int32_t m_lastRelinkPass = -1;
    bool m_replacing = true;
    float** m_outputBuffers = nullptr;
};
