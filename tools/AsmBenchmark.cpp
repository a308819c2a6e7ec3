// Assembles a generated text of about 20,000 lines, the size of a large schematic's code.

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "host/CommandLine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Declarations, stages, labels and a mix of general-purpose, SSE and x87 instructions with
// every kind of operand.
std::string MakeText(int blocks)
{
    std::string text = "streamin in0; streamout out0; __const K;\n";
    for (int i = 0; i < blocks; ++i)
    {
        std::string n = std::to_string(i);
        text += "float f" + n + " = {1.5, 2, 3, 4}; double d" + n + "[4] = rand(-1, 1);\n";
        text += "int i" + n + "[16]; bool b" + n + " = 1;\n";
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

void AssembleLargeText(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<int>(state.range(0)));
    long lines = 0;
    for (char c : text)
        lines += c == '\n';
    bool assembled = false;
    for (auto _ : state)
    {
        std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), 2));
        assembled = !code->m_hasError;
        benchmark::DoNotOptimize(code.get());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    // 0 while some instruction of the text has no encoder: the whole text is still matched.
    state.counters["assembled"] = assembled ? 1 : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

BENCHMARK(AssembleLargeText)->Arg(1400)->Unit(benchmark::kMillisecond);

constexpr tools::ToolDescription kTool{
    "asm-benchmark",
    "[--benchmark_OPTION=VALUE...]",
    "Times the assembler on a generated text of about 25,000 lines. The options are those of "
    "the benchmark library, listed below.",
    {},
};

void PrintHelp()
{
    tools::PrintHelp(kTool, stdout);
    std::fputs("\nbenchmark library options:\n", stdout);
    benchmark::PrintDefaultHelp();
}

} // namespace

// The benchmark library reads its own options and answers --help (with ours in front); a word
// it does not know is a wrong call.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (std::strcmp(argv[i], "--version") == 0)
        {
            tools::PrintVersion(kTool, stdout);
            return tools::kExitDone;
        }
        if (std::strcmp(argv[i], "-h") == 0)
        {
            PrintHelp();
            return tools::kExitDone;
        }
    }
    benchmark::Initialize(&argc, argv, PrintHelp);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        tools::PrintUsage(kTool, stderr);
        return tools::kExitWrongCall;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return tools::kExitDone;
}
