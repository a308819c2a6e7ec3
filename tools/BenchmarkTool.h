#pragma once
// The frame of the tools that run Google Benchmark cases: --version, -h and --help with the
// tool's description in front of the library's options, and a wrong call for any option the
// library does not know.

#include "host/CommandLine.h"

namespace tools
{

// Runs the registered benchmarks; returns the tool's exit code.
int RunBenchmarkTool(const ToolDescription& tool, int argc, char** argv);

} // namespace tools
