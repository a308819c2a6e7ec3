#include "graph/InstAllMaths3.h"

#include "graph/ConnectorIn.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

namespace
{

// An input as the array requests see it: an array of the element type, or one scalar that
// stands at every position.
template <typename T> struct ArrayOperand
{
    bool isArray = false;
    // The elements converted from the input's, or none while the input's own are read.
    std::vector<T> elements;
    const std::vector<T>* own = nullptr;
    T scalar{};

    // The input's array of the element type itself, read where it is instead of copied.
    void Read(const std::vector<T>* values)
    {
        isArray = true;
        own = values;
    }
    const std::vector<T>& Elements() const { return own != nullptr ? *own : elements; }
    size_t Length() const { return isArray ? Elements().size() : 0; }
    // The operand at the position and whether it is present: past the end of an array it is
    // the empty value and absent.
    std::pair<const T&, bool> At(size_t position) const
    {
        if (!isArray)
            return {scalar, true};
        const std::vector<T>& values = Elements();
        if (position < values.size())
            return {values[position], true};
        return {kEmpty, false};
    }

    static inline const T kEmpty{};
};

template <typename Result, typename First, typename Second, typename Compute>
std::vector<Result> CombineOperands(const ArrayOperand<First>& first,
                                    const ArrayOperand<Second>& second, Compute compute)
{
    const size_t length = std::max(first.Length(), second.Length());
    std::vector<Result> result;
    result.reserve(length);
    for (size_t position = 0; position < length; ++position)
    {
        auto [a, hasA] = first.At(position);
        auto [b, hasB] = second.At(position);
        result.push_back(compute(a, b, hasA, hasB));
    }
    return result;
}

bool IsNumberType(int type)
{
    return type == kCtFloat || type == kCtInt || type == kCtBoolean;
}

bool IsIntegerType(int type)
{
    return type == kCtInt || type == kCtBoolean;
}

// A float array element as an integer: nudged away from zero by 0.00001 before truncation, so
// that 2.99999 gives 3.
int32_t FloatElementToInt(float value)
{
    constexpr float kNudge = 0.00001f;
    return TruncateToInt32(value < 0.0f ? value - kNudge : value + kNudge);
}

// An element of a numeric array request made from an element of a Float or Int array input:
// a point takes the value as both coordinates; an integer takes a float nudged as above.
template <typename Element, typename Value> Element ConvertElement(Value value)
{
    if constexpr (std::is_same_v<Element, Value>)
        return value;
    else if constexpr (std::is_same_v<Element, platform::PointF>)
        return {static_cast<float>(value), static_cast<float>(value)};
    else if constexpr (std::is_same_v<Element, int32_t>)
        return FloatElementToInt(value);
    else
        return static_cast<Element>(value);
}

// An array operand from an input's array; empty when the input gives none.
template <typename Element, typename Value>
ArrayOperand<Element> ArrayFrom(const std::vector<Value>* values)
{
    ArrayOperand<Element> result;
    result.isArray = true;
    if constexpr (std::is_same_v<Element, Value>)
        result.own = values;
    else if (values != nullptr)
    {
        result.elements.reserve(values->size());
        for (const Value& value : *values)
            result.elements.push_back(ConvertElement<Element>(value));
    }
    return result;
}

} // namespace

