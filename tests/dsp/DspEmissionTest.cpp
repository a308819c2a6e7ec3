/*
 * Checks the translator's operand stack and code emission directly, with no source text parsed.
 * Tests build operands, push them or allocate registers for them, call one translator step, and
 * then compare the generated text, the stack entries, the declarations or the error raised. The
 * fixture's translator carries the stack, register use, scratch names and code text from call to
 * call, so table-driven tests that need a clean start reset it before each case. Operand positions
 * count down from the top of the stack, with 0 the operand pushed last.
 */
#include "dsp/DspTranslator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

// Copies the bits through memcpy, so a double can be made that no literal can spell, such as the
// NaN with all 64 bits set that stands for a true comparison.
double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Lets results be compared by bit pattern. A plain == would fail for a NaN equal in every bit and
// would not tell -0.0 from 0.0.
uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class DspEmission : public ::testing::Test
{
protected:
    void SetUp() override { m_translator.ResetState(); }

    // Allocates a register and also places it on the operand stack. The second step matters:
    // spilling looks for registers among stacked operands, so a register from AllocXmm alone
    // cannot be reclaimed.
    DspStackItem PushRegister(int type)
    {
        DspStackItem item = m_translator.AllocXmm(type);
        m_translator.PushOperand(item);
        return item;
    }

    CDspTranslator m_translator;
};

} // namespace

TEST_F(DspEmission, NamesOfOperands)
{
    const DspStackItem variable = DspStackItem::Variable("x", kDspFloat);
    EXPECT_EQ(m_translator.GetName(variable, 0), "x");
    // The index is an element offset. Offset 0 gives the bare name, and other offsets are written
    // in brackets.
    EXPECT_EQ(m_translator.GetName(variable, 2), "x[2]");
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
    // exception type.
    EXPECT_THROW(
        {
            try
            {
                m_translator.GetName(variable, -1);
            }
            catch (const DspInternalError& error)
            {
                EXPECT_STREQ(error.what(), "GetName called with negative index for SI_VAR");
                throw;
            }
        },
        DspInternalError);
    EXPECT_THROW(m_translator.GetName(DspStackItem::Constant(1), 0), DspInternalError);
    EXPECT_THROW(m_translator.GetXmm(variable, 0), DspInternalError);

    // A double operand spans two registers with two elements in each, so elements 0 and 2 name the
    // first and second register. Element 1 starts no register and is refused below, as is element
    // 2 of a one-register type.
    const DspStackItem pair = m_translator.AllocXmm(kDspDouble);
    EXPECT_EQ(m_translator.GetName(pair, 0), "xmm0");
    EXPECT_EQ(m_translator.GetName(pair, 2), "xmm1");
    const DspStackItem single = m_translator.AllocXmm(kDspInt);
    EXPECT_EQ(m_translator.GetName(single, 0), "xmm2");
    EXPECT_THROW(m_translator.GetXmm(single, 2), DspInternalError);
    EXPECT_THROW(m_translator.GetXmm(pair, 1), DspInternalError);
}

// Access to a constant's value on an operand of another kind throws the plain int 42, not
// DspInternalError, so a handler for DspInternalError alone does not catch it.
TEST_F(DspEmission, ConstantValueOfAnotherKindRaisesFortyTwo)
{
    DspStackItem constant = DspStackItem::Constant(1.5);
    m_translator.SetConstantValue(constant, 2.5);
    EXPECT_EQ(m_translator.GetConstantValue(constant), 2.5);
    DspStackItem variable = DspStackItem::Variable("x", kDspFloat);
    try
    {
        m_translator.GetConstantValue(variable);
        FAIL() << "no error";
    }
    catch (int code)
    {
        EXPECT_EQ(code, 42);
    }
    EXPECT_THROW(m_translator.SetConstantValue(variable, 1.0), int);
}

