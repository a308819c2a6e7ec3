/*
 * Keeps four lane values of one element type and copies them into a data block at the variable's
 * offset. WriteLane stores one lane, and WriteValue stores all four through it. Save and Load must
 * keep the same field order, with the lanes before the offset, and Clone rebuilds the variable
 * through the constructor.
 */
#include "asm/VarScalar.h"

#include "platform/Archive.h"
#include "platform/Format.h"

#include <bit>

namespace
{

template <typename T> constexpr int32_t ScalarType();
template <> constexpr int32_t ScalarType<float>()
{
    return kVarFloat;
}
template <> constexpr int32_t ScalarType<int32_t>()
{
    return kVarInt;
}
template <> constexpr int32_t ScalarType<double>()
{
    return kVarDouble;
}

} // namespace

template <typename T>
CVarScalar<T>::CVarScalar(CCompiledCode* code, const std::string& name, T lane0, T lane1, T lane2,
                          T lane3)
    : CVar(code, name, ScalarType<T>()), m_lanes{lane0, lane1, lane2, lane3}
{
}

template <typename T> void CVarScalar<T>::WriteLane(int32_t, uint8_t* block, int lane)
{
    // m_lanes has four entries, so this test guards the index as well as the bytes around the
    // variable in the block.
    if (lane < 0 || lane > 3)
        return;
    // With m_offset 32, lane 3 lies at 44 for float and int32_t and at 56 for double.
    const int64_t position = static_cast<int64_t>(m_offset) + lane * sizeof(T);
    if constexpr (sizeof(T) == 8)
        StoreBits64(block, position, std::bit_cast<uint64_t>(m_lanes[lane]));
    else
        StoreBits32(block, position, std::bit_cast<uint32_t>(m_lanes[lane]));
}

template <typename T> void CVarScalar<T>::WriteValue(int32_t passId, uint8_t* block)
{
    // The qualified name skips virtual dispatch, so a derived class that overrides WriteLane does
    // not change what is written here.
    for (int lane = 0; lane < 4; ++lane)
        CVarScalar<T>::WriteLane(passId, block, lane);
}

template <typename T> void CVarScalar<T>::Save(platform::Archive& archive)
{
    archive << static_cast<uint8_t>(m_type) << m_name;
    for (T lane : m_lanes)
        archive << lane;
    archive << m_offset;
    SaveReferences(archive);
}

// The stream must stand after the type byte that Save writes first, because reading starts at the
// name.
template <typename T> void CVarScalar<T>::Load(platform::Archive& archive, int version)
{
    m_name = archive.ReadString();
    if (version < 142)
    {
        // Older streams keep one value for all four lanes.
        T value = archive.Get<T>();
        for (T& lane : m_lanes)
            lane = value;
    }
    else
    {
        for (T& lane : m_lanes)
            archive >> lane;
    }
    archive >> m_offset;
    LoadReferences(archive, version);
}

template <typename T> CVar* CVarScalar<T>::Clone(CCompiledCode* code)
{
    auto* copy = new CVarScalar<T>(code, m_name, m_lanes[0], m_lanes[1], m_lanes[2], m_lanes[3]);
    copy->m_offset = m_offset;
    CopyReferencesTo(copy);
    return copy;
}

template <typename T> std::string CVarScalar<T>::DumpText() const
{
    std::string text;
    if constexpr (std::is_integral_v<T>)
        text = platform::Format("%s={%d,%d,%d,%d}\r\n", m_name.c_str(), m_lanes[0], m_lanes[1],
                                m_lanes[2], m_lanes[3]);
    else
        text = platform::Format("%s={%f,%f,%f,%f}\r\n", m_name.c_str(), double(m_lanes[0]),
                                double(m_lanes[1]), double(m_lanes[2]), double(m_lanes[3]));
    return text + DumpReferences();
}

// These supply the code for the instantiations that the header declares extern.
template class CVarScalar<float>;
template class CVarScalar<int32_t>;
template class CVarScalar<double>;
