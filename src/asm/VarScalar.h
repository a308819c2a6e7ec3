#pragma once
// Scalar code variables: four lanes of one float (CVarFloat), 32-bit integer (CVarInt) or
// double (CVarDouble), lane j at offset + j x element size.

#include "asm/Var.h"

template <typename T> class CVarScalar : public CVar
{
public:
    CVarScalar(CCompiledCode* code, const std::string& name, T lane0, T lane1, T lane2, T lane3);

    void WriteLane(int32_t passId, uint8_t* block, int lane) override;
    void WriteValue(int32_t passId, uint8_t* block) override;
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;
    CVar* Clone(CCompiledCode* code) override;
    int32_t GetElementSize() const override { return sizeof(T); }
    std::string DumpText() const override;

    T m_lanes[4];
};

using CVarFloat = CVarScalar<float>;
using CVarInt = CVarScalar<int32_t>;
using CVarDouble = CVarScalar<double>;

extern template class CVarScalar<float>;
extern template class CVarScalar<int32_t>;
extern template class CVarScalar<double>;