TEST_F(DspEmission, InstructionLines)
{
    const DspStackItem a = m_translator.AllocXmm(kDspFloat);
    const DspStackItem b = m_translator.AllocXmm(kDspFloat);
    // A type held in one register yields one line. The optional third text, "1" in the cmpps call
    // below, is appended as a last operand.
    m_translator.EmitInstruction("addps", a, b);
    const DspStackItem c = m_translator.AllocXmm(kDspFloat);
    m_translator.EmitInstruction("cmpps", c, DspStackItem::Variable("_f_0P5", kDspFloat), "1");
    const DspStackItem d = m_translator.AllocXmm(kDspDouble);
    const DspStackItem e = m_translator.AllocXmm(kDspDouble);
    // Double operands yield the instruction twice, once for each register of the pair: d is xmm3
    // and xmm4, e is xmm5 and xmm6.
    m_translator.EmitInstruction("addpd", d, e);
    // The 8 is the element offset of the destination and the 0 that of the source. The second half
    // lies two doubles further on, hence y[8] and then y[10].
    m_translator.EmitInstruction("movaps", DspStackItem::Variable("y", kDspDouble), d,
                                 std::string(), 8, 0);
    EXPECT_EQ(m_translator.GetCodeText(),
              "addps xmm0,xmm1;\r\ncmpps xmm2,_f_0P5,1;\r\naddpd xmm3,xmm5;\r\n"
              "addpd xmm4,xmm6;\r\nmovaps y[8],xmm3;\r\nmovaps y[10],xmm4;\r\n");
}

TEST_F(DspEmission, RegistersAreTheLowestFreeOnes)
{
    const DspStackItem a = m_translator.AllocXmm(kDspFloat);
    const DspStackItem b = m_translator.AllocXmm(kDspFloat);
    m_translator.FreeXmm(a);
    // xmm0 was just freed and xmm2 was never taken; the lower number wins.
    EXPECT_EQ(m_translator.AllocXmm(kDspInt).xmm[0], 0);
    EXPECT_EQ(b.xmm[0], 1);
    const DspStackItem pair = m_translator.AllocXmm(kDspDouble);
    EXPECT_EQ(pair.xmm[0], 2);
    EXPECT_EQ(pair.xmm[1], 3);
    m_translator.PushOperand(pair);
    // Popping an operand releases its registers, and for a double that means both of them.
    m_translator.PopOperand(0);
    EXPECT_FALSE(m_translator.IsXmmInUse(2));
    EXPECT_FALSE(m_translator.IsXmmInUse(3));
}

// The variable lies at the bottom but holds no register, so the search passes over it. The deepest
// register operand, xmm0 at position 7, is stored in a scratch variable and its register is handed
// out.
TEST_F(DspEmission, SpillsTheDeepestRegisterOperand)
{
    m_translator.PushOperand(DspStackItem::Variable("a", kDspFloat));
    for (int i = 0; i < 8; ++i)
        PushRegister(kDspFloat);
    const DspStackItem fresh = m_translator.AllocXmm(kDspInt);
    EXPECT_EQ(fresh.xmm[0], 0);
    EXPECT_EQ(fresh.type, kDspInt);
    // The scratch name follows the type of the spilled operand, float, and not the int type being
    // allocated.
    EXPECT_EQ(m_translator.GetCodeText(), "movaps __f_st1,xmm0;\r\n");
    // The stack entry itself now refers to the scratch variable, so later code that reads this
    // operand uses memory instead of the reused register.
    const DspStackItem spilled = m_translator.GetOperand(7);
    EXPECT_EQ(spilled.kind, SI_VAR);
    EXPECT_EQ(spilled.name, "__f_st1");

    // The next spill takes the next register operand and the next free scratch name.
    m_translator.AllocXmm(kDspFloat);
    EXPECT_EQ(m_translator.GetCodeText(), "movaps __f_st1,xmm0;\r\nmovaps __f_st2,xmm1;\r\n");
}

// One double and six floats fill all eight registers. Spilling the double stores both halves, the
// second at element 2, and frees xmm0 and xmm1. The new float needs only xmm0, so xmm1 stays free.
TEST_F(DspEmission, SpillingADoubleFreesBothItsRegisters)
{
    PushRegister(kDspDouble);
    for (int i = 0; i < 6; ++i)
        PushRegister(kDspFloat);
    const DspStackItem fresh = m_translator.AllocXmm(kDspFloat);
    EXPECT_EQ(fresh.xmm[0], 0);
    EXPECT_FALSE(m_translator.IsXmmInUse(1));
    EXPECT_EQ(m_translator.GetCodeText(), "movaps __d_st1,xmm0;\r\nmovaps __d_st1[2],xmm1;\r\n");
}

TEST_F(DspEmission, OutOfRegistersWhenNoOperandHoldsOne)
{
    // These registers are never pushed, so no stack entry could be redirected to memory and the
    // ninth request has to fail.
    for (int i = 0; i < 8; ++i)
        m_translator.AllocXmm(kDspFloat);
    try
    {
        m_translator.AllocXmm(kDspFloat);
        FAIL() << "no error";
    }
    catch (const DspInternalError& error)
    {
        EXPECT_STREQ(error.what(), "out of registers");
    }
}

