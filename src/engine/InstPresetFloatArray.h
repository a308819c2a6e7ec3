#pragma once
// The float-array preset: an array of floats per program, each element a host parameter.
//
// Inputs: 0 Preset, 1 length, 2 selected index, 3 selected element's value, 4 name, 5 display
// text, 6 unit label, 7 host parameter, 8 in programs, 9 default, 10 whole array, 11 reset, 12
// touch, 13 order. Outputs: 0 live array, 1 selected element, 2 selected index, 3 before change,
// 4 after change.

#include "engine/InstPresetBase.h"

#include <vector>

class CInstPresetFloatArray : public CInstPresetBase
{
public:
    static constexpr int16_t kTypeId = 409;
    CInstPresetFloatArray(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_SetNProgs(int32_t count, int index, bool clear) override;
    void L2R_SetCurrentProg(int32_t program, int index, bool force) override;
    void L2R_ClearCurrentProg(int index, bool trigger) override;
    void L2R_SaveCurrentProg(int index) override;

    int32_t GetPresetType() override { return kPresetTypeFloatArray; }
    std::string GetPresetTypeName() override { return "Float Array"; }
    int32_t GetProgramCount() override;
    int32_t GetParamCount() override;
    std::string GetParamName() override;
    bool IsInPrograms() override;
    bool IsHostParameter() override;
    float GetHostValue(int32_t parameterIndex) override;
    std::string GetHostParamName(int32_t parameterIndex) override;
    std::string GetDisplayText(int32_t parameterIndex) override;
    std::string GetLabelText(int32_t parameterIndex) override;
    void SetFromHost(int32_t parameterIndex, float value) override;
    void SaveValues(platform::Archive& archive, bool currentOnly, bool substituteLive) override;
    void LoadValues(platform::Archive& archive, bool currentOnly) override;
    void ValuesToText(std::string& text, bool currentOnly) override;
    void ValuesFromText(std::string& text, bool currentOnly) override;
    void ResetToDefault(bool currentOnly) override;

    FloatArray m_value;
    std::vector<FloatArray> m_values;
    bool m_touch = false;
    int32_t m_selected = 0;
    int32_t m_presetPassId = -1;
    int32_t m_selectPassId = -1;

private:
    float GetDefault();
    int32_t GetLength();
    bool CurrentInRange() const;
    void UpdateSelectedIndex();
    void NotifyOutputs(int32_t passId);
    void ReportAll();
    // Reads a count and that many floats into the array, resized to its length with the
    // default for elements the stream does not hold.
    void ReadFloatVector(platform::Archive& archive, FloatArray& values, float fallback);
};
