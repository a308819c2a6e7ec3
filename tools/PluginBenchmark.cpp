// Times a plug-in as a host runs it: how many seconds of audio it renders per second of CPU
// time at 44,100 Hz with blocks of 64 and of 512 samples, the transport stopped and playing,
// and the time from loading its file to the end of its first processed block. With --synth it
// plays the synthesizer demo's sixteen held notes and times a plain C++ reference of the same
// voices beside it.
// Its options are in kTool below (and in --help).

#include "DemoSignals.h"
#include "DemoSong.h"
#include "SynthReference.h"
#include "host/CommandLine.h"
#include "host/PluginLibrary.h"
#include "host/RenderProgress.h"
#include "host/ToolHost.h"
#include "platform/vst/VstAbi.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace platform::vst;

namespace
{

enum BenchmarkOption
{
    kSeconds,
    kParameter,
    kSynth,
};

constexpr tools::CommandOption kOptions[] = {
    {kSeconds, "--seconds", "S", "audio rendered per block size, at most 1000000 (default 60)"},
    {kParameter, "--parameter", "I=V", "sets parameter I to V before rendering (repeatable)"},
    {kSynth, "--synth", "",
     "plays the synthesizer demo's sixteen held notes (PLUGIN.so should be VelmorantSynth.so) "
     "and times a plain C++ reference of its voices (-O3) beside it: both times per output "
     "sample and their ratio"},
};

constexpr tools::ToolExitStatus kExitStatuses[] = {{3, "the plug-in made no effect"}};

constexpr tools::ToolDescription kTool{
    "velmorant-benchmark",
    "PLUGIN.so [--seconds S] [--parameter I=V]... [--synth]",
    "Times a plug-in as a host runs it: how many seconds of audio it renders per second of CPU "
    "time at 44,100 Hz with blocks of 64 and of 512 samples, the transport stopped and playing "
    "(as a playing host reports it: tempo, position, bar and time signature), and the time "
    "from loading its file to the end of its first processed block. Each block size and "
    "transport runs in a fresh process, so each load is a first load.",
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

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Loads, renders and prints one line for one block size and transport (and with --synth a
// second one, beside the C++ reference); the process's exit status.
int Measure(const Options& options, int32_t block, bool playing)
{
    tools::ToolHostState& host = tools::GetToolHostState();
    host.sampleRate = kSampleRate;
    host.blockSize = block;
    const double loadStart = tools::Seconds(CLOCK_MONOTONIC);
    PluginLibrary plugin = OpenPluginLibrary(options.plugin);
    if (!plugin.entry)
    {
        std::fprintf(stderr, "velmorant-benchmark: %s\n", plugin.error.c_str());
        return tools::kExitFailed;
    }
    void* library = plugin.handle;
    auto entry = reinterpret_cast<PluginEntry>(plugin.entry);
    AEffect* effect = entry(&tools::ToolHostCallback);
    if (!effect || effect->magic != kEffectMagic)
    {
        std::printf("effect: none\n");
        return kExitNoEffect;
    }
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
    processBlock();
    const double loadTime = tools::Seconds(CLOCK_MONOTONIC) - loadStart;

    const int64_t total = int64_t(std::llround(options.seconds * kSampleRate));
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
        }
    return options;
}

int Run(const Options& options)
{
    std::printf("%s at %.0f Hz\n", options.plugin.c_str(), kSampleRate);
    std::fflush(stdout);
    if (options.synth)
        std::printf("sixteen held notes; the C++ reference renders the same voices\n");
    for (bool playing : {false, true})
        for (int32_t block : kBlockSizes)
        {
            // A child per block size and transport: the plug-in stays loaded once loaded, and
            // every load timed should be a first one.
            std::fflush(stdout);
            pid_t child = fork();
            if (child < 0)
                return tools::kExitFailed;
            if (child == 0)
                _exit(Measure(options, block, playing));
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return WIFEXITED(status) ? WEXITSTATUS(status) : tools::kExitFailed;
        }
    return tools::kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv,
                          [](const tools::CommandLine& line) { return Run(ParseOptions(line)); });
}
