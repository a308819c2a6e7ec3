#pragma once
// Passes a trigger on only when the value at its input differs from the value it saw last,
// for any of the common data types. The value it keeps is saved, so a reloaded component
// compares new values against the one it had.

#include "graph/InstAllBase.h"
#include "platform/draw/Color.h"
#include "platform/draw/Geometry.h"

#include <string>
#include <variant>

class CInstAllChanged final : public CInstAllBase
{
public:
    static constexpr int16_t kTypeId = 1058;

    // The last value, by kind: none, Float, Int, String, Boolean, Point, Colour (an ARGB word),
    // Area, FloatArray, IntArray, StringArray, PointArray; the index is the saved kind code.
    using Cell =
        std::variant<std::monostate, float, int32_t, std::string, bool, platform::PointF, uint32_t,
                     platform::RectF, FloatArray, IntArray, StringArray, PointArray>;

    CInstAllChanged(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Formats 148 and 149 hold the older base part; from 132 the value follows it.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    bool CanChangeInputType(int index) override;
    // Each answers the kept value while the output has the request's type and the cell holds
    // that kind; otherwise the type's empty value.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    // A changed value renews the pass id and triggers the output; no once-per-pass guard.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;
    // Takes the value of the new type without firing.
    void OnTypesChanged(int32_t passId) override;

    // Matches the cell to the input's type (a new kind counts as a change), reads the input
    // and keeps its value; true when it differs from the kept one.
    bool TestChange(int32_t passId);

    Cell m_cell;

private:
    // The cell's value of the alternative while the output has the type; null otherwise.
    template <typename T> T* Kept(int index, int type);

    platform::Color m_colour;
};
