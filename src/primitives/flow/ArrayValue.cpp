/*
 * Converts between element and array type codes and gives CArrayValue its counting, text, saving
 * and loading. Count and Text act on whichever alternative is held, while MakeEmpty, Save and
 * LoadBody pick the array type from an element type code through VisitArrayType. Save writes the
 * type word, the count and the elements; LoadBody begins at the count, so its caller has to take
 * the type word from the archive first. The element helpers in the unnamed namespace fix the form
 * of one element, and their read and write sides must stay in step. Code that changes m_value here
 * also keeps m_textBytes matching it.
 */
#include "primitives/flow/ArrayValue.h"

#include "graph/TextBound.h"
#include "platform/Archive.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

int ArrayTypeOfElement(int elementType)
{
    switch (elementType)
    {
    case kCtString:
        return kCtStringArray;
    case kCtFloat:
        return kCtFloatArray;
    case kCtInt:
        return kCtIntArray;
    case kCtPoint:
        return kCtPointArray;
    default:
        return kCtTemplate;
    }
}

// This switch and the one above must stay inverse. A new element type needs a case in both, and in
// VisitArrayType, or its arrays would be taken for Template.
int ElementTypeOfArray(int arrayType)
{
    switch (arrayType)
    {
    case kCtFloatArray:
        return kCtFloat;
    case kCtIntArray:
        return kCtInt;
    case kCtPointArray:
        return kCtPoint;
    case kCtStringArray:
        return kCtString;
    default:
        return kCtTemplate;
    }
}

const std::vector<int>& ElementTypeList()
{
    static const std::vector<int> list = {kCtFloat, kCtInt, kCtString, kCtPoint, kCtTemplate};
    return list;
}

const std::vector<int>& ArrayTypeList()
{
    // Same order as ElementTypeList, so the entry at an index here is the array type of the entry
    // at that index there.
    static const std::vector<int> list = {kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray,
                                          kCtTemplate};
    return list;
}

size_t CArrayValue::Count() const
{
    // The monostate alternative has no size(), so it must be split off at compile time; a plain if
    // would not build.
    return std::visit(
        [](const auto& held) -> size_t
        {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                return 0;
            else
                return held.size();
        },
        m_value);
}

void CArrayValue::MakeEmpty(int elementType)
{
    // For a code without an array type the visit answers false and nothing has been touched yet,
    // so Free drops the held array. Both ways leave the text count at 0.
    if (!VisitArrayType(elementType, [this]<typename A>(std::type_identity<A>) { MakeEmpty<A>(); }))
        Free();
}

namespace
{

void AppendText(std::string& text, float value)
{
    char buffer[64];
    // snprintf returns the length without the terminator, so only a length below the buffer size
    // means the text is whole. 1.5 gives "1.500000" and the line end, 10 characters.
    const int length = std::snprintf(buffer, sizeof buffer, "%f\r\n", double(value));
    if (length < int(sizeof buffer))
        text.append(buffer, length);
    else
    {
        // Floats near the top of the range print more than 40 digits.
        std::string wide(length + 1, '\0');
        // The size passed counts the terminator, while the append below takes only length
        // characters, so no zero byte enters the text.
        std::snprintf(wide.data(), wide.size(), "%f\r\n", double(value));
        text.append(wide.data(), length);
    }
}

void AppendText(std::string& text, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters; with the line end and the terminator
    // that is 14, so 16 always suffice.
    char buffer[16];
    text.append(buffer, std::snprintf(buffer, sizeof buffer, "%d\r\n", value));
}

void AppendText(std::string& text, const std::string& value)
{
    CTextBound::Append(text, value);
}

void AppendText(std::string& text, platform::PointF value)
{
    // Each coordinate is printed by the float overload and loses its last two characters, the line
    // end. The point 1.5, 2 becomes "(1.500000, 2.000000)" and one line end. The subtraction
    // cannot wrap, since a float's text always ends in those two characters.
    std::string x;
    std::string y;
    AppendText(x, value.X);
    AppendText(y, value.Y);
    text += '(';
    text.append(x, 0, x.size() - 2);
    text += ", ";
    text.append(y, 0, y.size() - 2);
    text += ")\r\n";
}

// The string and point overloads win over the template below because a plain function is preferred
// on an equal match. All three must stand above WriteElements, whose lookup would not find them
// later in this namespace.
void WriteElement(platform::Archive& archive, const std::string& value)
{
    archive.WriteString(value);
}

void WriteElement(platform::Archive& archive, platform::PointF value)
{
    archive << value.X << value.Y;
}

template <typename E> void WriteElement(platform::Archive& archive, E value)
{
    archive << value;
}

template <typename E> E ReadElement(platform::Archive& archive)
{
    if constexpr (std::is_same_v<E, std::string>)
        return archive.ReadString();
    else if constexpr (std::is_same_v<E, platform::PointF>)
    {
        // Two statements fix the order x then y, as WriteElement stores them. As arguments of a
        // single call the two reads could run in either order.
        platform::PointF point;
        point.X = archive.Get<float>();
        point.Y = archive.Get<float>();
        return point;
    }
    else
        return archive.Get<E>();
}

template <typename E> void WriteElements(platform::Archive& archive, const std::vector<E>& array)
{
    for (const E& element : array)
        WriteElement(archive, element);
}

// Appends to what the array already holds. At most 4096 places are reserved ahead, so a count of
// 1,000,000 takes more memory only as elements really arrive; a count of zero or less reads
// nothing.
template <typename E>
void ReadElements(platform::Archive& archive, int64_t count, std::vector<E>& array)
{
    // A damaged count fails at the end of the stream, before it is met.
    array.reserve(array.size() + size_t(std::min<int64_t>(std::max<int64_t>(count, 0), 4096)));
    for (int64_t index = 0; index < count; ++index)
        array.push_back(ReadElement<E>(archive));
}

} // namespace

