/*
 * Fills an array variable's part of a data block and keeps the array's settings in a stream.
 * WriteLane handles one lane per call and picks the values by m_init; the source case goes on to
 * WriteFromSource, which asks the installed reader for the connector's value. Each element reaches
 * the block through WriteElement, which computes its position. Save and Load must agree on the
 * order of the fields, and the stream version decides which fields an older stream has.
 */
#include "asm/VarArray.h"

#include "asm/VarSource.h"
#include "engine/Preferences.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"

#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

constexpr unsigned kLargeArrayMessageId = 19229;

// The preferences record that the warning was shown; arrays may be made on more than one
// thread, so the flag is taken atomically.
std::atomic_ref<bool> LargeArrayWarningShown()
{
    return std::atomic_ref<bool>(GetPreferences().m_largeArrayWarningShown);
}

void WarnAboutLargeArray()
{
    // exchange returns the old value, so of several threads arriving together just one sees false
    // and shows the box.
    if (LargeArrayWarningShown().exchange(true))
        return;
    const std::string text = platform::LoadResourceStringOr(
        kLargeArrayMessageId,
        "The code declares an array of more than 6,000,000 elements. Such arrays need a "
        "lot of memory in every sound process and may slow the audio down.");
    platform::MessageBox(text, "", platform::kMbOk | platform::kMbIconWarning);
}

template <typename T> constexpr int32_t ArrayType();
template <> constexpr int32_t ArrayType<float>()
{
    return kVarFloatArray;
}
template <> constexpr int32_t ArrayType<int32_t>()
{
    return kVarIntArray;
}
template <> constexpr int32_t ArrayType<double>()
{
    return kVarDoubleArray;
}

// Integers default to their full range, -2147483648 to 2147483647, and the floating types to 0
// through 1.
template <typename T> constexpr T DefaultRandMin()
{
    return std::is_integral_v<T> ? std::numeric_limits<T>::min() : T(0);
}
template <typename T> constexpr T DefaultRandMax()
{
    return std::is_integral_v<T> ? std::numeric_limits<T>::max() : T(1);
}

// A float truncated toward zero as the processor's conversion does: values that no 32-bit
// integer holds (and NaN) give the integer indefinite value 0x80000000.
int32_t TruncateToInt32(double value)
{
    // The bounds lie one past the integer range because truncation drops the fraction:
    // -2147483648.5 still becomes -2147483648. The test is negated so that NaN, which fails both
    // comparisons, takes the early return instead of an undefined cast.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A value of the array's element type converted from a source value.
template <typename T> T FromFloat(float value)
{
    if constexpr (std::is_integral_v<T>)
        return TruncateToInt32(value);
    else
        return static_cast<T>(value);
}
template <typename T> T FromInt(int32_t value)
{
    return static_cast<T>(value);
}

// A random element for the draw, 0 to 32767.
template <typename T> T RandomElement(int draw, T minimum, T maximum)
{
    if constexpr (std::is_integral_v<T>)
    {
        // In 32-bit arithmetic; a width of 0 (the full 32-bit range) takes the draw as is,
        // which is what a modulo of 2^32 gives.
        const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(maximum) -
                                                   static_cast<uint32_t>(minimum) + 1u);
        // Both ends are included: for 10 to 12 the width is 3, and a draw of 32767 leaves 1,
        // giving 11.
        const int32_t reduced = width == 0 ? draw : draw % width;
        return static_cast<int32_t>(static_cast<uint32_t>(reduced) +
                                    static_cast<uint32_t>(minimum));
    }
    else
    {
        // A draw of 0 gives the minimum, and a draw of kRandMax makes the fraction 1, which lands
        // on the maximum up to rounding.
        return minimum +
               static_cast<T>(draw) / static_cast<T>(platform::kRandMax) * (maximum - minimum);
    }
}

// A float or int32_t element takes 16 bytes, so 134217727 elements pass and 134217728, which would
// need 2147483648 bytes, do not; for double the last good count is 67108863. The product is formed
// in 64 bits so that it cannot wrap before the comparison.
template <typename T> void CheckStoredCount(int32_t count)
{
    // Negative counts, and counts whose size in a data block has no 32-bit value, come from
    // damaged streams only.
    if (count < 0 || static_cast<int64_t>(count) * 4 * sizeof(T) > INT32_MAX)
        platform::ThrowFileCorrupted();
}

} // namespace

