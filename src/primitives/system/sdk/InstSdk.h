#pragma once
// The component that hosts an SDK module (type id 700): it takes the module's connectors as
// its own, asks the module for an instance (handing back the state saved with the schematic),
// tells the instance about triggers and refreshes, lets it read the inputs and set the outputs
// through callbacks, and saves its state. A component whose module is missing on load keeps
// the saved description and state as a placeholder and writes them back unchanged.
//
// Events, the callbacks and the calls that take or give state run under one recursive mutex.
// No exception crosses the module's frames: a callback for a connector type it cannot carry
// answers null or does nothing and marks the component's error.

#include "graph/Inst.h"
#include "primitives/system/sdk/SdkVariant.h"
#include "primitives/system/sdk/VqSdk.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CSdkModule;

class CInstSdk : public CInst
{
public:
    static constexpr int16_t kTypeId = 700;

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
    // Events -2, then -4.
    void UpdateOutputs() override;
    // Events -3, then -4.
    void UpdateAll() override;
    bool HasError() override;
    // The flag the module gave the input.
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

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

private:
    struct CValueCell
    {
        std::unique_ptr<CVariant> value;
        int32_t passId = -1;
    };

    bool CallModule(int32_t opcode, void* data);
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
    std::recursive_mutex m_mutex;
};
