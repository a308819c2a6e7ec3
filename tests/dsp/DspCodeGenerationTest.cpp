// The instruction texts of the operators, comparisons, the conditional, the maths functions and
// the array forms, translated from small programs.

#include "DspTestPrograms.h"

#include "dsp/DspTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa". A piece that doesn't occur gives 0.
int Count(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// "\r\n// Assignment to 'target'\r\nmovaps target,register;\r\n".
std::string Store(const std::string& target, const std::string& value)
{
    // For a value already in a register. One movaps carries all four lanes of a float, int or
    // bool, so this serves those three types. The text opens with its own line break, which is why
    // pieces placed before it may end without one.
    return "\r\n// Assignment to '" + target + "'\r\nmovaps " + target + "," + value + ";\r\n";
}

// A plain store of a value in memory: it is loaded into xmm0 first.
std::string LoadAndStore(const std::string& target, const std::string& value)
{
    // Used where the result was left in memory, such as __i_st1 after a lane-by-lane operation.
    // movaps can't copy from memory to memory, so the value passes through a register.
    return "\r\n// Assignment to '" + target + "'\r\nmovaps xmm0," + value + ";\r\nmovaps " +
           target + ",xmm0;\r\n";
}

std::string StoreDouble(const std::string& target, const std::string& low, const std::string& high)
{
    // Four doubles need two registers: low holds lanes 0 and 1, high holds lanes 2 and 3. The
    // index counts elements and not bytes, so [2] is where the upper pair starts.
    return "\r\n// Assignment to '" + target + "'\r\nmovaps " + target + "," + low +
           ";\r\nmovaps " + target + "[2]," + high + ";\r\n";
}

// Every line of a lane block starts with a tab.
std::string Tabbed(const std::vector<std::string>& lines)
{
    std::string text;
    // The tab goes in front of each string, not after each line break inside one. A string must
    // therefore hold a single instruction line; the blank line that ends a lane block stays
    // without a tab.
    for (const std::string& line : lines)
        text += "\t" + line;
    return text;
}

// Lanes count from 0 here, while the "SSE Channel" remarks in the generated text count from 1.
std::string Lane(const std::string& name, int lane)
{
    return name + "[" + std::to_string(lane) + "]";
}

// One lane of the power sequence: 2 to the power of exponent * log2(base).
std::string PowerLane(const std::string& prefix, int lane, const std::string& base,
                      const std::string& exponent, const std::string& half,
                      const std::string& result)
{
    // With x = exponent * log2(base), the code splits x into a whole part n, found by rounding x -
    // 0.5, and a rest from 0 to 1, because f2xm1 takes only arguments from -1 to 1. For base 2 and
    // exponent 3.25, x - 0.5 is 2.75, n is 3 and the rest 0.25, so the result is 2^0.25 * 8. The
    // prefix "d" turns fld and fstp into dfld and dfstp for doubles. The space after the base's
    // semicolon is part of the expected text.
    return Tabbed({
        "// SSE Channel " + std::to_string(lane + 1) + "\r\n",
        prefix + "fld " + Lane(exponent, lane) + ";\r\n",
        prefix + "fld " + Lane(base, lane) + "; \r\n",
        "fyl2x;\r\n",
        "fld st(0);\r\n",
        prefix + "fld " + Lane(half, lane) + ";\r\n",
        "fsub;\r\n",
        "frndint;\r\n",
        "fxch;\r\n",
        "fld st(1);\r\n",
        "fsub;\r\n",
        "f2xm1;\r\n",
        "fld1;\r\n",
        "fadd;\r\n",
        "fxch;\r\n",
        "fld1;\r\n",
        "fscale;\r\n",
        "fstp st(1);\r\n",
        "fmul;\r\n",
        prefix + "fstp " + Lane(result, lane) + ";\r\n\r\n",
    });
}

// One lane of the int power: square and multiply, leaving at once for an exponent of 0 or less.
std::string IntPowerLane(const std::string& label, int lane, const std::string& base,
                         const std::string& exponent, const std::string& result)
{
    // eax collects the result, edx holds the running square and ecx the exponent bits still to do.
    // For 3 ^ 5: the lowest bit is set, so eax becomes 3; edx goes to 9 and 81 while ecx goes to 2
    // and 1; the last bit gives 3 * 81 = 243. The product is formed in ebx before the bit test,
    // since imul changes the flags that cmovne reads. An exponent of 0 or less leaves the initial
    // 1 as the result.
    return Tabbed({
        "// SSE Channel " + std::to_string(lane + 1) + "\r\n",
        "mov eax,1;\r\n",
        "mov edx," + Lane(base, lane) + ";\r\n",
        "mov ecx," + Lane(exponent, lane) + ";\r\n",
        label + "_begin:\r\n",
        "test ecx,ecx;\r\n",
        "jle " + label + "_end;\r\n",
        "mov ebx,eax;\r\n",
        "imul ebx,edx;\r\n",
        "test ecx,1;\r\n",
        "cmovne eax,ebx;\r\n",
        "sar ecx,1;\r\n",
        "imul edx,edx;\r\n",
        "jmp " + label + "_begin;\r\n",
        label + "_end:\r\n",
        "mov " + Lane(result, lane) + ",eax;\r\n\r\n",
    });
}

// The caller's text must have put 0xffffffff into edx before the first lane, and must save and
// restore eax, ecx and edx around the lanes. The block sets up none of this itself.
std::string IntComparisonLane(int lane, const std::string& left, const std::string& right,
                              const std::string& conditionalMove, const std::string& result)
{
    // ecx starts at 0 and takes edx when the condition holds, so each lane ends as a full mask or
    // as zero. With left 3, right 5 and cmovl the lane becomes 0xffffffff; with cmovg it stays 0.
    return "\r\n" + Tabbed({
                        "// SSE Channel " + std::to_string(lane + 1) + "\r\n",
                        "mov eax," + Lane(left, lane) + ";\r\n",
                        "mov ecx,0;\r\n",
                        "cmp eax," + Lane(right, lane) + ";\r\n",
                        conditionalMove + " ecx,edx; \r\n",
                        "mov " + Lane(result, lane) + ",ecx;\r\n",
                    });
}

// The same split into whole part and rest as in PowerLane, with the exponent read from _f_tmp2,
// the base from _f_tmp and the result put in _f_tmp3. PowerLane can't stand in for it: its line
// that loads the base has a space before the line break, and this one has none.
std::string ExpLane(int lane)
{
    return Tabbed({
        "// SSE Channel " + std::to_string(lane + 1) + "\r\n",
        "fld " + Lane("_f_tmp2", lane) + ";\r\n",
        "fld " + Lane("_f_tmp", lane) + ";\r\n",
        "fyl2x;\r\n",
        "fld st(0);\r\n",
        "fld " + Lane("_f_0P5", lane) + ";\r\n",
        "fsub;\r\n",
        "frndint;\r\n",
        "fxch;\r\n",
        "fld st(1);\r\n",
        "fsub;\r\n",
        "f2xm1;\r\n",
        "fld1;\r\n",
        "fadd;\r\n",
        "fxch;\r\n",
        "fld1;\r\n",
        "fscale;\r\n",
        "fstp st(1);\r\n",
        "fmul;\r\n",
        "fstp " + Lane("_f_tmp3", lane) + ";\r\n\r\n",
    });
}

// The table lookup of sin1 and cos1 on the index in register x, for the lanes given, in the
// 64-bit and the 32-bit section.
std::string TableLookup(bool cosine, const std::string& x, const std::vector<int>& lanes)
{
    // The argument counts periods, and 65536 steps make one. For 0.25 the index is 16384, where
    // the sine table holds 1. The cosine adds a quarter period: 0.5 gives 32768 + 16384 = 49152,
    // where the table holds -1.
    std::string text = "mulps " + x + ",_f_65536;\r\n";
    if (cosine)
        text += "addps " + x + ",_f_16384;\r\n";
    // The conversion cuts off the fraction, and the mask then wraps the index into one period.
    // This covers negative arguments as well: -0.25 gives -16384, which the mask turns into 49152.
    // The indices go to _f_tmp because each lane fetches its own table entry through ecx.
    text += "cvttps2dq " + x + "," + x + ";\r\npand " + x + ",_i_65535;\r\nmovaps _f_tmp," + x +
            ";\r\npush ecx;\r\n\r\nx86_64;\r\n\tpush eax;\r\n";
    // Lanes that aren't listed keep their index bits in _f_tmp, so a caller may leave out only
    // lanes that the statement doesn't use.
    for (int lane : lanes)
    {
        const std::string w = Lane("_f_tmp", lane);
        // The two functions differ only in tabs and spaces here. The comparison is exact, so both
        // spellings are kept.
        text += cosine
                    ? "\tmov ecx," + w + "; \tmov rax,sine; fld [ecx*4+rax];\tfstp " + w + ";\r\n"
                    : "\tmov ecx," + w + "; mov rax,sine; fld [ecx*4+rax];fstp " + w + "; \r\n";
    }
    // The 64-bit section loads the table's address into rax, and so saves that register around the
    // lanes. The 32-bit section addresses the table directly and needs only ecx, which was saved
    // before the sections split. The factor 4 is the size of a float.
    text += "\tpop eax;\r\n\r\nx86_32;\r\n";
    for (int lane : lanes)
    {
        const std::string w = Lane("_f_tmp", lane);
        text += cosine ? "\tmov ecx," + w + "; \tfld [ecx*4+sine]; \tfstp " + w + ";\r\n"
                       : "\tmov ecx," + w + "; fld [ecx*4+sine]; fstp " + w + "; \r\n";
    }
    // After the common "x86;" marker the fetched values replace the indices in the register.
    // _f_tmp is free again from here, which lets a tangent run two lookups through it.
    text += "\r\nx86;\r\npop ecx;\r\nmovaps " + x + ",_f_tmp;\r\n";
    return text;
}

// The comparison covers the whole text, declarations and blank lines included. The checks aren't
// fatal, so one wrong case doesn't hide the later ones, and the source in the message tells which
// one failed.
void ExpectTexts(const std::vector<DspTextCase>& cases)
{
    for (const DspTextCase& c : cases)
    {
        DspTranslationResult result;
        EXPECT_EQ(TranslateDspCode(c.source, &result), c.expected) << c.source;
        // An internal error is reported through the result object, so it is checked apart from the
        // returned text.
        EXPECT_TRUE(result.internalError.empty()) << c.source << ": " << result.internalError;
    }
}

} // namespace

