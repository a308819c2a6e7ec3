#pragma once
// An array as the array components keep it: no array, or a growable sequence of one element
// type (Float, Int, String or Point). It knows the element-type codes and their array types,
// the saved form of an array and its text form, and caps the element count so that a set,
// insert or size at a huge number never asks for billions of elements.

#include "graph/ConnectorIn.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "registry/ConnectorTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform
{
class Archive;
}

// The most elements an array component holds; a request beyond it changes nothing.
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;

// String 1, Float 2, Int 3 and Point 52 give their array types; every other code Template.
int ArrayTypeOfElement(int elementType);
// The inverse; every other code gives Template.
int ElementTypeOfArray(int arrayType);
// The codes a typed connector may take: Float, Int, String, Point, Template; and their arrays.
const std::vector<int>& ElementTypeList();
const std::vector<int>& ArrayTypeList();

// Calls visit with a value of std::type_identity<A>, A the array type of the element type;
// false, without calling it, for any other code.
template <typename Visit> bool VisitArrayType(int elementType, Visit&& visit)
{
    switch (elementType)
    {
    case kCtFloat:
        visit(std::type_identity<CInst::FloatArray>());
        return true;
    case kCtInt:
        visit(std::type_identity<CInst::IntArray>());
        return true;
    case kCtString:
        visit(std::type_identity<CInst::StringArray>());
        return true;
    case kCtPoint:
        visit(std::type_identity<CInst::PointArray>());
        return true;
    default:
        return false;
    }
}

// The array of the input, read with the pass id; null for no input or no array.
template <typename A> A* InputArray(CConnectorIn* input, int32_t passId)
{
    if (input == nullptr)
        return nullptr;
    if constexpr (std::is_same_v<A, CInst::FloatArray>)
        return input->GetFloatArray(passId);
    else if constexpr (std::is_same_v<A, CInst::IntArray>)
        return input->GetIntArray(passId);
    else if constexpr (std::is_same_v<A, CInst::StringArray>)
        return input->GetStringArray(passId);
    else
        return input->GetPointArray(passId);
}

// The single value of the input by the element's getter; zero or empty without an input.
template <typename E> E InputElement(CConnectorIn* input, int32_t passId)
{
    if (input == nullptr)
        return E();
    if constexpr (std::is_same_v<E, float>)
        return input->GetFloat(passId);
    else if constexpr (std::is_same_v<E, int32_t>)
        return input->GetInt(passId);
    else if constexpr (std::is_same_v<E, std::string>)
        return input->GetString(passId);
    else
        return input->GetPoint(passId);
}

// The elements of a saved array, each in its saved form (Int and Float as 32-bit values,
// String as an archive string, Point as x then y), without the count. Reading appends count
// elements; a count the stream does not hold fails at its end, before it is allocated.
void WriteArrayElements(platform::Archive& archive, const CInst::FloatArray& array);
void WriteArrayElements(platform::Archive& archive, const CInst::IntArray& array);
void WriteArrayElements(platform::Archive& archive, const CInst::StringArray& array);
void WriteArrayElements(platform::Archive& archive, const CInst::PointArray& array);
void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::FloatArray& array);
void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::IntArray& array);
void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::StringArray& array);
void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::PointArray& array);

// Whether an array may grow to the count.
inline bool FitsArrayCap(int64_t count)
{
    return count <= kMaxArrayElements;
}

class CArrayValue
{
public:
    // The held alternative's index is the kind: 0 none, 1 Float, 2 Int, 3 String, 4 Point.
    using Holder = std::variant<std::monostate, CInst::FloatArray, CInst::IntArray,
                                CInst::StringArray, CInst::PointArray>;

    bool Exists() const { return m_value.index() != 0; }
    uint32_t GetKind() const { return static_cast<uint32_t>(m_value.index()); }
    size_t Count() const;
    // No array afterwards.
    void Free() { m_value = std::monostate(); }
    // No array afterwards; what was held leaves with the answer, to be freed by the caller.
    Holder Take() { return std::exchange(m_value, std::monostate()); }
    // The held array of type A, emptied, or a new empty one in place of anything else.
    template <typename A> A& MakeEmpty()
    {
        if (A* held = std::get_if<A>(&m_value))
        {
            held->clear();
            return *held;
        }
        return m_value.template emplace<A>();
    }
    // An empty array of the element type; none for Template.
    void MakeEmpty(int elementType);
    // The held array when it has type A; null otherwise.
    template <typename A> A* Get() { return std::get_if<A>(&m_value); }
    template <typename A> const A* Get() const { return std::get_if<A>(&m_value); }

    // Int "%d\r\n", Float "%f\r\n", Point "(%f, %f)\r\n" per element, strings run together;
    // empty without an array.
    std::string Text() const;
    // The element type word, then for a concrete type the count and the elements.
    void Save(platform::Archive& archive, int elementType) const;
    // The count and the elements of the element type, replacing what is held; a count of 0 or
    // less leaves no array. A count beyond the cap is refused as corrupted data.
    void LoadBody(platform::Archive& archive, int elementType);

private:
    Holder m_value;
};

// The calling thread's answer of the array that live() gives under the audio mutex (null for
// none), which its owner changes under that mutex: the audio thread's is the array itself, any
// other thread's a copy of its own in answers, kept until it asks again; a paint's is taken
// only while the mutex is free, else it is the earlier paint's (RequestLock.h).
template <typename A, typename Live>
A* ThreadArrayAnswer(CSynth* engine, CThreadAnswers<CArrayValue>& answers, const Live& live)
{
    const auto copy = [](CArrayValue& mine, const A* array)
    {
        if (array != nullptr)
            mine.MakeEmpty<A>() = *array;
        else
            mine.Free();
    };
    if (IsPaintingFor(engine))
        return answers.Copy(engine, [&](CArrayValue& mine) { copy(mine, live()); })
            ->template Get<A>();
    CRequestLock lock(engine);
    A* array = live();
    if (array == nullptr || engine == nullptr || platform::IsAudioThread())
        return array;
    return answers.Copy(engine, [&](CArrayValue& mine) { copy(mine, array); })->template Get<A>();
}