bool WasLargeArrayWarningShown()
{
    return LargeArrayWarningShown().load();
}

void ResetLargeArrayWarning()
{
    LargeArrayWarningShown().store(false);
}

template <typename T>
CVarArray<T>::CVarArray(CCompiledCode* code, const std::string& name, int32_t count)
    : CVar(code, name, ArrayType<T>()), m_count(count), m_randMin(DefaultRandMin<T>()),
      m_randMax(DefaultRandMax<T>())
{
    // Exactly 6000000 elements do not warn. Load sets m_count directly and so bypasses this test,
    // while Clone meets it because it constructs its copy.
    if (count > kLargeArrayElements)
        WarnAboutLargeArray();
}

template <typename T>
void CVarArray<T>::WriteElement(uint8_t* block, int64_t element, int lane, T value)
{
    // With m_offset 64, element 2 and lane 3, a float goes to 64 + 32 + 12 = 108 and a double to
    // 64 + 64 + 24 = 152.
    const int64_t position = m_offset + element * 4 * sizeof(T) + lane * sizeof(T);
    if constexpr (sizeof(T) == 8)
        StoreBits64(block, position, std::bit_cast<uint64_t>(value));
    else
        StoreBits32(block, position, std::bit_cast<uint32_t>(value));
}

template <typename T> void CVarArray<T>::WriteLane(int32_t passId, uint8_t* block, int lane)
{
    if (lane < 0 || lane > 3)
        return;
    switch (m_init)
    {
    case kArrayInitZero:
        for (int32_t i = 0; i < m_count; ++i)
            WriteElement(block, i, lane, T(0));
        break;
    case kArrayInitLanes:
        for (int32_t i = 0; i < m_count; ++i)
            WriteElement(block, i, lane, m_initLanes[lane]);
        break;
    case kArrayInitRandom:
        for (int32_t i = 0; i < m_count; ++i)
            WriteElement(block, i, lane, RandomElement<T>(platform::Rand(), m_randMin, m_randMax));
        break;
    case kArrayInitSource:
        WriteFromSource(passId, block, lane);
        break;
    // Load keeps whatever byte was stored as m_init, so a value outside the enum can arrive here;
    // the block is then left as it was.
    default:
        break;
    }
}

// An empty source and a missing one differ: the first makes copied 0 and leaves the block
// untouched, while no connector, an unhandled type or no value leaves it at -1 and zeroes the
// lane. The source has no lanes of its own, so each lane written receives the same sequence.
template <typename T> void CVarArray<T>::WriteFromSource(int32_t passId, uint8_t* block, int lane)
{
    IVarSourceReader* reader = GetVarSourceReader();
    int64_t copied = -1; // -1: no value, every element becomes zero
    if (m_connector && reader)
    {
        switch (reader->GetType(m_connector))
        {
        case kCtMem:
            if (auto mem = reader->GetMem(m_connector, passId); mem && mem->data)
            {
                // The block's bytes taken as 32-bit words.
                const int64_t words = std::max<int32_t>(mem->size, 0) / 4;
                // With m_count 8, a block of 10 bytes gives 2 whole words and so 2 elements, while
                // one of 100 bytes gives 25 words and stops at 8.
                copied = std::min<int64_t>(words, m_count);
                const auto* bytes = static_cast<const uint8_t*>(mem->data);
                for (int64_t i = 0; i < copied; ++i)
                {
                    uint32_t bits;
                    std::memcpy(&bits, bytes + 4 * i, 4);
                    // A float array takes the bits unchanged; the other types read them as a float
                    // and convert, so in an int array a word holding 2.9f becomes 2.
                    if constexpr (std::is_same_v<T, float>)
                        WriteElement(block, i, lane, std::bit_cast<float>(bits));
                    else
                        WriteElement(block, i, lane, FromFloat<T>(std::bit_cast<float>(bits)));
                }
            }
            break;
        case kCtFloatArray:
            if (const std::vector<float>* values = reader->GetFloatArray(m_connector, passId))
            {
                copied = std::min<int64_t>(static_cast<int64_t>(values->size()), m_count);
                for (int64_t i = 0; i < copied; ++i)
                    WriteElement(block, i, lane, FromFloat<T>((*values)[i]));
            }
            break;
        case kCtIntArray:
            if (const std::vector<int32_t>* values = reader->GetIntArray(m_connector, passId))
            {
                copied = std::min<int64_t>(static_cast<int64_t>(values->size()), m_count);
                for (int64_t i = 0; i < copied; ++i)
                    WriteElement(block, i, lane, FromInt<T>((*values)[i]));
            }
            break;
        default:
            break;
        }
    }
    // Elements past the end of a shorter source keep what the block held.
    if (copied < 0)
        for (int32_t i = 0; i < m_count; ++i)
            WriteElement(block, i, lane, T(0));
}

