/*
 * Compiles an expression into a postfix program and runs it on a stack of doubles. Parse descends
 * from sums through products and powers to factors, and each level appends an operator after the
 * items of its operands, so m_program runs from front to back. The parsing methods share m_cursor,
 * which only moves forward and is null outside Parse. Evaluate can run the program repeatedly, and
 * its first folding run also replaces constant calls by their results. Variables are held by
 * address, so a new value shows in the next Evaluate without another Parse.
 */
#include "primitives/system/MathEvaluator.h"

#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace
{

// Here top points one past the newest value, so the argument is top[-1]. One value goes in and one
// comes out, which leaves top where it is.
template <auto F> void CallUnary(double*& top)
{
    top[-1] = F(top[-1]);
}

// The right operand was pushed last: for 7 - 2 the two slots hold 7 and 2, the lower one becomes 5
// and top moves down by one.
template <auto F> void CallBinary(double*& top)
{
    top[-2] = F(top[-2], top[-1]);
    --top;
}

template <auto F> constexpr MathFunction kUnary = {CallUnary<F>, 1, true};
template <auto F> constexpr MathFunction kBinary = {CallBinary<F>, 2, true};

constexpr MathFunction kNegate = kUnary<[](double a) { return -a; }>;
constexpr MathFunction kAdd = kBinary<[](double a, double b) { return a + b; }>;
constexpr MathFunction kSubtract = kBinary<[](double a, double b) { return a - b; }>;
constexpr MathFunction kMultiply = kBinary<[](double a, double b) { return a * b; }>;
constexpr MathFunction kDivide = kBinary<[](double a, double b) { return a / b; }>;
// The result takes the sign of the left operand: -7 % 3 gives -1.
constexpr MathFunction kRemainder = kBinary<[](double a, double b) { return std::fmod(a, b); }>;

// Names must be in lower case, because lookups lower the name they search for. "pow" must stay in
// the table: ParsePower dereferences its entry without a null check. "log" takes the base first,
// so log(2, 8) is 3. "round" takes halves away from zero (-2.5 gives -3), while "int" and "trunc"
// both drop the fraction (-2.7 gives -2).
const std::pair<const char*, MathFunction> kGlobalFunctions[] = {
    {"pow", kBinary<[](double a, double b) { return std::pow(a, b); }>},
    {"abs", kUnary<[](double a) { return std::fabs(a); }>},
    {"sign", kUnary<[](double a) { return a < 0 ? -1.0 : (a > 0 ? 1.0 : 0.0); }>},
    {"trunc", kUnary<[](double a) { return std::trunc(a); }>},
    {"int", kUnary<[](double a) { return std::trunc(a); }>},
    {"ceil", kUnary<[](double a) { return std::ceil(a); }>},
    {"floor", kUnary<[](double a) { return std::floor(a); }>},
    {"round", kUnary<[](double a) { return std::round(a); }>},
    {"sqrt", kUnary<[](double a) { return std::sqrt(a); }>},
    {"exp", kUnary<[](double a) { return std::exp(a); }>},
    {"log2", kUnary<[](double a) { return std::log2(a); }>},
    {"log10", kUnary<[](double a) { return std::log10(a); }>},
    {"ln", kUnary<[](double a) { return std::log(a); }>},
    {"log", kBinary<[](double a, double b) { return std::log(b) / std::log(a); }>},
    {"rad", kUnary<[](double a) { return a * 0.017453292519943295; }>},
    {"deg", kUnary<[](double a) { return a * 57.29577951308232; }>},
    {"sin", kUnary<[](double a) { return std::sin(a); }>},
    {"cos", kUnary<[](double a) { return std::cos(a); }>},
    {"tan", kUnary<[](double a) { return std::tan(a); }>},
    {"sinh", kUnary<[](double a) { return std::sinh(a); }>},
    {"cosh", kUnary<[](double a) { return std::cosh(a); }>},
    {"tanh", kUnary<[](double a) { return std::tanh(a); }>},
    {"asin", kUnary<[](double a) { return std::asin(a); }>},
    {"acos", kUnary<[](double a) { return std::acos(a); }>},
    {"atan", kUnary<[](double a) { return std::atan(a); }>},
    {"atan2", kBinary<[](double a, double b) { return std::atan2(a, b); }>},
    {"min", kBinary<[](double a, double b) { return (a > b) ? b : a; }>},
    {"max", kBinary<[](double a, double b) { return (b > a) ? b : a; }>},
    {"hypot", kBinary<[](double a, double b) { return std::hypot(a, b); }>},
};

// Multipliers of the unit letters that may follow a decimal number.
constexpr std::pair<unsigned char, double> kUnitLetters[] = {
    {'E', 1e18}, {'P', 1e15},  {'T', 1e12}, {'G', 1e9},   {'M', 1e6},   {'k', 1e3},
    {'m', 1e-3}, {0xB5, 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15}, {'a', 1e-18},
};

// Nested factors beyond this fail the parse instead of exhausting the stack: each costs about
// 1 KiB of stack in an instrumented build (a function call's argument the most), so the limit
// leaves most of a 512 KiB host thread's stack to its caller. Typed expressions nest a few
// levels.
constexpr int kMaxNesting = 128;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of c as a digit of base, or -1.
int DigitValue(char c, int base)
{
    // Setting bit 0x20 turns a capital into its small letter, so 'A' and 'a' both give 10. 'G'
    // gives 16, which is not below base 16 and so is no digit.
    int value = IsDigit(c) ? c - '0' : IsLetter(c) ? (c | 0x20) - 'a' + 10 : -1;
    return value < base ? value : -1;
}

std::string Lower(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

// Only the searched name is lowered, so the keys must already be in lower case, as SetVariable
// stores them. The returned pointer leads into the map and is good only while the entry exists.
template <typename Map> auto FindLower(Map& map, const std::string& name)
{
    auto found = map.find(Lower(name));
    return found != map.end() ? &found->second : nullptr;
}

} // namespace

// With autoDeclare a name that ParseName cannot resolve becomes a variable of value 0; without it
// the parse fails.
MathEvaluator::MathEvaluator(bool autoDeclare) : m_autoDeclare(autoDeclare)
{
    m_program.reserve(16);
}

MathEvaluator::~MathEvaluator() = default;

void MathEvaluator::Clear()
{
    m_functions.clear();
    m_variables.clear();
    m_constants.clear();
    m_program.clear();
    m_folded = false;
}

bool MathEvaluator::Parse(const std::string& text)
{
    m_folded = false;
    m_program.clear();
    m_cursor = text.c_str();
    m_end = m_cursor + text.size();
    m_nesting = 0;
    // The whole text must be used up: "2)" stops at the bracket and fails. Comparing with m_end
    // also refuses text with a zero byte inside, where the cursor stops early.
    bool parsed = ParseSum() && m_cursor == m_end && !m_program.empty();
    m_cursor = m_end = nullptr;
    return parsed;
}

bool MathEvaluator::Evaluate(double& result, bool noFolding)
{
    if (m_program.empty())
        return false;
    // One slot per item is enough, as no item adds more than one value.
    std::vector<double> stack(m_program.size());
    double* top = stack.data();
    // A single item has nothing to fold. With noFolding the program stays as parsed and m_folded
    // stays false, so a later call may still fold it.
    if (!m_folded && !noFolding && m_program.size() > 1)
    {
        // A constant call's argument items stand directly before it, each already folded to
        // one constant item: the call and they become one constant.
        std::vector<std::unique_ptr<StackItem>> folded;
        folded.reserve(m_program.size());
        for (std::unique_ptr<StackItem>& item : m_program)
        {
            item->Execute(top);
            bool fold = item->IsFunction() && item->IsConstant();
            size_t span = size_t(item->GetSpan());
            folded.push_back(std::move(item));
            if (fold)
            {
                // The span covers the call and its arguments. For 2*3+x the items are 2, 3, *, x,
                // +; at * the span is 3, so the three items give way to the constant 6, and the
                // program ends as 6, x, +. Since the stack already holds that 6, the same run also
                // yields the result.
                folded.resize(folded.size() - span);
                folded.push_back(std::make_unique<StackItemConst>(top[-1]));
            }
        }
        m_program = std::move(folded);
        m_folded = true;
    }
    else
    {
        for (const std::unique_ptr<StackItem>& item : m_program)
            item->Execute(top);
    }
    result = top[-1];
    return true;
}

double* MathEvaluator::FindVariable(const std::string& name)
{
    return FindLower(m_variables, name);
}

double* MathEvaluator::SetVariable(const std::string& name, double value)
{
    // An existing entry is overwritten in place, so a compiled program that points at it stays
    // valid.
    double& variable = m_variables[Lower(name)];
    variable = value;
    return &variable;
}

void MathEvaluator::ClearVariables()
{
    // The program points into the variables: it goes with them, so it cannot run on freed
    // storage before it is compiled again.
    m_program.clear();
    m_folded = false;
    m_variables.clear();
}

std::vector<std::string> MathEvaluator::GetVariableNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_variables)
        names.push_back(entry.first);
    // Gives callers a fixed order that does not depend on the map's.
    std::sort(names.begin(), names.end());
    return names;
}

