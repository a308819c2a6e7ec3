// Every row of every maths component's type table: the inputs linked with sample values of
// the row's types, the component settles on the row, and its output's value equals a
// reference computed here from the member's rule and the frame's rules for operands,
// broadcasting and missing elements.

#include "MathsBench.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

using PointF = platform::PointF;
using RectF = platform::RectF;

// The sample value of a type at an input.
Value Sample(int type, int input)
{
    // The two inputs get different values so that a swapped operand shows up in rules where order
    // matters, such as subtraction or power.
    const bool first = input == 0;
    switch (type)
    {
    case kCtFloat:
        return F(first ? 0.5f : -2.25f);
    case kCtInt:
        return I(first ? 13 : -5);
    case kCtBoolean:
        return B(first);
    case kCtString:
        return S(first ? "ab" : "cd");
    case kCtPoint:
        return first ? P(1.5f, -4) : P(3, 0.5f);
    case kCtArea:
        return first ? A(1, 2, 10, 20) : A(-1, 3, 4, 5);
    // The arrays of the first input are longer than those of the second (3 against 2 or 1), so an
    // array pair always runs into a missing element on the second side.
    case kCtFloatArray:
        return FA(first ? CInst::FloatArray{0.25f, -2, 8} : CInst::FloatArray{0.5f, 4});
    // The 0 in the second array makes the integer members divide by zero at element 1.
    case kCtIntArray:
        return IA(first ? CInst::IntArray{7, -9, 2} : CInst::IntArray{3, 0});
    case kCtPointArray:
        return PA(first ? CInst::PointArray{{1, 2}, {3, -4}, {5, 6}}
                        : CInst::PointArray{{0.5f, 0}});
    case kCtStringArray:
        return SA(first ? CInst::StringArray{"x", "y", "z"} : CInst::StringArray{"1"});
    default:
        return {};
    }
}

// Keeps the low 32 bits, so a 64-bit intermediate ends up where 32-bit arithmetic would wrap:
// 2147483648 becomes -2147483648.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Casting a NaN or an out-of-range float to an integer is undefined in C++, so those cases are
// caught first and give INT32_MIN. The bounds differ because -2147483648 fits and 2147483648 does
// not. In range the fraction is dropped: -2.25 gives -2.
int32_t Truncated(float value)
{
    return std::isnan(value) || value >= 2147483648.0f || value < -2147483648.0f
               ? INT32_MIN
               : static_cast<int32_t>(value);
}

// Scales about the centre: each edge moves by half of the size that is lost. The area {1, 2, 10,
// 20} scaled by 0.5 becomes {3.5, 7, 5, 10}.
RectF Scaled(const RectF& a, float v)
{
    return {a.X + a.Width * (1 - v) * 0.5f, a.Y + a.Height * (1 - v) * 0.5f, a.Width * v,
            a.Height * v};
}

// A two-input member's rules; a missing one takes the frame's default.
struct Rule2
{
    int typeId;
    // The two flags tell whether each operand exists. They are false only for an element past the
    // end of the shorter array, whose value is then zero.
    std::function<float(float, float, bool, bool)> f;
    std::function<int32_t(int32_t, int32_t, bool, bool)> i;
    std::function<bool(bool, bool)> b;
    std::function<std::string(const std::string&, const std::string&)> s;
    // Combines a number with a text. The number comes first whichever input it is linked to.
    std::function<std::string(int32_t, const std::string&)> numberText;
    std::function<RectF(const RectF&, PointF)> areaPoint;
    std::function<RectF(const RectF&, float)> areaScalar;
    // Makes true read as a value with all bits set instead of 1, so that a bitwise and with true
    // returns the other operand unchanged.
    bool trueIsAllBits = false;

    // Without an integer rule the operands go through the float rule and back, with float's
    // precision. For 675 with 13 and -5, the power -1220703125 is rounded to the nearest float,
    // and the result is -1220703104. A rule must therefore set i or f.
    int32_t Int(int32_t x, int32_t y, bool hx, bool hy) const
    {
        return i ? i(x, y, hx, hy) : Truncated(f(float(x), float(y), hx, hy));
    }
    PointF Point(PointF x, PointF y, bool hx, bool hy) const
    {
        return {f(x.X, y.X, hx, hy), f(x.Y, y.Y, hx, hy)};
    }
};

