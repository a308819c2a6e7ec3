/*
 * Builds large source texts line by line and counts their lines. The block number is part of the
 * declared names, so names do not clash between blocks, and equal counts give equal texts.
 */
#include "CodeTexts.h"

namespace tools
{

// Declarations, stages, labels and a mix of general-purpose, SSE and x87 instructions with
// every kind of operand.
std::string MakeAssemblyText(int blocks)
{
    // This line appears once, and each block adds 18 more: 1400 blocks make 25,201 lines. A count
    // of zero leaves just this line.
    std::string text = "streamin in0; streamout out0; __const K;\n";
    for (int i = 0; i < blocks; ++i)
    {
        std::string n = std::to_string(i);
        text += "float f" + n + " = {1.5, 2, 3, 4}; double d" + n + "[4] = rand(-1, 1);\n";
        text += "int i" + n + "[16]; bool b" + n + " = 1;\n";
        // The stage numbers cycle through 0 to 3, so neighbouring blocks fall into different
        // stages.
        text += "stage " + std::to_string(i % 4) + ";\n";
        text += "loop" + n + ":\n";
        text += "  movaps xmm0, f" + n + "; // load\n";
        text += "  mulps xmm0, _PI;\n";
        text += "  addps xmm0, in0;\n";
        text += "  movaps out0, xmm0;\n";
        text += "  mov eax, [ebp+ecx*4+16];\n";
        text += "  mov eax, i" + n + "[eax*4+2];\n";
        text += "  add eax, 0x10;\n";
        text += "  cmp eax, _CHANNEL_GATE_OFFSET;\n";
        text += "  shufps xmm1, xmm0, 0x1b;\n";
        text += "  cmpps xmm1, xmm2, 1;\n";
        text += "  /* x87 */ fld d" + n + "[1]; fmul st(0), st(1);\n";
        text += "  dfstp d" + n + "[2];\n";
        text += "  jne loop" + n + ";\n";
        text += "x86_64; mov rax, 5000000000; x86_32; push K; x86;\n";
    }
    return text;
}

// Works in two passes over the same block numbers, so that all declarations stand before the first
// statement.
std::string MakeDspText(int blocks)
{
    std::string text = "streamin in; streamout out; polyin gate;\n";
    for (int i = 0; i < blocks; ++i)
    {
        const std::string n = std::to_string(i);
        text += "float f" + n + " = {1.5, 2, 3, 4}, a" + n + "[16] = rand(-1, 1); // state\n";
        text += "int k" + n + " = 0x10; bool b" + n + " = true;\n";
    }
    // The second pass uses the names f, a, k and b that the first pass declared under the same
    // number.
    for (int i = 0; i < blocks; ++i)
    {
        const std::string n = std::to_string(i);
        text += "stage(" + std::to_string(i % 2) + ") { f" + n + " = 0; }\n";
        text += "/* block " + n + " */ f" + n + "{0,2} += in * a" + n + "[k" + n + "] - _PI;\n";
        text += "hop(16) { a" + n + "[1](2) = max(f" + n + ", sqrt(abs(in(1)))); }\n";
        text += "loop(4) { f" + n + " = f" + n + " < 1 ? f" + n + " ^ 2 : -0.5; }\n";
        text += "out = (out << 1) | (f" + n + " >= 0.25) & ~b" + n + ";\n";
    }
    return text;
}

long CountLines(const std::string& text)
{
    // Counts newline characters, so a last line without one is not counted.
    long lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace tools