// Each case pairs a one-statement program with its full translation. The function lies outside the
// unnamed namespace and so has external linkage; a change to its signature can affect other
// translation units.
std::vector<DspTextCase> OperatorTextCases()
{
    // The product of each lane passes through eax, and the result stays in __i_st1. The statement
    // therefore ends with LoadAndStore, whereas a packed operation ends with Store.
    const std::string intMultiply = "push eax;\r\n"
                                    "mov eax,a[0]; imul eax,b[0]; mov __i_st1[0],eax; \r\n"
                                    "mov eax,a[1]; imul eax,b[1]; mov __i_st1[1],eax; \r\n"
                                    "mov eax,a[2]; imul eax,b[2]; mov __i_st1[2],eax; \r\n"
                                    "mov eax,a[3]; imul eax,b[3]; mov __i_st1[3],eax; \r\n"
                                    "pop eax;\r\n";
    const std::string intAdd = "\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,b;\r\n";
    const std::string floatAdd = "\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n";
    // The double form needs two registers where the float form needs one, so a second operand
    // would begin at xmm2 and not at xmm1.
    const std::string doubleAdd = "\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
                                  "addpd xmm0,b;\r\naddpd xmm1,b[2];\r\n";

    // The int power's labels are numbered by the length of the code text before each lane.
    std::string intPower = "\r\n// '^' Operator\r\n\r\npush eax;\r\npush ebx;\r\npush ecx;\r\n"
                           "push edx;\r\n\r\n";
    // The label takes the length before the lane is appended, so it differs for each lane. The
    // opening text has 67 characters, which makes the first label "_pow67". The declaration line
    // isn't counted, as it is put in front only later.
    for (int lane = 0; lane < 4; ++lane)
        intPower +=
            IntPowerLane("_pow" + std::to_string(intPower.size()), lane, "a", "b", "__i_st1");
    // The pops mirror the pushes in reverse order; any other order would hand the surrounding code
    // swapped registers.
    intPower += "pop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n";

    // No registers are saved here, because the sequence works on the x87 stack alone. It also has
    // no jumps, so it needs no labels.
    std::string floatPower = "\r\n// '^' Operator\r\n\r\n";
    for (int lane = 0; lane < 4; ++lane)
        floatPower += PowerLane("", lane, "a", "b", "_f_0P5", "__f_st1");
    // The sum is in xmm0 and xmm1, but the x87 code reads its operands from memory, so both halves
    // are first written to __d_st1.
    std::string doublePower = doubleAdd + "\r\n// '^' Operator\r\nmovaps __d_st1,xmm0;\r\n"
                                          "movaps __d_st1[2],xmm1;\r\n\r\n";
    // Base and result share __d_st1. That works because a lane loads its base before it stores its
    // result and touches no other lane.
    for (int lane = 0; lane < 4; ++lane)
        doublePower += PowerLane("d", lane, "__d_st1", "b", "_d_0P5", "__d_st1");

    // Scratch variables and constants are appended to the declarations, with P for the decimal
    // point and M for a minus sign in their names, as in _f_0P5=0.5 and _f_M1=-1. Many operators
    // appear twice, since the text depends on whether an operand lies in memory or in a register:
    // -a is 0 - a from memory, while -(a + a) flips the sign bit in place. Float modulo for 7.5
    // and 2 runs 3.75, cut to 3, times 2 is 6, leaving 1.5. For ints, idiv leaves the quotient in
    // eax and the remainder in edx, hence the different final mov.
    return {
        // Int multiplication, division and modulo, lane by lane.
        {"int a, b, y; y = a * b;", "int a, b, y, __i_st1;\r\n\r\n// '*' Operator\r\n" +
                                        intMultiply + LoadAndStore("y", "__i_st1")},
        {"int a, b, y; y = a / (a + b);",
         "int a, b, y, __i_st1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,b;\r\n"
         "\r\n// '/' Operator\r\nmovaps __i_st1,xmm0;\r\npush eax;\r\npush edx;\r\n"
         "mov eax,a[0]; cdq; idiv __i_st1[0]; mov __i_st1[0],eax; \r\n"
         "mov eax,a[1]; cdq; idiv __i_st1[1]; mov __i_st1[1],eax; \r\n"
         "mov eax,a[2]; cdq; idiv __i_st1[2]; mov __i_st1[2],eax; \r\n"
         "mov eax,a[3]; cdq; idiv __i_st1[3]; mov __i_st1[3],eax; \r\n"
         "pop edx;\r\npop eax;\r\n" +
             LoadAndStore("y", "__i_st1")},
        // Both operands in registers: the right one goes to the named scratch variable.
        {"int a, b, y; y = (a + b) * (a - b);",
         "int a, b, y, __i_st1, _i_tmp;\r\n" + intAdd +
             "\r\n// '-' Operator\r\nmovaps xmm1,a;\r\npsubd xmm1,b;\r\n"
             "\r\n// '*' Operator\r\nmovaps __i_st1,xmm0;\r\nmovaps _i_tmp,xmm1;\r\npush eax;\r\n"
             "mov eax,__i_st1[0]; imul eax,_i_tmp[0]; mov __i_st1[0],eax; \r\n"
             "mov eax,__i_st1[1]; imul eax,_i_tmp[1]; mov __i_st1[1],eax; \r\n"
             "mov eax,__i_st1[2]; imul eax,_i_tmp[2]; mov __i_st1[2],eax; \r\n"
             "mov eax,__i_st1[3]; imul eax,_i_tmp[3]; mov __i_st1[3],eax; \r\n"
             "pop eax;\r\n" +
             LoadAndStore("y", "__i_st1")},
        {"int a, b, y; y = a % b;",
         "int a, b, y, __i_st1;\r\n\r\n// '%' Operator\r\npush eax;\r\npush edx;\r\n"
         "mov eax,a[0]; cdq; idiv b[0]; mov __i_st1[0],edx; \r\n"
         "mov eax,a[1]; cdq; idiv b[1]; mov __i_st1[1],edx; \r\n"
         "mov eax,a[2]; cdq; idiv b[2]; mov __i_st1[2],edx; \r\n"
         "mov eax,a[3]; cdq; idiv b[3]; mov __i_st1[3],edx; \r\n"
         "pop edx;\r\npop eax;\r\n" +
             LoadAndStore("y", "__i_st1")},
        // Float and double modulo: l - trunc(l / r) * r.
        {"float a, b, y; y = a % b;",
         "float a, b, y;\r\n\r\n// '%' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,xmm0;\r\n"
         "divps xmm0,b;\r\ncvttps2dq xmm0,xmm0;\r\ncvtdq2ps xmm0,xmm0;\r\nmulps xmm0,b;\r\n"
         "subps xmm1,xmm0;\r\n" +
             Store("y", "xmm1")},
        {"float a, b, y; y = (a + b) % b;",
         "float a, b, y;\r\n" + floatAdd +
             "\r\n// '%' Operator\r\nmovaps xmm1,xmm0;\r\ndivps xmm1,b;\r\n"
             "cvttps2dq xmm1,xmm1;\r\ncvtdq2ps xmm1,xmm1;\r\nmulps xmm1,b;\r\n"
             "subps xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"double a, b, y; y = a % b;",
         "double a, b, y;\r\n\r\n// '%' Operator\r\nmovapd xmm0,a;\r\nmovapd xmm1,a[2];\r\n"
         "movapd xmm2,xmm0;\r\nmovapd xmm3,xmm1;\r\ndivpd xmm0,b;\r\ndivpd xmm1,b[2];\r\n"
         "cvttpd2dq xmm0,xmm0;\r\ncvttpd2dq xmm1,xmm1;\r\ncvtdq2pd xmm0,xmm0;\r\n"
         "cvtdq2pd xmm1,xmm1;\r\nmulpd xmm0,b;\r\nmulpd xmm1,b[2];\r\nsubpd xmm2,xmm0;\r\n"
         "subpd xmm3,xmm1;\r\n" +
             StoreDouble("y", "xmm2", "xmm3")},
        // Power: the int loop, the x87 sequence for float and double, pow() the same as '^'.
        {"int a, b, y; y = a ^ b;",
         "int a, b, y, __i_st1;\r\n" + intPower + LoadAndStore("y", "__i_st1")},
        {"float a, b, y; y = a ^ b;",
         "float a, b, y, __f_st1, _f_0P5=0.5;\r\n" + floatPower + LoadAndStore("y", "__f_st1")},
        {"float a, b, y; y = pow(a, b);",
         "float a, b, y, __f_st1, _f_0P5=0.5;\r\n" + floatPower + LoadAndStore("y", "__f_st1")},
        {"double a, b, y; y = (a + b) ^ b;",
         "double a, b, y, __d_st1, _d_0P5=0.5;\r\n" + doublePower +
             "\r\n// Assignment to 'y'\r\nmovaps xmm0,__d_st1;\r\nmovaps xmm1,__d_st1[2];\r\n"
             "movaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
        // Only the lanes that the statement stores are computed.
        {"float a, b, y; y{1} = pow(a, b);",
         "float a, b, y, __f_st1, _f_0P5=0.5;\r\n\r\n// '^' Operator\r\n\r\n" +
             PowerLane("", 1, "a", "b", "_f_0P5", "__f_st1") +
             "\r\n// Broadcast/Selective assignment to float/int 'y'\r\npush eax;\r\n"
             "mov eax,__f_st1[1]; mov y[1],eax;\r\npop eax;\r\n"},
        // Shifts: an immediate count, or a count per lane through cl.
        {"int a, y; y = a << 3;",
         "int a, y;\r\n\r\n// '<<' Operator\r\n\r\nmovaps xmm0,a;\r\npslld xmm0,3;\r\n" +
             Store("y", "xmm0")},
        {"int a, y; y = (a + a) >> 33;",
         "int a, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,a;\r\n"
         "\r\n// '>>' Operator\r\n\r\npsrld xmm0,33;\r\n" +
             Store("y", "xmm0")},
        {"int a, y; y = a >>> 2;",
         "int a, y;\r\n\r\n// '>>>' Operator\r\n\r\nmovaps xmm0,a;\r\npsrad xmm0,2;\r\n" +
             Store("y", "xmm0")},
        {"int a, n, y; y = a >>> n;",
         "int a, n, y, __i_st1;\r\n\r\n// '>>>' Operator\r\n\r\nmovaps xmm0,a;\r\n"
         "movaps __i_st1,xmm0;\r\npush ecx;\r\n"
         "mov cl,n[0]; sar __i_st1[0],cl;\r\nmov cl,n[1]; sar __i_st1[1],cl;\r\n"
         "mov cl,n[2]; sar __i_st1[2],cl;\r\nmov cl,n[3]; sar __i_st1[3],cl;\r\npop ecx;\r\n" +
             LoadAndStore("y", "__i_st1")},
        {"int a, n, y; y = a >> n;",
         "int a, n, y, __i_st1;\r\n\r\n// '>>' Operator\r\n\r\nmovaps xmm0,a;\r\n"
         "movaps __i_st1,xmm0;\r\npush ecx;\r\n"
         "mov cl,n[0]; shr __i_st1[0],cl;\r\nmov cl,n[1]; shr __i_st1[1],cl;\r\n"
         "mov cl,n[2]; shr __i_st1[2],cl;\r\nmov cl,n[3]; shr __i_st1[3],cl;\r\npop ecx;\r\n" +
             LoadAndStore("y", "__i_st1")},
        {"int n, y; y = 5 << (n + n);",
         "int n, y, _i_5=5, __i_st1, _i_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,n;\r\n"
         "paddd xmm0,n;\r\n\r\n// '<<' Operator\r\n\r\nmovaps xmm1,_i_5;\r\n"
         "movaps __i_st1,xmm1;\r\nmovaps _i_tmp,xmm0;\r\npush ecx;\r\n"
         "mov cl,_i_tmp[0]; shl __i_st1[0],cl;\r\nmov cl,_i_tmp[1]; shl __i_st1[1],cl;\r\n"
         "mov cl,_i_tmp[2]; shl __i_st1[2],cl;\r\nmov cl,_i_tmp[3]; shl __i_st1[3],cl;\r\n"
         "pop ecx;\r\n" +
             LoadAndStore("y", "__i_st1")},
        // Floats are shifted as their integer values.
        {"float a, y; y = a << 1;",
         "float a, y;\r\n\r\n// '<<' Operator\r\n\r\n// -> Cast operand to int \r\n"
         "cvttps2dq xmm0,a;\r\n\r\npslld xmm0,1;\r\n\r\n// -> Cast operand to float \r\n"
         "cvtdq2ps xmm1,xmm0;\r\n" +
             Store("y", "xmm1")},
        // Bitwise operators of int and double.
        {"int a, b, y; y = a ~ b;",
         "int a, b, y;\r\n\r\n// '~' Operator\r\nmovaps xmm0,a;\r\npxor xmm0,b;\r\n" +
             Store("y", "xmm0")},
        {"double a, b, y; y = a | b;",
         "double a, b, y;\r\n\r\n// '|' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "orpd xmm0,b;\r\norpd xmm1,b[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        // Unary operators.
        {"float a, y; y = -a;",
         "float a, y;\r\n\r\n// '-' Unary Operator\r\nxorps xmm0,xmm0;\r\nsubps xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"float a, y; y = -(a + a);",
         "float a, y, _f_0x80000000=0x80000000;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\n"
         "addps xmm0,a;\r\n\r\n// '-' Unary Operator\r\nxorps xmm0,_f_0x80000000;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = -a;",
         "double a, y;\r\n\r\n// '-' Unary Operator\r\nxorpd xmm0,xmm0;\r\nxorpd xmm1,xmm1;\r\n"
         "subpd xmm0,a;\r\nsubpd xmm1,a[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"double a, y; y = -(a + a);",
         "double a, y, _d_0x8000000000000000=0x8000000000000000;\r\n\r\n// '+' Operator\r\n"
         "movaps xmm0,a;\r\nmovaps xmm1,a[2];\r\naddpd xmm0,a;\r\naddpd xmm1,a[2];\r\n"
         "\r\n// '-' Unary Operator\r\nxorpd xmm0,_d_0x8000000000000000;\r\n"
         "xorpd xmm1,_d_0x8000000000000000[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"int a, y; y = -(a + a);",
         "int a, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\npaddd xmm0,a;\r\n"
         "\r\n// '-' Unary Operator\r\npxor xmm1,xmm1;\r\npsubd xmm1,xmm0;\r\n" +
             Store("y", "xmm1")},
        {"float a, y; y = !a;",
         "float a, y, _f_0xffffffff=0xffffffff;\r\n\r\n// '~' Unary Operator\r\n"
         "movaps xmm0,_f_0xffffffff;\r\nxorps xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"float a, y; y = ~(a + a);",
         "float a, y, _f_0xffffffff=0xffffffff;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\n"
         "addps xmm0,a;\r\n\r\n// '~' Unary Operator\r\nxorps xmm0,_f_0xffffffff;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = ~a;",
         "double a, y, _d_0xffffffffffffffff=0xffffffffffffffff;\r\n\r\n// '~' Unary Operator\r\n"
         "movapd xmm0,_d_0xffffffffffffffff;\r\nmovapd xmm1,_d_0xffffffffffffffff[2];\r\n"
         "xorpd xmm0,a;\r\nxorpd xmm1,a[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"int a, y; y = ~a;", "int a, y, _i_0xffffffff=0xffffffff;\r\n\r\n// '~' Unary Operator\r\n"
                              "movaps xmm0,_i_0xffffffff;\r\npxor xmm0,a;\r\n" +
                                  Store("y", "xmm0")},
        {"int a, y; y = ~(a + a);",
         "int a, y, _i_0xffffffff=0xffffffff;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\n"
         "paddd xmm0,a;\r\n\r\n// '~' Unary Operator\r\npxor xmm0,_i_0xffffffff;\r\n" +
             Store("y", "xmm0")},
        // The negation of a bool is the logical one, whatever the operator.
        {"bool b, y; y = -b;",
         "bool b, y;\r\n\r\n// '-' Unary Operator\r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,0;\r\n" +
             Store("y", "xmm0")},
        {"bool b, y; y = !b;",
         "bool b, y;\r\n\r\n// '~' Unary Operator\r\nxorps xmm0,xmm0;\r\ncmpps xmm0,b,0;\r\n" +
             Store("y", "xmm0")},
    };
}

// A comparison yields a mask per lane, all ones or all zeros, rather than the number 1. The
// conditional relies on this, since it selects with bit operations.
std::vector<DspTextCase> ComparisonTextCases()
{
    std::string intNotEqual =
        "int a, b, y, __i_st1;\r\n\r\n// Comparison\r\n\r\npush eax;\r\npush ecx;\r\npush edx;\r\n"
        "mov edx,0xffffffff;\r\n";
    for (int lane = 0; lane < 4; ++lane)
        intNotEqual += IntComparisonLane(lane, "a", "b", "cmovne", "__i_st1");
    intNotEqual += "\r\npop edx;\r\npop ecx;\r\npop eax;\r\n" + LoadAndStore("y", "__i_st1");

    // A store to a bool compares the mask with zero under predicate 4, "not equal". Read as a
    // float, a mask of all ones is a NaN, and predicate 4 holds for NaN, so such a lane stays all
    // ones and a zero lane stays zero.
    const std::string toBool =
        "\r\n// -> Cast operand to bool \r\nxorps xmm1,xmm1;\r\ncmpps xmm1,xmm0,4;\r\n";
    const std::string floatAdd = "\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n";

    // One row for each comparison operator, with the three ways in which it can appear in the
    // generated text.
    struct Predicate
    {
        const char* text;
        // The immediate operand of cmpps and cmppd when the left side is in the register. Number
        // 3, the test for unordered values, belongs to no operator and has no row.
        int number;
        // The immediate for swapped operands. When only the right side is in a register, a < r is
        // tested as r > a, so 1 becomes 6. For a = 1 and r = 3, predicate 6 asks whether 3 is not
        // less than or equal to 1, which is true. Equality and inequality are symmetric and keep
        // their numbers.
        int mirrored;
        // Int lanes are compared with cmp, so their condition lies in the name of the move and not
        // in a number.
        const char* conditionalMove;
    };
    const Predicate predicates[] = {
        {"==", 0, 0, "cmove"},  {"<", 1, 6, "cmovl"},   {"<=", 2, 5, "cmovle"},
        {"!=", 4, 4, "cmovne"}, {">=", 5, 2, "cmovge"}, {">", 6, 1, "cmovg"},
    };
    std::vector<DspTextCase> cases;
    // Six operators with four cases each give 24 texts. The single cases for lane selection and
    // for the conditional follow the loop.
    for (const Predicate& p : predicates)
    {
        // A std::string is needed, because two character pointers can't be joined with +.
        const std::string op = p.text;
        // Left in a register, left in memory with right in a register (mirrored), both in
        // memory.
        cases.push_back({"float a, b; bool y; y = (a + b) " + op + " b;",
                         "float a, b;\r\nbool y;\r\n" + floatAdd +
                             "\r\n// Comparison\r\ncmpps xmm0,b," + std::to_string(p.number) +
                             ";\r\n" + toBool + Store("y", "xmm1")});
        // The first operand of cmpps must be a register, and here that is the sum on the right. It
        // is compared with a in memory under the mirrored predicate, which saves loading a.
        cases.push_back({"float a, b; bool y; y = a " + op + " (a + b);",
                         "float a, b;\r\nbool y;\r\n" + floatAdd +
                             "\r\n// Comparison\r\ncmpps xmm0,a," + std::to_string(p.mirrored) +
                             ";\r\n" + toBool + Store("y", "xmm1")});
        // The target is a double like the operands, so the mask is stored as it is, without the
        // conversion that the bool targets above need. Both halves must use the same predicate.
        cases.push_back({"double a, b, y; y = a " + op + " b;",
                         "double a, b, y;\r\n\r\n// Comparison\r\nmovapd xmm0,a;\r\n"
                         "movapd xmm1,a[2];\r\ncmppd xmm0,b," +
                             std::to_string(p.number) + ";\r\ncmppd xmm1,b[2]," +
                             std::to_string(p.number) + ";\r\n" +
                             StoreDouble("y", "xmm0", "xmm1")});
        // edx is loaded once for all four lanes, and each lane only reads it. The three registers
        // are saved first because the lanes overwrite eax and ecx as well.
        std::string intCase = "int a, b, y, __i_st1;\r\n\r\n// Comparison\r\n\r\npush eax;\r\n"
                              "push ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n";
        for (int lane = 0; lane < 4; ++lane)
            intCase += IntComparisonLane(lane, "a", "b", p.conditionalMove, "__i_st1");
        intCase += "\r\npop edx;\r\npop ecx;\r\npop eax;\r\n" + LoadAndStore("y", "__i_st1");
        cases.push_back({"int a, b, y; y = a " + op + " b;", intCase});
    }

    // An int comparison under a write selection of lane 2 writes the block of lane 2 only.
    cases.push_back({"int a, b, y; y(2) = a >= (a + b);",
                     "int a, b, y, __i_st1;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\n"
                     "paddd xmm0,b;\r\n\r\n// Comparison\r\nmovaps __i_st1,xmm0;\r\n\r\n"
                     "push eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n" +
                         IntComparisonLane(2, "a", "__i_st1", "cmovge", "__i_st1") +
                         "\r\npop edx;\r\npop ecx;\r\npop eax;\r\n\r\n"
                         "// Broadcast assignment to float/int 'y'\r\nmovaps xmm0,__i_st1;\r\n"
                         "shufps xmm0,xmm0,170; \r\nmovaps y,xmm0;\r\n"});

    // The conditional: m = b where c is clear, then (c and a) or m.
    const std::string select = "\r\n// Conditional\r\nmovaps xmm0,_f_0xffffffff;\r\n";
    // With c all ones its complement is 0, so b drops out and c and a leaves a; with c zero it is
    // the other way round. Since c and a are both in memory, c is loaded a second time into xmm1,
    // as xmm0 already holds the masked b.
    cases.push_back({"float c, a, b, y; y = c ? a : b;",
                     "float c, a, b, y, _f_0xffffffff=0xffffffff;\r\n" + select +
                         "xorps xmm0,c;\r\nandps xmm0,b;\r\nmovaps xmm1,c;\r\nandps xmm1,a;\r\n"
                         "orps xmm1,xmm0;\r\n" +
                         Store("y", "xmm1")});
    // The condition is in xmm0 here, so its complement is built in xmm1. That has to come before
    // xmm0 is combined with a, which destroys the condition.
    cases.push_back({"float c, a, b, y; y = (c + c) ? a : b;",
                     "float c, a, b, y, _f_0xffffffff=0xffffffff;\r\n\r\n// '+' Operator\r\n"
                     "movaps xmm0,c;\r\naddps xmm0,c;\r\n\r\n// Conditional\r\n"
                     "movaps xmm1,_f_0xffffffff;\r\nxorps xmm1,xmm0;\r\nandps xmm1,b;\r\n"
                     "andps xmm0,a;\r\norps xmm0,xmm1;\r\n" +
                         Store("y", "xmm0")});
    // The first choice is in xmm0 and is masked in place. The condition stays in memory and can be
    // read twice, so no third register is needed.
    cases.push_back({"float c, a, b, y; y = c ? (a + a) : b;",
                     "float c, a, b, y, _f_0xffffffff=0xffffffff;\r\n\r\n// '+' Operator\r\n"
                     "movaps xmm0,a;\r\naddps xmm0,a;\r\n\r\n// Conditional\r\n"
                     "movaps xmm1,_f_0xffffffff;\r\nxorps xmm1,c;\r\nandps xmm1,b;\r\n"
                     "andps xmm0,c;\r\norps xmm0,xmm1;\r\n" +
                         Store("y", "xmm0")});
    // Two constant choices: the second takes the target's type before balancing.
    cases.push_back({"float c, y; y = c ? 1 : 2;",
                     "float c, y, _f_2=2, _f_1=1, _f_0xffffffff=0xffffffff;\r\n" + select +
                         "xorps xmm0,c;\r\nandps xmm0,_f_2;\r\nmovaps xmm1,c;\r\n"
                         "andps xmm1,_f_1;\r\norps xmm1,xmm0;\r\n" +
                         Store("y", "xmm1")});
    // The selection is done once for each half, so four registers are in use at the end. The mask
    // constant is 64 bits wide to cover a whole double.
    cases.push_back({"double c, a, b, y; y = c ? a : b;",
                     "double c, a, b, y, _d_0xffffffffffffffff=0xffffffffffffffff;\r\n\r\n"
                     "// Conditional\r\nmovapd xmm0,_d_0xffffffffffffffff;\r\n"
                     "movapd xmm1,_d_0xffffffffffffffff[2];\r\nxorpd xmm0,c;\r\n"
                     "xorpd xmm1,c[2];\r\nandpd xmm0,b;\r\nandpd xmm1,b[2];\r\nmovapd xmm2,c;\r\n"
                     "movapd xmm3,c[2];\r\nandpd xmm2,a;\r\nandpd xmm3,a[2];\r\norpd xmm2,xmm0;\r\n"
                     "orpd xmm3,xmm1;\r\n" +
                         StoreDouble("y", "xmm2", "xmm3")});
    // The steps match the float form, but pxor, pand and por replace the float instructions. The
    // constant carries the int prefix _i_ in its name.
    cases.push_back({"int c, a, b, y; y = c ? a : b;",
                     "int c, a, b, y, _i_0xffffffff=0xffffffff;\r\n\r\n// Conditional\r\n"
                     "movaps xmm0,_i_0xffffffff;\r\npxor xmm0,c;\r\npand xmm0,b;\r\n"
                     "movaps xmm1,c;\r\npand xmm1,a;\r\npor xmm1,xmm0;\r\n" +
                         Store("y", "xmm1")});
    // A constant condition is written out as a constant mask of the choices' type.
    cases.push_back({"float a, b, y; y = 1.5 ? a : b;",
                     "float a, b, y, _f_1P5=1.5, _f_0xffffffff=0xffffffff;\r\n" + select +
                         "xorps xmm0,_f_1P5;\r\nandps xmm0,b;\r\nmovaps xmm1,_f_1P5;\r\n"
                         "andps xmm1,a;\r\norps xmm1,xmm0;\r\n" +
                         Store("y", "xmm1")});
    return cases;
}

// Lists calls with a memory operand, with a register operand and with a constant; a constant
// argument leads to a folded result in place of the calculation.
std::vector<DspTextCase> FunctionTextCases()
{
    // exp is computed as a power with _E as the base. Here a lies in memory, so xmm0 can carry _E
    // first. In the case exp(a + a) further down, the sum is already in xmm0 and must be saved to
    // _f_tmp2 before _E is loaded, or it would be lost.
    std::string expMemory = "float a, y, _f_tmp, _f_tmp2, _f_tmp3;\r\nfloat _f_0P5=0.5;\r\n"
                            "\r\n// 'Exp' Function\r\nmovaps xmm0,_E;\r\nmovaps _f_tmp,xmm0;\r\n"
                            "movaps xmm0,a;\r\nmovaps _f_tmp2,xmm0;\r\n\r\n";
    for (int lane = 0; lane < 4; ++lane)
        expMemory += ExpLane(lane);
    expMemory += "movaps xmm0,_f_tmp3;\r\n" + Store("y", "xmm0");

    // The int constant needs a declaration line of its own, as one line holds names of a single
    // type. The sine and both tangent cases begin with this text.
    const std::string sinDeclarations =
        "float a, y, _f_tmp, _f_65536=65536;\r\nint _i_65535=65535;\r\n";
    const std::string sin = sinDeclarations + "\r\n// 'Sin' Function\r\nmovaps xmm0,a;\r\n" +
                            TableLookup(false, "xmm0", {0, 1, 2, 3}) + Store("y", "xmm0");
    // The cosine can't start from sinDeclarations: its extra constant _f_16384 is asked for before
    // the int one and so joins the open float line. The operand is already in xmm0, and the lookup
    // overwrites it there.
    const std::string cos =
        "float a, y, _f_tmp, _f_65536=65536, _f_16384=16384;\r\nint _i_65535=65535;\r\n"
        "\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,a;\r\n\r\n// 'Cos' Function\r\n" +
        TableLookup(true, "xmm0", {0, 1, 2, 3}) + Store("y", "xmm0");
    // Sine comes first, so _f_16384 is needed only after the int line was begun and opens a new
    // float line. The cosine loads a again into xmm1. Both lookups use _f_tmp, which works because
    // the sine is back in xmm0 before the second one starts.
    const std::string tan =
        sinDeclarations +
        "float _f_16384=16384;\r\n"
        "\r\n// 'Tan' Function {\r\n\r\n// 'Sin' Function\r\n"
        "movaps xmm0,a;\r\n" +
        TableLookup(false, "xmm0", {0, 1, 2, 3}) + "\r\n// 'Cos' Function\r\nmovaps xmm1,a;\r\n" +
        TableLookup(true, "xmm1", {0, 1, 2, 3}) +
        "\r\n// '/' Operator\r\ndivps xmm0,xmm1;\r\n// } 'Tan' Function\r\n" + Store("y", "xmm0");
    // The sum exists only in xmm0, which the sine lookup overwrites. It is therefore copied to
    // xmm1 before the sine begins, and the cosine text has no load of its own.
    const std::string tanOfRegister =
        sinDeclarations +
        "float _f_16384=16384;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\n"
        "addps xmm0,a;\r\n\r\n// 'Tan' Function {\r\nmovaps xmm1,xmm0;\r\n"
        "\r\n// 'Sin' Function\r\n" +
        TableLookup(false, "xmm0", {0, 1, 2, 3}) + "\r\n// 'Cos' Function\r\n" +
        TableLookup(true, "xmm1", {0, 1, 2, 3}) +
        "\r\n// '/' Operator\r\ndivps xmm0,xmm1;\r\n// } 'Tan' Function\r\n" + Store("y", "xmm0");

    // A folded call writes only its "optimized out" remark, without a line break, because the
    // store that follows begins with one. Int abs spreads the sign over the lane: for -5 the mask
    // is -1, the xor gives 4, and 4 - (-1) is 5. floor cuts off the fraction and corrects: -1.5
    // becomes -1, which is greater than -1.5, so -1 is added and the result is -2. ceil does the
    // reverse: 1.2 becomes 1, which is less, so 1 is added. Logarithms, like powers and table
    // lookups, cover only the lanes that the statement uses.
    return {
        {"float a, y; y = abs(a);",
         "float a, y;\r\n\r\n// 'Abs' Function\r\nmovaps xmm0,a;\r\nandps xmm0,_ABS;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = abs(a);",
         "double a, y;\r\n\r\n// 'Abs' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "andpd xmm0,_DABS;\r\nandpd xmm1,_DABS[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"int a, y; y = abs(a);",
         "int a, y;\r\n\r\n// 'Abs' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,xmm0;\r\n"
         "psrad xmm1,32;\r\npxor xmm0,xmm1;\r\npsubd xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"float y; y = abs(-2);",
         "float y, _f_2=2;\r\n\r\n// 'Abs' Function -> optimized out" + LoadAndStore("y", "_f_2")},
        {"int a, y; y = sign(a);",
         "int a, y, _i_1=1;\r\n\r\n// 'Sign' Function\r\nmovaps xmm0,a;\r\npsrad xmm0,31;\r\n"
         "por xmm0,_i_1;\r\n" +
             Store("y", "xmm0")},
        {"float a, y; y = sign(a + a);",
         "float a, y, _f_0x80000000=0x80000000, _f_1=1;\r\n\r\n// '+' Operator\r\n"
         "movaps xmm0,a;\r\naddps xmm0,a;\r\n\r\n// 'Sign' Function\r\n"
         "andps xmm0,_f_0x80000000;\r\norps xmm0,_f_1;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = sign(a);",
         "double a, y, _d_0x8000000000000000=0x8000000000000000, _d_1=1;\r\n\r\n"
         "// 'Sign' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "andpd xmm0,_d_0x8000000000000000;\r\nandpd xmm1,_d_0x8000000000000000[2];\r\n"
         "orpd xmm0,_d_1;\r\norpd xmm1,_d_1[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"float y; y = sign(-3);", "float y, _f_M1=-1;\r\n\r\n// 'Sign' Function -> optimized out" +
                                       LoadAndStore("y", "_f_M1")},
        {"float a, y; y = sqrt(a);",
         "float a, y;\r\n\r\n// 'Sqrt' Function\r\nsqrtps xmm0,a;\r\n" + Store("y", "xmm0")},
        {"int a; float y; y = sqrt(a);",
         "int a;\r\nfloat y;\r\n\r\n// 'Sqrt' Function\r\n// -> Cast operand to float \r\n"
         "cvtdq2ps xmm0,a;\r\n\r\nsqrtps xmm0,xmm0;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = sqrt(a);",
         "double a, y;\r\n\r\n// 'Sqrt' Function\r\nsqrtpd xmm0,a;\r\nsqrtpd xmm1,a[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"float y; y = sqrt(16);",
         "float y, _f_4=4;\r\n\r\n// 'Sqrt' Function -> optimized out" + LoadAndStore("y", "_f_4")},
        {"float a, y; y = exp(a);", expMemory},
        {"float a, y; y{2} = exp(a + a);",
         "float a, y, _f_tmp, _f_tmp2, _f_tmp3;\r\nfloat _f_0P5=0.5;\r\n\r\n// '+' Operator\r\n"
         "movaps xmm0,a;\r\naddps xmm0,a;\r\n\r\n// 'Exp' Function\r\nmovaps _f_tmp2,xmm0;\r\n"
         "movaps xmm0,_E;\r\nmovaps _f_tmp,xmm0;\r\n\r\n" +
             ExpLane(2) +
             "movaps xmm0,_f_tmp3;\r\n\r\n// Broadcast/Selective assignment to float/int 'y'\r\n"
             "movaps _f_tmp,xmm0;\r\npush eax;\r\nmov eax,_f_tmp[2]; mov y[2],eax;\r\n"
             "pop eax;\r\n"},
        {"float y; y = exp(0);",
         "float y, _f_1=1;\r\n\r\n// 'Exp' Function -> optimized out" + LoadAndStore("y", "_f_1")},
        {"float a, y; y = ln(a);",
         "float a, y, _f_tmp;\r\n\r\n// 'Ln' Function\r\n"
         "fldln2; fld a[0]; fyl2x; fstp _f_tmp[0];\r\nfldln2; fld a[1]; fyl2x; fstp _f_tmp[1];\r\n"
         "fldln2; fld a[2]; fyl2x; fstp _f_tmp[2];\r\nfldln2; fld a[3]; fyl2x; fstp _f_tmp[3];\r\n"
         "movaps xmm0,_f_tmp;\r\n" +
             Store("y", "xmm0")},
        {"float a, y; y = log10(a + a);",
         "float a, y, _f_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,a;\r\n"
         "\r\n// 'Log10' Function\r\nmovaps _f_tmp,xmm0;\r\n"
         "fldlg2; fld _f_tmp[0]; fyl2x; fstp _f_tmp[0];\r\n"
         "fldlg2; fld _f_tmp[1]; fyl2x; fstp _f_tmp[1];\r\n"
         "fldlg2; fld _f_tmp[2]; fyl2x; fstp _f_tmp[2];\r\n"
         "fldlg2; fld _f_tmp[3]; fyl2x; fstp _f_tmp[3];\r\nmovaps xmm0,_f_tmp;\r\n" +
             Store("y", "xmm0")},
        {"int a; float y; y{0,3} = log2(a);",
         "int a;\r\nfloat y, _f_tmp;\r\n\r\n// 'Log2' Function\r\n"
         "// -> Cast operand to float \r\ncvtdq2ps xmm0,a;\r\n\r\nmovaps _f_tmp,xmm0;\r\n"
         "fld1; fld _f_tmp[0]; fyl2x; fstp _f_tmp[0];\r\n"
         "fld1; fld _f_tmp[3]; fyl2x; fstp _f_tmp[3];\r\nmovaps xmm0,_f_tmp;\r\n"
         "\r\n// Broadcast/Selective assignment to float/int 'y'\r\nmovaps _f_tmp,xmm0;\r\n"
         "push eax;\r\nmov eax,_f_tmp[0]; mov y[0],eax;\r\nmov eax,_f_tmp[3]; mov y[3],eax;\r\n"
         "pop eax;\r\n"},
        // The scratch variable is declared also when the logarithm folds.
        {"float y; y = log2(8);",
         "float y, _f_tmp, _f_3=3;\r\n\r\n// 'Log2' Function -> optimized out" +
             LoadAndStore("y", "_f_3")},
        {"float a, y; y = sin1(a);", sin},
        {"float a, y; y(1) = sin1(a);",
         sinDeclarations + "\r\n// 'Sin' Function\r\nmovaps xmm0,a;\r\n" +
             TableLookup(false, "xmm0", {1}) +
             "\r\n// Broadcast assignment to float/int 'y'\r\nshufps xmm0,xmm0,85; \r\n"
             "movaps y,xmm0;\r\n"},
        {"float a, y; y = cos1(a + a);", cos},
        {"float y; y = cos1(0.5);", "float y, _f_M1=-1;\r\n\r\n// 'Cos' Function -> optimized out" +
                                        LoadAndStore("y", "_f_M1")},
        {"float a, y; y = tan1(a);", tan},
        {"float a, y; y = tan1(a + a);", tanOfRegister},
        {"float a; int y; y = floor(a);",
         "float a;\r\nint y, _i_M1=-1;\r\n\r\n// 'Floor' Function\r\ncvttps2dq xmm0,a;\r\n"
         "cvtdq2ps xmm1,xmm0;\r\ncmpgtps xmm1,a;\r\npand xmm1,_i_M1;\r\npaddd xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"float a; int y; y = ceil(a);",
         "float a;\r\nint y, _i_1=1;\r\n\r\n// 'Ceil' Function\r\ncvttps2dq xmm0,a;\r\n"
         "cvtdq2ps xmm1,xmm0;\r\ncmpltps xmm1,a;\r\npand xmm1,_i_1;\r\npaddd xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"double a; int y; y = floor(a);",
         "double a;\r\nint y, _i_M1=-1;\r\n\r\n// 'Floor' Function\r\ncvttpd2dq xmm0,a;\r\n"
         "cvttpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\ncvtdq2pd xmm1,xmm0;\r\n"
         "movhlps xmm2,xmm0;\r\ncvtdq2pd xmm2,xmm2;\r\ncmpgtpd xmm1,a;\r\ncmpgtpd xmm2,a[2];\r\n"
         "shufps xmm1,xmm2,136;\r\npand xmm1,_i_M1;\r\npaddd xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"double a; int y; y = ceil(a);",
         "double a;\r\nint y, _i_1=1;\r\n\r\n// 'Ceil' Function\r\ncvttpd2dq xmm0,a;\r\n"
         "cvttpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\ncvtdq2pd xmm1,xmm0;\r\n"
         "movhlps xmm2,xmm0;\r\ncvtdq2pd xmm2,xmm2;\r\ncmpltpd xmm1,a;\r\ncmpltpd xmm2,a[2];\r\n"
         "shufps xmm1,xmm2,136;\r\npand xmm1,_i_1;\r\npaddd xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"int a, y; y = floor(a);",
         "int a, y;\r\n\r\n// 'Floor' Function -> optimized out" + LoadAndStore("y", "a")},
        {"bool a; int y; y = ceil(a);",
         "bool a;\r\nint y, _i_1=1;\r\n\r\n// 'Ceil' Function\r\n// -> Cast operand to int \r\n"
         "xorps xmm0,xmm0;\r\ncmpps xmm0,a,4;\r\npand xmm0,_i_1;\r\n" +
             Store("y", "xmm0")},
        {"float y; y = floor(-1.5);",
         "float y, _f_M2=-2;\r\n\r\n// 'Floor' Function -> optimized out" +
             LoadAndStore("y", "_f_M2")},
        {"int y; y = ceil(1.2);",
         "int y, _i_2=2;\r\n\r\n// 'Ceil' Function -> optimized out" + LoadAndStore("y", "_i_2")},
        {"float a; int y; y = round(a);",
         "float a;\r\nint y;\r\n\r\n// 'RndInt' Function\r\ncvtps2dq xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"double a; int y; y = rndint(a);",
         "double a;\r\nint y;\r\n\r\n// 'RndInt' Function\r\ncvtpd2dq xmm0,a;\r\n"
         "cvtpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\n" +
             Store("y", "xmm0")},
        {"int a, y; y = round(a);",
         "int a, y;\r\n\r\n// 'RndInt' Function -> optimized out" + LoadAndStore("y", "a")},
        {"bool a; int y; y = rndint(a);",
         "bool a;\r\nint y, _i_1=1;\r\n\r\n// 'RndInt' Function\r\n// -> Cast operand to int \r\n"
         "xorps xmm0,xmm0;\r\ncmpps xmm0,a,4;\r\npand xmm0,_i_1;\r\n" +
             Store("y", "xmm0")},
        {"int y; y = rndint(2.5);",
         "int y, _i_3=3;\r\n\r\n// 'RndInt' Function -> optimized out" + LoadAndStore("y", "_i_3")},
        {"float a; int y; y = int(a);",
         "float a;\r\nint y;\r\n\r\n// 'Int' Function\r\n// -> Cast operand to int \r\n"
         "cvttps2dq xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"double a; int y; y = trunc(a);",
         "double a;\r\nint y;\r\n\r\n// 'Trunc' Function\r\n// -> Cast operand to int \r\n"
         "cvttpd2dq xmm0,a;\r\ncvttpd2dq xmm1,a[2];\r\nshufps xmm0,xmm1,68;\r\n" +
             Store("y", "xmm0")},
        {"int a, y; y = trunc(a);",
         "int a, y;\r\n\r\n// 'Trunc' Function -> optimized out" + LoadAndStore("y", "a")},
        {"int a, y; y = int(a);",
         "int a, y;\r\n\r\n// 'Int' Function -> optimized out" + LoadAndStore("y", "a")},
        {"int y; y = int(-2.7);",
         "int y, _i_M2=-2;\r\n\r\n// 'Int' Function -> optimized out" + LoadAndStore("y", "_i_M2")},
        {"int a; float y; y = float(a);",
         "int a;\r\nfloat y;\r\n\r\n// 'Float' Function\r\n// -> Cast operand to float \r\n"
         "cvtdq2ps xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"float a, y; y = float(a);",
         "float a, y;\r\n\r\n// 'Float' Function -> optimized out" + LoadAndStore("y", "a")},
        {"float a; double y; y = double(a);",
         "float a;\r\ndouble y;\r\n\r\n// 'Double' Function\r\n// -> Cast operand to double \r\n"
         "cvtps2pd xmm0,a;\r\ncvtps2pd xmm1,a[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"double a, y; y = double(a);",
         "double a, y;\r\n\r\n// 'Double' Function -> optimized out\r\n// Assignment to 'y'\r\n"
         "movaps xmm0,a;\r\nmovaps xmm1,a[2];\r\nmovaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
        {"float a; bool y; y = bool(a);",
         "float a;\r\nbool y;\r\n\r\n// 'Bool' Function\r\n// -> Cast operand to bool \r\n"
         "xorps xmm0,xmm0;\r\ncmpps xmm0,a,4;\r\n" +
             Store("y", "xmm0")},
        {"bool a, y; y = bool(a);",
         "bool a, y;\r\n\r\n// 'Bool' Function -> optimized out" + LoadAndStore("y", "a")},
        {"float y; y = bool(2);",
         "float y, _f_0xffffffff=0xffffffff;\r\n\r\n// 'Bool' Function -> optimized out" +
             LoadAndStore("y", "_f_0xffffffff")},
        {"float a, y; y = denorm(a);",
         "float a, y;\r\n\r\n// 'Denorm' Function\r\nmovaps xmm0,a;\r\naddps xmm0,_DENORM;\r\n"
         "subps xmm0,_DENORM;\r\n" +
             Store("y", "xmm0")},
        {"double a, y; y = denorm(a);",
         "double a, y;\r\n\r\n// 'Denorm' Function\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "addpd xmm0,_DDENORM;\r\naddpd xmm1,_DDENORM[2];\r\nsubpd xmm0,_DDENORM;\r\n"
         "subpd xmm1,_DDENORM[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"int a, y; y = denorm(a);",
         "int a, y;\r\n\r\n// 'Denorm' Function\r\n" + LoadAndStore("y", "a")},
        {"float a, b, y; y = max(a, b);",
         "float a, b, y;\r\n\r\n// 'Max' Function\r\nmovaps xmm0,b;\r\nmaxps xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"float a, b, y; y = min(a, a + b);",
         "float a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\naddps xmm0,b;\r\n"
         "\r\n// 'Min' Function\r\nminps xmm0,a;\r\n" +
             Store("y", "xmm0")},
        {"double a, b, y; y = max(a + b, a);",
         "double a, b, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,a;\r\nmovaps xmm1,a[2];\r\n"
         "addpd xmm0,b;\r\naddpd xmm1,b[2];\r\n\r\n// 'Max' Function\r\nmaxpd xmm0,a;\r\n"
         "maxpd xmm1,a[2];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"int a, b, y; y = max(a, b);",
         "int a, b, y, _i_M1=-1;\r\n\r\n// 'Max' Function\r\nmovaps xmm0,a;\r\npsubd xmm0,b;\r\n"
         "psrad xmm0,32;\r\nmovaps xmm1,_i_M1;\r\npxor xmm1,xmm0;\r\npand xmm0,b;\r\n"
         "pand xmm1,a;\r\npor xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"int a, b, y; y = min(a, b);",
         "int a, b, y, _i_M1=-1;\r\n\r\n// 'Min' Function\r\nmovaps xmm0,a;\r\npsubd xmm0,b;\r\n"
         "psrad xmm0,32;\r\nmovaps xmm1,_i_M1;\r\npxor xmm1,xmm0;\r\npand xmm0,a;\r\n"
         "pand xmm1,b;\r\npor xmm0,xmm1;\r\n" +
             Store("y", "xmm0")},
        {"float y; y = max(2, 3);",
         "float y, _f_3=3;\r\n\r\n// 'Max' Function -> optimized out" + LoadAndStore("y", "_f_3")},
    };
}

// An array element has four lanes, so element k starts at position 4 * k: a[1] in the source is
// a[4] in the text, and a[3] is a[12]. A double element also counts four positions but fills two
// registers, hence pairs such as a[12] and a[14].
std::vector<DspTextCase> ArrayTextCases()
{
    // Each conversion leaves two floats in the lower half of its register. shufps with 68, binary
    // 01000100, joins the two halves into one index register. The shift by 5 turns the index into
    // a byte offset, as four doubles take 32 bytes: index 3 becomes 96.
    const std::string doubleIndex =
        "\r\n// -> Cast operand to float \r\ncvtpd2ps xmm0,i;\r\ncvtpd2ps xmm1,i[2];\r\n"
        "shufps xmm0,xmm1,68;\r\n\r\n// Array index range check\r\nmaxps xmm0,_f_0;\r\n"
        "minps xmm0,_f_3;\r\ncvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\n"
        "pslld xmm0,5;\r\n";
    // The index is limited to 0 to 3 before its fraction is cut off: 2.7 gives 2, -1 gives 0 and 9
    // gives 3. A NaN ends as 0, since maxps returns its second operand when a value is unordered.
    // Four floats take 16 bytes, so the shift is 4 and index 2 becomes 32.
    const std::string floatIndex = "\r\n// Array index range check\r\nmovaps xmm0,i;\r\n"
                                   "maxps xmm0,_f_0;\r\nminps xmm0,_f_3;\r\n"
                                   "cvttps2dq xmm0,xmm0;\r\n\r\n// Move array index to var\r\n"
                                   "pslld xmm0,4;\r\n";
    // An int index is converted to float so that it passes through the same limits, and is
    // converted back afterwards. The conversion already puts it in xmm0, so the separate load of
    // the float form is absent.
    const std::string intIndex = "\r\n// -> Cast operand to float \r\ncvtdq2ps xmm0,i;\r\n"
                                 "\r\n// Array index range check\r\nmaxps xmm0,_f_0;\r\n"
                                 "minps xmm0,_f_3;\r\ncvttps2dq xmm0,xmm0;\r\n"
                                 "\r\n// Move array index to var\r\npslld xmm0,4;\r\n";
    // A constant index is resolved during translation. Only this remark is left of the check, and
    // the position appears in the text as a number.
    const std::string constantIndex = "\r\n// Array index range check->optimized out\r\n";

    // In a computed access eax holds the byte offset and the added number picks the lane, so each
    // lane can reach a different element. A compound assignment gathers the old values, calculates
    // and scatters the result with the same saved _i_idx, so the index is worked out once. On
    // reading, (2) takes lane 2 of the element for all four results, while {0,3} sets lanes 1 and
    // 2 to zero. The shufps numbers repeat one lane four times: 85 is lane 1, 170 is lane 2 and
    // 255 is lane 3.
    return {
        // Stores with a computed index.
        {"double a[4], i, v; a[i] = v;",
         "double a[4], i, v;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_idx;\r\n" + doubleIndex +
             "movaps _i_idx,xmm0;\r\npush eax;\r\n\r\n// Assign to Array 'a'\r\n"
             "mov eax,_i_idx[0]; dfld v[0]; dfstp a[eax];\r\n"
             "mov eax,_i_idx[1]; dfld v[1]; dfstp a[eax+1];\r\n"
             "mov eax,_i_idx[2]; dfld v[2]; dfstp a[eax+2];\r\n"
             "mov eax,_i_idx[3]; dfld v[3]; dfstp a[eax+3];\r\npop eax;\r\n"},
        {"double a[4], i; a[i] += 1;",
         "double a[4], i;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_idx;\r\ndouble _d_a, _d_1=1, "
         "_d_tmp;\r\n" +
             doubleIndex +
             "movaps _i_idx,xmm0;\r\npush eax;\r\n"
             "mov eax,_i_idx[0]; dfld a[eax]; dfstp _d_a[0];\r\n"
             "mov eax,_i_idx[1]; dfld a[eax+1]; dfstp _d_a[1];\r\n"
             "mov eax,_i_idx[2]; dfld a[eax+2]; dfstp _d_a[2];\r\n"
             "mov eax,_i_idx[3]; dfld a[eax+3]; dfstp _d_a[3];\r\n"
             "\r\n// '+' Operator\r\nmovaps xmm1,_d_a;\r\nmovaps xmm2,_d_a[2];\r\n"
             "addpd xmm1,_d_1;\r\naddpd xmm2,_d_1[2];\r\n\r\n// Assign to Array 'a'\r\n"
             "movaps _d_tmp,xmm1;\r\nmovaps _d_tmp[2],xmm2;\r\n"
             "mov eax,_i_idx[0]; dfld _d_tmp[0]; dfstp a[eax];\r\n"
             "mov eax,_i_idx[1]; dfld _d_tmp[1]; dfstp a[eax+1];\r\n"
             "mov eax,_i_idx[2]; dfld _d_tmp[2]; dfstp a[eax+2];\r\n"
             "mov eax,_i_idx[3]; dfld _d_tmp[3]; dfstp a[eax+3];\r\npop eax;\r\n"},
        {"int a[4], i, v; a[i] -= v;",
         "int a[4], i, v;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_idx, _i_a, _i_tmp;\r\n" + intIndex +
             "movaps _i_idx,xmm0;\r\npush eax;\r\n"
             "mov eax,_i_idx[0]; mov eax,a[eax]; mov _i_a[0],eax;\r\n"
             "mov eax,_i_idx[1]; mov eax,a[eax+1]; mov _i_a[1],eax;\r\n"
             "mov eax,_i_idx[2]; mov eax,a[eax+2]; mov _i_a[2],eax;\r\n"
             "mov eax,_i_idx[3]; mov eax,a[eax+3]; mov _i_a[3],eax;\r\n"
             "\r\n// '-' Operator\r\nmovaps xmm1,_i_a;\r\npsubd xmm1,v;\r\n"
             "\r\n// Assign to Array 'a'\r\nmovaps _i_tmp,xmm1;\r\npush ecx;\r\n"
             "mov eax,_i_idx[0]; mov ecx,_i_tmp[0]; mov a[eax],ecx;\r\n"
             "mov eax,_i_idx[1]; mov ecx,_i_tmp[1]; mov a[eax+1],ecx;\r\n"
             "mov eax,_i_idx[2]; mov ecx,_i_tmp[2]; mov a[eax+2],ecx;\r\n"
             "mov eax,_i_idx[3]; mov ecx,_i_tmp[3]; mov a[eax+3],ecx;\r\npop ecx;\r\npop eax;\r\n"},
        {"double a[4], i, v; a[i]{1,2} = v;",
         "double a[4], i, v;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_idx;\r\n" + doubleIndex +
             "movaps _i_idx,xmm0;\r\npush eax;\r\n\r\n// Assign to Array 'a'\r\n"
             "mov eax,_i_idx[1]; dfld v[1]; dfstp a[eax+1];\r\n"
             "mov eax,_i_idx[2]; dfld v[2]; dfstp a[eax+2];\r\npop eax;\r\n"},
        // Stores with a constant index go through the assignment of element a.
        {"float a[4], v; a[1] += v;",
         "float a[4], v;\r\n" + constantIndex +
             "movaps xmm0,a[4];\r\n\r\n// '+' Operator\r\naddps xmm0,v;\r\n"
             "\r\n// Assignment to 'a[1]'\r\nmovaps a[4],xmm0;\r\n"},
        {"double a[4], v; a[1] = v;",
         "double a[4], v;\r\n" + constantIndex +
             "\r\n// Assignment to 'a[1]'\r\nmovaps xmm0,v;\r\nmovaps xmm1,v[2];\r\n"
             "movaps a[4],xmm0;\r\nmovaps a[6],xmm1;\r\n"},
        {"double a[4], v; a[3] *= v;",
         "double a[4], v;\r\n" + constantIndex +
             "movaps xmm0,a[12];\r\nmovaps xmm1,a[14];\r\n\r\n// '*' Operator\r\n"
             "mulpd xmm0,v;\r\nmulpd xmm1,v[2];\r\n\r\n// Assignment to 'a[3]'\r\n"
             "movaps a[12],xmm0;\r\nmovaps a[14],xmm1;\r\n"},
        {"double a[4], v; a[2](1) = v;",
         "double a[4], v;\r\n" + constantIndex +
             "\r\n// Broadcast/Selective assignment to double 'a[2]'\r\n"
             "dfld v[1]; dfstp a[8];\r\ndfld v[1]; dfstp a[9];\r\ndfld v[1]; dfstp a[10];\r\n"
             "dfld v[1]; dfstp a[11];\r\n"},
        {"float a[4], v; a[3]{0,3} = v;",
         "float a[4], v;\r\n" + constantIndex +
             "\r\n// Broadcast/Selective assignment to float/int 'a[3]'\r\npush eax;\r\n"
             "mov eax,v[0]; mov a[12],eax;\r\nmov eax,v[3]; mov a[15],eax;\r\npop eax;\r\n"},
        {"int a[4], v; a[2](3) = v;",
         "int a[4], v;\r\n" + constantIndex +
             "\r\n// Broadcast assignment to float/int 'a[2]'\r\nmovaps xmm0,v;\r\n"
             "shufps xmm0,xmm0,255; \r\nmovaps a[8],xmm0;\r\n"},
        // Element reads with a constant index, with and without read lanes.
        {"double a[4], y; y = a[2];",
         "double a[4], y;\r\n" + constantIndex +
             "\r\n// Read from 'a[2]'\r\nmovaps xmm0,a[8];\r\nmovaps xmm1,a[10];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"double a[4], y; y = a[2]{0,2};",
         "double a[4], y;\r\n" + constantIndex +
             "\r\n// Read from 'a[2]' and deal with channel selection/broadcast of double \r\n"
             "xorps xmm0,xmm0;\r\nmovlpd xmm0,a[8];\r\nxorps xmm1,xmm1;\r\nmovlpd xmm1,a[10];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"double a[4], y; y = a[1](3);",
         "double a[4], y;\r\n" + constantIndex +
             "\r\n// Read from 'a[1]' and deal with channel selection/broadcast of double \r\n"
             "movlpd xmm0,a[7];\r\nmovhpd xmm0,a[7];\r\nmovlpd xmm1,a[7];\r\nmovhpd "
             "xmm1,a[7];\r\n" +
             StoreDouble("y", "xmm0", "xmm1")},
        {"float a[4], y; y = a[1]{1,2}(3);",
         "float a[4], y, _m_0110={0,0xffffffff,0xffffffff,0};\r\n" + constantIndex +
             "\r\n// Read from 'a[1]' and deal with channel selection/broadcast of float/int\r\n"
             "movaps xmm0,a[4];\r\nshufps xmm0,xmm0,255; \r\nandps xmm0,_m_0110; \r\n" +
             Store("y", "xmm0")},
        // Reads with a computed index, all four lanes or the ones the reads select.
        {"int a[4], i, y; y = a[i];",
         "int a[4], i, y;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_tmp, __i_st1;\r\n" + intIndex +
             "movaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
             "mov eax,_i_tmp[0]; mov eax,a[eax]; mov __i_st1[0],eax;\r\n"
             "mov eax,_i_tmp[1]; mov eax,a[eax+1]; mov __i_st1[1],eax;\r\n"
             "mov eax,_i_tmp[2]; mov eax,a[eax+2]; mov __i_st1[2],eax;\r\n"
             "mov eax,_i_tmp[3]; mov eax,a[eax+3]; mov __i_st1[3],eax;\r\npop eax;\r\n" +
             LoadAndStore("y", "__i_st1")},
        {"float a[4], i, y; y = a[i](2);",
         "float a[4], i, y, _f_0=0, _f_3=3;\r\nint _i_tmp;\r\nfloat __f_st1;\r\n" + floatIndex +
             "movaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
             "mov eax,_i_tmp[0]; mov eax,a[eax+2]; mov __f_st1[0],eax;\r\n"
             "mov eax,_i_tmp[1]; mov eax,a[eax+2]; mov __f_st1[1],eax;\r\n"
             "mov eax,_i_tmp[2]; mov eax,a[eax+2]; mov __f_st1[2],eax;\r\n"
             "mov eax,_i_tmp[3]; mov eax,a[eax+2]; mov __f_st1[3],eax;\r\npop eax;\r\n" +
             LoadAndStore("y", "__f_st1")},
        {"float a[4], i, y; y = a[i]{0,3};",
         "float a[4], i, y, _f_0=0, _f_3=3;\r\nint _i_tmp;\r\nfloat __f_st1;\r\n" + floatIndex +
             "movaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
             "mov eax,_i_tmp[0]; mov eax,a[eax]; mov __f_st1[0],eax;\r\n"
             "mov __f_st1[1],0;\r\nmov __f_st1[2],0;\r\n"
             "mov eax,_i_tmp[3]; mov eax,a[eax+3]; mov __f_st1[3],eax;\r\npop eax;\r\n" +
             LoadAndStore("y", "__f_st1")},
        {"double a[4], i, y; y = a[i];",
         "double a[4], i, y;\r\nfloat _f_0=0, _f_3=3;\r\nint _i_tmp;\r\ndouble __d_st1;\r\n" +
             doubleIndex +
             "movaps _i_tmp,xmm0;\r\n\r\n// Read from Array 'a'\r\npush eax;\r\n"
             "mov eax,_i_tmp[0]; dfld a[eax]; dfstp __d_st1[0];\r\n"
             "mov eax,_i_tmp[1]; dfld a[eax+1]; dfstp __d_st1[1];\r\n"
             "mov eax,_i_tmp[2]; dfld a[eax+2]; dfstp __d_st1[2];\r\n"
             "mov eax,_i_tmp[3]; dfld a[eax+3]; dfstp __d_st1[3];\r\npop eax;\r\n"
             "\r\n// Assignment to 'y'\r\nmovaps xmm0,__d_st1;\r\nmovaps xmm1,__d_st1[2];\r\n"
             "movaps y,xmm0;\r\nmovaps y[2],xmm1;\r\n"},
        // Past 2^24 elements the upper index limit is the largest float below the last index.
        {"float a[100000000], i, y; y = a[i];",
         "float a[100000000], i, y, _f_0=0, _f_99999992=99999992;\r\nint _i_tmp;\r\n"
         "float __f_st1;\r\n\r\n// Array index range check\r\nmovaps xmm0,i;\r\n"
         "maxps xmm0,_f_0;\r\nminps xmm0,_f_99999992;\r\ncvttps2dq xmm0,xmm0;\r\n"
         "\r\n// Move array index to var\r\npslld xmm0,4;\r\nmovaps _i_tmp,xmm0;\r\n"
         "\r\n// Read from Array 'a'\r\npush eax;\r\n"
         "mov eax,_i_tmp[0]; mov eax,a[eax]; mov __f_st1[0],eax;\r\n"
         "mov eax,_i_tmp[1]; mov eax,a[eax+1]; mov __f_st1[1],eax;\r\n"
         "mov eax,_i_tmp[2]; mov eax,a[eax+2]; mov __f_st1[2],eax;\r\n"
         "mov eax,_i_tmp[3]; mov eax,a[eax+3]; mov __f_st1[3],eax;\r\npop eax;\r\n" +
             LoadAndStore("y", "__f_st1")},
        // Scalar stores of a register value under write selections.
        {"float x, y; x{0,3} = y + y;",
         "float x, y, _f_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,y;\r\naddps xmm0,y;\r\n"
         "\r\n// Broadcast/Selective assignment to float/int 'x'\r\nmovaps _f_tmp,xmm0;\r\n"
         "push eax;\r\nmov eax,_f_tmp[0]; mov x[0],eax;\r\nmov eax,_f_tmp[3]; mov x[3],eax;\r\n"
         "pop eax;\r\n"},
        {"float x, y; x(3) = y + y;",
         "float x, y;\r\n\r\n// '+' Operator\r\nmovaps xmm0,y;\r\naddps xmm0,y;\r\n"
         "\r\n// Broadcast assignment to float/int 'x'\r\nshufps xmm0,xmm0,255; \r\n"
         "movaps x,xmm0;\r\n"},
        {"double x, y; x{1} = y + y;",
         "double x, y, _d_tmp;\r\n\r\n// '+' Operator\r\nmovaps xmm0,y;\r\nmovaps xmm1,y[2];\r\n"
         "addpd xmm0,y;\r\naddpd xmm1,y[2];\r\n"
         "\r\n// Broadcast/Selective assignment to double 'x'\r\nmovaps _d_tmp,xmm0;\r\n"
         "movaps _d_tmp[2],xmm1;\r\ndfld _d_tmp[1]; dfstp x[1];\r\n"},
    };
}

// Even a changed space or a renamed scratch variable in the translator fails these cases, so a
// deliberate change of the output has to be made in the tables too.
TEST(DspCodeGeneration, OperatorsGiveTheirExactTexts)
{
    ExpectTexts(OperatorTextCases());
}

// Float, double and int operands take different routes: a packed comparison in one register, one
// in two registers, and a conditional move for each lane.
TEST(DspCodeGeneration, ComparisonsAndTheConditionalGiveTheirExactTexts)
{
    ExpectTexts(ComparisonTextCases());
}

// Besides the instructions, these cases fix which calls disappear: those on constants, and
// conversions to a type the value already has.
TEST(DspCodeGeneration, FunctionsGiveTheirExactTexts)
{
    ExpectTexts(FunctionTextCases());
}

// The array size in the source also matters, because the upper index limit is written into the
// declarations as a constant.
TEST(DspCodeGeneration, ArrayFormsGiveTheirExactTexts)
{
    ExpectTexts(ArrayTextCases());
}

// Both powers are of type int, because only that form has a loop and so needs labels. A label used
// twice would make its jumps ambiguous.
TEST(DspCodeGeneration, TwoPowerBlocksOfOneStatementHaveTheirOwnLabels)
{
    const std::string text = TranslateDspCode("int a, b, y; y = (a ^ b) + (b ^ a);");
    std::vector<std::string> labels;
    for (std::size_t at = text.find("_pow"); at != std::string::npos;
         at = text.find("_pow", at + 1))
    {
        // The search for the next underscore starts after the leading one, so "_pow67_begin" gives
        // "_pow67". The parts "_begin" and "_end" fall away, and all uses in a lane yield the same
        // name.
        const std::size_t end = text.find('_', at + 1);
        const std::string label = text.substr(at, end - at);
        // A lane names its label four times in a row: at the start, in two jumps and at the end.
        // Comparing with the last entry keeps one of them.
        if (labels.empty() || labels.back() != label)
            labels.push_back(label);
    }
    std::vector<std::string> distinct = labels;
    // std::unique removes only neighbouring duplicates, so the names are sorted first. A label
    // shared by the two powers would then shrink the list below eight.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 8u); // four lanes of each power
    // The colon limits the count to the place where the label is defined and leaves out the jump
    // back to it.
    for (const std::string& label : distinct)
        EXPECT_EQ(Count(text, label + "_begin:"), 1) << label;
}

// Drives the translator without source text: operands are pushed by hand and an emitter is called
// directly. This gives it types and predicates chosen to have no instruction form. Here the error
// arrives as an exception, unlike in TranslateDspCode, which reports it in the result.
TEST(DspCodeGeneration, InternalErrorsOfTheEmitters)
{
    CDspTranslator translator;
    translator.ResetState();
    translator.PushOperand(DspStackItem::Variable("a", kDspInt));
    translator.PushOperand(DspStackItem::Variable("b", kDspInt));
    try
    {
        // 3 is the one number from 0 to 6 without an operator in the comparison table above, so no
        // conditional move exists for it.
        translator.AddComparison(3);
        // FAIL returns from the test, so the remaining parts don't run if this call gets through.
        // An exception of another type isn't caught here and fails the test as well.
        FAIL() << "an int comparison with predicate 3 was generated";
    }
    catch (const DspInternalError& error)
    {
        EXPECT_STREQ(error.what(), "Unsupported Comparison type");
    }

    // The previous call was broken off by an exception, so its operands may still be on the stack.
    // Each part therefore starts with a reset.
    translator.ResetState();
    // 7 stands for no value type, so the emitter finds no branch for it and has to report the
    // error.
    translator.PushOperand(DspStackItem::Variable("a", 7));
    try
    {
        translator.AddUnaryOperation('-');
        FAIL() << "a value of no type was negated";
    }
    catch (const DspInternalError& error)
    {
        EXPECT_STREQ(error.what(), "Unsupported Value type");
    }

    translator.ResetState();
    translator.PushOperand(DspStackItem::Variable("a", 7));
    try
    {
        translator.AddFloorCeil(false);
        FAIL() << "the floor of a value of no type was generated";
    }
    catch (const DspInternalError& error)
    {
        // This text has a capital T in "Type", while the unary operator's message has a small one.
        // EXPECT_STREQ tells them apart, so the two can't be merged without changing a test.
        EXPECT_STREQ(error.what(), "Unsupported Value Type");
    }
}
