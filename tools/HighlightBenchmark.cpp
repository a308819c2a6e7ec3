// Highlights generated texts of about 20,000 lines of assembly code and of DSP code, as the
// code editor does on every reparse.

#include "BenchmarkTool.h"
#include "CodeTexts.h"
#include "dsp/DspTranslator.h"
#include "editor/code/highlight/AsmFormatter.h"
#include "editor/code/highlight/DspFormatter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{

using HighlightEntry = int32_t (*)(const char* text, CSpanList& list);

// Runs one highlighter over a fixed text in the benchmark library's timing loop and publishes its
// speed as counters. The text is built by the caller before the loop starts, so generating it is
// not timed. The span count and the error offset are overwritten on each pass, and the counters
// show those of the last one.
void Highlight(benchmark::State& state, const std::string& text, HighlightEntry entry)
{
    int32_t errorOffset = -1;
    size_t spans = 0;
    for (auto _ : state)
    {
        // A new list per pass means each pass starts empty; creating, reserving and releasing it
        // falls inside the timed loop.
        CSpanList list;
        list.Reserve(4096);
        errorOffset = entry(text.c_str(), list);
        spans = list.GetCount();
        benchmark::DoNotOptimize(list);
    }
    const long lines = tools::CountLines(text);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["spans"] = static_cast<double>(spans);
    // kIsRate divides the value by the measured time, so it has to be the total over all passes:
    // 20,000 lines in 50 passes enter as 1,000,000.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    // -1 when the whole text was read.
    state.counters["error offset"] = errorOffset;
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void HighlightAssembly(benchmark::State& state)
{
    Highlight(state, tools::MakeAssemblyText(static_cast<int>(state.range(0))), HighlightAsmCode);
}

void HighlightDsp(benchmark::State& state)
{
    Highlight(state, tools::MakeDspText(static_cast<int>(state.range(0))), HighlightDspCode);
}

// The translator reads the same grammar without the highlighting hooks: the reference for the
// DSP highlighter's time.
void TranslateDsp(benchmark::State& state)
{
    const std::string text = tools::MakeDspText(static_cast<int>(state.range(0)));
    const long lines = tools::CountLines(text);
    size_t assemblySize = 0;
    for (auto _ : state)
    {
        // The string is created and destroyed within the pass, so both count towards the time.
        const std::string assembly = TranslateDspCode(text);
        assemblySize = assembly.size();
        benchmark::DoNotOptimize(assembly.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["assembly bytes"] = static_cast<double>(assemblySize);
    // Counts the DSP text read, not the assembly produced, which has its own counter.
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

BENCHMARK(HighlightAssembly)->Arg(1100)->Unit(benchmark::kMillisecond);
// Keep this argument equal to TranslateDsp's: both hand it to MakeDspText, and their times compare
// only on texts of the same size.
BENCHMARK(HighlightDsp)->Arg(2800)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslateDsp)->Arg(2800)->Unit(benchmark::kMillisecond);

constexpr tools::ToolDescription kTool{
    "highlight-benchmark",
    "[--benchmark_OPTION=VALUE...]",
    "Times the assembly and DSP code highlighters, and the DSP translator, on generated texts of "
    "about 20,000 lines. "
    "The options are those of the benchmark library, listed below.",
    {},
};

} // namespace

int main(int argc, char** argv)
{
    return tools::RunBenchmarkTool(kTool, argc, argv);
}