// Only the parameters of the chosen initialisation are written, so Load must read m_init before it
// can know what follows.
template <typename T> void CVarArray<T>::Save(platform::Archive& archive)
{
    archive << static_cast<uint8_t>(m_type) << m_name << m_count << m_offset;
    SaveReferences(archive);
    archive << static_cast<uint8_t>(m_init);
    switch (m_init)
    {
    case kArrayInitLanes:
        for (T lane : m_initLanes)
            archive << lane;
        break;
    case kArrayInitRandom:
        archive << m_randMin << m_randMax;
        break;
    case kArrayInitSource:
        archive << m_sourceInput;
        break;
    default:
        break;
    }
}

// The type byte that Save writes first is not read here, so it must already have been taken from
// the stream.
template <typename T> void CVarArray<T>::Load(platform::Archive& archive, int version)
{
    m_name = archive.ReadString();
    archive >> m_count >> m_offset;
    CheckStoredCount<T>(m_count);
    LoadReferences(archive, version);
    constexpr bool isFloatArray = std::is_same_v<T, float>;
    // Float arrays in streams before version 38 end after the references and keep the
    // initialisation set at construction, which is zero.
    if (isFloatArray && version < 38)
        return;
    m_init = archive.Get<uint8_t>();
    switch (m_init)
    {
    case kArrayInitLanes:
        if (version < 142)
        {
            T value = archive.Get<T>();
            for (T& lane : m_initLanes)
                lane = value;
        }
        else
        {
            for (T& lane : m_initLanes)
                archive >> lane;
        }
        break;
    case kArrayInitRandom:
        archive >> m_randMin >> m_randMax;
        break;
    case kArrayInitSource:
        // Float arrays before version 138 carry no input number, so m_sourceInput keeps its value,
        // -1 in a new object; int and double arrays carry it in all versions.
        if (!isFloatArray || version >= 138)
            archive >> m_sourceInput;
        break;
    default:
        break;
    }
}

template <typename T> CVar* CVarArray<T>::Clone(CCompiledCode* code)
{
    auto* copy = new CVarArray<T>(code, m_name, m_count);
    copy->m_offset = m_offset;
    CopyReferencesTo(copy);
    return copy;
}

// An int array named a with 8 elements and a random range of 0 to 9 gives a[8]=rand(0,9) and a
// line break, then the references.
template <typename T> std::string CVarArray<T>::DumpText() const
{
    std::string text = platform::Format("%s[%d]", m_name.c_str(), m_count);
    switch (m_init)
    {
    case kArrayInitZero:
        text += "=Zero\r\n";
        break;
    case kArrayInitLanes:
        if constexpr (std::is_integral_v<T>)
            text += platform::Format("={%d,%d,%d,%d}\r\n", m_initLanes[0], m_initLanes[1],
                                     m_initLanes[2], m_initLanes[3]);
        else
            text += platform::Format("={%f,%f,%f,%f}\r\n", double(m_initLanes[0]),
                                     double(m_initLanes[1]), double(m_initLanes[2]),
                                     double(m_initLanes[3]));
        break;
    case kArrayInitRandom:
        if constexpr (std::is_integral_v<T>)
            text += platform::Format("=rand(%d,%d)\r\n", m_randMin, m_randMax);
        else
            text += platform::Format("=rand(%f,%f)\r\n", double(m_randMin), double(m_randMax));
        break;
    default:
        break;
    }
    return text + DumpReferences();
}

// The header declares these three instantiations extern, so their code comes from here; another
// element type needs a line in both places and an ArrayType specialisation.
template class CVarArray<float>;
template class CVarArray<int32_t>;
template class CVarArray<double>;
