#pragma once
// The DirectSound stream components: option selectors whose options are the DirectSound
// capture or output devices. The input component brings the captured stereo signal in as two
// Mono outputs; the output component takes two Mono inputs (left, right) and is the audio
// output that renders while DirectSound runs. Choosing a device has the engine start
// DirectSound with the devices of both components; removing it stops DirectSound.

#include "streams/AudioOutputProcessing.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/DeviceStreamSupport.h"
#include "streams/devices/InstAudioDevicePrimitives.h"
#include "streams/devices/OptionSelector.h"

#include <array>
#include <vector>

// Interleaved stereo floats the components hold (8192 frames).
inline constexpr int32_t kDirectSoundBufferFloats = 16384;

class CInstStreamDirectSoundIn : public CInstOptionSelector, public IDirectSoundInputComponent
{
public:
    static constexpr int16_t kTypeId = 552;
    static constexpr int16_t kOlderTypeId = 500;
    static constexpr int32_t kNameTextId = 21255;
    static constexpr int32_t kHelpTextId = 21256;
    static constexpr int32_t kColourBase = 330;
    static constexpr const char* kCodeName = "CInstStreamDirectSoundIn";

    // Built with the descriptor of 552 whatever the id.
    CInstStreamDirectSoundIn(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstStreamDirectSoundIn() override;

    static const std::string& GetCodeText();
    int16_t GetCreatedTypeId() const { return m_createdTypeId; }

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    // Made with the older id: reads nothing and selects the first device.
    void Load(platform::Archive& archive, int version) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void OnOutputUnlinked(int) override {}
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;

    // The selector.
    void SelectOption(int32_t index, bool byUser) override;
    void DeselectOption(int32_t index) override;
    std::string GetEmptyText() override { return "<no devices>"; }
    float GetBodyHeight() override;

    // IDirectSoundInputComponent.
    CInstOptionSelector* GetSelector() override { return this; }
    int32_t GetSelectedDeviceIndex() override;
    void ClearDirectSoundInSelection() override;
    void CaptureDirectSoundInput(const int16_t* samples, int32_t frames) override;

    CCompiledCode* GetCode() const { return m_code.Get(); }
    const std::vector<int32_t>& GetDeviceIndices() const { return m_deviceIndices; }
    const float* GetCaptureBuffer() const { return m_buffer.data(); }
    int32_t GetReadPosition() const { return m_readPosition; }

private:
    int16_t m_createdTypeId;
    CDeviceInputCode m_code;
    std::vector<int32_t> m_outputOffsets;
    // Read by the generated code through bound symbols.
    std::array<float, kDirectSoundBufferFloats> m_buffer{};
    int32_t m_readPosition = 0;
    std::vector<int32_t> m_deviceIndices;
};

class CInstStreamDirectSoundOut : public CInstOptionSelector,
                                  public IDirectSoundOutputComponent,
                                  public IAudioOutputProcessing
{
public:
    static constexpr int16_t kTypeId = 169;
    static constexpr int16_t kOlderTypeId = 487;
    static constexpr int32_t kNameTextId = 21258;
    static constexpr int32_t kHelpTextId = 21259;
    static constexpr int32_t kColourBase = 340;

    CInstStreamDirectSoundOut(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstStreamDirectSoundOut() override;

    int16_t GetCreatedTypeId() const { return m_createdTypeId; }

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void L2R_TypeChanged(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // The selector.
    void SelectOption(int32_t index, bool byUser) override;
    void DeselectOption(int32_t index) override;
    std::string GetEmptyText() override { return "<no devices>"; }
    float GetBodyHeight() override;

    // IDirectSoundOutputComponent.
    CInstOptionSelector* GetSelector() override { return this; }
    IAudioOutputProcessing* GetOutputProcessing() override { return this; }
    int32_t GetSelectedDeviceIndex() override;
    void CopyDirectSoundOutput(int16_t* samples, int32_t frames) override;

    // IAudioOutputProcessing.
    CInst* GetInst() override { return this; }
    void Rebuild() override;
    void OnCodeBuilt(int32_t passId) override;
    void WriteFrame(int32_t frame, int32_t channelCount) override;

    const std::vector<int32_t>& GetDeviceIndices() const { return m_deviceIndices; }
    const float* GetOutputBuffer() const { return m_buffer.data(); }

private:
    void FireCodeText(int32_t passId);

    int16_t m_createdTypeId;
    int32_t m_relinkPassId = -1;
    int32_t m_typePassId = -1;
    std::array<const float*, 2> m_sources{};
    std::array<float, kDirectSoundBufferFloats> m_buffer{};
    std::vector<int32_t> m_deviceIndices;
};

// The capture devices as data: outputs 0 Int the number of devices, 1 StringArray the names.
// The list is empty while the schematic has no DirectSound input component.
class CInstDirectSoundInDevices : public CInstWithTexts<CInstAudioDeviceListener, 21519, 21520>
{
public:
    static constexpr int16_t kTypeId = 1061;

    CInstDirectSoundInDevices(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    // Only the hand-over of a listing's ask reaches it.
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void OnAudioDevicesChanged() override;

private:
    CDeviceNamesUser m_names;
};

// Selects a capture device by index on the engine's DirectSound input component: input 0 the
// index (negative deselects), output 0 the selected option (-1 for none).
class CInstDirectSoundInSelect : public CInstWithTexts<CInstAudioDeviceListener, 21527, 21528>
{
public:
    static constexpr int16_t kTypeId = 1062;

    CInstDirectSoundInSelect(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void OnAudioChannelsChanged() override;
};

// The shared capture-device names of the list components: listed again when the engine gains
// or loses its DirectSound input component.
CDeviceNameList& GetDirectSoundInNameList();
// Forgets the shared names; for tests.
void ResetDirectSoundInNames();
