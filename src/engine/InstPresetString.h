#pragma once
// The string preset: a string per program. It takes part in programs, chunks and the table
// text but is never a host parameter.
//
// Inputs: 0 Preset, 1 value, 2 name, 3 default, 4 order, 5 in programs. Outputs: 0 live value,
// 1 before change, 2 after change.

#include "engine/InstPresetBase.h"

#include <vector>

class CInstPresetString : public CInstPresetBase
{
public:
    static constexpr int16_t kTypeId = 536;
    CInstPresetString(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_SetNProgs(int32_t count, int index, bool clear) override;
    void L2R_SetCurrentProg(int32_t program, int index, bool force) override;
    void L2R_ClearCurrentProg(int index, bool trigger) override;
    void L2R_SaveCurrentProg(int index) override;

    int32_t GetPresetType() override { return kPresetTypeString; }
    std::string GetPresetTypeName() override { return "String"; }
    int32_t GetProgramCount() override;
    std::string GetParamName() override;
    bool IsInPrograms() override;
    void SaveValues(platform::Archive& archive, bool currentOnly, bool substituteLive) override;
    void LoadValues(platform::Archive& archive, bool currentOnly) override;
    void ValuesToText(std::string& text, bool currentOnly) override;
    void ValuesFromText(std::string& text, bool currentOnly) override;
    void ResetToDefault(bool currentOnly) override;

    std::string m_value;
    std::vector<std::string> m_values;
    int32_t m_presetPassId = -1;

private:
    std::string GetDefault();
    bool CurrentInRange() const;
};
