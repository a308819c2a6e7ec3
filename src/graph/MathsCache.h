#pragma once
// The last array or area that a polymorphic maths component computed, with the pass id it was
// computed for: a component pulled several times in one pass computes once. The kind is the
// number of the held alternative: 0 nothing, 1 float array, 2 integer array, 3 string array,
// 4 point array, 5 area. Taking another kind frees the object held before.

#include "graph/Inst.h"

#include <cstdint>
#include <variant>

class CMathsCache
{
public:
    enum Kind : uint32_t
    {
        kNothing = 0,
        kFloatArray = 1,
        kIntArray = 2,
        kStringArray = 3,
        kPointArray = 4,
        kArea = 5,
    };

    uint32_t GetKind() const { return static_cast<uint32_t>(m_value.index()); }
    int32_t GetPassId() const { return m_passId; }

    // The held object of type T when it was computed for the pass id; null otherwise.
    template <typename T> T* Find(int32_t passId)
    {
        return passId == m_passId ? std::get_if<T>(&m_value) : nullptr;
    }
    // A new computation for the pass id begins.
    void BeginPass(int32_t passId) { m_passId = passId; }
    // Replaces the held content by the result; an object of another kind is freed first. The
    // address of the held object stays while the kind does.
    template <typename T> T& Store(T result)
    {
        T* held = std::get_if<T>(&m_value);
        if (held == nullptr)
            return m_value.template emplace<T>(std::move(result));
        *held = std::move(result);
        return *held;
    }

private:
    std::variant<std::monostate, CInst::FloatArray, CInst::IntArray, CInst::StringArray,
                 CInst::PointArray, platform::RectF>
        m_value;
    int32_t m_passId = -1;
};

// A float truncated toward zero as the processor does it: a NaN or a value outside the 32-bit
// range gives the most negative integer.
int32_t TruncateToInt32(float value);
