#pragma once
// The string preset: a string per program. It takes part in programs, chunks and the table
// text but is never a host parameter.
//
// Inputs: 0 Preset, 1 value, 2 name, 3 default, 4 order, 5 in programs. Outputs: 0 live value,
// 1 before change, 2 after change.

#include "engine/InstPresetPrograms.h"
#include "graph/RequestLock.h"

class CInstPresetString : public CInstPresetPrograms<std::string>
{
public:
    static constexpr int16_t kTypeId = 536;
    CInstPresetString(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t GetPresetType() override { return kPresetTypeString; }
    std::string GetPresetTypeName() override { return "String"; }
    std::string GetParamName() override;
    bool IsInPrograms() override;
    void ValuesToText(std::string& text, bool currentOnly) override;
    void ValuesFromText(std::string_view& text, bool currentOnly) override;

private:
    std::string GetDefault() override;

    // What a paint read while the audio mutex was free (RequestLock.h).
    CPaintKept<std::string> m_painted;
};
