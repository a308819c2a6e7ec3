#pragma once
// Small DSP programs with the assembly texts they translate to, shared by the text tests, the
// check that the assembler accepts every text, and the runs of the translated code.

#include <string>
#include <vector>

struct DspTextCase
{
    std::string source;
    std::string expected;
};

std::vector<DspTextCase> OperatorTextCases();
std::vector<DspTextCase> ComparisonTextCases();
std::vector<DspTextCase> FunctionTextCases();
std::vector<DspTextCase> ArrayTextCases();
