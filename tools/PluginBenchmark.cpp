// Times a plug-in as a host runs it: how many seconds of audio it renders per second of CPU
// time at 44,100 Hz with blocks of 64 and of 512 samples, the transport stopped and playing,
// and the time from loading its file to the end of its first processed block, split into its
// steps, beside the floor: a load of the plain libraries the plug-in file names. With --synth it
// plays the synthesizer demo's sixteen held notes and times a plain C++ reference of the same
// voices beside it.
// Its options are in kTool below (and in --help).

#include "DemoSignals.h"
#include "DemoSong.h"
#include "SynthReference.h"
#include "host/CommandLine.h"
#include "host/PluginLibrary.h"
#include "host/RenderProgress.h"
#include "host/SharedObjects.h"
#include "host/ToolHost.h"
#include "platform/vst/VstAbi.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

enum BenchmarkOption
{
    kSeconds,
    kParameter,
    kSynth,
    kObjects,
};

constexpr tools::CommandOption kOptions[] = {
    {kSeconds, "--seconds", "S", "audio rendered per block size, at most 1000000 (default 60)"},
    {kParameter, "--parameter", "I=V", "sets parameter I to V before rendering (repeatable)"},
    {kSynth, "--synth", "",
     "plays the synthesizer demo's sixteen held notes (PLUGIN.so should be VelmorantSynth.so) "
     "and times a plain C++ reference of its voices (-O3) beside it: both times per output "
     "sample and their ratio"},
    {kObjects, "--objects", "",
     "lists the shared objects the plug-in added to the process by the end of the render (what "
     "its threads loaded meanwhile included)"},
};

constexpr tools::ToolExitStatus kExitStatuses[] = {{3, "the plug-in made no effect"}};

constexpr tools::ToolDescription kTool{
    "velmorant-benchmark",
    "PLUGIN.so [--seconds S] [--parameter I=V]... [--synth] [--objects]",
    "Times a plug-in as a host runs it: how many seconds of audio it renders per second of CPU "
    "time at 44,100 Hz with blocks of 64 and of 512 samples, the transport stopped and playing "
    "(as a playing host reports it: tempo, position, bar and time signature), and the time "
    "from loading its file to the end of its first processed block: the dlopen, VSTPluginMain, "
    "the open (effOpen to effStartProcess) and the first block, and the shared objects the host "
    "had and the plug-in added. Each block size and transport runs in a fresh process, so each "
    "load is a first load. Beside each, a fresh process loads the libraries that the plug-in "
    "file names (the floor: what any plug-in linking them pays); the summary gives the best load "
    "to first block, the best floor and their ratio.",
    kOptions,
    "On a terminal, renders of 5 seconds or more show their progress on standard error.",
    kExitStatuses,
};

constexpr int kExitNoEffect = 3;
constexpr double kSampleRate = 44100.0;
constexpr int32_t kBlockSizes[] = {64, 512};

constexpr double kTempo = 120.0;

struct Options
{
    std::string plugin;
    double seconds = 60.0;
    std::vector<std::pair<int32_t, float>> parameterValues;
    bool synth = false;
    bool objects = false;
};

// What a measuring process sends back: its load to first block, or the floor.
struct LoadReport
{
    double seconds = 0.0;
};

// The synthesizer demo's held notes.
std::vector<DemoNote> HeldNotes()
{
    std::vector<DemoNote> held;
    for (const DemoNote& note : GetDemoSongNotes())
        if (note.start >= kDemoHeldStart)
            held.push_back(note);
    return held;
}

// The CPU seconds the C++ reference of the synthesizer takes for the frames, in blocks, with
// the parameters the plug-in got.
double TimeSynthReference(const Options& options, int32_t block, int64_t frames)
{
    std::array<double, 5> parameters{};
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i] = kSynthParameters[i].value;
    for (const auto& [index, value] : options.parameterValues)
        if (index >= 0 && size_t(index) < parameters.size())
            parameters[size_t(index)] = value;
    tools::SynthReference reference(kSampleRate, parameters);
    for (const DemoNote& note : HeldNotes())
        reference.NoteOn(note.note, note.velocity);
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    reference.Process(left.data(), right.data(), block);
    const double start = tools::Seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int64_t done = 0; done < frames; done += block)
        reference.Process(left.data(), right.data(), block);
    return tools::Seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
}

