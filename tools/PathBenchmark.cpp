// Times the engine's hot paths through built plug-ins, side by side: each plug-in file given
// gets the same schematics appended and runs the same rounds, interleaved, in fresh processes.
//
//   velmorant-path-benchmark PLUGIN.so [OTHER.so...] [--rounds N] [--seconds S]
//                            [--components N] [--scratch FOLDER]
//     --rounds N       rounds per path and plug-in; the median is shown (default 11)
//     --seconds S      audio rendered per frame round, at 44,100 Hz in blocks of 512 (default 60)
//     --components N   code components of the load path (default 1000)
//     --scratch F      where the plug-ins with schematics are written (default: a new folder
//                      in the system's temporary folder, removed at the end)
//   Paths: the frame of an empty schematic per sample with the transport stopped, what the
//   playing transport adds per sample, loading and starting a chain of code components (open,
//   entry, first block), and opening the library plus the entry call of the demo tone. Each
//   other plug-in's figures are also shown as ratios to the first one's.
//   Exit status: 0 done, 1 an error, 2 a usage error.

#include "DemoSchematics.h"
#include "host/PluginLibrary.h"
#include "host/ToolHost.h"
#include "platform/vst/VstAbi.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr double kSampleRate = 44100.0;
constexpr int32_t kBlockSize = 512;
// One stage of a chain: the input scaled, so that every component has code to run.
// The option of the measuring mode, in which the program runs one measurement for its parent.
constexpr const char* kMeasureOption = "--measure";
const char* const kChainCode = "streamin in; streamout out; out = in*0.5 + 0.25;\n";

struct Options
{
    std::vector<std::string> plugins;
    int rounds = 11;
    double seconds = 60.0;
    int32_t components = 1000;
    std::string scratch;
};

bool g_playing = false;

intptr_t Dispatch(AEffect* effect, int32_t opcode, intptr_t value = 0, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
}

// A loaded effect with its buffers, started as a host starts it.
struct Session
{
    AEffect* effect = nullptr;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    int64_t position = 0;

    bool Open(const std::string& path)
    {
        PluginLibrary plugin = OpenPluginLibrary(path);
        if (!plugin.entry)
        {
            std::fprintf(stderr, "velmorant-path-benchmark: %s\n", plugin.error.c_str());
            return false;
        }
        effect = reinterpret_cast<PluginEntry>(plugin.entry)(&tools::ToolHostCallback);
        if (!effect || effect->magic != kEffectMagic)
            return false;
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, float(kSampleRate));
        Dispatch(effect, effSetBlockSize, kBlockSize);
        Dispatch(effect, effMainsChanged, 1);
        Dispatch(effect, effStartProcess);
        inputs.assign(size_t(std::max(0, effect->numInputs)), std::vector<float>(kBlockSize));
        outputs.assign(size_t(std::max(0, effect->numOutputs)), std::vector<float>(kBlockSize));
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        return true;
    }

    void ProcessBlock()
    {
        VstTimeInfo& time = tools::GetToolHostState().timeInfo;
        time = VstTimeInfo{};
        time.samplePos = double(position);
        time.sampleRate = kSampleRate;
        time.tempo = 120.0;
        time.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportChanged |
                     (g_playing ? kVstTransportPlaying : 0);
        time.ppqPos = double(position) / kSampleRate * 2.0;
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), kBlockSize);
        position += kBlockSize;
    }
};

// The paths; each runs in a child process and prints one figure.
enum class Path
{
    FrameStopped, // ns per sample, empty schematic, transport stopped
    FramePlaying, // ns per sample, empty schematic, transport playing
    LoadChain,    // CPU ms from open to the end of the first block
    OpenEntry,    // CPU ms for the library open plus the entry call
};

double MeasureInChild(Path path, const std::string& plugin, const Options& options)
{
    switch (path)
    {
    case Path::FrameStopped:
    case Path::FramePlaying:
    {
        g_playing = path == Path::FramePlaying;
        Session session;
        if (!session.Open(plugin))
            return -1.0;
        session.ProcessBlock();
        const int64_t total = int64_t(std::llround(options.seconds * kSampleRate));
        const int64_t start = session.position;
        // The audio thread's own time: threads the plug-in starts are not counted.
        const double cpuStart = tools::Seconds(CLOCK_THREAD_CPUTIME_ID);
        while (session.position - start < total)
            session.ProcessBlock();
        const double cpu = tools::Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        return cpu / double(session.position - start) * 1e9;
    }
    // The loads count the CPU time of every thread of the process, which a busy machine
    // disturbs far less than the elapsed time.
    case Path::LoadChain:
    {
        const double start = tools::Seconds(CLOCK_PROCESS_CPUTIME_ID);
        Session session;
        if (!session.Open(plugin))
            return -1.0;
        session.ProcessBlock();
        return (tools::Seconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e3;
    }
    case Path::OpenEntry:
    {
        const double start = tools::Seconds(CLOCK_PROCESS_CPUTIME_ID);
        PluginLibrary library = OpenPluginLibrary(plugin);
        if (!library.entry)
            return -1.0;
        AEffect* effect = reinterpret_cast<PluginEntry>(library.entry)(&tools::ToolHostCallback);
        const double elapsed = (tools::Seconds(CLOCK_PROCESS_CPUTIME_ID) - start) * 1e3;
        return effect != nullptr ? elapsed : -1.0;
    }
    }
    return -1.0;
}

// Runs one measurement in a fresh process image (this program again, in its measuring mode),
// so that every load is a first load into a process that has loaded nothing else.
double Measure(Path path, const std::string& plugin, const Options& options)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1.0;
    const std::string pathText = std::to_string(int(path));
    const std::string secondsText = std::to_string(options.seconds);
    pid_t child = fork();
    if (child < 0)
        return -1.0;
    if (child == 0)
    {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        const char* arguments[] = {"velmorant-path-benchmark", kMeasureOption,
                                   pathText.c_str(),           plugin.c_str(),
                                   secondsText.c_str(),        nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(arguments));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[64];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return -1.0;
    return std::strtod(text.c_str(), nullptr);
}

// The measuring mode: --measure PATH PLUGIN SECONDS prints the one figure.
int RunMeasuringMode(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    Options options;
    options.seconds = std::strtod(argv[4], nullptr);
    double value = MeasureInChild(Path(std::atoi(argv[2])), argv[3], options);
    std::printf("%.17g\n", value);
    return value < 0.0 ? 1 : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0)
        {
            options.plugins.push_back(argument);
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* text = argv[++i];
        char* end = nullptr;
        if (argument == "--rounds")
        {
            long rounds = std::strtol(text, &end, 10);
            if (end == text || *end || rounds < 1 || rounds > 1000)
                return false;
            options.rounds = int(rounds);
        }
        else if (argument == "--seconds")
        {
            options.seconds = std::strtod(text, &end);
            if (end == text || *end || !(options.seconds > 0.0) || options.seconds > 1e5)
                return false;
        }
        else if (argument == "--components")
        {
            long components = std::strtol(text, &end, 10);
            if (end == text || *end || components < 1 || components > 100000)
                return false;
            options.components = int32_t(components);
        }
        else if (argument == "--scratch")
            options.scratch = text;
        else
            return false;
    }
    return !options.plugins.empty();
}

