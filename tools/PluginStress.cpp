// Drives a plug-in as a busy host does, from two threads: one renders blocks while the other
// changes parameters, switches programs and loads chunks without pause, over many cycles of
// load, render and close. Prints the slowest processReplacing call, and whether a program
// switch made from the other thread between two blocks renders exactly as one made on the
// audio thread. Its options are in kTool below (and in --help).

#include "engine/VendorQueries.h"
#include "host/CommandLine.h"
#include "host/PluginLibrary.h"
#include "host/ToolHost.h"
#include "platform/vst/VstAbi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

// Ties each row of kOptions to its case in ParseOptions, so a new option needs an entry in all
// three places.
enum StressOption
{
    kCycles,
    kBlocks,
    kBlock,
    kRate,
};

// The help texts repeat the defaults held in Options and the limits enforced in ParseOptions;
// change them together.
constexpr tools::CommandOption kOptions[] = {
    {kCycles, "--cycles", "N", "cycles of load, render and close, 1 to 1000000 (default 1000)"},
    {kBlocks, "--blocks", "N", "blocks rendered per cycle, 1 to 1000000 (default 16)"},
    {kBlock, "--block", "N", "block size, 1 to 65536 (default 512)"},
    {kRate, "--rate", "HZ", "sample rate, 1000 to 1000000 (default 44100)"},
};

constexpr tools::ToolExitStatus kExitStatuses[] = {
    {3, "the plug-in made no effect"},
    {4, "a program switch from the other thread rendered differently"},
};

constexpr tools::ToolDescription kTool{
    "velmorant-stress",
    "PLUGIN.so [--cycles N] [--blocks N] [--block N] [--rate HZ]",
    "Loads a plug-in, renders blocks on one thread while a second thread sets parameters, "
    "switches programs and hands the plug-in its own chunks as fast as it can, and closes it "
    "again, for a number of cycles. Prints the slowest processReplacing call (and the CPU time "
    "its thread had in it), the mean and the number of calls over 5 ms. "
    "First it renders a program switch twice, once made on the rendering thread and once "
    "from the other thread between the same two blocks, and compares the two renders.",
    kOptions,
    "Meant to run in a ThreadSanitizer build too (scripts/build.sh with -DVELMORANT_TSAN=ON).",
    kExitStatuses,
};

// These two values are what Run returns and must match the rows of kExitStatuses.
constexpr int kExitNoEffect = 3;
constexpr int kExitSwitchDiffers = 4;
// A block that takes longer than this counts as late.
constexpr double kLateBlock = 0.005;

struct Options
{
    std::string plugin;
    int64_t cycles = 1000;
    int64_t blocks = 16;
    int32_t block = 512;
    double rate = 44100.0;
};