TEST_F(DspEmission, ScratchVariablesAndConstants)
{
    EXPECT_EQ(m_translator.GetStackTemp(kDspFloat), "__f_st1");
    // Asking for a scratch name does not reserve it. The same name comes back until an operand on
    // the stack uses it, which is why the next request after the push gives __f_st2. Numbering
    // runs separately for each type.
    EXPECT_EQ(m_translator.GetStackTemp(kDspFloat), "__f_st1");
    m_translator.PushOperand(DspStackItem::Variable("__f_st1", kDspFloat));
    EXPECT_EQ(m_translator.GetStackTemp(kDspFloat), "__f_st2");
    EXPECT_EQ(m_translator.GetStackTemp(kDspInt), "__i_st1");
    EXPECT_EQ(m_translator.GetNamedTemp("tmp", kDspDouble), "_d_tmp");
    EXPECT_EQ(m_translator.GetNamedTemp("tmp", kDspDouble), "_d_tmp");
    // The name is built from the literal's text: '.' becomes P, '-' becomes M and '+' is dropped,
    // as in 1e+010 giving _f_1e010. Asking again returns the same name.
    EXPECT_EQ(m_translator.GetConstantName("0.5", kDspFloat), "_f_0P5");
    EXPECT_EQ(m_translator.GetConstantName("0.5", kDspFloat), "_f_0P5");
    EXPECT_EQ(m_translator.GetConstantName("-1", kDspInt), "_i_M1");
    EXPECT_EQ(m_translator.GetConstantName("1e+010", kDspFloat), "_f_1e010");
    EXPECT_EQ(m_translator.GetConstantName("0xffffffff", kDspInt), "_i_0xffffffff");
    EXPECT_EQ(m_translator.GetMaskConstant(true, false, true, false), "_m_1010");
    EXPECT_EQ(m_translator.GetMaskConstant(true, false, true, false), "_m_1010");
    // Repeated requests above must not declare anything twice. Scratch variables of one type share
    // a line, and the constants keep their original text as the value, although their names are
    // altered.
    EXPECT_EQ(m_translator.GetDeclarationBlock(),
              "float __f_st1, __f_st2;\r\nint __i_st1;\r\ndouble _d_tmp;\r\nfloat _f_0P5=0.5;\r\n"
              "int _i_M1=-1;\r\nfloat _f_1e010=1e+010;\r\nint _i_0xffffffff=0xffffffff;\r\n"
              "float _m_1010={0xffffffff,0,0xffffffff,0};\r\n");
}

// A constant stays a bare value until MakeConstantOperand gives it a type, and only then becomes a
// named variable. Decimal text keeps six significant digits, so 0.123456789 becomes 0.123457.
// Negative zero, infinity and NaN are written as bit patterns for floats and doubles. Ints
// truncate, -2.7 to -2, while NaN and out-of-range values become -2147483648. NaN as a bool is
// true, which fits the all-ones pattern of a folded comparison.
TEST_F(DspEmission, ConstantOperandsTakeTheirTypeWhenWritten)
{
    struct Case
    {
        double value;
        int type;
        const char* name;
    } cases[] = {
        {0.5, kDspFloat, "_f_0P5"},
        {0.123456789, kDspDouble, "_d_0P123457"},
        {1e10, kDspDouble, "_d_1e010"},
        {-0.0, kDspFloat, "_f_0x80000000"},
        {-0.0, kDspDouble, "_d_0x8000000000000000"},
        {FromBits(UINT64_MAX), kDspFloat, "_f_0xffffffff"},
        {std::numeric_limits<double>::infinity(), kDspFloat, "_f_0x7f800000"},
        {-2.7, kDspInt, "_i_M2"},
        {std::nan(""), kDspInt, "_i_M2147483648"},
        {1e12, kDspInt, "_i_M2147483648"},
        {0.0, kDspBool, "_b_false"},
        {std::nan(""), kDspBool, "_b_true"},
    };
    for (const Case& c : cases)
    {
        m_translator.ResetState();
        m_translator.PushOperand(DspStackItem::Constant(c.value));
        m_translator.MakeConstantOperand(0, c.type);
        const DspStackItem item = m_translator.GetOperand(0);
        EXPECT_EQ(item.kind, SI_VAR);
        EXPECT_EQ(item.type, c.type);
        EXPECT_EQ(item.name, c.name) << c.value;
    }
}

