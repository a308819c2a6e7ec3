#pragma once
// Compiles an arithmetic expression once into a postfix program and evaluates it on doubles as
// often as wanted. Names are functions, constants or variables (case-insensitive); variables
// are bound by address, so an owner sets a variable and evaluates again without compiling
// again. The first evaluation after a parse folds constant sub-expressions away.
//
// Grammar: sums of products of powers ("^", left-associative) of factors; factors are decimal
// numbers with an optional unit letter (E P T G M k m, the micro sign, n p f a),
// "0x"/"$", "0b" and "0o" integers, parentheses, unary signs, names and calls. Numbers are read
// in the C locale.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A function of the evaluator. It receives the stack pointer, which points one past the top
// value; its arguments are the top values, the first deepest, and it replaces them by its
// result.
struct MathFunction
{
    void (*function)(double*& top);
    int32_t arguments;
    // The result depends on the arguments alone, so calls with constant arguments fold.
    bool pure;
};

class MathEvaluator
{
public:
    class StackItem
    {
    public:
        virtual ~StackItem() = default;
        virtual void Execute(double*& top) const = 0;
        virtual bool IsFunction() const { return false; }
        virtual bool IsConstant() const { return false; }
        // The items this item and its arguments take in the program.
        virtual int GetSpan() const { return 1; }
    };

    class StackItemConst : public StackItem
    {
    public:
        explicit StackItemConst(double value) : m_value(value) {}
        void Execute(double*& top) const override { *top++ = m_value; }
        bool IsConstant() const override { return true; }

    private:
        double m_value;
    };

    class StackItemVar : public StackItem
    {
    public:
        explicit StackItemVar(const double* variable) : m_variable(variable) {}
        void Execute(double*& top) const override { *top++ = m_variable ? *m_variable : 0.0; }

    private:
        const double* m_variable;
    };

    class StackItemFunc : public StackItem
    {
    public:
        StackItemFunc(const MathFunction& function, bool argumentsConstant)
            : m_function(function), m_argumentsConstant(argumentsConstant)
        {
        }
        void Execute(double*& top) const override { m_function.function(top); }
        bool IsFunction() const override { return true; }
        bool IsConstant() const override { return m_function.pure && m_argumentsConstant; }
        int GetSpan() const override { return m_function.arguments + 1; }

    private:
        MathFunction m_function;
        bool m_argumentsConstant;
    };

    explicit MathEvaluator(bool autoDeclare);
    ~MathEvaluator();
    MathEvaluator(const MathEvaluator&) = delete;
    MathEvaluator& operator=(const MathEvaluator&) = delete;

    // Forgets the program, the variables and the own functions and constants.
    void Clear();
    // Replaces the program; true when the whole text is one expression. Unknown names become
    // variables of value 0 with autoDeclare, and fail the parse without it.
    bool Parse(const std::string& text);
    // Runs the program; false when there is none. The first run after a parse folds the
    // program's constant parts unless noFolding is set.
    bool Evaluate(double& result, bool noFolding = false);

    // A variable's storage stays at its address until the variables are cleared.
    double* FindVariable(const std::string& name);
    double* SetVariable(const std::string& name, double value);
    // Forgets the variables alone; the program must be compiled again before it runs.
    void ClearVariables();
    // The variables' names as the evaluator holds them (lower case), in ascending byte order.
    std::vector<std::string> GetVariableNames() const;

    const double* FindConstant(const std::string& name) const;
    const MathFunction* FindFunction(const std::string& name) const;
    // "pi" and "e".
    static const double* FindGlobalConstant(const std::string& name);
    static const MathFunction* FindGlobalFunction(const std::string& name);

    size_t GetProgramSize() const { return m_program.size(); }

private:
    bool ParseSum();
    bool ParseProduct();
    bool ParsePower();
    bool ParseFactor();
    bool ParseDecimal();
    bool ParseInteger(int base);
    bool ParseName();
    bool ParseArguments(int count, bool& allConstant);
    void SkipBlanks();
    // Whether the subtree that ends the program so far is constant.
    bool LastIsConstant() const;

    bool m_autoDeclare;
    bool m_folded = false;
    std::unordered_map<std::string, MathFunction> m_functions;
    // Node-based: a variable keeps its address while others come and go.
    std::unordered_map<std::string, double> m_variables;
    std::unordered_map<std::string, double> m_constants;
    std::vector<std::unique_ptr<StackItem>> m_program;
    // The position in the text being compiled, and its end.
    const char* m_cursor = nullptr;
    const char* m_end = nullptr;
    // Factors open while compiling.
    int m_nesting = 0;
};