const double* MathEvaluator::FindConstant(const std::string& name) const
{
    return FindLower(m_constants, name);
}

const MathFunction* MathEvaluator::FindFunction(const std::string& name) const
{
    return FindLower(m_functions, name);
}

const double* MathEvaluator::FindGlobalConstant(const std::string& name)
{
    static const std::unordered_map<std::string, double> constants = {{"pi", 3.141592653589793},
                                                                      {"e", 2.718281828459045}};
    return FindLower(constants, name);
}

const MathFunction* MathEvaluator::FindGlobalFunction(const std::string& name)
{
    static const std::unordered_map<std::string, MathFunction> functions(
        std::begin(kGlobalFunctions), std::end(kGlobalFunctions));
    return FindLower(functions, name);
}

bool MathEvaluator::LastIsConstant() const
{
    // In postfix order the last item is the root of the operand just compiled, so its flag speaks
    // for that whole operand. The program must not be empty; each parsing method that succeeds has
    // appended at least one item.
    return m_program.back()->IsConstant();
}

void MathEvaluator::SkipBlanks()
{
    while (*m_cursor == ' ')
        ++m_cursor;
}

bool MathEvaluator::ParseSum()
{
    if (!ParseProduct())
        return false;
    // The loop groups from the left: 7-2-1 compiles to 7, 2, -, 1, - and gives 4.
    for (char op = *m_cursor; op == '+' || op == '-'; op = *m_cursor)
    {
        ++m_cursor;
        // Asked before the right operand is compiled, since the last item belongs to that operand
        // afterwards.
        bool leftConstant = LastIsConstant();
        if (!ParseProduct())
            return false;
        m_program.push_back(std::make_unique<StackItemFunc>(op == '+' ? kAdd : kSubtract,
                                                            leftConstant && LastIsConstant()));
    }
    return true;
}