TEST_F(DspEmission, DeclaredTypesOfPredefinedNames)
{
    EXPECT_EQ(m_translator.GetDeclaredType("_CHANNEL_GATE_OFFSET"), kDspInt);
    EXPECT_EQ(m_translator.GetDeclaredType("_DPI"), kDspDouble);
    EXPECT_EQ(m_translator.GetDeclaredType("_MONE"), kDspFloat);
    EXPECT_EQ(m_translator.GetDeclaredType("unknown"), kDspFloat);
    // With this mode on, _DPI gets the same float answer as an unknown name.
    m_translator.SetCompatibilityMode(1);
    EXPECT_EQ(m_translator.GetDeclaredType("_DPI"), kDspFloat);
}

TEST_F(DspEmission, BitPatternCastsOnlyRelabel)
{
    PushRegister(kDspBool);
    // The true flag asks for the bits to be kept: the type label changes and no instruction is
    // emitted, as the empty code text shows below.
    m_translator.CastOperand(0, kDspInt, true);
    EXPECT_EQ(m_translator.GetOperand(0).type, kDspInt);
    m_translator.CastOperand(0, kDspFloat, true);
    EXPECT_EQ(m_translator.GetOperand(0).type, kDspFloat);
    EXPECT_EQ(m_translator.GetCodeText(), "");
    m_translator.PushOperand(DspStackItem::Constant(2.0));
    // Casting a constant leaves it a constant that still reads as double, even though int was
    // asked for. Its type is settled later, when it is written out.
    m_translator.CastOperand(0, kDspInt);
    EXPECT_EQ(m_translator.GetOperand(0).kind, SI_CONST);
    EXPECT_EQ(m_translator.GetOperand(0).type, kDspDouble);
}

TEST_F(DspEmission, CastOfAnUnknownTypeIsAnError)
{
    m_translator.PushOperand(DspStackItem::Variable("x", 7));
    EXPECT_THROW(m_translator.CastOperand(0, kDspFloat), DspInternalError);
}

// The left operand is pushed first and the single result replaces both. & and | work on the bits
// of the doubles, so 4.0 | 3.0 is 6.0 and not 7. ^ is a power, and % keeps the sign of the
// dividend. Shifts truncate to 32-bit ints and use the count modulo 32: 1.9 by 33 becomes 1 << 1,
// or 2. '>' shifts in zeros, so -1 by 28 gives 15, while '}' keeps the sign.
TEST_F(DspEmission, FoldsSimpleOperations)
{
    struct Case
    {
        int operatorCharacter;
        double left;
        double right;
        double expected;
    } cases[] = {
        {'+', 1.5, 2.0, 3.5},    {'-', 1.5, 2.0, -0.5},
        {'*', 1.5, 2.0, 3.0},    {'/', 1.0, 4.0, 0.25},
        {'%', -7.5, 2.0, -1.5},  {'&', 3.0, 2.0, 2.0},
        {'|', 4.0, 3.0, 6.0},    {'^', 2.0, 10.0, 1024.0},
        {'<', 1.9, 33.0, 2.0},   {'<', 1.0, 31.0, -2147483648.0},
        {'>', -1.0, 28.0, 15.0}, {'}', -16.0, 2.0, -4.0},
    };
    for (const Case& c : cases)
    {
        m_translator.ResetState();
        m_translator.PushOperand(DspStackItem::Constant(c.left, kDspInt));
        m_translator.PushOperand(DspStackItem::Constant(c.right));
        EXPECT_TRUE(m_translator.FoldSimpleOperation(c.operatorCharacter));
        ASSERT_EQ(m_translator.GetStackSize(), 1);
        const DspStackItem result = m_translator.GetOperand(0);
        EXPECT_EQ(result.kind, SI_CONST);
        EXPECT_EQ(result.type, kDspInt); // the left operand's type
        EXPECT_EQ(result.value, c.expected) << static_cast<char>(c.operatorCharacter);
        // Folding emits no instruction but does append this note to the code text.
        EXPECT_EQ(m_translator.GetCodeText(), " -> optimized out");
    }
}