CInstAllMaths3::CInstAllMaths3(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(typeCode, parent, position)
{
}

CInstAllMaths3::~CInstAllMaths3() = default;

bool CInstAllMaths3::CanChangeInputType(int)
{
    return true;
}

int CInstAllMaths3::InputType(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetType() : 0;
}

int32_t CInstAllMaths3::BooleanAsInt(bool value) const
{
    if (!value)
        return 0;
    return m_trueIsAllBits ? -1 : 1;
}

int32_t CInstAllMaths3::ReadInt(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return 0;
    if (input->GetType() == kCtBoolean)
        return BooleanAsInt(input->GetBoolean(passId));
    return input->GetInt(passId);
}

float CInstAllMaths3::ReadFloat(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return 0.0f;
    if (input->GetType() != kCtBoolean)
        return input->GetFloat(passId);
    if (!input->GetBoolean(passId))
        return 0.0f;
    // All 32 bits set: the and component combines bit patterns, so a true masks nothing away.
    return m_trueIsAllBits ? std::bit_cast<float>(0xFFFFFFFFu) : 1.0f;
}

platform::PointF CInstAllMaths3::ReadPoint(int index, int32_t passId)
{
    const int type = InputType(index);
    if (type == kCtPoint)
        return GetInput(index)->GetPoint(passId);
    if (IsNumberType(type))
    {
        float value = ReadFloat(index, passId);
        return {value, value};
    }
    return {};
}

std::string CInstAllMaths3::ReadString(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetString(passId) : std::string();
}

void CInstAllMaths3::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

// Scalars, computed on every request
// ---------------------------------------------------------------

bool CInstAllMaths3::R2L_GetBoolean(int32_t passId, int index)
{
    if (!Serves(index, kCtBoolean))
        return CInstAllBase::R2L_GetBoolean(passId, index);
    CConnectorIn* first = GetInput(0);
    CConnectorIn* second = GetInput(1);
    bool a = first != nullptr && first->GetBoolean(passId);
    bool b = second != nullptr && second->GetBoolean(passId);
    PrepareCompute();
    return ComputeBoolean(a, b, true, true);
}

int32_t CInstAllMaths3::R2L_GetInt(int32_t passId, int index)
{
    if (!Serves(index, kCtInt))
        return CInstAllBase::R2L_GetInt(passId, index);
    int32_t a = ReadInt(0, passId);
    int32_t b = ReadInt(1, passId);
    PrepareCompute();
    return ComputeInt(a, b, true, true);
}

float CInstAllMaths3::R2L_GetFloat(int32_t passId, int index)
{
    if (!Serves(index, kCtFloat))
        return CInstAllBase::R2L_GetFloat(passId, index);
    float a = ReadFloat(0, passId);
    float b = ReadFloat(1, passId);
    PrepareCompute();
    return ComputeFloat(a, b, true, true);
}

std::string CInstAllMaths3::R2L_GetString(int32_t passId, int index)
{
    if (!Serves(index, kCtString))
        return CInstAllBase::R2L_GetString(passId, index);
    PrepareCompute();
    const bool firstIsNumber = IsIntegerType(InputType(0));
    if (!firstIsNumber && !IsIntegerType(InputType(1)))
    {
        std::string a = ReadString(0, passId);
        std::string b = ReadString(1, passId);
        return ComputeString(a, b, true, true);
    }
    const int numberInput = firstIsNumber ? 0 : 1;
    int32_t number = ReadInt(numberInput, passId);
    std::string text = ReadString(1 - numberInput, passId);
    return ComputeIntString(number, text, true, true);
}

platform::PointF CInstAllMaths3::R2L_GetPoint(int32_t passId, int index)
{
    if (!Serves(index, kCtPoint))
        return CInstAllBase::R2L_GetPoint(passId, index);
    platform::PointF a = ReadPoint(0, passId);
    platform::PointF b = ReadPoint(1, passId);
    PrepareCompute();
    return ComputePoint(a, b, true, true);
}

// Cached results ---------------------------------------------------------------------------------

platform::RectF* CInstAllMaths3::R2L_GetArea(int32_t passId, int index)
{
    if (!Serves(index, kCtArea))
        return CInstAllBase::R2L_GetArea(passId, index);
    CRequestCache::Scope cache(m_cache, *this);
    if (platform::RectF* cached = cache->Find<platform::RectF>(passId))
        return cached;
    cache->BeginPass(passId);
    const int areaInput = InputType(0) == kCtArea ? 0 : 1;
    const int operandInput = 1 - areaInput;
    platform::RectF* areaValue =
        GetInput(areaInput) != nullptr ? GetInput(areaInput)->GetArea(passId) : nullptr;
    platform::RectF area = areaValue != nullptr ? *areaValue : platform::RectF();
    PrepareCompute();
    platform::RectF result = InputType(operandInput) == kCtPoint
                                 ? ComputeAreaPoint(area, ReadPoint(operandInput, passId))
                                 : ComputeAreaFloat(area, ReadFloat(operandInput, passId));
    return &cache->Store(result);
}

template <typename Element> Element CInstAllMaths3::ReadScalar(int index, int32_t passId)
{
    if constexpr (std::is_same_v<Element, platform::PointF>)
        return ReadPoint(index, passId);
    else if (!IsNumberType(InputType(index)))
        return Element{};
    else if constexpr (std::is_same_v<Element, float>)
        return ReadFloat(index, passId);
    else
        return ReadInt(index, passId);
}

template <typename Element, typename Compute>
std::vector<Element>* CInstAllMaths3::CombineNumberArrays(int32_t passId, Compute compute)
{
    using Array = std::vector<Element>;
    CRequestCache::Scope cache(m_cache, *this);
    if (Array* cached = cache->Find<Array>(passId))
        return cached;
    cache->BeginPass(passId);
    PrepareCompute();
    auto operand = [&](int input)
    {
        switch (InputType(input))
        {
        case kCtFloatArray:
            return ArrayFrom<Element>(GetInput(input)->GetFloatArray(passId));
        case kCtIntArray:
            return ArrayFrom<Element>(GetInput(input)->GetIntArray(passId));
        case kCtPointArray:
            if constexpr (std::is_same_v<Element, platform::PointF>)
                return ArrayFrom<Element>(GetInput(input)->GetPointArray(passId));
            break;
        default:
            break;
        }
        ArrayOperand<Element> scalar;
        scalar.scalar = ReadScalar<Element>(input, passId);
        return scalar;
    };
    ArrayOperand<Element> first = operand(0);
    ArrayOperand<Element> second = operand(1);
    return &cache->Store(CombineOperands<Element>(first, second, compute));
}

CInst::FloatArray* CInstAllMaths3::R2L_GetFloatArray(int32_t passId, int index)
{
    if (!Serves(index, kCtFloatArray))
        return CInstAllBase::R2L_GetFloatArray(passId, index);
    return CombineNumberArrays<float>(passId, [this](float a, float b, bool hasA, bool hasB)
                                      { return ComputeFloat(a, b, hasA, hasB); });
}

CInst::IntArray* CInstAllMaths3::R2L_GetIntArray(int32_t passId, int index)
{
    if (!Serves(index, kCtIntArray))
        return CInstAllBase::R2L_GetIntArray(passId, index);
    return CombineNumberArrays<int32_t>(passId, [this](int32_t a, int32_t b, bool hasA, bool hasB)
                                        { return ComputeInt(a, b, hasA, hasB); });
}

CInst::PointArray* CInstAllMaths3::R2L_GetPointArray(int32_t passId, int index)
{
    if (!Serves(index, kCtPointArray))
        return CInstAllBase::R2L_GetPointArray(passId, index);
    return CombineNumberArrays<platform::PointF>(
        passId, [this](platform::PointF a, platform::PointF b, bool hasA, bool hasB)
        { return ComputePoint(a, b, hasA, hasB); });
}

CInst::StringArray* CInstAllMaths3::R2L_GetStringArray(int32_t passId, int index)
{
    if (!Serves(index, kCtStringArray))
        return CInstAllBase::R2L_GetStringArray(passId, index);
    CRequestCache::Scope cache(m_cache, *this);
    if (StringArray* cached = cache->Find<StringArray>(passId))
        return cached;
    cache->BeginPass(passId);
    PrepareCompute();
    auto isIntegerInput = [&](int input)
    {
        int type = InputType(input);
        return IsIntegerType(type) || type == kCtIntArray;
    };
    // A string input: a StringArray input's strings (none when it gives no array), a String
    // input as a scalar, the empty string for any other.
    auto textOperand = [&](int input)
    {
        ArrayOperand<std::string> result;
        CConnectorIn* connector = GetInput(input);
        const int type = InputType(input);
        if (type == kCtStringArray)
            result.Read(connector->GetStringArray(passId));
        else if (type == kCtString)
        {
            result.scalar = connector->GetString(passId);
        }
        return result;
    };
    if (!isIntegerInput(0) && !isIntegerInput(1))
    {
        ArrayOperand<std::string> first = textOperand(0);
        ArrayOperand<std::string> second = textOperand(1);
        return &cache->Store(CombineOperands<std::string>(
            first, second,
            [this](const std::string& a, const std::string& b, bool hasA, bool hasB)
            { return ComputeString(a, b, hasA, hasB); }));
    }
    // Beside an integer input each input counts by its type, as in the other array requests: an
    // Int or Boolean input is one integer for every element and a String input one string,
    // while an IntArray or StringArray input gives its elements (a scalar 0 or empty string
    // when it gives none). So And of a StringArray with true keeps every element, as it does
    // for every other array; a link asked for its array would answer an Int, a Boolean or a
    // String as a one-element array, and every element after the first would meet an absent
    // operand.
    const int numberInput = isIntegerInput(0) ? 0 : 1;
    const int textInput = 1 - numberInput;
    ArrayOperand<int32_t> numbers;
    if (IsIntegerType(InputType(numberInput)))
        numbers.scalar = ReadInt(numberInput, passId);
    else if (IntArray* values = GetInput(numberInput)->GetIntArray(passId))
        numbers.Read(values);
    ArrayOperand<std::string> texts;
    CConnectorIn* textConnector = GetInput(textInput);
    const int textType = textConnector != nullptr ? InputType(textInput) : kCtNone;
    if (textType == kCtString)
        texts.scalar = textConnector->GetString(passId);
    else if (StringArray* values =
                 textType == kCtStringArray ? textConnector->GetStringArray(passId) : nullptr)
        texts.Read(values);
    return &cache->Store(CombineOperands<std::string>(
        numbers, texts,
        [this](int32_t number, const std::string& text, bool hasNumber, bool hasText)
        { return ComputeIntString(number, text, hasNumber, hasText); }));
}

// Compute operations -----------------------------------------------------------------------------

void CInstAllMaths3::PrepareCompute() {}

std::string CInstAllMaths3::ComputeIntString(int32_t, const std::string&, bool, bool)
{
    return {};
}

std::string CInstAllMaths3::ComputeString(const std::string&, const std::string&, bool, bool)
{
    return {};
}

float CInstAllMaths3::ComputeFloat(float, float, bool, bool)
{
    return 0.0f;
}

bool CInstAllMaths3::ComputeBoolean(bool first, bool second, bool a, bool b)
{
    return ComputeInt(BooleanAsInt(first), BooleanAsInt(second), a, b) != 0;
}

int32_t CInstAllMaths3::ComputeInt(int32_t first, int32_t second, bool a, bool b)
{
    return TruncateToInt32(
        ComputeFloat(static_cast<float>(first), static_cast<float>(second), a, b));
}

platform::PointF CInstAllMaths3::ComputePoint(platform::PointF first, platform::PointF second,
                                              bool a, bool b)
{
    return {ComputeFloat(first.X, second.X, a, b), ComputeFloat(first.Y, second.Y, a, b)};
}

platform::RectF CInstAllMaths3::ComputeAreaPoint(const platform::RectF& area,
                                                 platform::PointF point)
{
    return {ComputeFloat(area.X, point.X, true, true), ComputeFloat(area.Y, point.Y, true, true),
            ComputeFloat(area.Width, point.X, true, true),
            ComputeFloat(area.Height, point.Y, true, true)};
}

platform::RectF CInstAllMaths3::ComputeAreaFloat(const platform::RectF& area, float value)
{
    return {ComputeFloat(area.X, value, true, true), ComputeFloat(area.Y, value, true, true),
            ComputeFloat(area.Width, value, true, true),
            ComputeFloat(area.Height, value, true, true)};
}