// The CPU time of the calling thread: a block that took long on the clock but little here
// waited for a processor (or for something else), not for its own work.
double ThreadCpuSeconds()
{
    timespec now{};
    // This clock belongs to the calling thread alone, so two readings can be subtracted only when
    // both were taken on the same thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// One open instance with its buffers; renders block after block from sample 0.
class Instance
{
public:
    // Leaves Effect() null when the entry makes nothing usable, so callers test that before
    // rendering. The sample rate comes from the shared host state, which has to be set before an
    // instance is built.
    Instance(PluginEntry entry, int32_t block) : m_block(block)
    {
        m_effect = entry(&tools::ToolHostCallback);
        // An effect with the wrong magic number is dropped here, so neither the calls below nor
        // the destructor dispatch through a structure that may not be an AEffect.
        if (!m_effect || m_effect->magic != kEffectMagic)
        {
            m_effect = nullptr;
            return;
        }
        // The effect is opened first, told its rate and block size while still switched off, and
        // only then switched on and started. The destructor undoes the last steps in reverse
        // order.
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effSetSampleRate, 0, 0, nullptr,
                 float(tools::GetToolHostState().sampleRate));
        Dispatch(m_effect, effSetBlockSize, 0, block);
        Dispatch(m_effect, effMainsChanged, 0, 1);
        Dispatch(m_effect, effStartProcess);
        // A negative channel count would become a huge size_t, so it is raised to zero and yields
        // no buffers.
        m_inputs.assign(size_t(std::max(0, m_effect->numInputs)),
                        std::vector<float>(size_t(block)));
        m_outputs.assign(size_t(std::max(0, m_effect->numOutputs)),
                         std::vector<float>(size_t(block)));
        for (auto& channel : m_inputs)
        {
            // Each channel gets the same quiet sine, about 440 Hz at 44100 Hz (0.0627 * 44100 / 2
            // pi). It is written once and fed to every block, so two instances of the same block
            // size see identical input.
            for (int32_t i = 0; i < block; ++i)
                channel[size_t(i)] = float(0.25 * std::sin(double(i) * 0.0627));
            // The pointer stays valid because the outer vector already has its final size and no
            // channel is resized later.
            m_inputPointers.push_back(channel.data());
        }
        for (auto& channel : m_outputs)
            m_outputPointers.push_back(channel.data());
    }

    ~Instance()
    {
        if (!m_effect)
            return;
        Dispatch(m_effect, effStopProcess);
        Dispatch(m_effect, effMainsChanged, 0, 0);
        Dispatch(m_effect, effClose);
    }

    // A copy would share the effect pointer, and both destructors would close the same effect.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AEffect* Effect() const { return m_effect; }

    // Renders one block; its wall time in seconds, and in cpu (when given) the time this
    // thread ran meanwhile. The outputs are appended to rendered.
    double Render(std::vector<float>* rendered = nullptr, double* cpu = nullptr)
    {
        tools::ToolHostState& host = tools::GetToolHostState();
        // The time info is brought up to this block's position before the plug-in runs. The last
        // argument is true only for an instance's first block.
        tools::FillTimeInfo(host.timeInfo, host.sampleRate, 120.0, m_position, true,
                            m_position == 0);
        // The CPU clock is read outside the wall clock's span, so an undisturbed block can show
        // slightly more CPU time than wall time.
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        m_effect->processReplacing(m_effect, m_inputPointers.data(), m_outputPointers.data(),
                                   m_block);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (cpu)
            *cpu = ThreadCpuSeconds() - cpuStart;

        m_position += m_block;
        // Copying comes after both clocks are read, so its allocations don't count. Channels
        // follow one another within a block: two outputs of 512 samples add 1024 floats, the first
        // channel's 512 in front.
        if (rendered)
            for (const auto& channel : m_outputs)
                rendered->insert(rendered->end(), channel.begin(), channel.end());
        return took.count();
    }

private:
    AEffect* m_effect = nullptr;
    int32_t m_block;
    int64_t m_position = 0;
    std::vector<std::vector<float>> m_inputs, m_outputs;
    std::vector<float*> m_inputPointers, m_outputPointers;
};

// The changes a host's other thread makes, one after the other.
struct ChangeCounts
{
    // Plain integers are enough: a single changer thread at a time writes them, and Run reads them
    // after the last join.
    int64_t parameters = 0;
    int64_t programs = 0;
    int64_t chunks = 0;
};

// The remainder of step by 3 picks the kind of change, so any three consecutive steps make one
// attempt at each. Step 7 gives 1, a program switch; with 4 programs it selects program 7 % 4 = 3.
void MakeChange(AEffect* effect, int64_t step, ChangeCounts& counts)
{
    // At least 1, so the remainder below never divides by zero when the plug-in reports no
    // programs.
    const int32_t programs = std::max(1, effect->numPrograms);
    switch (step % 3)
    {
    case 0:
        if (effect->numParams > 0)
        {
            // The value runs from 0 to 1 in hundredths: step 201 gives 201 % 101 = 100, hence 1.0.
            // The parameter index wraps at numParams.
            effect->setParameter(effect, int32_t(step % effect->numParams),
                                 float(step % 101) / 100.0f);
            ++counts.parameters;
        }
        break;
    case 1:
        Dispatch(effect, effSetProgram, 0, intptr_t(step % programs));
        ++counts.programs;
        break;
    default:
    {
        // The plug-in's own chunk of all programs, handed back as a host restores a session.
        void* data = nullptr;
        const intptr_t size = Dispatch(effect, effGetChunk, 0, 0, &data);
        if (size > 0 && data)
        {
            // The bytes are copied first because data points to memory the plug-in provided, which
            // it may reuse while it loads the chunk. An empty or missing chunk is skipped and not
            // counted.
            std::vector<char> chunk(static_cast<const char*>(data),
                                    static_cast<const char*>(data) + size);
            Dispatch(effect, effSetChunk, 0, intptr_t(chunk.size()), chunk.data());
            ++counts.chunks;
        }
        break;
    }
    }
}