// The frame's reading of an input as an operand of each kind.
struct Operands
{
    const Rule2& rule;

    // Types other than Boolean, Float and Int read as 0. With trueIsAllBits the result for true is
    // a bit pattern rather than a usable number, and only the bitwise rule may take it.
    float AsFloat(const Value& v) const
    {
        if (v.type == kCtBoolean)
            return v.b ? (rule.trueIsAllBits ? std::bit_cast<float>(0xFFFFFFFFu) : 1.0f) : 0.0f;
        return v.type == kCtFloat ? v.f : v.type == kCtInt ? float(v.i) : 0.0f;
    }
    int32_t AsInt(const Value& v) const
    {
        if (v.type == kCtBoolean)
            return v.b ? (rule.trueIsAllBits ? -1 : 1) : 0;
        return v.type == kCtInt ? v.i : 0;
    }
    // A scalar stands for both coordinates: 0.5 is read as {0.5, 0.5}.
    PointF AsPoint(const Value& v) const
    {
        return v.type == kCtPoint ? v.p : PointF{AsFloat(v), AsFloat(v)};
    }
};

// Element i of an array operand, or its scalar; present is false past the end of an array.
template <typename T> struct Operand
{
    bool isArray = false;
    std::vector<T> elements;
    T scalar{};
    // A scalar counts as length 0, so it never lengthens a result: a scalar paired with an empty
    // array gives an empty array.
    size_t Length() const { return isArray ? elements.size() : 0; }
    // A scalar is present at every index, which is how it is broadcast over the other operand's
    // elements.
    T At(size_t i, bool& present) const
    {
        present = !isArray || i < elements.size();
        return !isArray ? scalar : present ? elements[i] : T{};
    }
};

// The result is as long as the longer array. For an add, {0.25, -2, 8} and {0.5, 4} give {0.75, 2,
// 8}: the missing third element arrives as 0 with its flag false, and the rule decides what to
// make of it.
template <typename T, typename Combine>
std::vector<T> ElementWise(const Operand<T>& x, const Operand<T>& y, Combine combine)
{
    std::vector<T> result;
    for (size_t i = 0; i < std::max(x.Length(), y.Length()); ++i)
    {
        bool hx = false;
        bool hy = false;
        T a = x.At(i, hx);
        T b = y.At(i, hy);
        result.push_back(combine(a, b, hx, hy));
    }
    return result;
}

bool IsIntegerSide(int type)
{
    return type == kCtInt || type == kCtBoolean || type == kCtIntArray;
}

