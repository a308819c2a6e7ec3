// Assembles a generated text of about 20,000 lines, the size of a large schematic's code.

#include "BenchmarkTool.h"
#include "CodeTexts.h"
#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

void AssembleLargeText(benchmark::State& state)
{
    const std::string text = tools::MakeAssemblyText(static_cast<int>(state.range(0)));
    const long lines = tools::CountLines(text);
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

} // namespace

int main(int argc, char** argv)
{
    return tools::RunBenchmarkTool(kTool, argc, argv);
}
