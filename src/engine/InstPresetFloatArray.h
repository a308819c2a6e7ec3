#pragma once
// The float-array preset: an array of floats per program, each element a host parameter.
//
// Inputs: 0 Preset, 1 length, 2 selected index, 3 selected element's value, 4 name, 5 display
// text, 6 unit label, 7 host parameter, 8 in programs, 9 default, 10 whole array, 11 reset, 12
// touch, 13 order. Outputs: 0 live array, 1 selected element, 2 selected index, 3 before change,
// 4 after change.

#include "engine/InstPresetPrograms.h"
#include "graph/RequestLock.h"

class CInstPresetFloatArray : public CInstPresetPrograms<CInst::FloatArray, float>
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

    int32_t GetPresetType() override { return kPresetTypeFloatArray; }
    std::string GetPresetTypeName() override { return "Float Array"; }
    int32_t GetParamCount() override;
    std::string GetParamName() override;
    bool IsInPrograms() override;
    bool IsHostParameter() override;
    float GetHostValue(int32_t parameterIndex) override;
    std::string GetHostParamName(int32_t parameterIndex) override;
    std::string GetDisplayText(int32_t parameterIndex) override;
    std::string GetLabelText(int32_t parameterIndex) override;
    void SetFromHost(int32_t parameterIndex, float value) override;
    void ValuesToText(std::string& text, bool currentOnly) override;
    void ValuesFromText(std::string_view& text, bool currentOnly) override;

    bool m_touch = false;
    int32_t m_selected = 0;
    int32_t m_selectPassId = -1;

private:
    // What paints read; only the holder of the drawing mutex touches it.
    struct PaintedValues
    {
        FloatArray array;
        int32_t selected = 0;
    };
    PaintedValues& PaintValues();
    PaintedValues m_painted;
    // The live array answered to the threads other than the audio thread that do not paint.
    CThreadAnswers<FloatArray> m_answers;

    float GetDefault() override;
    // The live array and the selected element.
    void FireValueOutputs(int32_t passId) override;
    int32_t GetLength();
    void UpdateSelectedIndex();
    void NotifyOutputs(int32_t passId);
    void ReportAll();
};