// Works from the row's output type, which decides how both inputs are read. Calling an unset
// std::function throws, so a row that needs a rule the member lacks ends the test with an error
// instead of being skipped.
Value Reference(const Rule2& rule, const Value& x, const Value& y, int outputType)
{
    const Operands read{rule};
    Value result;
    result.type = outputType;
    switch (outputType)
    {
    case kCtFloat:
        result.f = rule.f(read.AsFloat(x), read.AsFloat(y), true, true);
        break;
    case kCtInt:
        result.i = rule.Int(read.AsInt(x), read.AsInt(y), true, true);
        break;
    case kCtBoolean:
        // Without a Boolean rule the operands are combined as integers, and any result other than
        // 0 is true.
        result.b = rule.b ? rule.b(x.b, y.b) : rule.Int(read.AsInt(x), read.AsInt(y), 1, 1) != 0;
        break;
    case kCtString:
        if (IsIntegerSide(x.type))
            result.s = rule.numberText(read.AsInt(x), y.s);
        else if (IsIntegerSide(y.type))
            result.s = rule.numberText(read.AsInt(y), x.s);
        else
            result.s = rule.s(x.s, y.s);
        break;
    case kCtPoint:
        result.p = rule.Point(read.AsPoint(x), read.AsPoint(y), true, true);
        break;
    case kCtArea:
    {
        // The area is taken as the first operand whichever input it is linked to, so a subtraction
        // with the area second is still worked out as area minus the other value.
        const Value& area = x.type == kCtArea ? x : y;
        const Value& other = x.type == kCtArea ? y : x;
        const RectF& r = area.a;
        // With no area rule of its own, a member applies its float rule per field: the point's X
        // goes with X and Width, its Y with Y and Height.
        if (other.type == kCtPoint)
            result.a =
                rule.areaPoint
                    ? rule.areaPoint(r, other.p)
                    : RectF{rule.f(r.X, other.p.X, 1, 1), rule.f(r.Y, other.p.Y, 1, 1),
                            rule.f(r.Width, other.p.X, 1, 1), rule.f(r.Height, other.p.Y, 1, 1)};
        else
        {
            const float v = read.AsFloat(other);
            result.a = rule.areaScalar ? rule.areaScalar(r, v)
                                       : RectF{rule.f(r.X, v, 1, 1), rule.f(r.Y, v, 1, 1),
                                               rule.f(r.Width, v, 1, 1), rule.f(r.Height, v, 1, 1)};
        }
        break;
    }
    case kCtFloatArray:
    {
        auto operand = [&](const Value& v)
        {
            Operand<float> o;
            // An IntArray is widened to floats here. In the IntArray case below only an IntArray
            // counts as an array, and other types are read as a scalar.
            o.isArray = v.type == kCtFloatArray || v.type == kCtIntArray;
            o.elements = v.type == kCtIntArray ? CInst::FloatArray(v.ia.begin(), v.ia.end()) : v.fa;
            o.scalar = read.AsFloat(v);
            return o;
        };
        result.fa = ElementWise(operand(x), operand(y), rule.f);
        break;
    }
    case kCtIntArray:
    {
        auto operand = [&](const Value& v)
        {
            Operand<int32_t> o;
            o.isArray = v.type == kCtIntArray;
            o.elements = v.ia;
            o.scalar = read.AsInt(v);
            return o;
        };
        result.ia = ElementWise(operand(x), operand(y),
                                [&](int32_t a, int32_t b, bool ha, bool hb)
                                { return rule.Int(a, b, ha, hb); });
        break;
    }
    case kCtPointArray:
    {
        auto operand = [&](const Value& v)
        {
            Operand<PointF> o;
            // Float and integer arrays become points with equal coordinates. Appending from all
            // three lists works as long as a Value fills only the list of its own type.
            o.isArray = v.type == kCtPointArray || v.type == kCtFloatArray || v.type == kCtIntArray;
            o.elements = v.pa;
            for (float e : v.fa)
                o.elements.push_back({e, e});
            for (int32_t e : v.ia)
                o.elements.push_back({float(e), float(e)});
            o.scalar = read.AsPoint(v);
            return o;
        };
        result.pa = ElementWise(operand(x), operand(y),
                                [&](PointF a, PointF b, bool ha, bool hb)
                                { return rule.Point(a, b, ha, hb); });
        break;
    }
    case kCtStringArray:
    {
        auto texts = [](const Value& v)
        {
            Operand<std::string> o;
            o.isArray = v.type == kCtStringArray;
            o.elements = v.sa;
            o.scalar = v.s;
            return o;
        };
        // Two texts combine directly. From here on one side is a number, which is sorted out
        // before the elements are paired.
        if (!IsIntegerSide(x.type) && !IsIntegerSide(y.type))
        {
            result.sa = ElementWise(texts(x), texts(y),
                                    [&](const std::string& a, const std::string& b, bool, bool)
                                    { return rule.s(a, b); });
            break;
        }
        const Value& number = IsIntegerSide(x.type) ? x : y;
        const Value& text = IsIntegerSide(x.type) ? y : x;
        Operand<std::string> numbers;
        numbers.isArray = number.type == kCtIntArray;
        // ElementWise needs both operands to have the same element type, so the numbers travel as
        // text and are parsed again in the combining function.
        for (int32_t n : number.ia)
            numbers.elements.push_back(std::to_string(n));
        numbers.scalar = std::to_string(read.AsInt(number));
        // A missing number counts as 0. With the rule for 676, the texts {"x", "y", "z"} and the
        // numbers {3, 0} give {"x", "", ""}: 3 keeps its text, 0 clears it, and so does the
        // missing third number.
        result.sa = ElementWise(numbers, texts(text),
                                [&](const std::string& n, const std::string& t, bool hn, bool)
                                { return rule.numberText(hn ? std::stoi(n) : 0, t); });
        break;
    }
    default:
        break;
    }
    return result;
}

// A missing operand loses to the present one instead of taking part as 0. Equal values return the
// first.
template <typename T> T Larger(T a, T b, bool ha, bool hb)
{
    return !ha ? b : !hb ? a : b > a ? b : a;
}