// The plug-ins of one plug-in file: its empty schematic, its code chain and its demo tone.
struct PluginSet
{
    std::string empty, chain, tone;
};

bool MakePlugins(const std::string& plugin, const std::filesystem::path& folder,
                 const Options& options, PluginSet& set)
{
    std::filesystem::create_directories(folder);
    std::string error;
    set.empty = folder / "Empty.so";
    set.chain = folder / "CodeChain.so";
    set.tone = folder / "Tone.so";
    const DemoDescription& tone = GetDemoDescriptions().front();
    bool made = MakeDemoPlugin(BuildCodeChainSchematic(0, {}), plugin, set.empty, folder, error) &&
                MakeDemoPlugin(BuildCodeChainSchematic(options.components, {kChainCode}), plugin,
                               set.chain, folder, error) &&
                MakeDemoPlugin(BuildDemoSchematic(tone), plugin, set.tone, folder, error);
    if (!made)
        std::fprintf(stderr, "velmorant-path-benchmark: %s\n", error.c_str());
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kMeasureOption) == 0)
        return RunMeasuringMode(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: velmorant-path-benchmark PLUGIN.so [OTHER.so...] "
                             "[--rounds N] [--seconds S] [--components N] [--scratch FOLDER]\n");
        return 2;
    }
    bool ownScratch = options.scratch.empty();
    std::filesystem::path scratch =
        ownScratch ? std::filesystem::temp_directory_path() /
                         ("velmorant-path-benchmark-" + std::to_string(getpid()))
                   : std::filesystem::path(options.scratch);
    std::vector<PluginSet> sets(options.plugins.size());
    for (size_t i = 0; i < options.plugins.size(); ++i)
        if (!MakePlugins(options.plugins[i], scratch / std::to_string(i), options, sets[i]))
            return 1;

    struct Row
    {
        const char* name;
        const char* unit;
        Path path;
        std::string PluginSet::*file;
    };
    const Row rows[] = {
        {"empty frame, transport stopped", "ns/sample", Path::FrameStopped, &PluginSet::empty},
        {"empty frame, transport playing", "ns/sample", Path::FramePlaying, &PluginSet::empty},
        {"load and start of the code chain", "CPU ms", Path::LoadChain, &PluginSet::chain},
        {"library open and entry, demo tone", "CPU ms", Path::OpenEntry, &PluginSet::tone},
    };
    std::printf("%d rounds, medians; %.0f s of audio per frame round; %d code components\n",
                options.rounds, options.seconds, options.components);
    std::vector<std::vector<double>> medians(std::size(rows));
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        std::vector<std::vector<double>> values(sets.size());
        // Interleaved, so that a slow spell of the machine falls on every plug-in alike.
        for (int round = 0; round < options.rounds; ++round)
            for (size_t i = 0; i < sets.size(); ++i)
            {
                double value = Measure(rows[r].path, sets[i].*rows[r].file, options);
                if (value < 0.0)
                {
                    std::fprintf(stderr, "velmorant-path-benchmark: %s failed on %s\n",
                                 rows[r].name, options.plugins[i].c_str());
                    return 1;
                }
                values[i].push_back(value);
            }
        std::printf("%s (%s):\n", rows[r].name, rows[r].unit);
        for (size_t i = 0; i < sets.size(); ++i)
        {
            medians[r].push_back(Median(values[i]));
            std::printf("  %-60s %10.3f", options.plugins[i].c_str(), medians[r][i]);
            if (i > 0 && medians[r][0] > 0.0)
                std::printf("  (%.2fx)", medians[r][i] / medians[r][0]);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::printf("playing transport adds (ns/sample):\n");
    for (size_t i = 0; i < sets.size(); ++i)
        std::printf("  %-60s %10.3f\n", options.plugins[i].c_str(), medians[1][i] - medians[0][i]);
    if (ownScratch)
        std::filesystem::remove_all(scratch);
    return 0;
}
