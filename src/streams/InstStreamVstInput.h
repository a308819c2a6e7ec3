#pragma once
// The host audio input: one Mono output per host input channel. Its generated code copies,
// sample by sample, the host's input buffers into the four lanes of each output's value; the
// code reads the component's fields in place through symbols bound to their addresses.

#include "dsp/InstStreamBase.h"

#include <array>

class CInstStreamVstInput : public CInstStreamBase
{
public:
    static constexpr int16_t kTypeId = 207;
    static constexpr int32_t kMaxChannels = 64;
    static constexpr int32_t kNameTextId = 26004;
    static constexpr int32_t kHelpTextId = 26005;
    // The name of its code in the library of named code.
    static constexpr const char* kCodeName = "CInstStreamVstInput";

    CInstStreamVstInput(CInstCustom* parent, platform::PointF position);
    ~CInstStreamVstInput() override;

    // The text of its code: the stored 32-bit text and an x86_64 section of its own.
    static const std::string& GetCodeText();

    // Appends a Mono output with the next index.
    CConnectorOut* AddOutput();
    // Before a block piece is rendered: the code copies the buffers' samples from firstFrame
    // on, for frameCount samples.
    void CopyHostInputs(float** buffers, int32_t firstFrame, int32_t frameCount);
    // The host's speaker arrangement limits the channels copied; -1 for no limit.
    void SetChannelLimit(int32_t limit) { m_channelLimit = limit; }

    int32_t GetChannelCount() const { return m_channels; }
    int32_t GetCurrentIndex() const { return m_curIndex; }
    int32_t GetLastIndex() const { return m_lastIndex; }
    const std::array<int32_t, kMaxChannels>& GetOutOffsetArray() const { return m_outOffsets; }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Leaves or joins the engine as its host input; the base's Detach and Attach call these.
    void OnDetach() override;
    void OnAttach() override;

private:
    void BindFields();

    // Read and written by the generated code through the bound symbols.
    int32_t m_channels = 0;
    int32_t m_channelLimit = -1;
    int32_t m_curIndex = 0;
    int32_t m_lastIndex = 0;
    float** m_buffers = nullptr;
    std::array<int32_t, kMaxChannels> m_outOffsets{};
};