// The flags matter for {7, -9, 2} and {3, 0}: the result is {3, -9, 2}, while a missing element
// compared as 0 would turn the last value into 0.
template <typename T> T Smaller(T a, T b, bool ha, bool hb)
{
    return !ha ? b : !hb ? a : a > b ? b : a;
}

std::vector<Rule2> TwoInputRules()
{
    auto add = [](float a, float b, bool, bool) { return a + b; };
    auto multiply = [](float a, float b, bool, bool) { return a * b; };
    std::vector<Rule2> rules(15);
    rules[0].typeId = 1042;
    rules[0].f = add;
    // The sum is formed in 64 bits because signed 32-bit overflow is undefined in C++; Wrap then
    // reduces it.
    rules[0].i = [](int32_t a, int32_t b, bool, bool) { return Wrap(int64_t(a) + b); };
    rules[0].s = [](const std::string& a, const std::string& b) { return a + b; };
    rules[0].areaPoint = [](const RectF& r, PointF p) {
        return RectF{r.X + p.X, r.Y + p.Y, r.Width, r.Height};
    };
    // Adding a scalar moves every edge outwards by it, and a negative one moves them inwards: {1,
    // 2, 10, 20} with -2.25 gives {3.25, 4.25, 5.5, 15.5}.
    rules[0].areaScalar = [](const RectF& r, float v) {
        return RectF{r.X - v, r.Y - v, r.Width + 2 * v, r.Height + 2 * v};
    };
    rules[1].typeId = 1043;
    rules[1].f = [](float a, float b, bool, bool) { return a - b; };
    rules[1].i = [](int32_t a, int32_t b, bool, bool) { return Wrap(int64_t(a) - b); };
    rules[1].areaPoint = [](const RectF& r, PointF p) {
        return RectF{r.X - p.X, r.Y - p.Y, r.Width, r.Height};
    };
    rules[1].areaScalar = [](const RectF& r, float v) {
        return RectF{r.X + v, r.Y + v, r.Width - 2 * v, r.Height - 2 * v};
    };
    rules[2].typeId = 1044;
    rules[2].f = multiply;
    rules[2].i = [](int32_t a, int32_t b, bool, bool) { return Wrap(int64_t(a) * b); };
    rules[2].areaScalar = Scaled;
    rules[3].typeId = 1045;
    // Division by zero gives positive infinity whatever the sign of the dividend, and for 0 / 0
    // too, unlike plain float division.
    rules[3].f = [](float a, float b, bool, bool) { return b == 0 ? kInfinity : a / b; };
    // An integer division by zero gives 0. The 64-bit dividend covers INT32_MIN / -1, whose
    // quotient does not fit in 32 bits and wraps back to INT32_MIN.
    rules[3].i = [](int32_t a, int32_t b, bool, bool) { return b == 0 ? 0 : Wrap(int64_t(a) / b); };
    // Dividing scales by the reciprocal. A divisor of 0 shrinks the area to nothing at its centre.
    rules[3].areaScalar = [](const RectF& r, float v) { return Scaled(r, v == 0 ? 0.0f : 1 / v); };
    rules[4].typeId = 1170;
    // The remainder takes the sign of the first operand, and a divisor of 0 gives 0: 13 and -5
    // leave 3.
    rules[4].f = [](float a, float b, bool, bool) { return b == 0 ? 0.0f : std::fmod(a, b); };
    rules[4].i = [](int32_t a, int32_t b, bool, bool)
    { return b == 0 ? 0 : int32_t(int64_t(a) % b); };
    rules[5].typeId = 1046;
    rules[5].f = Larger<float>;
    rules[5].i = Larger<int32_t>;
    rules[6].typeId = 1047;
    rules[6].f = Smaller<float>;
    rules[6].i = Smaller<int32_t>;
    rules[7].typeId = 675;
    // The first input is the exponent and the second the base.
    rules[7].f = [](float a, float b, bool, bool) { return float(std::pow(double(b), a)); };
    rules[8].typeId = 1194;
    // std::atan2 takes y first, so the second input is y and the first is x.
    rules[8].f = [](float a, float b, bool, bool) { return std::atan2(b, a); };
    rules[9].typeId = 1199;
    rules[9].f = [](float a, float b, bool, bool) { return std::hypot(a, b); };
    rules[10].typeId = 676;
    // Works on the bit patterns of the floats, not their values: 0.5 (0x3F000000) and -2.25
    // (0xC0100000) share no set bit and give 0.
    rules[10].f = [](float a, float b, bool, bool)
    { return std::bit_cast<float>(std::bit_cast<uint32_t>(a) & std::bit_cast<uint32_t>(b)); };
    rules[10].i = [](int32_t a, int32_t b, bool, bool) { return a & b; };
    rules[10].b = [](bool a, bool b) { return a && b; };
    rules[10].numberText = [](int32_t n, const std::string& t) { return n != 0 ? t : ""; };
    rules[10].trueIsAllBits = true;
    rules[11].typeId = 677;
    rules[11].i = [](int32_t a, int32_t b, bool, bool) { return a | b; };
    rules[11].b = [](bool a, bool b) { return a || b; };
    rules[12].typeId = 678;
    rules[12].i = [](int32_t a, int32_t b, bool, bool) { return a ^ b; };
    rules[12].b = [](bool a, bool b) { return a != b; };
    rules[13].typeId = 679;
    // Shifting by 32 or more, or by a negative count, is undefined in C++, so the count is taken
    // modulo 32. A count of -5 becomes 27, and 13 shifted by it gives 1744830464.
    rules[13].i = [](int32_t a, int32_t b, bool, bool)
    { return int32_t(uint32_t(a) << (uint32_t(b) % 32)); };
    rules[14].typeId = 680;
    // The shift keeps the sign, and a missing count is 0: {7, -9, 2} shifted by {3, 0} gives {0,
    // -9, 2}.
    rules[14].i = [](int32_t a, int32_t b, bool, bool) { return a >> (uint32_t(b) % 32); };
    return rules;
}