bool MathEvaluator::ParseProduct()
{
    if (!ParsePower())
        return false;
    for (char op = *m_cursor; op == '*' || op == '/' || op == '%'; op = *m_cursor)
    {
        ++m_cursor;
        bool leftConstant = LastIsConstant();
        if (!ParsePower())
            return false;
        const MathFunction& function = op == '*' ? kMultiply : op == '/' ? kDivide : kRemainder;
        m_program.push_back(
            std::make_unique<StackItemFunc>(function, leftConstant && LastIsConstant()));
    }
    return true;
}

bool MathEvaluator::ParsePower()
{
    if (!ParseFactor())
        return false;
    // Powers also group from the left, so 2^3^2 is 8^2 = 64. A sign is part of the factor and
    // binds tighter than the power: -2^2 is (-2)^2 = 4, and 2^-1 is 0.5.
    while (*m_cursor == '^')
    {
        ++m_cursor;
        bool leftConstant = LastIsConstant();
        if (!ParseFactor())
            return false;
        m_program.push_back(std::make_unique<StackItemFunc>(*FindGlobalFunction("pow"),
                                                            leftConstant && LastIsConstant()));
    }
    return true;
}

bool MathEvaluator::ParseFactor()
{
    // Brackets, signs and function arguments all recurse through here, so this one count bounds
    // the depth of the whole parse. The early return leaves the count raised, which does no harm:
    // the failure ends the parse, and Parse starts again from 0.
    if (++m_nesting > kMaxNesting)
        return false;
    SkipBlanks();
    bool parsed = false;
    const char* at = m_cursor;
    // Tested before the decimal branch, which would also accept the leading 0. The second
    // character is read only after a '0', so it is at worst the terminating zero.
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'b' || at[1] == 'o'))
    {
        m_cursor += 2;
        parsed = ParseInteger(at[1] == 'x' ? 16 : at[1] == 'b' ? 2 : 8);
    }
    else if (IsDigit(at[0]) || at[0] == '.')
        parsed = ParseDecimal();
    else if (at[0] == '$')
    {
        ++m_cursor;
        parsed = ParseInteger(16);
    }
    else if (at[0] == '(')
    {
        ++m_cursor;
        parsed = ParseSum() && *m_cursor == ')';
        if (parsed)
        {
            ++m_cursor;
            SkipBlanks();
        }
    }
    else if (at[0] == '+')
    {
        ++m_cursor;
        parsed = ParseFactor();
    }
    else if (at[0] == '-')
    {
        ++m_cursor;
        parsed = ParseFactor();
        if (parsed)
            m_program.push_back(std::make_unique<StackItemFunc>(kNegate, LastIsConstant()));
    }
    else if (IsLetter(at[0]) || at[0] == '_')
        parsed = ParseName();
    --m_nesting;
    return parsed;
}

