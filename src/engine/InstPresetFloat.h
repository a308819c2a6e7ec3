#pragma once
// The float and boolean presets: one host parameter each, with an automation track through
// which the value is recorded while editing and played back. The two are twins; the shared
// behaviour lives in CInstPresetValue, their programs in CInstPresetPrograms.
//
// Inputs: 0 Preset, 1 value, 2 name, 3 display text, 4 unit label, 5 host parameter, 6 in
// programs, 7 default, 8 touch, 9 order. Outputs: 0 value, 1 before change, 2 after change.

#include "engine/InstPresetPrograms.h"
#include "media/sequencer/SeqIO.h"

#include <atomic>

// The sequencer endpoint of a preset. The track's name has the signature of the component's
// own name (CInst::GetName), so one override would answer both; the endpoint answers it here,
// through GetTrackName, and leaves the component's name to CInst.
class CPresetSeqEndpoint : public ISeqIO
{
public:
    using ISeqIO::ISeqIO;
    std::string GetName() final { return GetTrackName(); }

protected:
    virtual std::string GetTrackName() = 0;
};

template <typename T>
class CInstPresetValue : public CInstPresetPrograms<T>, public CPresetSeqEndpoint
{
    using Programs = CInstPresetPrograms<T>;

public:
    // The component's name and help text: the string-table texts, which are empty.
    using CInst::GetName;

    CInstPresetValue(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstPresetValue() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    // The live value while the current program lies within the stored values, else 0.
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    std::string GetParamName() override;
    bool IsInPrograms() override;
    bool IsHostParameter() override;
    float GetHostValue(int32_t parameterIndex) override;
    std::string GetDisplayText(int32_t parameterIndex) override;
    std::string GetLabelText(int32_t parameterIndex) override;
    void SetFromHost(int32_t parameterIndex, float value) override;
    void ValuesToText(std::string& text, bool currentOnly) override;
    void ValuesFromText(std::string_view& text, bool currentOnly) override;

    bool UsesDefaultName() override { return false; }
    void SetName(const std::string&) override {}
    double GetValue() override { return ToNumber(m_liveValue.load(std::memory_order_relaxed)); }
    bool SetAutomatedValue(float value) override;

    // The program store's values, named in this template's code without this->.
    using Programs::m_presetPassId;
    using Programs::m_value;
    using Programs::m_values;
    bool m_touch = false;
    bool m_rereadTouch = false;

protected:
    void LiveValueChanged() override;
    // The track is named after the parameter.
    std::string GetTrackName() override { return GetParamName(); }
    static float ToNumber(T value) { return static_cast<float>(value); }
    T ReadInput(int index);
    T GetDefault() override { return ReadInput(7); }

private:
    // The live value, and what the value output answers, as the holder of the audio mutex last
    // left them: read by every thread, also those that hold no mutex (a paint, the host's
    // parameter reads), without waiting.
    std::atomic<T> m_liveValue{};
    std::atomic<T> m_liveAnswer{};
};

class CInstPresetFloat : public CInstPresetValue<float>
{
public:
    static constexpr int16_t kTypeId = 189;
    CInstPresetFloat(CInstCustom* parent, platform::PointF position);

    int32_t GetPresetType() override { return kPresetTypeFloat; }
    std::string GetPresetTypeName() override { return "Float"; }
};

class CInstPresetBool : public CInstPresetValue<bool>
{
public:
    static constexpr int16_t kTypeId = 462;
    CInstPresetBool(CInstCustom* parent, platform::PointF position);

    int32_t GetPresetType() override { return kPresetTypeBool; }
    std::string GetPresetTypeName() override { return "Bool"; }

protected:
    // For kinds built on the boolean preset under their own type id.
    CInstPresetBool(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};

extern template class CInstPresetValue<float>;
extern template class CInstPresetValue<bool>;