// Renders before blocks, switches to the last program (on this thread, or on another while
// this one waits) and renders after blocks; what was rendered.
std::vector<float> RenderSwitch(PluginEntry entry, const Options& options, bool otherThread)
{
    constexpr int kBefore = 4;
    constexpr int kAfter = 4;
    // Each call starts a fresh instance at sample 0, so two calls differ only in the thread that
    // makes the change. The effect isn't tested here; Run has already probed the entry.
    Instance instance(entry, options.block);
    std::vector<float> rendered;
    AEffect* effect = instance.Effect();
    for (int i = 0; i < kBefore; ++i)
        instance.Render(&rendered);
    auto change = [effect]
    {
        // The current program is edited before it is left, so the change holds a parameter write
        // as well as a switch. With 8 programs the switch goes to index 7, with one program to
        // index 0.
        effect->setParameter(effect, 0, 0.25f);
        Dispatch(effect, effSetProgram, 0, intptr_t(std::max(1, effect->numPrograms) - 1));
    };
    // Joining at once makes the change finish before the next block, so it falls between the
    // fourth and fifth block on either path. Without the join the two renders could not be
    // compared.
    if (otherThread)
        std::thread(change).join();
    else
        change();
    for (int i = 0; i < kAfter; ++i)
        instance.Render(&rendered);
    return rendered;
}