bool MathEvaluator::ParseDecimal()
{
    const char* end = nullptr;
    double value = platform::ParseDouble(m_cursor, &end);
    if (end == m_cursor)
        return false;
    m_cursor = end;
    SkipBlanks();
    for (auto [letter, multiplier] : kUnitLetters)
    {
        // The cast lets 0xB5 match where char is signed and the byte would read as -75. Case
        // counts: 2M is 2000000 and 2m is 0.002. Without the break, the letters of "1km" would
        // both be taken, as m comes after k in the table.
        if (static_cast<unsigned char>(*m_cursor) == letter)
        {
            value *= multiplier;
            ++m_cursor;
            break;
        }
    }
    m_program.push_back(std::make_unique<StackItemConst>(value));
    return true;
}

// Digits of base as an unsigned 64-bit number, which stays at its largest value on overflow.
bool MathEvaluator::ParseInteger(int base)
{
    // A prefix without a digit, such as "0x" or "$" alone, is refused.
    if (DigitValue(*m_cursor, base) < 0)
        return false;
    constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    // The division tests for overflow before the multiplication could wrap. Sixteen F digits just
    // fit: the value before the last is 2^60 - 1, equal to the limit (2^64 - 16) / 16, and a
    // seventeenth stays at the largest value.
    for (int digit = DigitValue(*m_cursor, base); digit >= 0; digit = DigitValue(*++m_cursor, base))
        value = value > (kLargest - uint64_t(digit)) / uint64_t(base)
                    ? kLargest
                    : value * uint64_t(base) + uint64_t(digit);
    m_program.push_back(std::make_unique<StackItemConst>(double(value)));
    return true;
}

bool MathEvaluator::ParseName()
{
    const char* start = m_cursor;
    for (++m_cursor; IsLetter(*m_cursor) || IsDigit(*m_cursor) || *m_cursor == '_';)
        ++m_cursor;
    std::string name = Lower(std::string(start, m_cursor));
    SkipBlanks();

    if (*m_cursor == '(')
    {
        ++m_cursor;
        // The evaluator's own functions come before the global ones, so an entry of the same name
        // replaces the global one here. A name followed by a bracket is looked up only as a
        // function.
        const MathFunction* function = FindFunction(name);
        if (!function)
            function = FindGlobalFunction(name);
        bool argumentsConstant = true;
        // ParseArguments stops after the function's own number of arguments, so max(1,2,3) fails
        // here on the second comma.
        if (!function || !ParseArguments(function->arguments, argumentsConstant) ||
            *m_cursor != ')')
            return false;
        ++m_cursor;
        SkipBlanks();
        m_program.push_back(std::make_unique<StackItemFunc>(*function, argumentsConstant));
        return true;
    }

    // Constants come before variables, the evaluator's own before the global ones, so a variable
    // named "pi" or "e" can be set but an expression never reads it.
    const double* constant = FindConstant(name);
    if (!constant)
        constant = FindGlobalConstant(name);
    if (constant)
    {
        m_program.push_back(std::make_unique<StackItemConst>(*constant));
        return true;
    }
    double* variable = FindVariable(name);
    if (!variable && m_autoDeclare)
        variable = SetVariable(name, 0.0);
    if (!variable)
        return false;
    m_program.push_back(std::make_unique<StackItemVar>(variable));
    return true;
}

bool MathEvaluator::ParseArguments(int count, bool& allConstant)
{
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && *m_cursor != ',')
            return false;
        if (i > 0)
            ++m_cursor;
        if (!ParseSum())
            return false;
        allConstant = allConstant && LastIsConstant();
    }
    return true;
}