std::string CArrayValue::Text() const
{
    std::string text;
    std::visit(
        [&text](const auto& held)
        {
            if constexpr (!std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                for (const auto& element : held)
                {
                    AppendText(text, element);
                    // Tested after each element, so a huge array stops being formatted as soon as
                    // the bound is met instead of being printed whole first.
                    if (!CTextBound::Fit(text))
                        break;
                }
        },
        m_value);
    return text;
}

void CArrayValue::Save(platform::Archive& archive, int elementType) const
{
    // Written for Template too, where it is the whole saved form: the visit below then does
    // nothing and no count follows.
    archive << int32_t(elementType);
    VisitArrayType(elementType,
                   [&]<typename A>(std::type_identity<A>)
                   {
                       // Null when nothing is held or the held array has another type. Saving as
                       // Float while an Int array is held writes the Float code and a count of 0,
                       // which LoadBody reads back as no array.
                       const A* held = Get<A>();
                       archive << int32_t(held != nullptr ? held->size() : 0);
                       if (held != nullptr)
                           WriteArrayElements(archive, *held);
                   });
}

void CArrayValue::LoadBody(platform::Archive& archive, int elementType, CInst& owner)
{
    // Done first, so that every early return and every failed read below leaves no array and a
    // text count of 0.
    Free();
    int64_t refusedCount = 0;
    int64_t refusedText = 0;
    VisitArrayType(elementType,
                   [&]<typename A>(std::type_identity<A>)
                   {
                       using E = typename A::value_type;
                       const int32_t count = archive.Get<int32_t>();
                       if (count <= 0)
                           return;
                       // Every element takes a byte at least: a damaged count fails before it is
                       // read.
                       archive.CheckCount(uint64_t(count),
                                          std::is_same_v<E, std::string> ? 1 : sizeof(E));
                       // Tests the elements alone, before anything is stored. With strings of 32
                       // bytes the limit is 2^27 / 32 = 4,194,304 elements, well under the element
                       // cap of 2^24.
                       if (!FitsArrayBytes<A>(count))
                       {
                           // Read past one element at a time, holding none.
                           refusedCount = count;
                           // The elements must still be consumed, or the next reader of the
                           // archive would start in the middle of this array. Their text is summed
                           // for the log line.
                           for (int32_t index = 0; index < count; ++index)
                               refusedText += ElementTextBytes(ReadElement<E>(archive));
                           return;
                       }
                       A array;
                       ReadArrayElements(archive, count, array);
                       const int64_t textBytes = ArrayTextBytes(array);
                       // The text size is known only after reading, so strings need this second
                       // test. A refused array is dropped with the local variable, and the archive
                       // already stands past it.
                       if (!FitsArrayBytes<A>(count, textBytes))
                       {
                           refusedCount = count;
                           refusedText = textBytes;
                           return;
                       }
                       // The array and its text count are set together, and only once both limits
                       // are met.
                       m_value = std::move(array);
                       m_textBytes = textBytes;
                   });
    // A count of zero or less returned earlier, so a positive refusedCount can only mean a
    // refusal.
    if (refusedCount > 0)
        LogArrayRefused(owner, refusedCount, refusedText);
}

void LogArrayRefused(CInst& component, int64_t count, int64_t textBytes)
{
    platform::LogF("%s (type %d): an array of %lld elements and %lld bytes of text passes the "
                   "%lld elements or %lld bytes an array holds; it is refused",
                   component.GetName().c_str(), int(component.GetTypeId()),
                   static_cast<long long>(count), static_cast<long long>(textBytes),
                   static_cast<long long>(kMaxArrayElements),
                   static_cast<long long>(kMaxArrayBytes));
}

// These typed overloads, and the reading ones below, are the way in for other code, as the element
// templates are local to this file.
void WriteArrayElements(platform::Archive& archive, const CInst::FloatArray& array)
{
    WriteElements(archive, array);
}

void WriteArrayElements(platform::Archive& archive, const CInst::IntArray& array)
{
    WriteElements(archive, array);
}

void WriteArrayElements(platform::Archive& archive, const CInst::StringArray& array)
{
    WriteElements(archive, array);
}

void WriteArrayElements(platform::Archive& archive, const CInst::PointArray& array)
{
    WriteElements(archive, array);
}

void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::FloatArray& array)
{
    ReadElements(archive, count, array);
}

void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::IntArray& array)
{
    ReadElements(archive, count, array);
}

void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::StringArray& array)
{
    ReadElements(archive, count, array);
}

void ReadArrayElements(platform::Archive& archive, int64_t count, CInst::PointArray& array)
{
    ReadElements(archive, count, array);
}