// A one-input member's rule for a float, and for an integer where its table reaches one.
struct Rule1
{
    // onInt may be left out for a member whose table has no Int or IntArray row; such a row would
    // otherwise call an empty function and throw.
    Rule1(int id, std::function<float(float)> onFloat, std::function<int32_t(int32_t)> onInt = {})
        : typeId(id), f(std::move(onFloat)), i(std::move(onInt))
    {
    }

    int typeId;
    std::function<float(float)> f;
    std::function<int32_t(int32_t)> i;
};

std::vector<Rule1> OneInputRules()
{
    // Zero, negative and NaN inputs all fail the comparison and give 0, so the logarithm never
    // sees them.
    auto positive = [](std::function<double(double)> log)
    { return [log](float x) { return x > 0 ? Rounded(log(x)) : 0.0f; }; };
    // Outside -1 to 1 the result is 0. Of the samples {0.25, -2, 8} only the first reaches the arc
    // function.
    auto unit = [](std::function<double(double)> arc)
    { return [arc](float x) { return x >= -1 && x <= 1 ? Rounded(arc(x)) : 0.0f; }; };
    // The parameter's type picks the double overload of functions such as std::sin. A
    // std::function parameter cannot choose between overloads, which is why the two helpers above
    // are given lambdas.
    auto of = [](double (*function)(double))
    { return [function](float x) { return Rounded(function(x)); }; };
    const float rate = 44100;
    // In 669, 57 maps to 440 / rate and every 12 steps double it, so 69 gives 880 / rate; 670 is
    // its inverse. 671 and 672 do the same around 69 without the rate. The rule for 371 has no
    // guard against inputs of 0 or below, unlike the logarithms above it.
    return {
        {466, [](float x) { return -x; }, [](int32_t n) { return Wrap(-int64_t(n)); }},
        {465, [](float x) { return x == 0 ? std::numeric_limits<float>::max() : 1 / x; }},
        {651, of(std::sin)},
        {652, of(std::cos)},
        {654, of(std::tan)},
        {655, unit([](double x) { return std::asin(x); })},
        {656, unit([](double x) { return std::acos(x); })},
        {658, of(std::atan)},
        {659, of(std::sinh)},
        {664, of(std::cosh)},
        {665, of(std::tanh)},
        {666, positive([](double x) { return std::log10(x); })},
        {667, positive([](double x) { return std::log2(x); })},
        {668, positive([](double x) { return std::log(x); })},
        {669, [=](float x) { return Rounded(std::exp2(double((x - 57) / 12))) * 440 / rate; }},
        {670, [=](float x) { return x > 0 ? 12 * std::log2(rate * x / 440) + 57 : 0.0f; }},
        {671, [](float x) { return Rounded(std::exp2(double((x - 69) / 12))) * 440; }},
        {672, [](float x) { return x > 0 ? 12 * std::log2(x / 440) + 69 : 0.0f; }},
        {673, [=](float x) { return rate * x * 0.5f; }},
        {674, [=](float x) { return 2 * x / rate; }},
        {1166, [](float x) { return std::fabs(x); },
         [](int32_t n) { return n < 0 ? Wrap(-int64_t(n)) : n; }},
        {371, [](float x) { return 20 * Rounded(std::log10(double(x))); }},
        {429, [](float x) { return Rounded(std::pow(10.0, double(x) / 20)); }},
    };
}

