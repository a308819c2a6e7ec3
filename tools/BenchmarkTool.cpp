/*
 * Answers --version and -h itself, then lets Google Benchmark read the remaining options and run
 * the registered cases.
 */
#include "BenchmarkTool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace tools
{

namespace
{

// The library's help callback takes no arguments, so the description reaches it through this
// pointer, set before Initialize.
const ToolDescription* g_tool = nullptr;

void PrintToolHelp()
{
    PrintHelp(*g_tool, stdout);
    std::fputs("\nbenchmark library options:\n", stdout);
    benchmark::PrintDefaultHelp();
}

} // namespace

int RunBenchmarkTool(const ToolDescription& tool, int argc, char** argv)
{
    g_tool = &tool;
    // A bare "--" ends the scan, so words after it are not taken for options.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (std::strcmp(argv[i], "--version") == 0)
        {
            PrintVersion(tool, stdout);
            return kExitDone;
        }
        if (std::strcmp(argv[i], "-h") == 0)
        {
            PrintToolHelp();
            return kExitDone;
        }
    }
    // The library reads its own options and answers --help (with ours in front).
    benchmark::Initialize(&argc, argv, PrintToolHelp);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        PrintUsage(tool, stderr);
        return kExitWrongCall;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return kExitDone;
}

} // namespace tools
