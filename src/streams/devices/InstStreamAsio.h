#pragma once
// The ASIO stream components: option selectors whose options are the installed ASIO drivers.
// The input component brings the driver's input channels in as Mono stream outputs (its code
// reads the captured block from the component's own buffer); the output component takes one
// Mono input per output channel and is the audio output that renders while ASIO runs. Choosing
// a driver has the engine open and start it; the connectors follow the driver's channels.

#include "streams/AudioOutputProcessing.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/DeviceStreamSupport.h"
#include "streams/devices/OptionSelector.h"

#include <array>
#include <memory>
#include <string>

class CConnectorIn;
class CConnectorOut;

// The control-panel button both components draw below their rows and answer presses on.
class CInstAsioSelector : public CInstOptionSelector
{
public:
    CInstAsioSelector(int16_t typeId, CInstCustom* parent, platform::PointF position);

    std::string GetEmptyText() override { return "<no devices>"; }
    // The rows, then the control-panel button.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // A press on the button (with a device selected) opens the driver's control panel;
    // presses elsewhere go to the rows.
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // The larger of the rows' height + 2 and 2 x channel connectors + 3.
    float GetBodyHeight() override;

    // The button's square, relative to the component, in grid units.
    platform::RectF GetPanelButtonRect();
    bool HasDevice() const { return GetSelectedIndex() >= 0; }

protected:
    virtual size_t CountChannelConnectors() = 0;
    // After the control panel closed.
    virtual void OnControlPanelClosed() {}
};

class CInstStreamAsioIn : public CInstAsioSelector, public IAsioInputComponent
{
public:
    static constexpr int16_t kTypeId = 158;
    static constexpr int32_t kNameTextId = 21248;
    static constexpr int32_t kHelpTextId = 21249;
    static constexpr int32_t kColourBase = 310;
    static constexpr const char* kCodeName = "CInstStreamAsioIn";

    CInstStreamAsioIn(CInstCustom* parent, platform::PointF position);
    ~CInstStreamAsioIn() override;

    static const std::string& GetCodeText();

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void OnOutputUnlinked(int index) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    // outs + 16 x index for the first 32 outputs, else 0.
    int32_t R2L_GetOffset(int32_t passId, int index) override;

    // The selector.
    // Starts the driver through the engine and follows its channels.
    void SelectOption(int32_t index, bool byUser) override;
    void DeselectOption(int32_t index) override;

    // IAsioInputComponent.
    CInstOptionSelector* GetSelector() override { return this; }
    void SelectAsioDevice(int32_t index) override;
    void ClearAsioInSelection() override;
    void CaptureAsioInput(float* const* inputs, int32_t frames, int32_t channels) override;

    // Grow, shrink, types and names after the driver's input channels.
    void RefreshChannelConnectors();
    const CChannelConnectors<CConnectorOut>& GetChannelConnectors() const { return m_channels; }
    CCompiledCode* GetCode() const { return m_code.Get(); }
    const float* GetChannelBuffer(int32_t channel) const;
    int32_t GetReadPosition() const { return m_readPosition; }
    int32_t GetBlockLength() const { return m_blockLength; }

protected:
    size_t CountChannelConnectors() override { return m_outputs.size(); }

private:
    void BindFields();
    void ClearBuffer();

    CDeviceInputCode m_code;
    CChannelConnectors<CConnectorOut> m_channels;
    int32_t m_outsOffset = 0;
    // Read by the generated code through bound symbols.
    int32_t m_outputsByteSize = 32;
    int32_t m_blockLength = 512;
    int32_t m_readPosition = 0;
    std::unique_ptr<float[]> m_buffer;
};

class CInstStreamAsioOut : public CInstAsioSelector,
                           public IAsioOutputComponent,
                           public IAudioOutputProcessing
{
public:
    static constexpr int16_t kTypeId = 160;
    static constexpr int32_t kNameTextId = 21251;
    static constexpr int32_t kHelpTextId = 21252;
    static constexpr int32_t kColourBase = 320;

    CInstStreamAsioOut(CInstCustom* parent, platform::PointF position);
    // Under the audio-engine lock: leaves the engine and frees the sound process and code.
    ~CInstStreamAsioOut() override;

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void OnInputUnlinked(int index) override;
    // The code listing (or the crash report, or "No audio code compiled").
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    // Sends Mono upstream through every input, once per pass.
    void L2R_TypeChanged(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // The selector.
    void SelectOption(int32_t index, bool byUser) override;
    void DeselectOption(int32_t index) override;

    // IAsioOutputComponent.
    CInstOptionSelector* GetSelector() override { return this; }
    IAudioOutputProcessing* GetOutputProcessing() override { return this; }
    void SelectAsioDevice(int32_t index) override;
    void CopyAsioOutput(float* const* outputs, int32_t channels, int32_t frames) override;

    // IAudioOutputProcessing.
    CInst* GetInst() override { return this; }
    // Clears the channel buffers, rebuilds, and fires the String output.
    void Rebuild() override;
    // Also records where each input's value lies in the new data block.
    void OnCodeBuilt(int32_t passId) override;
    // Each channel with a source gets its value, limited to -1..1.
    void WriteFrame(int32_t frame, int32_t channelCount) override;

    void RefreshChannelConnectors();
    const CChannelConnectors<CConnectorIn>& GetChannelConnectors() const { return m_channels; }
    const float* GetChannelBuffer(int32_t channel) const;

protected:
    size_t CountChannelConnectors() override { return m_inputs.size(); }
    void OnControlPanelClosed() override;

private:
    void FireCodeText();

    int32_t m_relinkPassId = -1;
    int32_t m_typePassId = -1;
    std::array<const float*, kMaxAsioChannels> m_sources{};
    std::unique_ptr<float[]> m_buffer;
    CChannelConnectors<CConnectorIn> m_channels;
};