// Arrays keep their length, since there is no second operand to broadcast against, and a point is
// handled one coordinate at a time.
Value Reference(const Rule1& rule, const Value& x, int outputType)
{
    Value result;
    result.type = outputType;
    auto point = [&](PointF p) { return PointF{rule.f(p.X), rule.f(p.Y)}; };
    switch (outputType)
    {
    case kCtFloat:
        result.f = rule.f(x.f);
        break;
    case kCtInt:
        result.i = rule.i(x.i);
        break;
    case kCtPoint:
        result.p = point(x.p);
        break;
    case kCtFloatArray:
        for (float e : x.fa)
            result.fa.push_back(rule.f(e));
        break;
    case kCtIntArray:
        for (int32_t e : x.ia)
            result.ia.push_back(rule.i(e));
        break;
    case kCtPointArray:
        for (PointF e : x.pa)
            result.pa.push_back(point(e));
        break;
    default:
        break;
    }
    return result;
}

// The rows of the member's table after the Template row.
CInstAllBase::TypeTable RowsOf(int typeId)
{
    std::unique_ptr<CInst> maths(CreateInstById(typeId, nullptr, {0, 0}));
    // This must be a copy: instances of a class share one table, and erasing a row from that one
    // would change it for every later component.
    CInstAllBase::TypeTable table = static_cast<CInstAllBase*>(maths.get())->BuildTypeTable();
    table.erase(table.begin());
    return table;
}

} // namespace

TEST(MathsTableSweep, EveryRowOfEveryTwoInputMember)
{
    int rows = 0;
    for (const Rule2& rule : TwoInputRules())
    {
        for (const CInstAllBase::TypeRow& row : RowsOf(rule.typeId))
        {
            // A row holds the input types first and the output type last.
            const Value x = Sample(row[0], 0);
            const Value y = Sample(row[1], 1);
            MathsBench bench(rule.typeId, {x, y});
            // The types are checked before the value. On another row the output would have another
            // type, and a comparison with the reference would say nothing.
            ASSERT_EQ(bench.Types(), (std::vector<int>(row.begin(), row.end())))
                << rule.typeId << " row " << row[0] << " " << row[1];
            const Value expected = Reference(rule, x, y, row[2]);
            const Value result = bench.Pull(1);
            EXPECT_TRUE(SameValue(result, expected))
                << rule.typeId << " row " << row[0] << " " << row[1] << ": " << result
                << " instead of " << expected;
            ++rows;
        }
    }
    // Each term is a member's table size without its Template row, times the members of that size.
    // The count fails if a table loses rows, which the loop alone would not notice.
    EXPECT_EQ(rows, 40 + 36 + 34 + 34 + 30 * 4 + 4 * 2 + 23 + 5 * 2 + 4 * 2);
}

TEST(MathsTableSweep, EveryRowOfEveryOneInputMember)
{
    int rows = 0;
    for (const Rule1& rule : OneInputRules())
    {
        for (const CInstAllBase::TypeRow& row : RowsOf(rule.typeId))
        {
            const Value x = Sample(row[0], 0);
            MathsBench bench(rule.typeId, {x});
            ASSERT_EQ(bench.Types(), (std::vector<int>(row.begin(), row.end())))
                << rule.typeId << " row " << row[0];
            const Value expected = Reference(rule, x, row[1]);
            const Value result = bench.Pull(1);
            EXPECT_TRUE(SameValue(result, expected))
                << rule.typeId << " row " << row[0] << ": " << result << " instead of " << expected;
            ++rows;
        }
    }
    // The terms are 466, nineteen members with four rows each, 1166, and the pair 371 and 429.
    EXPECT_EQ(rows, 6 + 4 * 19 + 6 + 2 * 2);
}
