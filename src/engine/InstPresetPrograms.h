#pragma once
// The program store of the preset components: the live value, one stored value per program
// and the program operations the preset manager sends downstream (count, switch, clear, save)
// with the program values' chunk form. The float, boolean, float-array and string presets all
// keep their programs here.
//
// T is what one program holds; D is the value of the preset's default input, which fills a
// program: T itself, or one element for an array.

#include "engine/InstPresetBase.h"

#include <string>
#include <type_traits>
#include <vector>

template <typename T, typename D = T> class CInstPresetPrograms : public CInstPresetBase
{
public:
    CInstPresetPrograms(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    void L2R_SetNProgs(int32_t count, int index, bool clear) override;
    void L2R_SetCurrentProg(int32_t program, int index, bool force) override;
    void L2R_ClearCurrentProg(int index, bool trigger) override;
    void L2R_SaveCurrentProg(int index) override;

    int32_t GetProgramCount() override;
    // A count and the values (the live value in place of the current program's when asked),
    // or the live value alone.
    void SaveValues(platform::Archive& archive, bool currentOnly, bool substituteLive) override;
    void LoadValues(platform::Archive& archive, bool currentOnly) override;
    void ResetToDefault(bool currentOnly) override;

    // Changed under the audio mutex once the preset has an engine: the requests of the audio
    // thread read it under that mutex while triggers and program switches of other threads
    // change it.
    T m_value{};
    std::vector<T> m_values;
    int32_t m_presetPassId = -1;

protected:
    // The default input's value.
    virtual D GetDefault() = 0;
    // Fires the outputs that carry the live value.
    virtual void FireValueOutputs(int32_t passId);
    // After a change of the live value, the current program or the count of stored values,
    // before the outputs fire.
    virtual void LiveValueChanged() {}

    bool CurrentInRange() const;
    // A stream without stored values leaves one program holding the live value.
    void KeepOneProgram();

    // For single values (one table cell each, not arrays):
    // one value as schematics and chunks store it;
    static void WriteValue(platform::Archive& archive,
                           const T& value) requires std::is_same_v<T, D>;
    static T ReadValue(platform::Archive& archive) requires std::is_same_v<T, D>;
    // the stored values as schematics keep them, a count and the values;
    void SaveProgramList(platform::Archive& archive) requires std::is_same_v<T, D>;
    void LoadProgramList(platform::Archive& archive) requires std::is_same_v<T, D>;
    // and their table text: the cells of all programs separated by tabs, or the live value's
    // cell alone, read up to the line end.
    void CellsToText(std::string& text, bool currentOnly) requires std::is_same_v<T, D>;
    void CellsFromText(std::string_view& text, bool currentOnly) requires std::is_same_v<T, D>;
};

extern template class CInstPresetPrograms<float>;
extern template class CInstPresetPrograms<bool>;
extern template class CInstPresetPrograms<std::string>;
extern template class CInstPresetPrograms<CInst::FloatArray, float>;
