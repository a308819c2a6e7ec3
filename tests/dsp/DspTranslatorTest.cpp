/*
 * Feeds short DSP programs to TranslateDspCode and compares the returned assembly character by
 * character, along with the result fields that report success, the stopping position and an
 * internal error. Source text goes in through one helper, and a second helper builds the
 * load-and-store text that ends many expected outputs. Label names contain positions in the
 * source, so the block tests derive them with find instead of spelling them out. The tests keep no
 * state between them and can run in any order. Because spacing, comments, declaration order and
 * register choice are all compared, a harmless-looking change to the emitted text fails here too.
 */
#include "dsp/DspTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Tests that look only at the text leave result null; those that check the error fields pass an
// object, which may be reused from one call to the next.
std::string Translate(const std::string& text, DspTranslationResult* result = nullptr)
{
    return TranslateDspCode(text, result);
}

// Text for storing a four-lane value that still lies in memory. SSE has no memory-to-memory move,
// so it passes through a register, here xmm0, which must be free. It doesn't fit doubles, which
// need two moves, or values already in a register, which need only the store. The leading line
// break ends an "optimized out" comment when one comes before; after a finished line it leaves a
// blank one.
std::string Assignment(const std::string& target, const std::string& value)
{
    return "\r\n// Assignment to '" + target + "'\r\nmovaps xmm0," + value + ";\r\nmovaps " +
           target + ",xmm0;\r\n";
}

} // namespace

