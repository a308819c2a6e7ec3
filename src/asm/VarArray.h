#pragma once
// Array code variables: m_count elements of four lanes each, element i of lane j at
// offset + 16 x i + 4 x j (32 x i + 8 x j for doubles). The initial value is zero, one value
// per lane, random in a range, or the value of the input that feeds the array.

#include "asm/Var.h"

// How the elements of an array are initialised.
enum VarArrayInit : int32_t
{
    kArrayInitZero = 0,
    kArrayInitLanes = 1,
    kArrayInitRandom = 2,
    kArrayInitSource = 3
};

// Arrays above this many elements show a warning, once per process.
inline constexpr int32_t kLargeArrayElements = 6000000;

template <typename T> class CVarArray : public CVar
{
public:
    CVarArray(CCompiledCode* code, const std::string& name, int32_t count);

    void WriteLane(int32_t passId, uint8_t* block, int lane) override;
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;
    CVar* Clone(CCompiledCode* code) override;
    int32_t GetElementSize() const override { return sizeof(T); }
    int64_t GetSize() const override { return int64_t(GetElementSize()) * m_count * 4; }
    std::string DumpText() const override;

    int32_t m_count;
    int32_t m_init = kArrayInitZero;
    T m_initLanes[4] = {};
    T m_randMin;
    T m_randMax;
    int32_t m_sourceInput = -1;

private:
    void WriteElement(uint8_t* block, int64_t element, int lane, T value);
    void WriteFromSource(int32_t passId, uint8_t* block, int lane);
};

using CVarFloatArray = CVarArray<float>;
using CVarIntArray = CVarArray<int32_t>;
using CVarDoubleArray = CVarArray<double>;

extern template class CVarArray<float>;
extern template class CVarArray<int32_t>;
extern template class CVarArray<double>;

// Whether the large-array warning was shown in this process: the preferences' flag, which is
// never stored. The reset is for tests.
bool WasLargeArrayWarningShown();
void ResetLargeArrayWarning();
