#pragma once
// Values that cross between the schematic and an SDK module. The component reads its inputs
// into the module-side kinds (1 to 4 and the Sdk kinds, 100 to 107), whose records the module
// reads through GetData; it turns what the module sets on its outputs into the system-side
// kinds (0 to 12), which downstream components read and the schematic saves.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"
#include "platform/draw/Geometry.h"
#include "primitives/system/sdk/VqSdk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}

class CVariant
{
public:
    virtual ~CVariant() = default;
    virtual int32_t GetType() const = 0;
    // The held value's address; for the Sdk kinds the record; null for nothing.
    virtual void* GetData() = 0;
    virtual void Save(platform::Archive& archive) const = 0;
    // Counts read from the stream are checked against what it holds.
    virtual void Load(platform::Archive& archive) = 0;

    // A value of the kind holding its default; a code of no kind throws std::runtime_error.
    static std::unique_ptr<CVariant> NewInstance(int32_t type);
};

// The checked down-cast: the value when it is of the kind, else null.
template <typename Kind> Kind* VariantCast(CVariant* value)
{
    return value != nullptr && value->GetType() == Kind::kType ? static_cast<Kind*>(value)
                                                               : nullptr;
}

template <typename T, int32_t N> class CVariantT : public CVariant
{
public:
    static constexpr int32_t kType = N;
    CVariantT() = default;
    explicit CVariantT(T value) : m_value(std::move(value)) {}
    int32_t GetType() const override { return N; }
    void* GetData() override { return &m_value; }
    void Save(platform::Archive& archive) const override;
    void Load(platform::Archive& archive) override;

    T m_value{};
};

class CVariantNothing : public CVariant
{
public:
    static constexpr int32_t kType = 0;
    int32_t GetType() const override { return kType; }
    void* GetData() override { return nullptr; }
    void Save(platform::Archive&) const override {}
    void Load(platform::Archive&) override {}
};

// System side.
using CVariantString = CVariantT<std::string, 1>;
using CVariantFloat = CVariantT<float, 2>;
using CVariantInt = CVariantT<int32_t, 3>;
using CVariantBool = CVariantT<bool, 4>;
using CVariantPoint = CVariantT<platform::PointF, 5>;
using CVariantArea = CVariantT<platform::RectF, 6>;
using CVariantColor = CVariantT<platform::Color, 7>;
using CVariantStringVector = CVariantT<std::vector<std::string>, 8>;
using CVariantFloatVector = CVariantT<std::vector<float>, 9>;
using CVariantIntVector = CVariantT<std::vector<int32_t>, 10>;
using CVariantPointVector = CVariantT<std::vector<platform::PointF>, 11>;
// GetData answers the address of the bitmap pointer; null: no bitmap.
class CVariantBitmap : public CVariant
{
public:
    static constexpr int32_t kType = 12;
    CVariantBitmap() = default;
    explicit CVariantBitmap(std::unique_ptr<platform::Bitmap> bitmap);
    int32_t GetType() const override { return kType; }
    void* GetData() override { return &m_pointer; }
    void Save(platform::Archive& archive) const override;
    void Load(platform::Archive& archive) override;
    platform::Bitmap* Get() const { return m_bitmap.get(); }

private:
    std::unique_ptr<platform::Bitmap> m_bitmap;
    platform::Bitmap* m_pointer = nullptr;
};

// Module side: the records, with the memory they point to owned by the value.
using CVariantSdkPoint = CVariantT<VqSdkPoint, 100>;
using CVariantSdkArea = CVariantT<VqSdkArea, 101>;
class CVariantSdkColor : public CVariantT<uint32_t, 102>
{
public:
    CVariantSdkColor() : CVariantT(0xFF000000u) {}
    explicit CVariantSdkColor(uint32_t argb) : CVariantT(argb) {}
};

