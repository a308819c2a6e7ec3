#pragma once
// The common base of the preset components: one value of the plug-in's state with one stored
// copy per program. The preset manager reaches them downstream through their Preset input and
// hears from them upstream through it.

#include "graph/Inst.h"
#include "platform/ProcessState.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Preset type codes, written into program chunks.
constexpr int32_t kPresetTypeFloat = 0;
constexpr int32_t kPresetTypeFloatArray = 1;
constexpr int32_t kPresetTypeString = 2;
constexpr int32_t kPresetTypeBool = 3;
constexpr int32_t kPresetTypeBypass = 4;

// Programs a preset manager gives its presets: counts from 1 up to this one.
constexpr int32_t kMaxPresetProgramCount = 9999;

// The integer exception that makes a chunk or table read fail.
constexpr int kPresetReadFailure = 42;

// Raises the process-wide host-event flag while a value from the host (or from a playing
// track) propagates: it may arrive on the audio thread, so the redraw components downstream
// put their redraws off to their next tick.
class CHostValueScope : public CProcessFlagScope
{
public:
    CHostValueScope() : CProcessFlagScope(platform::GetProcessState().hostEvent, true) {}
};

class CInstPresetBase : public CInst
{
public:
    CInstPresetBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // Preset operations, in table order.
    virtual int32_t GetPresetType();
    virtual std::string GetPresetTypeName();
    virtual int32_t GetProgramCount();
    virtual int32_t GetParamCount();
    virtual std::string GetParamName();
    virtual bool IsInPrograms();
    virtual void SaveValues(platform::Archive& archive, bool currentOnly, bool substituteLive);
    virtual void LoadValues(platform::Archive& archive, bool currentOnly);
    virtual void ValuesToText(std::string& text, bool currentOnly);
    virtual void ValuesFromText(std::string_view& text, bool currentOnly);
    virtual void ResetToDefault(bool currentOnly);
    virtual bool IsHostParameter();
    virtual void SetFromHost(int32_t parameterIndex, float value);
    virtual float GetHostValue(int32_t parameterIndex);
    virtual std::string GetHostParamName(int32_t parameterIndex);
    virtual std::string GetDisplayText(int32_t parameterIndex);
    virtual std::string GetLabelText(int32_t parameterIndex);

    // The host parameter index of element k.
    int32_t GetParamIndex(int32_t element);
    // The element of host parameter index i; -1 when the index lies before the first element
    // or no index is assigned. Indices past the end map to the last element.
    int32_t GetElementIndex(int32_t parameterIndex);

    void L2R_GetPresetInsts(std::vector<CInst*>& presets, int index) override;
    void L2R_SetLock(bool locked, int index) override;

    int32_t m_currentProgram = 0;
    bool m_busy = false;
    bool m_locked = false;
    float m_order = std::numeric_limits<float>::max();
    int32_t m_firstParamIndex = -1;

protected:
    // A Boolean input that counts as true while unlinked.
    bool GetFlagInput(int index);
    // Fires the output with the pass id when it exists.
    void FireOutput(int index, int32_t passId);
    // True when a program switch may trigger the value output: an engine that does not
    // suppress preset triggers.
    bool MayTriggerOnProgramSwitch();
    // Asks the engine to re-apply all preset managers; nothing without engine.
    void RefreshManagers();
    // The name input's text, or "Param%d" with the first parameter index, or "Param".
    std::string NameOrParam(int nameInput);
    // Sends a value to the manager with the busy flag raised, when a host parameter and idle.
    void ReportToHost(int32_t parameterIndex, float value);
};