// The plug-in's script interpreter starts on its own thread and may still run its start-up
// after the first block; measured with the render, it would count as the render's CPU time.
// Waits until the process's other threads have settled: in 100 ms, their CPU time grows by
// less than 5 ms. At most 10 seconds.
void WaitForOtherThreads()
{
    auto others = []
    { return tools::Seconds(CLOCK_PROCESS_CPUTIME_ID) - tools::Seconds(CLOCK_THREAD_CPUTIME_ID); };
    const double deadline = tools::Seconds(CLOCK_MONOTONIC) + 10.0;
    double before = others();
    while (tools::Seconds(CLOCK_MONOTONIC) < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = others();
        if (now - before < 0.005)
            return;
        before = now;
    }
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The steps of a load, in seconds from the one before, and the shared objects mapped.
struct LoadSteps
{
    double dlopen = 0.0;
    double entry = 0.0;
    double open = 0.0;
    double firstBlock = 0.0;
    std::vector<std::string> hostObjects;
    std::vector<std::string> addedObjects;

    double Total() const { return dlopen + entry + open + firstBlock; }
};

void PrintLoadSteps(const LoadSteps& steps)
{
    std::printf("  load: dlopen %.2f ms, VSTPluginMain %.2f ms, open %.2f ms, first block %.2f "
                "ms; shared objects: %zu of the host, %zu added\n",
                steps.dlopen * 1000.0, steps.entry * 1000.0, steps.open * 1000.0,
                steps.firstBlock * 1000.0, steps.hostObjects.size(), steps.addedObjects.size());
}

// Loads, renders and prints its lines for one block size and transport (and with --synth a
// line beside the C++ reference); the load to first block goes into report. The process's exit
// status.
int Measure(const Options& options, int32_t block, bool playing, LoadReport& report)
{
    tools::ToolHostState& host = tools::GetToolHostState();
    host.sampleRate = kSampleRate;
    host.blockSize = block;
    LoadSteps steps;
    steps.hostObjects = tools::ListMappedSharedObjects();
    double stepStart = tools::Seconds(CLOCK_MONOTONIC);
    auto endStep = [&stepStart](double& step)
    {
        const double now = tools::Seconds(CLOCK_MONOTONIC);
        step = now - stepStart;
        stepStart = now;
    };
    PluginLibrary plugin = OpenPluginLibrary(options.plugin);
    if (!plugin.entry)
    {
        std::fprintf(stderr, "velmorant-benchmark: %s\n", plugin.error.c_str());
        return tools::kExitFailed;
    }
    endStep(steps.dlopen);
    void* library = plugin.handle;
    auto entry = reinterpret_cast<PluginEntry>(plugin.entry);
    AEffect* effect = entry(&tools::ToolHostCallback);
    if (!effect || effect->magic != kEffectMagic)
    {
        std::printf("effect: none\n");
        return kExitNoEffect;
    }
    endStep(steps.entry);
    Dispatch(effect, effOpen);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kSampleRate));
    Dispatch(effect, effSetBlockSize, 0, block);
    for (const auto& [index, value] : options.parameterValues)
        effect->setParameter(effect, index, value);
    Dispatch(effect, effMainsChanged, 0, 1);
    Dispatch(effect, effStartProcess);

    std::vector<std::vector<float>> inputs(size_t(std::max(0, effect->numInputs)),
                                           std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> outputs(size_t(std::max(0, effect->numOutputs)),
                                            std::vector<float>(size_t(block)));
    // The inputs carry a quiet sine, so that effects work on a signal and not on silence.
    for (auto& channel : inputs)
        for (int32_t i = 0; i < block; ++i)
            channel[size_t(i)] = float(0.25 * std::sin(double(i) * 0.0627));
    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back(channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());

    int64_t position = 0;
    tools::MidiEventBlock notes;
    if (options.synth)
        for (const DemoNote& note : HeldNotes())
        {
            const uint8_t bytes[3] = {0x90, uint8_t(note.note), uint8_t(note.velocity)};
            notes.Add(0, bytes);
        }
    auto processBlock = [&]
    {
        tools::FillTimeInfo(host.timeInfo, kSampleRate, kTempo, position, playing, position == 0);
        if (position == 0)
            notes.Deliver(effect);
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), block);
        position += block;
    };
    endStep(steps.open);
    processBlock();
    endStep(steps.firstBlock);
    const double loadTime = steps.Total();
    steps.addedObjects = tools::ObjectsAddedTo(steps.hostObjects, tools::ListMappedSharedObjects());
    report.seconds = loadTime;

    const int64_t total = int64_t(std::llround(options.seconds * kSampleRate));
    WaitForOtherThreads();
    const double cpuStart = tools::Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wallStart = tools::Seconds(CLOCK_MONOTONIC);
    tools::RenderProgress progress(total, kSampleRate);
    while (position < total)
    {
        processBlock();
        progress.Update(position);
    }
    const double cpu = tools::Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const double wall = tools::Seconds(CLOCK_MONOTONIC) - wallStart;
    progress.Finish();
    const double audio = double(position) / kSampleRate;

    std::printf("%s, block %3d: %.1f s of audio per CPU second (%.2f s of audio in %.4f s CPU, "
                "%.3f s elapsed); load to first block %.2f ms\n",
                playing ? "playing" : "stopped", block, cpu > 0.0 ? audio / cpu : INFINITY, audio,
                cpu, wall, loadTime * 1000.0);
    PrintLoadSteps(steps);
    if (options.objects)
        for (const std::string& object :
             tools::ObjectsAddedTo(steps.hostObjects, tools::ListMappedSharedObjects()))
            std::printf("  added: %s\n", object.c_str());
    if (options.synth)
    {
        const int64_t frames = position - block;
        const double reference = TimeSynthReference(options, block, frames);
        std::printf("  per output sample: plug-in %.4f us, C++ reference %.4f us, ratio %.2f\n",
                    cpu / double(frames) * 1e6, reference / double(frames) * 1e6,
                    reference > 0.0 ? cpu / reference : INFINITY);
    }
    std::fflush(stdout);

    Dispatch(effect, effStopProcess);
    Dispatch(effect, effMainsChanged, 0, 0);
    Dispatch(effect, effClose);
    dlclose(library);
    return tools::kExitDone;
}