// Declarations keep their order, and neighbours of one type merge into lines of at most five
// names, so six floats give a line of five and a line of one. Array sizes are rewritten in decimal
// (0x10 becomes 16), while int initialisers keep their spelling. Generated constants join the
// declarations in the order the code first needs them. Stage 2 is the starting stage, and a switch
// is written only when code is emitted for a different one: an empty stage block leaves no trace,
// but code after a stage 0 block needs "stage2;".
TEST(DspTranslator, ProgramsGiveTheirExactTexts)
{
    // Constants become variables named by type and value, with P for the point and M for minus:
    // 0.5 is _f_0P5 and -1 is _i_M1. Equal values of one type share a variable, while an int 2 and
    // a float 2 get one each. Floats are written with six significant digits, but negative zero is
    // written as bits to keep its sign. Folding leaves a comment per removed operator, in
    // evaluation order: -(3 - 5) ^ 2 % 3 goes -2, 2, 4, 1. In the shift case, 1 << 6 is 64 and 64
    // >> 1 is 32.
    struct Case
    {
        const char* source;
        // In the longer texts a double takes two registers, the second for lanes 2 and 3 at [2].
        // An operation overwrites its left register, so a * (a - b) can swap its operands and
        // reuse xmm0, but a / (a - b) must load a into xmm1 first. The shuffle constant holds two
        // bits per lane: 85 repeats lane 1, 170 repeats lane 2, and 68 joins the low halves of two
        // registers. Predicate 4 of cmpps means "not equal", which turns nonzero lanes into full
        // masks.
        std::string expected;
    } cases[] = {
        {"", ""},
        {"// nothing but a comment", ""},
        {"#COMPATIBILITY_3_0_8", "#COMPATIBILITY_3_0_8\r\n"},
        {"# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\nfloat x;",
         "# COMPATIBILITY_3_0_8\r\nfloat x;\r\n"},
        {"streamin a, b; float x = 1, y[0x10] = rand(0,1);",
         "streamin a, b;\r\nfloat x= 1, y[16]= rand(0,1);\r\n"},
        {"float a, b, c, d, e, f, g;", "float a, b, c, d, e;\r\nfloat f, g;\r\n"},
        {"float a, b, c, d, e, f;", "float a, b, c, d, e;\r\nfloat f;\r\n"},
        {"float x; int n; float y;", "float x;\r\nint n;\r\nfloat y;\r\n"},
        {"float buf[0x20];", "float buf[32];\r\n"},
        {"float buf[+16]; memin m[+4];", "float buf[16];\r\nmemin m[4];\r\n"},
        {"int k = -2147483648, j = {2147483647, +1, 0x7fffffff, -0};",
         "int k= -2147483648, j= {2147483647, +1, 0x7fffffff, -0};\r\n"},
        {"streamin a; streamin b; polyintout n; memin m[0x4];",
         "streamin a, b;\r\npolyintout n;\r\nmemin m[4];\r\n"},
        {"bool b = {true, false, true, false};", "bool b= {true, false, true, false};\r\n"},
        // A syntax error in the last statement discards everything.
        {"float a; a = 1; a = ;", ""},
        {"#COMPATIBILITY_3_0_8\nfloat a; a = ;", "#COMPATIBILITY_3_0_8\r\n"},
        // Stage switches.
        {"float a; stage(0) { a = 1; } a = 2;", "float a, _f_1=1, _f_2=2;\r\nstage0;\r\n" +
                                                    Assignment("a", "_f_1") + "stage2;\r\n" +
                                                    Assignment("a", "_f_2")},
        {"float a; stage(2) { a = 1; }", "float a, _f_1=1;\r\n" + Assignment("a", "_f_1")},
        {"float a; stage(0x1) { } a = 1;", "float a, _f_1=1;\r\n" + Assignment("a", "_f_1")},
        // Constants and their names.
        {"float x; x = 0.5;", "float x, _f_0P5=0.5;\r\n" + Assignment("x", "_f_0P5")},
        {"float x; x = 1e10;", "float x, _f_1e010=1e+010;\r\n" + Assignment("x", "_f_1e010")},
        {"float x; x = -0.0;",
         "float x, _f_0x80000000=0x80000000;\r\n" + Assignment("x", "_f_0x80000000")},
        {"float x; x = 0.123456789;",
         "float x, _f_0P123457=0.123457;\r\n" + Assignment("x", "_f_0P123457")},
        {"int n; n = -1;", "int n, _i_M1=-1;\r\n" + Assignment("n", "_i_M1")},
        {"int n; n = 2.9;", "int n, _i_2=2;\r\n" + Assignment("n", "_i_2")},
        {"bool b; b = 0.0;", "bool b, _b_false=false;\r\n" + Assignment("b", "_b_false")},
        {"double d; d = 0.1;",
         "double d, _d_0P1=0.1;\r\n\r\n// Assignment to 'd'\r\nmovaps xmm0,_d_0P1;\r\n"
         "movaps xmm1,_d_0P1[2];\r\nmovaps d,xmm0;\r\nmovaps d[2],xmm1;\r\n"},
        {"float x, y; x = 2; y = 2;",
         "float x, y, _f_2=2;\r\n" + Assignment("x", "_f_2") + Assignment("y", "_f_2")},
        {"float PI, x; x = PI;",
         "float PI, x, _f_3P14159=3.14159;\r\n" + Assignment("x", "_f_3P14159")},
        {"#COMPATIBILITY_3_0_8\nfloat PI, x; x = PI;",
         "#COMPATIBILITY_3_0_8\r\nfloat PI, x;\r\n" + Assignment("x", "PI")},
        {"float x; x = _ONE;", "float x;\r\n" + Assignment("x", "_ONE")},
        // Folding.
        {"float y; y = 2 * 0.5;",
         "float y, _f_1=1;\r\n\r\n// '*' Operator -> optimized out" + Assignment("y", "_f_1")},
        {"float x, y; y = x + 2 * 0.5;",
         "float x, y, _f_1=1;\r\n\r\n// '*' Operator -> optimized out\r\n// '+' Operator\r\n"
         "movaps xmm0,x;\r\naddps xmm0,_f_1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float x; x = x + (1 < 2);",
         "float x, _f_0xffffffff=0xffffffff;\r\n\r\n// Comparison -> optimized out\r\n"
         "// '+' Operator\r\nmovaps xmm0,x;\r\naddps xmm0,_f_0xffffffff;\r\n\r\n"
         "// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
        {"float x; x = -(3 - 5) ^ 2 % 3;",
         "float x, _f_1=1;\r\n\r\n// '-' Operator -> optimized out\r\n"
         "// '-' Unary Operator -> optimized out\r\n// '^' Operator -> optimized out\r\n"
         "// '%' Operator -> optimized out" +
             Assignment("x", "_f_1")},
        // '|' binds tighter than the shifts and works on the bit patterns: 4 | 3 is 6.
        {"int n; n = 1 << 4 | 3 >> 1;",
         "int n, _i_32=32;\r\n\r\n// '|' Operator -> optimized out\r\n"
         "// '<<' Operator -> optimized out\r\n// '>>' Operator -> optimized out" +
             Assignment("n", "_i_32")},
        {"float x; x = (1 < 2) ? 2 : 3;",
         "float x, _f_2=2;\r\n\r\n// Comparison -> optimized out\r\n"
         "// Conditional -> optimized out" +
             Assignment("x", "_f_2")},
        {"int n, m; n = n + 2; m = m + 2;",
         "int n, m, _i_2=2;\r\n\r\n// '+' Operator\r\nmovaps xmm0,n;\r\npaddd xmm0,_i_2;\r\n"
         "\r\n// Assignment to 'n'\r\nmovaps n,xmm0;\r\n\r\n// '+' Operator\r\nmovaps xmm0,m;\r\n"
         "paddd xmm0,_i_2;\r\n\r\n// Assignment to 'm'\r\nmovaps m,xmm0;\r\n"},
        {"int n; float x; n = n + 2; x = x + 2;",
         "int n;\r\nfloat x;\r\nint _i_2=2;\r\nfloat _f_2=2;\r\n\r\n// '+' Operator\r\n"
         "movaps xmm0,n;\r\npaddd xmm0,_i_2;\r\n\r\n// Assignment to 'n'\r\nmovaps n,xmm0;\r\n"
         "\r\n// '+' Operator\r\nmovaps xmm0,x;\r\naddps xmm0,_f_2;\r\n\r\n"
         "// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
        // Casts.
        {"int n; float x; x = n;",
         "int n;\r\nfloat x;\r\n\r\n// -> Cast operand to float \r\ncvtdq2ps xmm0,n;\r\n\r\n"
         "// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
        {"float x; int n; n = x;",
         "float x;\r\nint n;\r\n\r\n// -> Cast operand to int \r\ncvttps2dq xmm0,x;\r\n\r\n"
         "// Assignment to 'n'\r\nmovaps n,xmm0;\r\n"},
        {"float x; double d; d = x;",
         "float x;\r\ndouble d;\r\n\r\n// -> Cast operand to double \r\ncvtps2pd xmm0,x;\r\n"
         "cvtps2pd xmm1,x[2];\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm0;\r\n"
         "movaps d[2],xmm1;\r\n"},
        {"int n; double d; d = n;",
         "int n;\r\ndouble d;\r\n\r\n// -> Cast operand to double \r\ncvtdq2pd xmm0,n;\r\n"
         "cvtdq2pd xmm1,n[2];\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm0;\r\n"
         "movaps d[2],xmm1;\r\n"},
        {"double d; float x; x = d;",
         "double d;\r\nfloat x;\r\n\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,d;\r\n"
         "cvtpd2ps xmm1,d[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'x'\r\n"
         "movaps x,xmm0;\r\n"},
        {"double d; int n; n = d;",
         "double d;\r\nint n;\r\n\r\n// -> Cast operand to int \r\ncvttpd2dq xmm0,d;\r\n"
         "cvttpd2dq xmm1,d[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// Assignment to 'n'\r\n"
         "movaps n,xmm0;\r\n"},
        {"bool b; float x; x = b;",
         "bool b;\r\nfloat x, _f_1=1;\r\n\r\n// -> Cast operand to float \r\nxorps xmm0,xmm0;\r\n"
         "cmpps xmm0,b,4;\r\nandps xmm0,_f_1;\r\n\r\n// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
        {"bool b; int n; n = b;",
         "bool b;\r\nint n, _i_1=1;\r\n\r\n// -> Cast operand to int \r\nxorps xmm0,xmm0;\r\n"
         "cmpps xmm0,b,4;\r\npand xmm0,_i_1;\r\n\r\n// Assignment to 'n'\r\nmovaps n,xmm0;\r\n"},
        {"float x; bool b; b = x;",
         "float x;\r\nbool b;\r\n\r\n// -> Cast operand to bool \r\nxorps xmm0,xmm0;\r\n"
         "cmpps xmm0,x,4;\r\n\r\n// Assignment to 'b'\r\nmovaps b,xmm0;\r\n"},
        {"bool b; double d; d = b;",
         "bool b;\r\ndouble d;\r\nfloat _f_1=1;\r\n\r\n// -> Cast operand to float \r\n"
         "xorps xmm0,xmm0;\r\ncmpps xmm0,b,4;\r\nandps xmm0,_f_1;\r\n\r\n"
         "// -> Cast operand to double \r\ncvtps2pd xmm1,xmm0;\r\nmovhlps xmm2,xmm0;\r\n"
         "cvtps2pd xmm2,xmm2;\r\n\r\n// Assignment to 'd'\r\nmovaps d,xmm1;\r\n"
         "movaps d[2],xmm2;\r\n"},
        {"double d; bool b; b = d;",
         "double d;\r\nbool b;\r\n\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,d;\r\n"
         "cvtpd2ps xmm1,d[2];\r\nshufps xmm0,xmm1,68;\r\n\r\n// -> Cast operand to bool \r\n"
         "xorps xmm1,xmm1;\r\ncmpps xmm1,xmm0,4;\r\n\r\n// Assignment to 'b'\r\n"
         "movaps b,xmm1;\r\n"},
        // The left operand below the top is cast in two steps.
        {"bool b; double d; d = b + d;",
         "bool b;\r\ndouble d;\r\nfloat _f_1=1;\r\n\r\n// '+' Operator\r\n\r\n"
         "// -> Cast operand to float \r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,4;\r\n"
         "andps xmm0,_f_1;\r\n\r\n// -> Cast operand to double \r\ncvtps2pd xmm1,xmm0;\r\n"
         "movhlps xmm2,xmm0;\r\ncvtps2pd xmm2,xmm2;\r\naddpd xmm1,d;\r\naddpd xmm2,d[2];\r\n"
         "\r\n// Assignment to 'd'\r\nmovaps d,xmm1;\r\nmovaps d[2],xmm2;\r\n"},
        // Two-operand register forms.
        {"float a, b, y; y = a - b;",
         "float a, b, y;\r\n\r\n// '-' Operator\r\nmovaps xmm0,a;\r\nsubps xmm0,b;\r\n\r\n"
         "// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float a, b, y; y = (a - b) * a;",
         "float a, b, y;\r\n\r\n// '-' Operator\r\nmovaps xmm0,a;\r\nsubps xmm0,b;\r\n\r\n"
         "// '*' Operator\r\nmulps xmm0,a;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float a, b, y; y = a * (a - b);",
         "float a, b, y;\r\n\r\n// '-' Operator\r\nmovaps xmm0,a;\r\nsubps xmm0,b;\r\n\r\n"
         "// '*' Operator\r\nmulps xmm0,a;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float a, b, y; y = a / (a - b);",
         "float a, b, y;\r\n\r\n// '-' Operator\r\nmovaps xmm0,a;\r\nsubps xmm0,b;\r\n\r\n"
         "// '/' Operator\r\nmovaps xmm1,a;\r\ndivps xmm1,xmm0;\r\n\r\n"
         "// Assignment to 'y'\r\nmovaps y,xmm1;\r\n"},
        {"double a, b; a = a + b;",
         "double a, b;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "addpd xmm0,b;\r\naddpd xmm1,b[2];\r\n\r\n// Assignment to 'a'\r\nmovaps a,xmm0;\r\n"
         "movaps a[2],xmm1;\r\n"},
        {"float x; x += 1;",
         "float x, _f_1=1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,x;\r\naddps xmm0,_f_1;\r\n\r\n"
         "// Assignment to 'x'\r\nmovaps x,xmm0;\r\n"},
        // Bools are combined as float bit patterns; the result is stored as a mask again.
        {"bool a, b; a = a & b;",
         "bool a, b;\r\n\r\n// '&' Operator\r\nmovaps xmm0,a;\r\nandps xmm0,b;\r\n\r\n"
         "// -> Cast operand to bool \r\nxorps xmm1,xmm1;\r\ncmpps xmm1,xmm0,4;\r\n\r\n"
         "// Assignment to 'a'\r\nmovaps a,xmm1;\r\n"},
        // Lane selection of scalar reads and assignments.
        {"float x, y; y = x(1);",
         "float x, y;\r\n\r\n// Deal with channel selection/broadcast of float/int operand "
         "'x'\r\nmovaps xmm0,x;\r\nshufps xmm0,xmm0,85; \r\n\r\n// Assignment to 'y'\r\n"
         "movaps y,xmm0;\r\n"},
        {"float x, y; y = x{0,2};",
         "float x, y, _m_1010={0xffffffff,0,0xffffffff,0};\r\n\r\n// Deal with channel "
         "selection/broadcast of float/int operand 'x'\r\nmovaps xmm0,x;\r\n"
         "andps xmm0,_m_1010; \r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float x, y; y = x{0,2} + x{2,0};",
         "float x, y, _m_1010={0xffffffff,0,0xffffffff,0};\r\n\r\n// Deal with channel "
         "selection/broadcast of float/int operand 'x'\r\nmovaps xmm0,x;\r\n"
         "andps xmm0,_m_1010; \r\n\r\n// Deal with channel selection/broadcast of float/int "
         "operand 'x'\r\nmovaps xmm1,x;\r\nandps xmm1,_m_1010; \r\n\r\n// '+' Operator\r\n"
         "addps xmm0,xmm1;\r\n\r\n// Assignment to 'y'\r\nmovaps y,xmm0;\r\n"},
        {"float x, y; y = x{0,1,2,3};", "float x, y;\r\n" + Assignment("y", "x")},
        {"double d, e; e = d{0,3};",
         "double d, e;\r\n\r\n// Deal with channel selection/broadcast of double operand "
         "'d'\r\nxorps xmm0,xmm0;\r\nmovlpd xmm0,d[0];\r\nxorps xmm1,xmm1;\r\n"
         "movhpd xmm1,d[3];\r\n\r\n// Assignment to 'e'\r\nmovaps e,xmm0;\r\n"
         "movaps e[2],xmm1;\r\n"},
        {"double d, e; e = d(2);",
         "double d, e;\r\n\r\n// Deal with channel selection/broadcast of double operand "
         "'d'\r\nmovlpd xmm0,d[2];\r\nmovhpd xmm0,d[2];\r\nmovlpd xmm1,d[2];\r\n"
         "movhpd xmm1,d[2];\r\n\r\n// Assignment to 'e'\r\nmovaps e,xmm0;\r\n"
         "movaps e[2],xmm1;\r\n"},
        {"float x, y; x{0,3} = y;",
         "float x, y;\r\n\r\n// Broadcast/Selective assignment to float/int 'x'\r\n"
         "push eax;\r\nmov eax,y[0]; mov x[0],eax;\r\nmov eax,y[3]; mov x[3],eax;\r\n"
         "pop eax;\r\n"},
        {"float x, y; x(2) = y;",
         "float x, y;\r\n\r\n// Broadcast assignment to float/int 'x'\r\nmovaps xmm0,y;\r\n"
         "shufps xmm0,xmm0,170; \r\nmovaps x,xmm0;\r\n"},
        {"double x, y; x(2) = y;",
         "double x, y;\r\n\r\n// Broadcast/Selective assignment to double 'x'\r\n"
         "dfld y[2]; dfstp x[0];\r\ndfld y[2]; dfstp x[1];\r\ndfld y[2]; dfstp x[2];\r\n"
         "dfld y[2]; dfstp x[3];\r\n"},
        {"float x, y; x{1}(0) = y;",
         "float x, y;\r\n\r\n// Broadcast/Selective assignment to float/int 'x'\r\n"
         "push eax;\r\nmov eax,y[0]; mov x[1],eax;\r\npop eax;\r\n"},
    };
    // Rows that expect an empty text or only the directive line include programs with syntax
    // errors. Checking internalError on every row shows that these stopped as ordinary parse
    // failures and not because the translator gave up on a construct.
    for (const Case& c : cases)
    {
        DspTranslationResult result;
        EXPECT_EQ(Translate(c.source, &result), c.expected) << c.source;
        EXPECT_TRUE(result.internalError.empty()) << c.source << ": " << result.internalError;
    }
}

// Nesting to the right keeps every left operand waiting while the next one is computed, so eight
// differences fill xmm0 to xmm7 and the ninth finds none free. The register that has waited
// longest is saved, since its value is needed last.
TEST(DspTranslator, SpillsTheDeepestRegisterOperandWhenAllAreTaken)
{
    // Nine differences held at once: the first goes to a stack scratch variable.
    std::string expression = "(a-b)";
    // Each pass wraps the expression so far as the right operand of a new sum: eight passes give
    // nine differences and eight additions.
    for (int i = 0; i < 8; ++i)
        expression = "(a-b)+(" + expression + ")";
    // The scratch variable is declared although the program never names it; it is the fourth
    // float, so it still fits on the first line.
    std::string expected = "float a, b, y, __f_st1;\r\n";
    for (int i = 0; i < 8; ++i)
        expected += "\r\n// '-' Operator\r\nmovaps xmm" + std::to_string(i) + ",a;\r\nsubps xmm" +
                    std::to_string(i) + ",b;\r\n";
    // The save comes after the operator's comment and before its first load, because that load
    // overwrites xmm0.
    expected +=
        "\r\n// '-' Operator\r\nmovaps __f_st1,xmm0;\r\nmovaps xmm0,a;\r\nsubps xmm0,b;\r\n";
    // Additions run from the innermost outwards: the eighth difference, in xmm7, takes the ninth,
    // in xmm0.
    expected += "\r\n// '+' Operator\r\naddps xmm7,xmm0;\r\n";
    // Each sum lands in the register of its left operand, one lower every time, ending in xmm1
    // after six additions.
    for (int i = 6; i >= 1; --i)
        expected += "\r\n// '+' Operator\r\naddps xmm" + std::to_string(i) + ",xmm" +
                    std::to_string(i + 1) + ";\r\n";
    // The saved value is the left operand here, but addition commutes, so it can be added from
    // memory to xmm1 without being reloaded. A subtraction in its place could not be written this
    // way.
    expected += "\r\n// '+' Operator\r\naddps xmm1,__f_st1;\r\n";
    expected += "\r\n// Assignment to 'y'\r\nmovaps y,xmm1;\r\n";
    EXPECT_EQ(Translate("float a, b, y; y = " + expression + ";"), expected);
}

// A hop body runs only when ecx is a multiple of the count. For a power of two, testing ecx
// against count - 1 checks this: 16 gives 15, and any low bit set jumps past the body. The range
// covered runs from 2 to 8192, and the nested pair shows that the inner label closes before the
// outer one.
TEST(DspTranslator, HopBlocks)
{
    // Labels use the position of the count, which is unique within a source: here hop13, hop32 and
    // hop41. Searching for "2)" finds the second count because the first one ends in "6)", and the
    // 8192 comes later.
    const std::string source = "float a; hop(16) { a = 1; } hop(2) { hop(8192) { a = 1; } }";
    const std::string first = "hop" + std::to_string(source.find("16"));
    const std::string second = "hop" + std::to_string(source.find("2)"));
    const std::string third = "hop" + std::to_string(source.find("8192"));
    EXPECT_EQ(Translate(source), "float a, _f_1=1;\r\n\r\n// Hop {\r\ntest ecx,15;\r\njnz " +
                                     first + ";\r\n" + Assignment("a", "_f_1") + first +
                                     ":\r\n// } Hop\r\n\r\n// Hop {\r\n" + "test ecx,1;\r\njnz " +
                                     second + ";\r\n\r\n// Hop {\r\ntest ecx,8191;\r\n" + "jnz " +
                                     third + ";\r\n" + Assignment("a", "_f_1") + third +
                                     ":\r\n// } Hop\r\n" + second + ":\r\n// } Hop\r\n");
}

// The counter lives in eax. The outer push keeps the value eax had before the loop, and the inner
// push and pop protect the counter from a body that uses eax itself, as array accesses do. The two
// pairs must stay balanced, or the final pop would restore the wrong value.
TEST(DspTranslator, LoopBlocksWithLiteralCounts)
{
    struct Case
    {
        const char* count;
        // The count as it appears in the output: a hexadecimal literal keeps its spelling, unlike
        // an array size.
        const char* written;
    } cases[] = {{"4", "4"}, {"0x10", "0x10"}, {"32768", "32768"}};
    for (const Case& c : cases)
    {
        const std::string source = std::string("float a; loop(") + c.count + ") { a = 1; }";
        // Loop labels take the position of the opening brace, not of the count as hop labels do;
        // with a count of 4 this is loop17.
        const std::string label = "loop" + std::to_string(source.find('{'));
        EXPECT_EQ(Translate(source), "float a, _f_1=1;\r\n\r\n// Loop (" + std::string(c.written) +
                                         ") {\r\npush eax;\r\nmov eax," + c.written + ";\r\n" +
                                         label + ":\r\npush eax;\r\n" + Assignment("a", "_f_1") +
                                         "pop eax;\r\ndec eax;\r\njg " + label +
                                         "; \r\npop eax;\r\n// } Loop\r\n")
            << c.count;
    }
    // A single pass needs no counter, so only the body is written, with no label and no use of
    // eax.
    EXPECT_EQ(Translate("float a; loop(1) { a = 1; }"),
              "float a, _f_1=1;\r\n" + Assignment("a", "_f_1"));
}

// A computed count is limited to 32768 as a float, stored in _f_tmp and converted in place by the
// fld and fistp pair, since eax can take it only from memory. Only lane 0 is used, so all four
// lanes run the same number of passes.
TEST(DspTranslator, LoopBlockWithExpressionCount)
{
    const std::string source = "float n, a; loop(n) { a = 1; }";
    const std::string label = "loop" + std::to_string(source.find('{'));
    EXPECT_EQ(Translate(source),
              "float n, a, _f_tmp, _f_32768=32768, _f_1=1;\r\n\r\n// Loop (using term) {\r\n"
              "push eax;\r\nmovaps xmm0,n;\r\nminps xmm0,_f_32768;\r\nmovaps _f_tmp,xmm0;\r\n"
              "fld _f_tmp[0]; fistp _f_tmp[0];\r\nmov eax,_f_tmp[0];\r\n" +
                  label + ":\r\npush eax;\r\n" + Assignment("a", "_f_1") +
                  "pop eax;\r\ndec eax;\r\njg " + label + "; \r\npop eax;\r\n// } Loop\r\n");

    // A literal 0 doesn't take the short literal form but goes through the same path as an
    // expression. The count is therefore handled as a float, and _f_0 and _f_32768 appear in a
    // program that declares only an int. The lone int constant of the body then starts a new
    // declaration line.
    const std::string constant = "int k; loop(0) { k = 1; }";
    const std::string constantLabel = "loop" + std::to_string(constant.find('{'));
    EXPECT_EQ(Translate(constant),
              "int k;\r\nfloat _f_tmp, _f_0=0, _f_32768=32768;\r\nint _i_1=1;\r\n\r\n"
              "// Loop (using term) {\r\npush eax;\r\nmovaps xmm0,_f_0;\r\n"
              "minps xmm0,_f_32768;\r\nmovaps _f_tmp,xmm0;\r\nfld _f_tmp[0]; fistp _f_tmp[0];\r\n"
              "mov eax,_f_tmp[0];\r\n" +
                  constantLabel + ":\r\npush eax;\r\n" + Assignment("k", "_i_1") +
                  "pop eax;\r\ndec eax;\r\njg " + constantLabel +
                  "; \r\npop eax;\r\n// } Loop\r\n");
}

// The switch has to come before the whole loop: between the label and the jump it would be part of
// the repeated body. Nothing follows the block, so no switch back to stage 2 is written.
TEST(DspTranslator, StageSwitchComesBeforeTheLoopComment)
{
    const std::string source = "float a; stage(1) { loop(2) { a = 1; } }";
    // The first brace in this source belongs to the stage block, so the search includes the start
    // of the loop body to find the right one.
    const std::string label = "loop" + std::to_string(source.find("{ a"));
    EXPECT_EQ(Translate(source),
              "float a, _f_1=1;\r\nstage1;\r\n\r\n// Loop (2) {\r\npush eax;\r\nmov eax,2;\r\n" +
                  label + ":\r\npush eax;\r\n" + Assignment("a", "_f_1") +
                  "pop eax;\r\ndec eax;\r\njg " + label + "; \r\npop eax;\r\n// } Loop\r\n");
}

// The index is limited to 0 through 7 and then truncated. maxps returns its second operand when a
// lane is not a number, so such an index becomes 0. Shifting by 4 multiplies by 16, the bytes in a
// four-lane float element. Each lane may point to a different element, so the read goes lane by
// lane through eax and gathers the values in __f_st1, from which they are loaded as one vector.
TEST(DspTranslator, ArrayReadWithComputedIndex)
{
    EXPECT_EQ(Translate("float a[8], i, y; y = a[i];"),
              "float a[8], i, y, _f_0=0, _f_7=7;\r\nint _i_tmp;\r\nfloat __f_st1;\r\n"
              "\r\n// Array index range check\r\nmovaps xmm0,i;\r\nmaxps xmm0,_f_0;\r\n"
              "minps xmm0,_f_7;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\n"
              "pslld xmm0,4;\r\nmovaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
              "mov eax,_i_tmp[0]; mov eax,a[eax]; mov __f_st1[0],eax;\r\n"
              "mov eax,_i_tmp[1]; mov eax,a[eax+1]; mov __f_st1[1],eax;\r\n"
              "mov eax,_i_tmp[2]; mov eax,a[eax+2]; mov __f_st1[2],eax;\r\n"
              "mov eax,_i_tmp[3]; mov eax,a[eax+3]; mov __f_st1[3],eax;\r\npop eax;\r\n"
              "\r\n// Assignment to 'y'\r\nmovaps xmm0,__f_st1;\r\nmovaps y,xmm0;\r\n");
}

// The target's lanes decide what is read at all, so lanes 0 and 3 produce no code. Of the other
// two, {1,3} keeps lane 1 and zeroes lane 2, and (1) picks the lane taken from the element, while
// the index still comes from the lane being filled. The double index is first cast to float for
// the range check, and the shift is 5 because a double element has 32 bytes.
TEST(DspTranslator, ArrayReadWithLanes)
{
    // Lane 1 of each element, lane 2 cleared; only lanes 1 and 2 are written.
    EXPECT_EQ(Translate("double a[2], i, y; y{1,2} = a[i]{1,3}(1);"),
              "double a[2], i, y;\r\nfloat _f_0=0, _f_1=1;\r\nint _i_tmp;\r\ndouble __d_st1;\r\n"
              "\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,i;\r\ncvtpd2ps xmm1,i[2];\r\n"
              "shufps xmm0,xmm1,68;\r\n\r\n// Array index range check\r\nmaxps xmm0,_f_0;\r\n"
              "minps xmm0,_f_1;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\n"
              "pslld xmm0,5;\r\nmovaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
              "mov eax,_i_tmp[1]; dfld a[eax+1]; dfstp __d_st1[1];\r\n"
              "fldz; dfstp __d_st1[2];\r\npop eax;\r\n"
              "\r\n// Broadcast/Selective assignment to double 'y'\r\n"
              "dfld __d_st1[1]; dfstp y[1];\r\ndfld __d_st1[2]; dfstp y[2];\r\n");
}

// Stores with a computed index also go lane by lane, with the offset in eax and the value in ecx,
// both saved around the copy. The value must be in memory for this, so a result held in a register
// is first written to _f_tmp. For a[i] += 1 the index is computed once, and the read and the write
// share _i_idx.
TEST(DspTranslator, ArrayStores)
{
    // Common start of the stores with a computed index. It ends with a push of eax, so each
    // expected text that uses it must finish with the matching pop.
    const std::string index =
        "\r\n// Array index range check\r\nmovaps xmm0,i;\r\nmaxps xmm0,_f_0;\r\n"
        "minps xmm0,_f_7;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\n"
        "pslld xmm0,4;\r\nmovaps _i_idx,xmm0;\r\npush eax;\r\n";
    struct Case
    {
        const char* source;
        // With a constant index the limit is applied during translation and the offset counts
        // lanes, four per element: a[2] becomes a[8], and 9.5 is limited to 7 and becomes a[28].
        // All lanes then hit the same element, so one vector move replaces the lane copies.
        std::string expected;
    } cases[] = {
        {"float a[8], i, v; a[i] = v;",
         "float a[8], i, v, _f_0=0, _f_7=7;\r\nint _i_idx;\r\n" + index +
             "\r\n// Assign to Array 'a'\r\npush ecx;\r\n"
             "mov eax,_i_idx[0]; mov ecx,v[0]; mov a[eax],ecx;\r\n"
             "mov eax,_i_idx[1]; mov ecx,v[1]; mov a[eax+1],ecx;\r\n"
             "mov eax,_i_idx[2]; mov ecx,v[2]; mov a[eax+2],ecx;\r\n"
             "mov eax,_i_idx[3]; mov ecx,v[3]; mov a[eax+3],ecx;\r\npop ecx;\r\npop eax;\r\n"},
        {"float a[8], i; a[i] += 1;",
         "float a[8], i, _f_0=0, _f_7=7;\r\nint _i_idx;\r\nfloat _f_a, _f_1=1, _f_tmp;\r\n" +
             index +
             "mov eax,_i_idx[0]; mov eax,a[eax]; mov _f_a[0],eax;\r\n"
             "mov eax,_i_idx[1]; mov eax,a[eax+1]; mov _f_a[1],eax;\r\n"
             "mov eax,_i_idx[2]; mov eax,a[eax+2]; mov _f_a[2],eax;\r\n"
             "mov eax,_i_idx[3]; mov eax,a[eax+3]; mov _f_a[3],eax;\r\n"
             "\r\n// '+' Operator\r\nmovaps xmm1,_f_a;\r\naddps xmm1,_f_1;\r\n"
             "\r\n// Assign to Array 'a'\r\nmovaps _f_tmp,xmm1;\r\npush ecx;\r\n"
             "mov eax,_i_idx[0]; mov ecx,_f_tmp[0]; mov a[eax],ecx;\r\n"
             "mov eax,_i_idx[1]; mov ecx,_f_tmp[1]; mov a[eax+1],ecx;\r\n"
             "mov eax,_i_idx[2]; mov ecx,_f_tmp[2]; mov a[eax+2],ecx;\r\n"
             "mov eax,_i_idx[3]; mov ecx,_f_tmp[3]; mov a[eax+3],ecx;\r\npop ecx;\r\npop eax;\r\n"},
        {"float a[8], i, v; a[i](2) = v;",
         "float a[8], i, v, _f_0=0, _f_7=7;\r\nint _i_idx;\r\n" + index +
             "\r\n// Assign to Array 'a'\r\npush ecx;\r\n"
             "mov eax,_i_idx[0]; mov ecx,v[2]; mov a[eax],ecx;\r\n"
             "mov eax,_i_idx[1]; mov ecx,v[2]; mov a[eax+1],ecx;\r\n"
             "mov eax,_i_idx[2]; mov ecx,v[2]; mov a[eax+2],ecx;\r\n"
             "mov eax,_i_idx[3]; mov ecx,v[2]; mov a[eax+3],ecx;\r\npop ecx;\r\npop eax;\r\n"},
        {"float a[8], i, v; a[i]{0,1} = v;",
         "float a[8], i, v, _f_0=0, _f_7=7;\r\nint _i_idx;\r\n" + index +
             "\r\n// Assign to Array 'a'\r\npush ecx;\r\n"
             "mov eax,_i_idx[0]; mov ecx,v[0]; mov a[eax],ecx;\r\n"
             "mov eax,_i_idx[1]; mov ecx,v[1]; mov a[eax+1],ecx;\r\npop ecx;\r\npop eax;\r\n"},
        {"float a[8], v; a[2] = v;",
         "float a[8], v;\r\n\r\n// Array index range check->optimized out\r\n"
         "\r\n// Assignment to 'a[2]'\r\nmovaps xmm0,v;\r\nmovaps a[8],xmm0;\r\n"},
        {"float a[8], v; a[9.5] = v;",
         "float a[8], v;\r\n\r\n// Array index range check->optimized out\r\n"
         "\r\n// Assignment to 'a[7]'\r\nmovaps xmm0,v;\r\nmovaps a[28],xmm0;\r\n"},
        {"float a[8], v; v = a[-1];",
         "float a[8], v;\r\n\r\n// Array index range check->optimized out\r\n"
         "\r\n// Read from 'a[0]'\r\nmovaps xmm0,a[0];\r\n\r\n// Assignment to 'v'\r\n"
         "movaps v,xmm0;\r\n"},
        // A constant index that is not a number reads and writes element 0, as a computed one
        // does.
        {"float a[8], v; a[0/0] = v; v = a[0/0];",
         "float a[8], v;\r\n\r\n// '/' Operator -> optimized out\r\n"
         "// Array index range check->optimized out\r\n"
         "\r\n// Assignment to 'a'\r\nmovaps xmm0,v;\r\nmovaps a,xmm0;\r\n"
         "\r\n// '/' Operator -> optimized out\r\n"
         "// Array index range check->optimized out\r\n"
         "\r\n// Read from 'a[0]'\r\nmovaps xmm0,a[0];\r\n\r\n// Assignment to 'v'\r\n"
         "movaps v,xmm0;\r\n"},
        {"float a[8], v; v = a[1](1);",
         "float a[8], v;\r\n\r\n// Array index range check->optimized out\r\n"
         "\r\n// Read from 'a[1]' and deal with channel selection/broadcast of float/int\r\n"
         "movaps xmm0,a[4];\r\nshufps xmm0,xmm0,85; \r\n\r\n// Assignment to 'v'\r\n"
         "movaps v,xmm0;\r\n"},
    };
    for (const Case& c : cases)
    {
        DspTranslationResult result;
        EXPECT_EQ(Translate(c.source, &result), c.expected) << c.source;
        EXPECT_TRUE(result.internalError.empty()) << c.source << ": " << result.internalError;
    }
}

// A failed parse reports the end of the last complete statement, not the place of the unknown
// name.
TEST(DspTranslator, ReportsWhereParsingStopped)
{
    DspTranslationResult result;
    EXPECT_EQ(Translate("float x; x = y;", &result), "");
    EXPECT_FALSE(result.parsed);
    EXPECT_EQ(result.errorPosition, 8); // after the last statement read
    EXPECT_TRUE(result.internalError.empty());

    // The same object is passed again on purpose: success has to overwrite the failure left in it,
    // and -1 stands for no error.
    EXPECT_EQ(Translate("float x;", &result), "float x;\r\n");
    EXPECT_TRUE(result.parsed);
    EXPECT_EQ(result.errorPosition, -1);
}

// The first two values lie just outside the signed range, whose limits the main table accepts; the
// third is 2 to the power 32, as a bound of rand. Each program starts with a valid declaration of
// eight characters, so position 8 shows that parsing stopped at the second one.
TEST(DspTranslator, IntLiteralsBeyondThirtyTwoBitsStopAtTheirDeclaration)
{
    for (const char* source : {"float x; int k = 2147483648;", "float x; int k = -2147483649;",
                               "float x; int k[2] = rand(0, 4294967296);"})
    {
        DspTranslationResult result;
        Translate(source, &result);
        EXPECT_FALSE(result.parsed) << source;
        EXPECT_EQ(result.errorPosition, 8) << source; // after the declaration read before
    }
}

// An operator that the translator can't handle counts as a failure with a message, not as a syntax
// error. The generated code is dropped, but the directive line stays, as it does after a syntax
// error.
TEST(DspTranslator, InternalErrorsFailTheTranslationCleanly)
{
    DspTranslationResult result;
    const std::string source = "#COMPATIBILITY_3_0_8\nfloat x; x = 1 ~ 2;";
    EXPECT_EQ(Translate(source, &result), "#COMPATIBILITY_3_0_8\r\n");
    EXPECT_FALSE(result.parsed);
    EXPECT_EQ(result.internalError, "Unsupported Simple Operation type");
    // Here the position is that of the operator itself, 36 in this source, and not the end of the
    // last statement.
    EXPECT_EQ(result.errorPosition, static_cast<int>(source.find("~")));

    // The next translation starts from a clean state.
    EXPECT_EQ(Translate("float x; x = 2;", &result),
              "float x, _f_2=2;\r\n" + Assignment("x", "_f_2"));
    // The message from the failed run must be gone, or a caller reusing the object would take a
    // good translation for a failed one.
    EXPECT_TRUE(result.internalError.empty());
}