template <typename Record, typename Element, int32_t N> class CVariantSdkArray : public CVariant
{
public:
    static constexpr int32_t kType = N;
    CVariantSdkArray() = default;
    explicit CVariantSdkArray(std::vector<Element> elements);
    int32_t GetType() const override { return N; }
    void* GetData() override { return &m_record; }
    void Save(platform::Archive& archive) const override;
    void Load(platform::Archive& archive) override;
    const Record& GetRecord() const { return m_record; }

private:
    void Publish();
    std::vector<Element> m_elements;
    Record m_record{};
};
using CVariantSdkFloatArray = CVariantSdkArray<VqSdkFloatArray, float, 104>;
using CVariantSdkIntArray = CVariantSdkArray<VqSdkIntArray, int32_t, 105>;
using CVariantSdkPointArray = CVariantSdkArray<VqSdkPointArray, VqSdkPoint, 106>;

class CVariantSdkStringArray : public CVariant
{
public:
    static constexpr int32_t kType = 103;
    CVariantSdkStringArray() = default;
    explicit CVariantSdkStringArray(std::vector<std::string> texts);
    int32_t GetType() const override { return kType; }
    void* GetData() override { return &m_record; }
    void Save(platform::Archive& archive) const override;
    void Load(platform::Archive& archive) override;
    const VqSdkStringArray& GetRecord() const { return m_record; }

private:
    void Publish();
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
    VqSdkStringArray m_record{};
};

// A copy of the pixels in straight 32-bit ARGB, rows packed (the stride is width x 4).
class CVariantSdkBitmap : public CVariant
{
public:
    static constexpr int32_t kType = 107;
    CVariantSdkBitmap() = default;
    // All zero for none or an empty bitmap.
    explicit CVariantSdkBitmap(const platform::Bitmap* bitmap);
    int32_t GetType() const override { return kType; }
    void* GetData() override { return &m_record; }
    void Save(platform::Archive& archive) const override;
    void Load(platform::Archive& archive) override;
    const VqSdkBitmap& GetRecord() const { return m_record; }

private:
    std::vector<uint8_t> m_pixels;
    VqSdkBitmap m_record{};
};

// Input values for the module, made from the system's values (null: none).
std::unique_ptr<CVariant> MakeSdkPoint(const platform::PointF& point);
std::unique_ptr<CVariant> MakeSdkArea(const platform::RectF* area);
std::unique_ptr<CVariant> MakeSdkColor(const platform::Color* colour);
std::unique_ptr<CVariant> MakeSdkFloatArray(const std::vector<float>* values);
std::unique_ptr<CVariant> MakeSdkIntArray(const std::vector<int32_t>* values);
std::unique_ptr<CVariant> MakeSdkPointArray(const std::vector<platform::PointF>* values);
std::unique_ptr<CVariant> MakeSdkStringArray(const std::vector<std::string>* values);

// Output values, made from what the module passes (a null record gives the kind's default).
// Counts below 1 or a null data pointer give an empty vector; a bitmap is copied row by row
// with the record's stride, and none results without pixels or for a stride that cannot hold
// a row.
std::unique_ptr<CVariant> VariantFromSdkText(const char* text);
std::unique_ptr<CVariant> VariantFromSdkFloat(const float* value);
std::unique_ptr<CVariant> VariantFromSdkInt(const int32_t* value);
std::unique_ptr<CVariant> VariantFromSdkBool(const uint8_t* value);
std::unique_ptr<CVariant> VariantFromSdkColor(const uint32_t* argb);
std::unique_ptr<CVariant> VariantFromSdkPoint(const VqSdkPoint* point);
std::unique_ptr<CVariant> VariantFromSdkArea(const VqSdkArea* area);
std::unique_ptr<CVariant> VariantFromSdkFloatArray(const VqSdkFloatArray* array);
std::unique_ptr<CVariant> VariantFromSdkIntArray(const VqSdkIntArray* array);
std::unique_ptr<CVariant> VariantFromSdkPointArray(const VqSdkPointArray* array);
std::unique_ptr<CVariant> VariantFromSdkStringArray(const VqSdkStringArray* array);
std::unique_ptr<CVariant> VariantFromSdkBitmap(const VqSdkBitmap* bitmap);