// The floor: loads the libraries by name, as the loader would for the plug-in, and reports
// the time taken. The process's exit status.
int MeasureFloor(const std::vector<std::string>& libraries, LoadReport& report)
{
    const double start = tools::Seconds(CLOCK_MONOTONIC);
    for (const std::string& name : libraries)
        if (dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr)
        {
            const char* why = dlerror();
            std::fprintf(stderr, "velmorant-benchmark: cannot load %s: %s\n", name.c_str(),
                         why ? why : "unknown error");
            return tools::kExitFailed;
        }
    report.seconds = tools::Seconds(CLOCK_MONOTONIC) - start;
    return tools::kExitDone;
}

Options ParseOptions(const tools::CommandLine& line)
{
    Options options;
    options.plugin = tools::ResolvePath(line.GetArguments({"PLUGIN.so"})[0]);
    for (const tools::GivenOption& given : line.GetOptions())
        switch (BenchmarkOption(given.Id()))
        {
        case kSeconds:
            options.seconds = tools::ParsePositiveNumber(given.Name(), given.Value(), 1e6);
            break;
        case kParameter:
        {
            auto [index, value] = tools::ParseIndexedNumber(given.Name(), given.Value());
            options.parameterValues.emplace_back(index, float(value));
            break;
        }
        case kSynth:
            options.synth = true;
            break;
        case kObjects:
            options.objects = true;
            break;
        }
    return options;
}

// Runs the measurement in a fresh process and takes its report back; the process's exit
// status.
int RunInChild(const std::function<int(LoadReport&)>& measure, LoadReport& report)
{
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0)
        return tools::kExitFailed;
    pid_t child = fork();
    if (child < 0)
        return tools::kExitFailed;
    if (child == 0)
    {
        close(channel[0]);
        LoadReport measured;
        const int status = measure(measured);
        if (write(channel[1], &measured, sizeof measured) != ssize_t(sizeof measured))
            _exit(tools::kExitFailed);
        _exit(status);
    }
    close(channel[1]);
    const bool received = read(channel[0], &report, sizeof report) == ssize_t(sizeof report);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return tools::kExitFailed;
    if (WEXITSTATUS(status) == 0 && !received)
        return tools::kExitFailed;
    return WEXITSTATUS(status);
}

int Run(const Options& options)
{
    std::printf("%s at %.0f Hz\n", options.plugin.c_str(), kSampleRate);
    std::vector<std::string> floorLibraries;
    std::string error;
    if (!tools::ReadNeededLibraries(PluginFilePath(options.plugin), floorLibraries, error))
    {
        std::fprintf(stderr, "velmorant-benchmark: %s\n", error.c_str());
        return tools::kExitFailed;
    }
    if (options.synth)
        std::printf("sixteen held notes; the C++ reference renders the same voices\n");
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double bestLoad = kNone, bestFloor = kNone;
    int runs = 0;
    for (bool playing : {false, true})
        for (int32_t block : kBlockSizes)
        {
            // A child per block size and transport, and one for the floor beside it: the
            // plug-in stays loaded once loaded, and every load timed should be a first one.
            LoadReport floor, load;
            int status = RunInChild(
                [&](LoadReport& report) { return MeasureFloor(floorLibraries, report); }, floor);
            if (status == 0)
                status = RunInChild([&](LoadReport& report)
                                    { return Measure(options, block, playing, report); },
                                    load);
            if (status != 0)
                return status;
            bestFloor = std::min(bestFloor, floor.seconds);
            bestLoad = std::min(bestLoad, load.seconds);
            ++runs;
        }
    std::printf("floor: dlopen of the %zu libraries the plug-in file names, best of %d: %.2f ms\n",
                floorLibraries.size(), runs, bestFloor * 1000.0);
    std::printf("load to first block, best of %d: %.2f ms, %.2f times the floor\n", runs,
                bestLoad * 1000.0, bestFloor > 0.0 ? bestLoad / bestFloor : INFINITY);
    return tools::kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv,
                          [](const tools::CommandLine& line) { return Run(ParseOptions(line)); });
}
