#pragma once
// Large generated texts of code for the benchmarks of the assembler and the highlighters.

#include <string>

namespace tools
{

// About 18 lines per block: declarations, stages, labels and a mix of general-purpose, SSE
// and x87 instructions with every kind of operand, platform sections and comments.
std::string MakeAssemblyText(int blocks);
// About 10 lines per block: declarations, stage, hop and loop blocks, expressions with every
// level of operator, functions, lane lists and comments.
std::string MakeDspText(int blocks);
long CountLines(const std::string& text);

} // namespace tools
