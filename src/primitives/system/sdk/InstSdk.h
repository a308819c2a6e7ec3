#pragma once
// The component that hosts an SDK module (type id 700): it takes the module's connectors as
// its own, asks the module for an instance (handing back the state saved with the schematic),
// tells the instance about triggers and refreshes, lets it read the inputs and set the outputs
// through callbacks, and saves its state. A component whose module is missing on load keeps
// the saved description and state as a placeholder and writes them back unchanged.
//
// Audio: a transfer routine compiled into the stream code copies each stream input's value
// into a block buffer and each stream output's value out of another, sample by sample; after
// every block the module is called once (code 9) with the buffers. What it writes is played
// during the next block. A module with stream inputs and no stream outputs is a stream end
// point of the engine, so nothing downstream needs to pull it.
//
// Events, code 9, the callbacks and the calls that take or give state run under the audio
// mutex, on every thread: what the module's outputs trigger may take it, so no mutex of the
// component's own may come before it, and a thread that holds it (a block, a parameter change)
// may send an event at once. A playback change heard on the audio thread reaches the module
// on the GUI loop. No exception crosses the
// module's frames: a callback for a connector type it cannot carry answers null or does
// nothing and marks the component's error.

#include "dsp/InstStreamBase.h"
#include "engine/CentralTicker.h"
#include "engine/PlaybackInfo.h"
#include "engine/WindowsTimer.h"
#include "graph/EngineListeners.h"
#include "graph/SampleBuffer.h"
#include "hardware/SdkModuleRecord.h"
#include "primitives/system/sdk/SdkVariant.h"
#include "primitives/system/sdk/VqSdk.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CSdkModule;

