#pragma once
// Takes one element out of the array at input 0 when its trigger fires: the element at the
// index of input 1, or zero (empty, (0, 0)) outside the array. It keeps that element until
// the next trigger and saves it.

#include "primitives/flow/InstArrayMember.h"

#include <variant>

class CInstAllArrayGet final : public CInstArrayMember
{
public:
    static constexpr int16_t kTypeId = 392;
    // Older ids that preset the element type: String, Int, Float.
    static const std::span<const LegacyType> kLegacyTypes;

    // No element yet, or the element of the element type.
    using Cell = std::variant<std::monostate, float, int32_t, std::string, platform::PointF>;

    CInstAllArrayGet(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Before version 168 the element type comes from the id made under; streams before 94
    // hold no element, which is fetched once the schematic has loaded.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Fetches the element after the load of an old stream; triggers nothing.
    void UpdateOutputs() override;
    // The element, for any output, while it has the requested type; zero or empty otherwise.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    // Input 2: fetches, then fires outputs 0 and 1 with a fresh pass id.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Owned by the holder of the audio mutex: a fetch on any thread puts the element in place
    // under it, and requests copy it under it (a paint's as CPaintKept reads it).
    Cell m_cell;
    bool m_updateAfterLoad = false;

protected:
    void FreeArray() override;

private:
    void Fetch(int32_t passId);
    template <typename E> E Held() const;
    // A copy of the element while the element type is the type; zero or empty otherwise.
    template <typename E> E Answer(int type);

    CPaintKept<Cell> m_paintedCell;
};