int Run(const Options& options)
{
    // Instance reads the rate from this shared state, so it is set before the first one is built.
    tools::GetToolHostState().sampleRate = options.rate;
    tools::GetToolHostState().blockSize = options.block;
    PluginLibrary plugin = OpenPluginLibrary(options.plugin);
    if (!plugin.entry)
    {
        std::fprintf(stderr, "velmorant-stress: %s\n", plugin.error.c_str());
        return tools::kExitFailed;
    }
    auto entry = reinterpret_cast<PluginEntry>(plugin.entry);
    {
        // The probe lives in its own scope and is closed before the comparison starts. The later
        // instances rely on this test and use their effect without checking it again.
        Instance probe(entry, options.block);
        if (!probe.Effect())
        {
            std::printf("effect: none\n");
            return kExitNoEffect;
        }
    }

    // The comparison has no tolerance: one differing sample or a differing length gives "differs".
    // The cycles still run afterwards, and the result decides the exit status at the end.
    const bool exact = RenderSwitch(entry, options, false) == RenderSwitch(entry, options, true);
    std::printf("switch from the other thread: %s\n", exact ? "sample-exact" : "differs");

    ChangeCounts counts;
    // The longest holds of the plug-in's audio mutex while the cycles ran, when it answers.
    AudioMutexReport holds{};
    GuiPassHoldReport passHolds{};
    bool answered = false;
    double slowest = 0.0;
    double slowestCpu = 0.0;
    double total = 0.0;
    int64_t late = 0;
    int64_t blocks = 0;
    for (int64_t cycle = 0; cycle < options.cycles; ++cycle)
    {
        Instance instance(entry, options.block);
        AEffect* effect = instance.Effect();
        // Both atomics are mere signals, so relaxed order is enough; the counts the thread writes
        // are handed over by join.
        std::atomic<bool> rendering{true};
        std::atomic<int64_t> made{0};
        std::thread changer(
            [&]
            {
                // Starting at the cycle number varies the first change: cycle 0 begins with a
                // parameter, cycle 1 with a program, cycle 2 with a chunk.
                for (int64_t step = cycle; rendering.load(std::memory_order_relaxed); ++step)
                {
                    MakeChange(effect, step, counts);
                    made.fetch_add(1, std::memory_order_relaxed);
                }
            });
        // The rendering starts once the other thread has made one change of each kind: a
        // short render could otherwise end before that thread is even running.
        while (made.load(std::memory_order_relaxed) < 3)
            std::this_thread::yield();
        AudioMutexReport report{};
        // This answer is not used; the figures taken into holds come from the same query repeated
        // after the join.
        Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report);
        for (int64_t i = 0; i < options.blocks; ++i)
        {
            double cpu = 0.0;
            const double took = instance.Render(nullptr, &cpu);
            // slowestCpu belongs to the slowest block and is not a maximum of its own. A block of
            // 8 ms with 0.3 ms of CPU time mostly waited.
            if (took > slowest)
            {
                slowest = took;
                slowestCpu = cpu;
            }
            // The limit is fixed whatever the block size and rate; 512 samples at 44100 Hz last
            // about 11.6 ms, so such a block can count as late and still be in time.
            if (took > kLateBlock)
                ++late;
            total += took;
            ++blocks;
        }
        // The flag must fall before the join, or the thread would loop forever. The join must come
        // before the instance goes out of scope, because the thread still calls its effect.
        rendering.store(false, std::memory_order_relaxed);
        changer.join();
        GuiPassHoldReport passes{};
        // Only an answer of 1 is taken as a filled report, so a plug-in that doesn't know the
        // query leaves the totals as they are.
        if (Dispatch(effect, effVendorSpecific, kVendorQueryGuiPassHolds, 0, &passes) == 1)
        {
            passHolds.longestHold = std::max(passHolds.longestHold, passes.longestHold);
            passHolds.mostHoldCpu = std::max(passHolds.mostHoldCpu, passes.mostHoldCpu);
            passHolds.holds += passes.holds;
        }
        if (Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report) == 1)
        {
            answered = true;
            // Hold times keep the largest value over all cycles, while skipped blocks add up.
            holds.longestOtherHold = std::max(holds.longestOtherHold, report.longestOtherHold);
            holds.mostOtherHoldCpu = std::max(holds.mostOtherHoldCpu, report.mostOtherHoldCpu);
            holds.longestRenderHold = std::max(holds.longestRenderHold, report.longestRenderHold);
            holds.mostRenderHoldCpu = std::max(holds.mostRenderHoldCpu, report.mostRenderHoldCpu);
            holds.skippedBlocks += report.skippedBlocks;
        }
    }
    std::printf("cycles: %lld\n", static_cast<long long>(options.cycles));
    std::printf("blocks: %lld of %d samples at %.0f Hz\n", static_cast<long long>(blocks),
                options.block, options.rate);
    std::printf("changes: %lld parameters, %lld programs, %lld chunks\n",
                static_cast<long long>(counts.parameters), static_cast<long long>(counts.programs),
                static_cast<long long>(counts.chunks));
    std::printf("slowest block: %.3f ms\n", slowest * 1000.0);
    std::printf("its thread's CPU time: %.3f ms\n", slowestCpu * 1000.0);
    std::printf("mean block: %.3f ms\n", blocks > 0 ? total / double(blocks) * 1000.0 : 0.0);
    std::printf("blocks over %.0f ms: %lld\n", kLateBlock * 1000.0, static_cast<long long>(late));
    if (answered)
    {
        // The reports are scaled from nanoseconds to milliseconds: 2500000 prints as 2.500 ms.
        std::printf("longest audio mutex hold of the other thread: %.3f ms (most CPU time in "
                    "one: %.3f ms)\n",
                    double(holds.longestOtherHold) * 1e-6, double(holds.mostOtherHoldCpu) * 1e-6);
        std::printf("longest audio mutex hold of a pass of the plug-in's GUI thread: %.3f ms (most "
                    "CPU time in one: %.3f ms, %llu holds)\n",
                    double(passHolds.longestHold) * 1e-6, double(passHolds.mostHoldCpu) * 1e-6,
                    static_cast<unsigned long long>(passHolds.holds));
        std::printf("longest audio mutex hold of a block: %.3f ms (most CPU time in one: %.3f "
                    "ms)\n",
                    double(holds.longestRenderHold) * 1e-6, double(holds.mostRenderHoldCpu) * 1e-6);
        std::printf("blocks skipped: %llu\n", static_cast<unsigned long long>(holds.skippedBlocks));
    }
    std::fflush(stdout);
    // Unloading comes last, when every instance has been closed, since the effects' functions live
    // in this library.
    dlclose(plugin.handle);
    return exact ? tools::kExitDone : kExitSwitchDiffers;
}

Options ParseOptions(const tools::CommandLine& line)
{
    Options options;
    options.plugin = tools::ResolvePath(line.GetArguments({"PLUGIN.so"})[0]);
    // Options that aren't given keep the defaults from Options.
    for (const tools::GivenOption& given : line.GetOptions())
        switch (StressOption(given.Id()))
        {
        case kCycles:
            options.cycles = tools::ParseWholeNumber(given.Name(), given.Value(), 1, 1000000);
            break;
        case kBlocks:
            options.blocks = tools::ParseWholeNumber(given.Name(), given.Value(), 1, 1000000);
            break;
        case kBlock:
            // The range check comes before the cast, so the value fits in 32 bits.
            options.block = int32_t(tools::ParseWholeNumber(given.Name(), given.Value(), 1, 65536));
            break;
        case kRate:
            options.rate = tools::ParseNumber(given.Name(), given.Value(), 1000.0, 1e6);
            break;
        }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv,
                          [](const tools::CommandLine& line) { return Run(ParseOptions(line)); });
}
