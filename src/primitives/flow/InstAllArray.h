#pragma once
// The array store: keeps an array of one element type and changes it on its triggers: set
// or insert the value at an index (growing the array with zero elements), clear, replace by
// the array at input 4, remove an element. Every change holds the audio mutex, so it never
// overlaps a rendered block that reads the array; a replacing array is copied aside first
// (ArrayCopyAside.h).

#include "primitives/flow/InstArrayMember.h"

class CInstAllArray final : public CInstStoredArray
{
public:
    static constexpr int16_t kTypeId = 391;
    // Older ids that preset the element type: Int, String, Float.
    static const std::span<const LegacyType> kLegacyTypes;

    CInstAllArray(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Before version 168 the element type comes from the id made under, and the elements are
    // read only for strings from 70, integers from 89 and floats.
    void Load(platform::Archive& archive, int version) override;
    // True for the array input while it has links, so linking an array replaces the store.
    bool IsInputLinked(int index) override;
    // Output 2: the element count.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    // Applies the trigger of an input other than the array input to the pulled values; the
    // outputs to fire, a bit each (output 0 is bit 0). A request beyond the cap, or one that
    // memory cannot meet, changes nothing and fires nothing.
    template <typename A> unsigned Change(int index, int32_t at, typename A::value_type value);
    // Replaces the store by a copy of the array input's array, made aside (ArrayCopyAside.h)
    // and put in place under the audio mutex; no array when the input answers none. The array
    // held before is freed once the mutex is released.
    template <typename A> unsigned ReplaceFromInput(int32_t passId);

    CPaintKept<int32_t> m_paintedCount;
};