class CInstSdk : public CInstStreamBase,
                 public IStreamEndPoint,
                 public IWindowsTimer,
                 public IAboutToCloseListener,
                 public ISampleRateListener,
                 public IPlaybackInfoListener,
                 public IWindowsTicker<10>,
                 public ISdkModuleHost
{
public:
    static constexpr int16_t kTypeId = 700;
    // The name of the transfer routine in the library of named code.
    static constexpr const char* kCodeName = "CInstSdk";
    // Floats of a stream buffer (1 MiB); the routine uses the first 65,536 of them and wraps
    // to the start after 16,384 samples.
    static constexpr size_t kBufferFloats = 1 << 18;
    static constexpr int32_t kCounterMask = 65532;

    // The text of the transfer routine: the stored 32-bit text and an x86_64 section of its own.
    static const std::string& GetCodeText();

    CInstSdk(CInstCustom* parent, platform::PointF position);
    // Frees the instance; a placeholder frees its own descriptor.
    ~CInstSdk() override;

    // Binds the module and makes the connectors from its descriptor (none and a module
    // without one change nothing); throws std::runtime_error "Can't set SDK module twice"
    // when one is bound.
    void SetModule(CSdkModule* module);
    // Asks the module for an instance from the state; true when one lives.
    bool CreateInstance(const uint8_t* state, int32_t size);
    // Destroys the instance and every value built for it.
    void FreeInstance();

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Takes the instance's state and destroys the instance; the attach makes it again.
    void OnDetach() override;
    void OnAttach() override;
    void Attach() override;
    // Events -2, then -4.
    void UpdateOutputs() override;
    // Events -3, then -4.
    void UpdateAll() override;
    bool HasError() override;
    // The flag the module gave the input.
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The stream base's layout, then the offsets of the stream connectors into the routine's
    // lists.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    using CInstStreamBase::R2L_Compile;
    using CInstStreamBase::R2L_InitData;
    // An end point rebuilds the audio output's code when its inputs change, and counts as
    // active.
    void L2R_ReLink(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // IStreamEndPoint: a module with stream inputs and no stream outputs runs its routine as
    // part of the audio output's code.
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override;
    // After every block (audio thread): host information and position, then code 9.
    void OnBlockEnd(int32_t sampleCount) override;

    // The module's timer (GUI thread): event -1.
    void OnTimer(CWindowsTimer* timer) override;
    // Event -4 with a new pass id.
    void OnSampleRateChanged() override;
    // Event -4 with the notification's pass id, for the kinds the component listens to
    // (tempo, time signature, offline, playing). A change heard on the audio thread is only
    // marked there and sent on the GUI loop at the next tick.
    void OnPlaybackInfo(int32_t kind, int32_t passId) override;
    // The GUI loop's tick: event -4 for a playback change the audio thread marked. Several
    // changes between two ticks are one event, with the last pass id.
    void Tick() override;

    // The bound module, for the export to carry its file; null for a placeholder.
    const SdkModuleRecord* GetSdkModule() override;

    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

    // The callbacks of the module interface; the context is the component.
    static void* InputCallback(void* context, int32_t input);
    static void OutputCallback(void* context, int32_t output, const void* value);
    static VqSdkHostInfo* HostInfoCallback(void* context);

    CSdkModule* GetModule() const { return m_module; }
    bool IsInstanceLive() const { return m_live; }
    const std::vector<uint8_t>& GetSavedState() const { return m_savedState; }
    const VqSdkProcess& GetProcessRecord() const { return m_process; }

private:
    struct CValueCell
    {
        std::unique_ptr<CVariant> value;
        int32_t passId = -1;
    };

    bool CallModule(int32_t opcode, void* data);
    // Makes the stream lists and buffers the bound module needs, takes the routine from the
    // library and binds its symbols to them.
    void BuildStreamCode();
    void FreeStreamBuffers();
    // Whether the bound module's routine runs as an end point of the engine.
    bool IsStreamEndPoint() const;
    // The engine's notifications the component hears.
    void RegisterListeners();
    void UnregisterListeners();
    void SendEvent(int32_t event, int32_t passId);
    void* ReadInput(int32_t input);
    void SetOutput(int32_t output, const void* value);
    // The value of the output when its connector has the type and its cell the kind.
    template <typename Kind> Kind* OutputValue(int index, int connectorType);
    // Codes 6 and 7: the instance's state; false when the module gives none.
    bool TakeState(std::vector<uint8_t>& state);
    void RefreshDescription();
    void BuildPlaceholderSymbol();
    void UpdateHostInfo();
    void MarkUnsupported(const char* callback, int type);
    // A callback that failed (out of memory, a bad value from the module): logged once, and
    // the component marked as not fully served.
    void MarkCallbackFailed(const char* callback) noexcept;

    std::string m_savedName;
    std::string m_savedTitle;
    std::vector<int32_t> m_savedInputTypes;
    std::vector<int32_t> m_savedOutputTypes;
    std::vector<uint8_t> m_savedState;
    bool m_live = false;
    VqSdkHandle m_instance = 0;
    bool m_statePending = false;
    std::vector<uint8_t> m_pendingState;
    CSdkModule* m_module = nullptr;
    std::unique_ptr<CPrimitiveSymbol> m_placeholder;
    VqSdkInstance m_record{};
    VqSdkHostInfo m_hostInfo{};
    std::vector<CValueCell> m_inputCells;
    std::vector<CValueCell> m_outputCells;
    int32_t m_currentPassId = -1;
    bool m_unsupported = false;

    // The routine's lists, one entry per stream connector plus a final 0 (data-block offsets),
    // and the buffers with their pointer lists. They keep their addresses while a module is
    // bound: the compiled audio code holds them until it is rebuilt.
    std::unique_ptr<int32_t[]> m_streamInputOffsets;
    std::unique_ptr<int32_t[]> m_streamOutputOffsets;
    std::vector<SampleBuffer> m_inputBuffers;
    std::vector<SampleBuffer> m_outputBuffers;
    std::unique_ptr<float*[]> m_inputBufferList;
    std::unique_ptr<float*[]> m_outputBufferList;
    VqSdkPosition m_position{};
    VqSdkProcess m_process{};

    std::unique_ptr<CWindowsTimer> m_timer;
    SdkModuleRecord m_moduleRecord;
    // A playback change marked on the audio thread for the next tick, and its pass id.
    std::atomic<bool> m_hostInfoPending{false};
    std::atomic<int32_t> m_hostInfoPassId{0};
};