TEST_F(DspEmission, FoldingNeedsConstantsAndKnownOperations)
{
    m_translator.PushOperand(DspStackItem::Variable("x", kDspFloat));
    m_translator.PushOperand(DspStackItem::Constant(1.0));
    // One operand is not a constant, so folding is declined with false before the unsupported
    // operator can raise an error.
    EXPECT_FALSE(m_translator.FoldSimpleOperation('~'));
    EXPECT_FALSE(m_translator.FoldComparison(3));
    // Removes the variable beneath the top and keeps the constant 1.0. With 2.0 pushed next, both
    // operands are constant and the operator itself gets checked.
    m_translator.PopOperand(1);
    m_translator.PushOperand(DspStackItem::Constant(2.0));
    struct Case
    {
        bool (CDspTranslator::*fold)(int);
        int argument;
        const char* message;
    } cases[] = {
        {&CDspTranslator::FoldSimpleOperation, '~', "Unsupported Simple Operation type"},
        {&CDspTranslator::FoldComparison, 3, "Unsupported Comparison Type"},
        {&CDspTranslator::FoldUnaryOperation, '+', "Unsupported Unary Operation type"},
        {&CDspTranslator::FoldSingleOperandFunction, 2, "Unsupported Single Operand function type"},
        {&CDspTranslator::FoldTwoOperandFunction, 17, "Unsupported Two Operand function type"},
    };
    // The cases share the same two constants with no reset between them, so the test relies on a
    // refused fold leaving the stack usable.
    for (const Case& c : cases)
    {
        try
        {
            (m_translator.*c.fold)(c.argument);
            ADD_FAILURE() << c.message;
        }
        catch (const DspInternalError& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(DspEmission, FoldsComparisonsUnaryFunctionsAndConditionals)
{
    const double allOnes = FromBits(UINT64_MAX);
    struct Case
    {
        int predicate;
        double left;
        double right;
        bool holds;
    } comparisons[] = {
        {0, 1, 1, true},
        {1, 1, 2, true},
        {2, 2, 2, true},
        {4, 1, 1, false},
        {5, 1, 2, false},
        {6, 3, 2, true},
        {1, std::nan(""), 1, false},
    };
    for (const Case& c : comparisons)
    {
        m_translator.ResetState();
        m_translator.PushOperand(DspStackItem::Constant(c.left));
        m_translator.PushOperand(DspStackItem::Constant(c.right));
        EXPECT_TRUE(m_translator.FoldComparison(c.predicate));
        // A folded comparison gives a mask, all 64 bits set or none, and not 1.0 or 0.0. Since the
        // true mask is a NaN, only its bits can be compared. A NaN operand makes predicate 1
        // false.
        EXPECT_EQ(BitsOf(m_translator.GetOperand(0).value), c.holds ? UINT64_MAX : 0u)
            << c.predicate;
    }

    m_translator.ResetState();
    m_translator.PushOperand(DspStackItem::Constant(0.0));
    // Negation flips the sign bit, so 0.0 becomes -0.0. The '~' that follows inverts all 64 bits
    // of that result.
    EXPECT_TRUE(m_translator.FoldUnaryOperation('-'));
    EXPECT_EQ(BitsOf(m_translator.GetOperand(0).value), 0x8000000000000000ull);
    EXPECT_TRUE(m_translator.FoldUnaryOperation('~'));
    EXPECT_EQ(BitsOf(m_translator.GetOperand(0).value), 0x7fffffffffffffffull);

    m_translator.ResetState();
    m_translator.PushOperand(DspStackItem::Constant(-1.5));
    // Each result stays on the stack and feeds the next fold: -1.5 becomes -2.0, then 2.0.
    EXPECT_TRUE(m_translator.FoldSingleOperandFunction(7));
    EXPECT_EQ(m_translator.GetOperand(0).value, -2.0);
    EXPECT_TRUE(m_translator.FoldSingleOperandFunction(0));
    EXPECT_EQ(m_translator.GetOperand(0).value, 2.0);
    m_translator.PushOperand(DspStackItem::Constant(std::nan("")));
    // The number wins over the NaN, even with the NaN as the right operand. A plain a > b ? a : b
    // would have returned the NaN here.
    EXPECT_TRUE(m_translator.FoldTwoOperandFunction(18));
    EXPECT_EQ(m_translator.GetOperand(0).value, 2.0);
    m_translator.PushOperand(DspStackItem::Constant(-3.0));
    EXPECT_TRUE(m_translator.FoldTwoOperandFunction(19));
    EXPECT_EQ(m_translator.GetOperand(0).value, -3.0);

    m_translator.ResetState();
    // The condition goes in first, then the value for true, then the value for false. The result
    // takes its value from the chosen operand but its type from the condition, so 5.0 comes out
    // labelled bool.
    m_translator.PushOperand(DspStackItem::Constant(allOnes, kDspBool));
    m_translator.PushOperand(DspStackItem::Constant(5.0));
    m_translator.PushOperand(DspStackItem::Constant(7.0));
    EXPECT_TRUE(m_translator.FoldConditional());
    EXPECT_EQ(m_translator.GetOperand(0).value, 5.0);
    EXPECT_EQ(m_translator.GetOperand(0).type, kDspBool);
}
