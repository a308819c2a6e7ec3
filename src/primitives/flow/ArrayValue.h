#pragma once
// An array as the array components keep it: no array, or a growable sequence of one element
// type (Float, Int, String or Point). It knows the element-type codes and their array types,
// the saved form of an array and its text form, and caps the element count so that a set,
// insert or size at a huge number never asks for billions of elements, and an array's bytes
// (its strings' text included) so that an array of strings is bounded as one of numbers is.

#include "graph/ConnectorIn.h"
#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "platform/Numbers.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The most bytes an array's elements and its strings' text take together: those of the most
// points the element cap allows (a string element takes 32 bytes before its text).
constexpr int64_t kMaxArrayBytes = int64_t(1) << 27;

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

// Logs that the component refused an array of count elements and textBytes of text.
void LogArrayRefused(CInst& component, int64_t count, int64_t textBytes);

// Whether an array may grow to the count.
inline bool FitsArrayCap(int64_t count)
{
    return count <= kMaxArrayElements;
}

// The bytes of text a string element holds; 0 for a number or a point.
template <typename E> int64_t ElementTextBytes(const E& element)
{
    if constexpr (std::is_same_v<E, std::string>)
        return int64_t(element.size());
    else
        return 0;
}

// The bytes of text its strings hold; 0 for an array of numbers or points.
template <typename A> int64_t ArrayTextBytes(const A& array)
{
    int64_t bytes = 0;
    if constexpr (std::is_same_v<typename A::value_type, std::string>)
        for (const std::string& element : array)
            bytes += ElementTextBytes(element);
    return bytes;
}

// Whether an array of type A may hold count elements whose strings hold textBytes of text:
// within the element cap and, elements and text together, within kMaxArrayBytes.
template <typename A> bool FitsArrayBytes(int64_t count, int64_t textBytes = 0)
{
    constexpr int64_t kElementBytes = int64_t(sizeof(typename A::value_type));
    return FitsArrayCap(count) && textBytes >= 0 &&
           platform::ProductWithin(kMaxArrayBytes, {count, kElementBytes}) &&
           textBytes <= kMaxArrayBytes - count * kElementBytes;
}

// FitsArrayBytes, with a log line naming the component when the array is refused.
template <typename A> bool AdmitArray(CInst& component, int64_t count, int64_t textBytes = 0)
{
    if (FitsArrayBytes<A>(count, textBytes))
        return true;
    LogArrayRefused(component, count, textBytes);
    return false;
}

// The texts at(i) gives for i below count (a null text is empty), in order, as many as keep the
// array within the element cap and kMaxArrayBytes: strings made by code outside the system (a
// library, a module), whose count alone does not bound them. False when it stopped short.
template <typename At>
bool CopyTextsWithinBytes(int64_t count, const At& at, CInst::StringArray& array)
{
    array.clear();
    // The count is the library's word: the array grows as its texts are admitted.
    array.reserve(size_t(std::clamp<int64_t>(count, 0, 4096)));
    int64_t textBytes = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const char* text = at(i);
        const int64_t length = text != nullptr ? int64_t(std::strlen(text)) : 0;
        if (!FitsArrayBytes<CInst::StringArray>(i + 1, textBytes + length))
            return false;
        array.emplace_back(text != nullptr ? text : "", size_t(length));
        textBytes += length;
    }
    return true;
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
    void Free()
    {
        m_value = std::monostate();
        m_textBytes = 0;
    }
    // No array afterwards; what was held leaves with the answer, to be freed by the caller.
    Holder Take()
    {
        m_textBytes = 0;
        return std::exchange(m_value, std::monostate());
    }
    // The bytes of text the held strings hold, as the changes through this value keep it:
    // Free, Take and MakeEmpty make it 0, LoadBody and Put count it, and a member that changes
    // the strings of Get() adds the difference with AddTextBytes.
    int64_t TextBytes() const { return m_textBytes; }
    void AddTextBytes(int64_t bytes) { m_textBytes += bytes; }
    // The array in place of what is held, which leaves in array; textBytes is its text.
    template <typename A> void Put(A& array, int64_t textBytes)
    {
        MakeEmpty<A>().swap(array);
        m_textBytes = textBytes;
    }
    // The held array of type A, emptied, or a new empty one in place of anything else.
    template <typename A> A& MakeEmpty()
    {
        m_textBytes = 0;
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
    // empty without an array; no longer than the calling thread's text bound (CTextBound).
    std::string Text() const;
    // The element type word, then for a concrete type the count and the elements.
    void Save(platform::Archive& archive, int elementType) const;
    // The count and the elements of the element type, replacing what is held; a count of 0 or
    // less leaves no array. An array beyond the caps (stored by a program without them) is read
    // past and left out, with the owner's log line (LogArrayRefused), so that the rest of the
    // stream loads. A stream that ends before the count is met is corrupted.
    void LoadBody(platform::Archive& archive, int elementType, CInst& owner);

private:
    Holder m_value;
    int64_t m_textBytes = 0;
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
