// A command-line VST 2 host for Linux plug-ins: loads a plug-in, asks its entry for an effect,
// answers the host callbacks, renders an input WAV file and a standard MIDI file (or
// silence) offline into a WAV file, lists the effect's properties, programs and parameters,
// and shows its editor in a window of its own. Its options are in kOptions below (and in
// --help).

#include "engine/VendorQueries.h"
#include "host/CommandLine.h"
#include "host/HostEditorWindow.h"
#include "host/MidiFile.h"
#include "host/PluginLibrary.h"
#include "host/RenderProgress.h"
#include "host/ToolHost.h"
#include "host/WavFile.h"
#include "platform/vst/VstAbi.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

// What the host does while its editor shows: an input event through the X server, or a
// parameter change of its own.
struct EditorStep
{
    bool isParameter = false;
    HostEditorWindow::InputEvent input;
    int32_t index = 0;
    float value = 0.0f;
};

struct Options
{
    std::string plugin;
    bool info = false;
    bool programs = false;
    bool parameters = false;
    std::string input;
    std::string midi;
    std::string output;
    std::string midiOut;
    double rate = 44100.0;
    int32_t block = 512;
    double seconds = -1.0;
    int64_t samples = -1;
    double tempo = 120.0;
    bool playing = true;
    int32_t processLevel = kVstProcessLevelOffline;
    int32_t renders = 1;
    bool uiThread = false;
    bool holdTimes = false;
    bool paced = false;
    int32_t priority = 0; // 0: the process's own scheduling
    // What a second thread of the host does to the engine once the render reaches a sample
    // (--busy-at), in the order given.
    struct BusyStep
    {
        enum Kind
        {
            kProgram,
            kChunk,
            kHold,
        };
        int64_t sample = 0;
        Kind kind = kProgram;
        int32_t milliseconds = 0;
    };
    std::vector<BusyStep> busySteps;
    bool accumulate = false;
    int32_t program = -1;
    std::vector<std::pair<int32_t, float>> parameterValues;
    // Parameter changes during the render: (sample, index, value), in the order given.
    struct TimedParameter
    {
        int64_t sample;
        int32_t index;
        float value;
    };
    std::vector<TimedParameter> timedParameters;
    // Changes of the transport the host reports, from the first block that starts at or
    // after their sample; in the order given.
    struct TimedTempo
    {
        int64_t sample;
        double bpm;
    };
    std::vector<TimedTempo> timedTempos;
    struct TimedSignature
    {
        int64_t sample;
        int32_t numerator;
        int32_t denominator;
    };
    std::vector<TimedSignature> timedSignatures;
    std::string loadChunk;
    std::string loadProgramChunk;
    std::string saveChunk;
    std::string saveProgramChunk;
    int32_t hostVersion = kVstVersion;
    std::string hostProduct = "velmorant-host";
    int32_t instances = 1;
    bool reportThreads = false;
    double editorSeconds = -1.0;
    int32_t editorCycles = 1;
    bool editorDestroyParentFirst = false;
    std::optional<float> editorUntilOutput;
    std::string screenshot;
    std::vector<EditorStep> editorSteps;
    // Plug-in files scanned after the main one is unloaded, in order.
    std::vector<std::string> scans;
    // Plug-in files with an instance each beside the main one, and how they render.
    std::vector<std::string> beside;
    int32_t besideBlock = 0;         // 0: the main render's
    int32_t besideProcessLevel = -1; // -1: the main render's
    bool besidePaced = false;
    int64_t besideSamples = -1; // -1: the main render's length; 0: until the main one is done
    int64_t besideCloseAt = -1;
    int64_t besideOpenAt = -1;
    bool besideFirst = false;
};

// What the host callback answers from; one host per process.
struct HostState
{
    Options* options = nullptr;
    VstTimeInfo timeInfo{};
    int64_t blockStart = 0;
    std::vector<std::pair<int64_t, VstMidiEvent>> midiOut;
    // The parameter changes and edit brackets the effect reported, in order, from whichever
    // thread it reports them.
    std::mutex automationMutex;
    std::vector<std::string> automations;
};

HostState g_host;

// What the host answers an instance beside the main one (AEffect::user points at it).
struct BesideHostState
{
    int32_t processLevel = kVstProcessLevelOffline;
    // Written by the instance's rendering thread before each block.
    VstTimeInfo timeInfo{};
};

void CopyText(void* buffer, const std::string& text, size_t maxChars)
{
    auto* out = static_cast<char*>(buffer);
    size_t count = std::min(text.size(), maxChars);
    std::memcpy(out, text.data(), count);
    out[count] = 0;
}

intptr_t HostCallbackProc(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                          float opt)
{
    (void)value;
    const Options& options = *g_host.options;
    if (effect && effect->user)
    {
        auto* beside = static_cast<BesideHostState*>(effect->user);
        switch (opcode)
        {
        case audioMasterGetTime:
            return reinterpret_cast<intptr_t>(&beside->timeInfo);
        case audioMasterGetCurrentProcessLevel:
            return beside->processLevel;
        case audioMasterProcessEvents:
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            return 1;
        default:
            break;
        }
    }
    switch (opcode)
    {
    case audioMasterVersion:
        return options.hostVersion;
    case audioMasterCurrentId:
    case audioMasterIdle:
        return 0;
    case audioMasterWantMidi:
        return 1;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&g_host.timeInfo);
    case audioMasterProcessEvents:
    {
        auto* events = static_cast<VstEvents*>(ptr);
        if (!events)
            return 0;
        VstEvent* const* list = &events->events[0];
        for (int32_t i = 0; i < events->numEvents; ++i)
            if (list[i] && list[i]->type == kVstMidiType)
            {
                auto* midi = reinterpret_cast<VstMidiEvent*>(list[i]);
                g_host.midiOut.emplace_back(g_host.blockStart + midi->deltaFrames, *midi);
            }
        return 1;
    }
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterAutomate:
    {
        char line[64];
        if (opcode == audioMasterAutomate)
            std::snprintf(line, sizeof(line), "automation: %d=%g", index, double(opt));
        else
            std::snprintf(line, sizeof(line), "%s edit: %d",
                          opcode == audioMasterBeginEdit ? "begin" : "end", index);
        std::lock_guard lock(g_host.automationMutex);
        g_host.automations.emplace_back(line);
        return 1;
    }
    case audioMasterGetSampleRate:
        return intptr_t(options.rate);
    case audioMasterGetBlockSize:
        return options.block;
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency:
        return 0;
    case audioMasterGetCurrentProcessLevel:
        return options.processLevel;
    case audioMasterGetAutomationState:
        return 1; // automation off
    case audioMasterGetVendorString:
        if (!ptr)
            return 0;
        CopyText(ptr, "Velmorant", kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        CopyText(ptr, options.hostProduct, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo:
    {
        if (!ptr)
            return 0;
        static const char* const kAnswersYes[] = {
            "sendVstEvents",       "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
            "receiveVstMidiEvent", "sizeWindow",       "supplyIdle"};
        for (const char* yes : kAnswersYes)
            if (std::strcmp(static_cast<const char*>(ptr), yes) == 0)
                return 1;
        return 0;
    }
    case audioMasterGetLanguage:
        return 1; // English
    default:
        return 0;
    }
}

enum HostOption
{
    kInfo,
    kPrograms,
    kParameters,
    kInput,
    kMidi,
    kOutput,
    kMidiOut,
    kRate,
    kBlock,
    kSeconds,
    kSamples,
    kTempo,
    kTempoAt,
    kSignatureAt,
    kStopped,
    kRealtime,
    kProcessLevel,
    kRenders,
    kUiThread,
    kHoldTimes,
    kPaced,
    kPriority,
    kBusyAt,
    kAccumulate,
    kProgram,
    kParameter,
    kParameterAt,
    kLoadChunk,
    kLoadProgramChunk,
    kSaveChunk,
    kSaveProgramChunk,
    kHostVersion,
    kHostProduct,
    kInstances,
    kReportThreads,
    kEditor,
    kScreenshot,
    kEditorEvent,
    kEditorCycles,
    kEditorDestroyParentFirst,
    kEditorUntilOutput,
    kScan,
    kBeside,
    kBesideBlock,
    kBesideProcessLevel,
    kBesidePaced,
    kBesideSamples,
    kBesideCloseAt,
    kBesideFirst,
    kBesideOpenAt,
};

constexpr tools::CommandOption kOptions[] = {
    {kInfo, "--info", "", "the effect record and what the effect says of itself"},
    {kPrograms, "--programs", "", "one line per program: index and name"},
    {kParameters, "--parameters", "", "one line per parameter: index, name, label, display, value"},
    {kInput, "--input", "FILE.wav",
     "audio for the effect's inputs (input i takes file channel i modulo the file's "
     "channels); silence without it"},
    {kMidi, "--midi", "FILE.mid", "MIDI events sent to the effect at their sample"},
    {kOutput, "--output", "FILE.wav", "writes the effect's outputs as 32-bit floats"},
    {kMidiOut, "--midi-out", "FILE",
     "writes the MIDI the effect sent, one \"sample status data1 data2\" a line"},
    {kRate, "--rate", "HZ", "sample rate, 1000 to 1000000 (default 44100)"},
    {kBlock, "--block", "N", "block size, 1 to 65536 (default 512)"},
    {kSeconds, "--seconds", "S",
     "length of the render (default: the input's length, else the MIDI file's length plus "
     "one second, else one second)"},
    {kSamples, "--samples", "N", "length of the render in samples"},
    {kTempo, "--tempo", "BPM", "tempo the host reports (default 120)"},
    {kTempoAt, "--tempo-at", "N BPM",
     "reports the tempo BPM from the first block that starts at or after sample N "
     "(repeatable)"},
    {kSignatureAt, "--signature-at", "N NUM/DEN",
     "reports the time signature NUM/DEN (default 4/4) from the first block that starts at or "
     "after sample N (repeatable)"},
    {kStopped, "--stopped", "", "the transport stands still (default: playing)"},
    {kRealtime, "--realtime", "", "the host reports real-time processing (default: offline)"},
    {kProcessLevel, "--process-level", "N",
     "the host's answer to the process-level question: 0 (not said), 1 (user), 2 (real "
     "time, as --realtime), 3 (prefetch) or 4 (offline, the default)"},
    {kRenders, "--renders", "N",
     "renders N times, 1 to 1000 (default 1), each in a fresh instance prepared as the first; "
     "each render prints the hash of its output"},
    {kUiThread, "--ui-thread", "",
     "while rendering, a second thread of the host opens and closes the effect's editor (on "
     "the X display that DISPLAY names, when there is one), reads every parameter's texts "
     "and saves the chunk of all programs, over and over; prints how often it did"},
    {kHoldTimes, "--hold-times", "",
     "after each render, prints the longest holds of the plug-in's audio mutex (for "
     "plug-ins that answer the question) and the blocks it skipped"},
    {kPaced, "--paced", "",
     "renders no faster than real time, each block at its time, as a live host's audio "
     "thread does (for effects that play media or devices as they come)"},
    {kPriority, "--priority", "N",
     "the render runs at real-time priority N (first in, first out; 1 to 99), as a live "
     "host's audio thread does; the host's other threads and the instances beside keep the "
     "process's scheduling"},
    {kBusyAt, "--busy-at", "N WHAT",
     "once the render reaches sample N, a second thread of the host keeps the effect's engine "
     "busy while the render goes on: \"program\" selects the current program again, "
     "\"chunk\" hands back the chunk of all programs saved before the render, \"hold:MS\" "
     "asks the plug-in to hold its audio mutex for MS milliseconds (a test question that "
     "Velmorant plug-ins answer while VELMORANT_TEST_HOLDS=1); repeatable; after the render "
     "prints what it did"},
    {kAccumulate, "--accumulate", "", "renders through the accumulating process call"},
    {kProgram, "--program", "N", "selects a program before rendering"},
    {kParameter, "--parameter", "I=V", "sets parameter I to V before rendering (repeatable)"},
    {kParameterAt, "--parameter-at", "N I=V",
     "sets parameter I to V before the first block that starts at or after sample N (repeatable)"},
    {kLoadChunk, "--load-chunk", "FILE",
     "hands the effect a chunk of all programs after the program and before the parameters "
     "are set; prints \"chunk loaded: yes\" or \"no\""},
    {kLoadProgramChunk, "--load-program-chunk", "FILE",
     "the same with a chunk of the current program"},
    {kSaveChunk, "--save-chunk", "FILE",
     "writes the effect's chunk of all programs after the program and parameters are set"},
    {kSaveProgramChunk, "--save-program-chunk", "FILE",
     "the same with the chunk of the current program"},
    {kHostVersion, "--host-version", "N", "the version the host answers (default 2400)"},
    {kHostProduct, "--host-product", "TEXT",
     "the host's product string (default \"velmorant-host\")"},
    {kInstances, "--instances", "N", "makes N instances at once, 1 to 64 (the first renders)"},
    {kReportThreads, "--report-threads", "",
     "prints the names of the process's threads before closing; after closing and unloading, "
     "their number and names, once only those from before the load and the plug-in's parked "
     "script interpreter's are left (or a minute has passed)"},
    {kEditor, "--editor", "SECONDS",
     "opens the effect's editor in a window of the host's own on the X display (DISPLAY), "
     "keeps it open for SECONDS, then closes it; prints the windows the editor put there"},
    {kScreenshot, "--screenshot", "FILE.png",
     "with --editor: writes the editor window's picture just before closing, once it stays "
     "the same over a few idles"},
    {kEditorEvent, "--editor-event", "EVENT",
     "with --editor: once the editor shows, injects the event through the X server (XTEST) "
     "into the host's window: \"move X Y\" (a point of the window), \"press\" and "
     "\"release\" (the left button), \"wheel up\" or \"wheel down\" (a notch), \"key NAME\" "
     "(an X key symbol such as a, Return or Left, pressed and released); or, from the host "
     "itself, \"parameter I=V\" (sets parameter I to V); repeatable, in order, 50 ms apart; "
     "afterwards prints, in order, each parameter change the effect reported as "
     "\"automation: I=V\" and each edit it began or ended as \"begin edit: I\" or "
     "\"end edit: I\""},
    {kEditorCycles, "--editor-cycles", "N",
     "with --editor: opens and closes the editor N times in a row, 1 to 1000 (default 1); the "
     "events go to the first opening, the screenshot is of the last"},
    {kEditorDestroyParentFirst, "--editor-destroy-parent-first", "",
     "with --editor: destroys the host's window, with the editor still in it, before closing "
     "the editor, and opens a new window for the next opening"},
    {kEditorUntilOutput, "--editor-until-output", "V",
     "with --editor: while the editor is open, renders a block of 64 samples of silence every "
     "fifth idle, as a host renders while its editor shows, and closes the editor once the "
     "first output's last sample of such a block is V; SECONDS is then the most it waits "
     "(exit status 1 when V never came)"},
    {kScan, "--scan", "PLUGIN2.so",
     "after the plug-in is closed and unloaded, scans another plug-in file in the same process "
     "as a host does: loads it, makes an instance, prints \"scan: FILE: NAME\" (the effect's "
     "name and unique id), closes the instance and unloads the file; repeatable, in order"},
    {kBeside, "--beside", "PLUGIN2.so",
     "loads a plug-in file (the same one or another) beside the plug-in in the same process, "
     "with an instance of its own that renders the same input and MIDI on a thread of its own "
     "from before the editor and the render on, then closes the instance and unloads the file "
     "on that thread; prints \"beside N: rendered S samples, output hash H, blocks skipped "
     "K\"; repeatable"},
    {kBesideBlock, "--beside-block", "N",
     "block size of the instances beside the plug-in (default: --block)"},
    {kBesideProcessLevel, "--beside-process-level", "N",
     "the process level the host answers the instances beside the plug-in (default: the "
     "plug-in's)"},
    {kBesidePaced, "--beside-paced", "",
     "the instances beside the plug-in render no faster than real time"},
    {kBesideSamples, "--beside-samples", "N",
     "how much the instances beside the plug-in render (default: as much as the plug-in; 0: "
     "until the plug-in is done with its editor and render)"},
    {kBesideCloseAt, "--beside-close-at", "N",
     "before the plug-in renders the block at sample N, the instances beside it stop (when they "
     "render until the plug-in is done), are closed and their files unloaded, and the render "
     "goes on"},
    {kBesideFirst, "--beside-first", "",
     "loads the files beside the plug-in and makes their instances before the plug-in's own"},
    {kBesideOpenAt, "--beside-open-at", "N",
     "when the plug-in renders the block at sample N, the files beside it are loaded and their "
     "instances made and started on a thread of their own, while the render goes on (as a host "
     "adds a plug-in while another plays)"},
};

constexpr tools::ToolExitStatus kExitStatuses[] = {{3, "the plug-in made no effect"}};

constexpr tools::ToolDescription kTool{
    "velmorant-host",
    "PLUGIN.so [OPTION...]",
    "Loads a VST 2 plug-in, renders an input WAV file and a standard MIDI file (or silence) "
    "through it offline into a WAV file, and lists what it answers.",
    kOptions,
    "It renders when any of --input, --midi, --output, --midi-out, --seconds or --samples is "
    "given. On a terminal, a render of 5 seconds or more shows its progress on standard error "
    "(the share done and how many times faster than real time it runs); into a pipe or a "
    "file it shows nothing.",
    kExitStatuses,
};

constexpr int kExitNoEffect = 3;
// More than any render needs, few enough that positions and lengths never overflow.
constexpr double kMostSeconds = 1e6;
// The largest output value --editor-until-output waits for.
constexpr double kMostOutput = 1e6;
constexpr int64_t kMostSamples = 1'000'000'000'000;

// "parameter I=V" or an input event.
EditorStep ParseEditorStep(const std::string& name, const std::string& text)
{
    EditorStep step;
    const std::string parameterPrefix = "parameter ";
    if (text.rfind(parameterPrefix, 0) == 0)
    {
        auto [index, value] = tools::ParseIndexedNumber(name, text.substr(parameterPrefix.size()));
        step.isParameter = true;
        step.index = index;
        step.value = float(value);
    }
    else if (!HostEditorWindow::ParseInputEvent(text, step.input))
        throw tools::UsageError(name + ": not an event: " + text);
    return step;
}

Options::BusyStep ParseBusyStep(const std::string& name, const std::string& sample,
                                const std::string& what)
{
    Options::BusyStep step;
    step.sample = tools::ParseWholeNumber(name, sample, 0, INT64_MAX);
    const std::string holdPrefix = "hold:";
    if (what == "program")
        step.kind = Options::BusyStep::kProgram;
    else if (what == "chunk")
        step.kind = Options::BusyStep::kChunk;
    else if (what.rfind(holdPrefix, 0) == 0)
    {
        step.kind = Options::BusyStep::kHold;
        step.milliseconds =
            int32_t(tools::ParseWholeNumber(name, what.substr(holdPrefix.size()), 1, 10000));
    }
    else
        throw tools::UsageError(name + ": not program, chunk or hold:MS: " + what);
    return step;
}

Options ParseOptions(const tools::CommandLine& line)
{
    Options options;
    options.plugin = tools::ResolvePath(line.GetArguments({"PLUGIN.so"})[0]);
    for (const tools::GivenOption& given : line.GetOptions())
    {
        const std::string name = given.Name();
        switch (HostOption(given.Id()))
        {
        case kInfo:
            options.info = true;
            break;
        case kPrograms:
            options.programs = true;
            break;
        case kParameters:
            options.parameters = true;
            break;
        case kInput:
            options.input = tools::ResolvePath(given.Value());
            break;
        case kMidi:
            options.midi = tools::ResolvePath(given.Value());
            break;
        case kOutput:
            options.output = tools::ResolvePath(given.Value());
            break;
        case kMidiOut:
            options.midiOut = tools::ResolvePath(given.Value());
            break;
        case kRate:
            options.rate = tools::ParseNumber(name, given.Value(), 1000, 1e6);
            break;
        case kBlock:
            options.block = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 65536));
            break;
        case kSeconds:
            options.seconds = tools::ParseNumber(name, given.Value(), 0, kMostSeconds);
            break;
        case kSamples:
            options.samples = tools::ParseWholeNumber(name, given.Value(), 0, kMostSamples);
            break;
        case kTempo:
            options.tempo = tools::ParsePositiveNumber(name, given.Value(), 1e6);
            break;
        case kTempoAt:
            options.timedTempos.push_back(
                {tools::ParseWholeNumber(name, given.Value(0), 0, INT64_MAX),
                 tools::ParsePositiveNumber(name, given.Value(1), 1e6)});
            break;
        case kSignatureAt:
        {
            const std::string text = given.Value(1);
            const size_t slash = text.find('/');
            if (slash == std::string::npos)
                throw tools::UsageError(name + ": '" + text + "' is no NUM/DEN");
            options.timedSignatures.push_back(
                {tools::ParseWholeNumber(name, given.Value(0), 0, INT64_MAX),
                 int32_t(tools::ParseWholeNumber(name, text.substr(0, slash), 1, 256)),
                 int32_t(tools::ParseWholeNumber(name, text.substr(slash + 1), 1, 256))});
            break;
        }
        case kStopped:
            options.playing = false;
            break;
        case kRealtime:
            options.processLevel = kVstProcessLevelRealtime;
            break;
        case kProcessLevel:
            options.processLevel = int32_t(tools::ParseWholeNumber(name, given.Value(), 0, 4));
            break;
        case kRenders:
            options.renders = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 1000));
            break;
        case kUiThread:
            options.uiThread = true;
            break;
        case kHoldTimes:
            options.holdTimes = true;
            break;
        case kPaced:
            options.paced = true;
            break;
        case kPriority:
            options.priority = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 99));
            break;
        case kBusyAt:
            options.busySteps.push_back(ParseBusyStep(name, given.Value(0), given.Value(1)));
            break;
        case kAccumulate:
            options.accumulate = true;
            break;
        case kProgram:
            options.program = int32_t(tools::ParseWholeNumber(name, given.Value(), 0, INT32_MAX));
            break;
        case kParameter:
        {
            auto [index, value] = tools::ParseIndexedNumber(name, given.Value());
            options.parameterValues.emplace_back(index, float(value));
            break;
        }
        case kParameterAt:
        {
            int64_t sample = tools::ParseWholeNumber(name, given.Value(0), 0, INT64_MAX);
            auto [index, value] = tools::ParseIndexedNumber(name, given.Value(1));
            options.timedParameters.push_back({sample, index, float(value)});
            break;
        }
        case kLoadChunk:
            options.loadChunk = tools::ResolvePath(given.Value());
            break;
        case kLoadProgramChunk:
            options.loadProgramChunk = tools::ResolvePath(given.Value());
            break;
        case kSaveChunk:
            options.saveChunk = tools::ResolvePath(given.Value());
            break;
        case kSaveProgramChunk:
            options.saveProgramChunk = tools::ResolvePath(given.Value());
            break;
        case kHostVersion:
            options.hostVersion =
                int32_t(tools::ParseWholeNumber(name, given.Value(), INT32_MIN, INT32_MAX));
            break;
        case kHostProduct:
            options.hostProduct = given.Value();
            break;
        case kInstances:
            options.instances = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 64));
            break;
        case kReportThreads:
            options.reportThreads = true;
            break;
        case kEditor:
            options.editorSeconds = tools::ParseNumber(name, given.Value(), 0, 3600);
            break;
        case kScreenshot:
            options.screenshot = tools::ResolvePath(given.Value());
            break;
        case kEditorEvent:
            options.editorSteps.push_back(ParseEditorStep(name, given.Value()));
            break;
        case kEditorCycles:
            options.editorCycles = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 1000));
            break;
        case kEditorDestroyParentFirst:
            options.editorDestroyParentFirst = true;
            break;
        case kEditorUntilOutput:
            options.editorUntilOutput =
                float(tools::ParseNumber(name, given.Value(), -kMostOutput, kMostOutput));
            break;
        case kScan:
            options.scans.push_back(tools::ResolvePath(given.Value()));
            break;
        case kBeside:
            options.beside.push_back(tools::ResolvePath(given.Value()));
            break;
        case kBesideBlock:
            options.besideBlock = int32_t(tools::ParseWholeNumber(name, given.Value(), 1, 65536));
            break;
        case kBesideProcessLevel:
            options.besideProcessLevel =
                int32_t(tools::ParseWholeNumber(name, given.Value(), 0, 4));
            break;
        case kBesidePaced:
            options.besidePaced = true;
            break;
        case kBesideSamples:
            options.besideSamples = tools::ParseWholeNumber(name, given.Value(), 0, kMostSamples);
            break;
        case kBesideCloseAt:
            options.besideCloseAt = tools::ParseWholeNumber(name, given.Value(), 0, kMostSamples);
            break;
        case kBesideFirst:
            options.besideFirst = true;
            break;
        case kBesideOpenAt:
            options.besideOpenAt = tools::ParseWholeNumber(name, given.Value(), 0, kMostSamples);
            break;
        }
    }
    if (options.besideOpenAt >= 0 && (options.besideFirst || options.besideCloseAt >= 0))
        throw tools::UsageError("--beside-open-at: not with --beside-first or --beside-close-at");
    if (!options.screenshot.empty() && options.editorSeconds < 0)
        throw tools::UsageError("--screenshot: needs --editor");
    if (!options.editorSteps.empty() && options.editorSeconds < 0)
        throw tools::UsageError("--editor-event: needs --editor");
    if (options.editorCycles != 1 && options.editorSeconds < 0)
        throw tools::UsageError("--editor-cycles: needs --editor");
    if (options.editorDestroyParentFirst && options.editorSeconds < 0)
        throw tools::UsageError("--editor-destroy-parent-first: needs --editor");
    if (options.editorUntilOutput && options.editorSeconds < 0)
        throw tools::UsageError("--editor-until-output: needs --editor");
    return options;
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Hands the effect the chunk in the file; false when the file cannot be read or the effect
// refuses the chunk.
bool LoadChunk(AEffect* effect, const std::string& path, bool oneProgram)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    return Dispatch(effect, effSetChunk, oneProgram ? 1 : 0, intptr_t(bytes.size()),
                    bytes.data()) != 0;
}

// Writes the effect's chunk to the file; false when the effect gives none or the file cannot
// be written.
bool SaveChunk(AEffect* effect, const std::string& path, bool oneProgram)
{
    void* data = nullptr;
    intptr_t size = Dispatch(effect, effGetChunk, oneProgram ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(file);
}

std::string FourChars(int32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        char c = char((uint32_t(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string AskText(AEffect* effect, int32_t opcode, int32_t index = 0)
{
    char text[256] = {};
    Dispatch(effect, opcode, index, 0, text);
    return std::string(text, strnlen(text, sizeof(text) - 1));
}

void PrintInfo(AEffect* effect)
{
    std::printf("magic: %s\n", FourChars(effect->magic).c_str());
    std::printf("programs: %d\n", effect->numPrograms);
    std::printf("parameters: %d\n", effect->numParams);
    std::printf("inputs: %d\n", effect->numInputs);
    std::printf("outputs: %d\n", effect->numOutputs);
    std::printf("flags: 0x%x\n", unsigned(effect->flags));
    std::printf("synth: %s\n", (effect->flags & effFlagsIsSynth) ? "yes" : "no");
    std::printf("editor: %s\n", (effect->flags & effFlagsHasEditor) ? "yes" : "no");
    std::printf("replacing: %s\n", (effect->flags & effFlagsCanReplacing) ? "yes" : "no");
    std::printf("chunks: %s\n", (effect->flags & effFlagsProgramChunks) ? "yes" : "no");
    std::printf("unique id: %s (%d)\n", FourChars(effect->uniqueID).c_str(), effect->uniqueID);
    std::printf("version: %d\n", effect->version);
    std::printf("initial delay: %d\n", effect->initialDelay);
    std::printf("vst version: %ld\n", long(Dispatch(effect, effGetVstVersion)));
    std::printf("category: %ld\n", long(Dispatch(effect, effGetPlugCategory)));
    std::printf("effect name: %s\n", AskText(effect, effGetEffectName).c_str());
    std::printf("vendor: %s\n", AskText(effect, effGetVendorString).c_str());
    std::printf("product: %s\n", AskText(effect, effGetProductString).c_str());
    std::printf("vendor version: %ld\n", long(Dispatch(effect, effGetVendorVersion)));
    static const char* const kQuestions[] = {"receiveVstEvents",   "receiveVstMidiEvent",
                                             "sendVstEvents",      "sendVstMidiEvent",
                                             "receiveVstTimeInfo", "bypass"};
    for (const char* question : kQuestions)
        std::printf("can do %s: %ld\n", question,
                    long(Dispatch(effect, effCanDo, 0, 0, const_cast<char*>(question))));
    for (int32_t i = 0; i < effect->numInputs; ++i)
    {
        VstPinProperties pin{};
        if (Dispatch(effect, effGetInputProperties, i, 0, &pin))
            std::printf("input %d: %.64s flags %d\n", i, pin.label, pin.flags);
    }
    for (int32_t i = 0; i < effect->numOutputs; ++i)
    {
        VstPinProperties pin{};
        if (Dispatch(effect, effGetOutputProperties, i, 0, &pin))
            std::printf("output %d: %.64s flags %d\n", i, pin.label, pin.flags);
    }
}

void PrintPrograms(AEffect* effect)
{
    for (int32_t i = 0; i < effect->numPrograms; ++i)
    {
        char name[256] = {};
        Dispatch(effect, effGetProgramNameIndexed, i, 0, name);
        std::printf("program %d: %s\n", i, name);
    }
    std::printf("current program: %ld\n", long(Dispatch(effect, effGetProgram)));
}

void PrintParameters(AEffect* effect)
{
    for (int32_t i = 0; i < effect->numParams; ++i)
    {
        std::string name = AskText(effect, effGetParamName, i);
        std::string label = AskText(effect, effGetParamLabel, i);
        std::string display = AskText(effect, effGetParamDisplay, i);
        float value = effect->getParameter(effect, i);
        long automatable = long(Dispatch(effect, effCanBeAutomated, i));
        std::printf(
            "parameter %d: name \"%s\" label \"%s\" display \"%s\" value %g automatable %ld\n", i,
            name.c_str(), label.c_str(), display.c_str(), double(value), automatable);
    }
}

// The time record of the block at position: the tempo and time signature given for it.
void SetTimeInfo(const Options& options, int64_t position, bool changed)
{
    double tempo = options.tempo;
    for (const Options::TimedTempo& change : options.timedTempos)
        if (change.sample <= position)
            tempo = change.bpm;
    int32_t numerator = 4;
    int32_t denominator = 4;
    for (const Options::TimedSignature& change : options.timedSignatures)
        if (change.sample <= position)
        {
            numerator = change.numerator;
            denominator = change.denominator;
        }
    tools::FillTimeInfo(g_host.timeInfo, options.rate, tempo, position, options.playing, changed,
                        numerator, denominator);
}

// Opens the effect and sets it up as the options say: rate, block size, program, chunks (with a
// line each when report is set) and parameters.
void PrepareEffect(AEffect* effect, const Options& options, bool report)
{
    Dispatch(effect, effOpen);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(options.rate));
    Dispatch(effect, effSetBlockSize, 0, options.block);
    if (options.program >= 0)
        Dispatch(effect, effSetProgram, 0, options.program);
    for (const auto& [path, oneProgram] :
         {std::pair{options.loadChunk, false}, std::pair{options.loadProgramChunk, true}})
    {
        if (path.empty())
            continue;
        const bool loaded = LoadChunk(effect, path, oneProgram);
        if (report)
            std::printf("chunk loaded: %s\n", loaded ? "yes" : "no");
    }
    for (const auto& [index, value] : options.parameterValues)
        effect->setParameter(effect, index, value);
}

// A fingerprint of rendered samples (FNV-1a over their bits): equal renders give equal hashes.
class OutputHash
{
public:
    void Add(const float* samples, size_t count)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(samples);
        for (size_t i = 0; i < count * sizeof(float); ++i)
            m_value = (m_value ^ bytes[i]) * 1099511628211ull;
    }
    uint64_t Get() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

// While it lives, a second thread does what a host's user-interface thread does beside its
// audio thread: opens the editor in a window of its own (when the effect has one and DISPLAY
// names a display), gives it a few idles, reads every parameter's texts, saves the chunk of
// all programs and closes the editor, over and over. Prints how often it did when it ends.
// The calling thread at a real-time priority for the scope, as a live host's audio thread;
// a system that refuses it leaves the scheduling as it was, with a line that says so.
class RenderPriority
{
public:
    explicit RenderPriority(int32_t priority)
    {
        m_raised = pthread_getschedparam(pthread_self(), &m_policy, &m_previous) == 0;
        sched_param raised{};
        raised.sched_priority = priority;
        const int error = m_raised ? pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised) : 0;
        if (!m_raised || error != 0)
        {
            m_raised = false;
            std::fprintf(stderr, "velmorant-host: real-time priority %d refused: %s\n",
                         int(priority), std::strerror(error));
        }
    }
    ~RenderPriority()
    {
        if (m_raised)
            pthread_setschedparam(pthread_self(), m_policy, &m_previous);
    }
    RenderPriority(const RenderPriority&) = delete;
    RenderPriority& operator=(const RenderPriority&) = delete;

private:
    bool m_raised = false;
    int m_policy = SCHED_OTHER;
    sched_param m_previous{};
};

class UiThread
{
public:
    explicit UiThread(AEffect* effect) : m_thread([this, effect] { Run(effect); }) {}
    ~UiThread()
    {
        m_stop.store(true);
        m_thread.join();
        std::printf("ui thread: %d editor openings, %d parameter text reads, %d chunks saved\n",
                    m_openings, m_textReads, m_chunks);
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

private:
    void Run(AEffect* effect)
    {
        constexpr int32_t kIdles = 3;
        std::unique_ptr<HostEditorWindow> window;
        if ((effect->flags & effFlagsHasEditor) && std::getenv("DISPLAY"))
        {
            ERect* rect = nullptr;
            Dispatch(effect, effEditGetRect, 0, 0, &rect);
            std::string error;
            if (rect)
                window = HostEditorWindow::Open(rect->right - rect->left, rect->bottom - rect->top,
                                                error);
        }
        while (!m_stop.load())
        {
            if (window)
            {
                Dispatch(effect, effEditOpen, 0, 0, window->GetHandle());
                ++m_openings;
                for (int32_t idle = 0; idle < kIdles; ++idle)
                {
                    window->Pump();
                    Dispatch(effect, effEditIdle);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
            for (int32_t i = 0; i < effect->numParams; ++i)
            {
                for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
                    AskText(effect, opcode, i);
                ++m_textReads;
            }
            void* data = nullptr;
            if (Dispatch(effect, effGetChunk, 0, 0, &data) > 0 && data)
                ++m_chunks;
            if (window)
            {
                Dispatch(effect, effEditClose);
                window->Sync();
            }
        }
    }

    std::atomic<bool> m_stop{false};
    int32_t m_openings = 0;
    int32_t m_textReads = 0;
    int32_t m_chunks = 0;
    std::thread m_thread;
};

// While it lives, a second thread of the host keeps the effect's engine busy once the render
// reaches the samples of the steps: selects the current program again, hands back the chunk of
// all programs saved when it was made, or asks the plug-in to hold its audio mutex. The render
// goes on meanwhile: each step starts at the block it is due at, and the blocks after it meet
// the busy engine. Prints what it did when it ends.
class BusyThread
{
public:
    BusyThread(AEffect* effect, std::vector<Options::BusyStep> steps) : m_steps(std::move(steps))
    {
        std::stable_sort(m_steps.begin(), m_steps.end(),
                         [](const Options::BusyStep& a, const Options::BusyStep& b)
                         { return a.sample < b.sample; });
        void* data = nullptr;
        const intptr_t size = Dispatch(effect, effGetChunk, 0, 0, &data);
        if (size > 0 && data)
            m_chunk.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        m_thread = std::thread([this, effect] { Run(effect); });
    }
    ~BusyThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::printf(
            "busy thread: %d program switches, %d chunk loads, %d holds, %d holds refused\n",
            m_programs, m_chunks, m_holds, m_refused);
    }
    BusyThread(const BusyThread&) = delete;
    BusyThread& operator=(const BusyThread&) = delete;

    // The block at the sample is about to be rendered: returns once the thread has taken up
    // every step due by then.
    void Reached(int64_t position)
    {
        std::unique_lock lock(m_mutex);
        m_position = position;
        m_wake.notify_all();
        m_wake.wait(lock,
                    [this, position] {
                        return m_started >= m_steps.size() || m_steps[m_started].sample > position;
                    });
    }

private:
    void Run(AEffect* effect)
    {
        for (const Options::BusyStep& step : m_steps)
        {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this, &step] { return m_stop || m_position >= step.sample; });
                if (m_stop)
                    return;
                ++m_started;
            }
            m_wake.notify_all();
            switch (step.kind)
            {
            case Options::BusyStep::kProgram:
                Dispatch(effect, effSetProgram, 0, Dispatch(effect, effGetProgram));
                ++m_programs;
                break;
            case Options::BusyStep::kChunk:
                Dispatch(effect, effSetChunk, 0, intptr_t(m_chunk.size()), m_chunk.data());
                ++m_chunks;
                break;
            case Options::BusyStep::kHold:
                if (Dispatch(effect, effVendorSpecific, kVendorTestHoldAudioMutex,
                             step.milliseconds) == 1)
                    ++m_holds;
                else
                    ++m_refused;
                break;
            }
        }
    }

    std::vector<Options::BusyStep> m_steps;
    std::vector<char> m_chunk;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int64_t m_position = -1;
    size_t m_started = 0;
    bool m_stop = false;
    int32_t m_programs = 0;
    int32_t m_chunks = 0;
    int32_t m_holds = 0;
    int32_t m_refused = 0;
    std::thread m_thread;
};

// What the plug-in says of its audio mutex, when it answers the question.
void PrintHoldTimes(AEffect* effect)
{
    GuiPassHoldReport passes{};
    const bool passesAnswered =
        Dispatch(effect, effVendorSpecific, kVendorQueryGuiPassHolds, 0, &passes) == 1;
    AudioMutexReport report{};
    if (Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report) != 1)
    {
        std::printf("audio mutex: no answer\n");
        return;
    }
    std::printf("audio mutex on other threads: %llu holds, longest %.3f ms, most CPU time in "
                "one %.3f ms\n",
                static_cast<unsigned long long>(report.otherHolds),
                double(report.longestOtherHold) * 1e-6, double(report.mostOtherHoldCpu) * 1e-6);
    if (passesAnswered)
        std::printf("audio mutex in passes of GUI-lock holders: %llu holds, longest %.3f ms, most "
                    "CPU time in one %.3f ms\n",
                    static_cast<unsigned long long>(passes.holds),
                    double(passes.longestHold) * 1e-6, double(passes.mostHoldCpu) * 1e-6);
    std::printf("audio mutex in process calls: %llu holds, longest %.3f ms, most CPU time in "
                "one %.3f ms\n",
                static_cast<unsigned long long>(report.renderHolds),
                double(report.longestRenderHold) * 1e-6, double(report.mostRenderHoldCpu) * 1e-6);
    std::printf("blocks skipped: %llu\n", static_cast<unsigned long long>(report.skippedBlocks));
    SlowStepReport steps{};
    if (Dispatch(effect, effVendorSpecific, kVendorQuerySlowSteps, 0, &steps) == 1)
        std::printf("slow steps: %llu, inside a hold of the audio mutex: %llu, longest %.3f ms\n",
                    static_cast<unsigned long long>(steps.steps),
                    static_cast<unsigned long long>(steps.stepsInHold),
                    double(steps.longestStep) * 1e-6);
    std::printf("process calls waiting for the engine: longest %.3f ms, allowed at most %.3f ms\n",
                double(report.longestBlockWait) * 1e-6,
                double(report.longestBlockWaitAllowed) * 1e-6);
}

// What a render plays: the input file's audio, the MIDI file's events at their samples, and
// how long it is.
struct RenderSource
{
    WavData input;
    std::vector<TimedMidiEvent> midi;
    std::vector<int64_t> midiSamples;
    int64_t length = 0;
};

// Reads the input and MIDI files the options name; false with a message when one is unreadable.
bool ReadRenderSource(const Options& options, RenderSource& source)
{
    std::string error;
    if (!options.input.empty() && !ReadWavFile(options.input, source.input, error))
    {
        std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
        return false;
    }
    if (!options.midi.empty() && !ReadMidiFile(options.midi, source.midi, error))
    {
        std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
        return false;
    }
    source.length = int64_t(options.rate);
    if (options.samples >= 0)
        source.length = options.samples;
    else if (options.seconds >= 0)
        source.length = int64_t(std::llround(options.seconds * options.rate));
    else if (!options.input.empty())
        source.length = int64_t(source.input.GetFrameCount());
    else if (!source.midi.empty())
        source.length = int64_t(std::llround((source.midi.back().seconds + 1.0) * options.rate));
    for (const TimedMidiEvent& event : source.midi)
        source.midiSamples.push_back(int64_t(std::llround(event.seconds * options.rate)));
    return true;
}

// The buffers of one block of a render: the source's audio on the effect's inputs (input i
// takes channel i modulo the source's channels), the outputs cleared, and the source's MIDI of
// the block. Kept from block to block; the effect may change its channel counts, which the
// buffers follow.
class BlockBuffers
{
public:
    void Fill(AEffect* effect, const RenderSource& source, int64_t position, int32_t count)
    {
        Resize(m_inputs, size_t(std::max(0, effect->numInputs)), count);
        Resize(m_outputs, size_t(std::max(0, effect->numOutputs)), count);
        for (size_t channel = 0; channel < m_inputs.size(); ++channel)
        {
            std::vector<float>& data = m_inputs[channel];
            std::fill(data.begin(), data.end(), 0.0f);
            if (source.input.channels.empty())
                continue;
            const std::vector<float>& from =
                source.input.channels[channel % source.input.channels.size()];
            for (int32_t i = 0; i < count; ++i)
                if (size_t(position + i) < from.size())
                    data[size_t(i)] = from[size_t(position + i)];
        }
        for (std::vector<float>& data : m_outputs)
            std::fill(data.begin(), data.end(), 0.0f);
        m_inputPointers.clear();
        m_outputPointers.clear();
        for (auto& channel : m_inputs)
            m_inputPointers.push_back(channel.data());
        for (auto& channel : m_outputs)
            m_outputPointers.push_back(channel.data());
        m_events.Clear();
        while (m_nextMidi < source.midi.size() && source.midiSamples[m_nextMidi] < position + count)
        {
            m_events.Add(int32_t(std::max<int64_t>(0, source.midiSamples[m_nextMidi] - position)),
                         source.midi[m_nextMidi].bytes);
            ++m_nextMidi;
        }
    }
    void DeliverMidi(AEffect* effect) { m_events.Deliver(effect); }
    float** Inputs() { return m_inputPointers.data(); }
    float** Outputs() { return m_outputPointers.data(); }
    const std::vector<std::vector<float>>& OutputData() const { return m_outputs; }

private:
    static void Resize(std::vector<std::vector<float>>& channels, size_t count, int32_t samples)
    {
        channels.resize(count);
        for (std::vector<float>& channel : channels)
            channel.resize(size_t(samples));
    }

    std::vector<std::vector<float>> m_inputs;
    std::vector<std::vector<float>> m_outputs;
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
    tools::MidiEventBlock m_events;
    size_t m_nextMidi = 0;
};

// The blocks the plug-in rendered as silence since its start because its engine stayed busy;
// -1 when it does not answer.
int64_t SkippedBlocks(AEffect* effect)
{
    AudioMutexReport report{};
    if (Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 0, &report) != 1)
        return -1;
    return int64_t(report.skippedBlocks);
}

// An instance of a plug-in file loaded beside the main one: made, prepared and resumed at
// once, it renders the same source on a thread of its own, as long as the options say, then
// closes and unloads its file on that thread.
class BesideInstance
{
public:
    // Null with a message when the file or its instance is missing.
    static std::unique_ptr<BesideInstance> Load(int32_t number, const std::string& path,
                                                const Options& options, std::string& error)
    {
        std::unique_ptr<BesideInstance> beside(new BesideInstance(number));
        beside->m_library = OpenPluginLibrary(path);
        if (!beside->m_library.entry)
        {
            error = beside->m_library.error;
            return nullptr;
        }
        auto entry = reinterpret_cast<PluginEntry>(beside->m_library.entry);
        beside->m_effect = entry(&HostCallbackProc);
        if (!beside->m_effect || beside->m_effect->magic != kEffectMagic)
        {
            beside->m_effect = nullptr;
            error = path + " made no effect";
            return nullptr;
        }
        beside->m_host.processLevel =
            options.besideProcessLevel >= 0 ? options.besideProcessLevel : options.processLevel;
        beside->m_effect->user = &beside->m_host;
        beside->m_block = options.besideBlock > 0 ? options.besideBlock : options.block;
        AEffect* effect = beside->m_effect;
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(options.rate));
        Dispatch(effect, effSetBlockSize, 0, beside->m_block);
        Dispatch(effect, effMainsChanged, 0, 1);
        Dispatch(effect, effStartProcess);
        return beside;
    }
    ~BesideInstance()
    {
        Stop();
        Close();
    }
    BesideInstance(const BesideInstance&) = delete;
    BesideInstance& operator=(const BesideInstance&) = delete;

    // Renders length samples (0: until Stop) of the source on a thread of its own.
    void Start(const RenderSource& source, const Options& options, int64_t length)
    {
        m_thread = std::thread([this, &source, &options, length] { Run(source, options, length); });
    }
    // Ends a render without a length (one with a length goes to its end), and waits until the
    // instance is closed and its file unloaded.
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    // What it did, once stopped.
    std::string Report() const
    {
        char line[160];
        std::snprintf(line, sizeof line,
                      "beside %d: rendered %lld samples, output hash %016llx, blocks skipped "
                      "%lld\n",
                      int(m_number), static_cast<long long>(m_rendered),
                      static_cast<unsigned long long>(m_hash.Get()),
                      static_cast<long long>(m_skipped));
        return line;
    }

private:
    explicit BesideInstance(int32_t number) : m_number(number) {}

    void Run(const RenderSource& source, const Options& options, int64_t length)
    {
        const auto start = std::chrono::steady_clock::now();
        BlockBuffers buffers;
        for (int64_t position = 0; length == 0 ? !m_stop.load() : position < length;
             position += m_block)
        {
            if (options.besidePaced)
                std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(
                                                          double(position) * 1e6 / options.rate)));
            const int32_t count =
                int32_t(length == 0 ? m_block : std::min<int64_t>(m_block, length - position));
            buffers.Fill(m_effect, source, position, count);
            tools::FillTimeInfo(m_host.timeInfo, options.rate, options.tempo, position,
                                options.playing, position == 0);
            buffers.DeliverMidi(m_effect);
            m_effect->processReplacing(m_effect, buffers.Inputs(), buffers.Outputs(), count);
            for (const std::vector<float>& channel : buffers.OutputData())
                m_hash.Add(channel.data(), channel.size());
            m_rendered += count;
        }
        m_skipped = SkippedBlocks(m_effect);
        Close();
    }

    void Close()
    {
        if (m_effect)
        {
            Dispatch(m_effect, effStopProcess);
            Dispatch(m_effect, effMainsChanged, 0, 0);
            Dispatch(m_effect, effClose);
            m_effect = nullptr;
        }
        if (m_library.handle)
        {
            dlclose(m_library.handle);
            m_library.handle = nullptr;
        }
    }

    const int32_t m_number;
    PluginLibrary m_library;
    AEffect* m_effect = nullptr;
    BesideHostState m_host;
    int32_t m_block = 512;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Written by the thread, read once it ended.
    int64_t m_rendered = 0;
    int64_t m_skipped = -1;
    OutputHash m_hash;
};

// The instances beside the main one.
class BesideInstances
{
public:
    // False with a message when one cannot be loaded.
    bool Load(const Options& options)
    {
        for (const std::string& path : options.beside)
        {
            std::string error;
            auto beside =
                BesideInstance::Load(int32_t(m_instances.size()) + 1, path, options, error);
            if (!beside)
            {
                std::fprintf(stderr, "velmorant-host: --beside: %s\n", error.c_str());
                return false;
            }
            m_instances.push_back(std::move(beside));
        }
        return true;
    }
    void Start(const RenderSource& source, const Options& options)
    {
        const int64_t length = options.besideSamples >= 0 ? options.besideSamples : source.length;
        for (auto& beside : m_instances)
            beside->Start(source, options, length);
    }
    // Loads and starts them on a thread of their own, while the caller goes on.
    void OpenAside(const RenderSource& source, const Options& options)
    {
        if (m_opener.joinable())
            return;
        m_opener = std::thread(
            [this, &source, &options]
            {
                if (Load(options))
                    Start(source, options);
                else
                    m_openFailed = true;
            });
    }
    // Stops them, waits until every one is closed and unloaded, and prints what they did; false
    // when the open aside failed, or was asked for (openAsked) and never came: no render reached
    // its sample.
    bool Close(bool openAsked = false)
    {
        if (openAsked && !m_opener.joinable())
        {
            std::fprintf(stderr, "velmorant-host: --beside-open-at: no render reached the sample; "
                                 "the files beside were not opened\n");
            m_openFailed = true;
        }
        if (m_opener.joinable())
            m_opener.join();
        for (auto& beside : m_instances)
            beside->Stop();
        for (auto& beside : m_instances)
            std::fputs(beside->Report().c_str(), stdout);
        m_instances.clear();
        return !m_openFailed;
    }

private:
    std::vector<std::unique_ptr<BesideInstance>> m_instances;
    std::thread m_opener;
    // Written by the opener thread, read after it is joined.
    bool m_openFailed = false;
};

int Render(AEffect* effect, const Options& options, const RenderSource& source,
           BesideInstances& beside)
{
    std::string error;
    const int64_t length = source.length;
    const int32_t block = options.block;
    // The outputs are kept only to be written: a render without a file to write keeps nothing.
    WavData output;
    output.sampleRate = int32_t(options.rate);
    if (!options.output.empty())
    {
        size_t channels = size_t(std::max(0, effect->numOutputs));
        if (!FitsWavFile(uint64_t(length), channels))
        {
            std::fprintf(stderr,
                         "velmorant-host: %lld samples on %zu channels do not fit in a WAV "
                         "file; %s not written\n",
                         static_cast<long long>(length), channels, options.output.c_str());
            return tools::kExitFailed;
        }
        output.channels.assign(channels, std::vector<float>(size_t(length)));
    }
    bool first = true;
    // Parameters set at a sample take effect at the block that starts at or after it.
    int64_t previousCount = 0;
    BlockBuffers buffers;
    bool besideClosed = false;
    bool besideOpened = false;
    tools::RenderProgress progress(length, options.rate);
    OutputHash hash;
    // The hold times count from here.
    AudioMutexReport before{};
    if (options.holdTimes)
        Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &before);
    std::optional<UiThread> uiThread;
    if (options.uiThread)
        uiThread.emplace(effect);
    std::optional<BusyThread> busyThread;
    if (!options.busySteps.empty())
        busyThread.emplace(effect, options.busySteps);
    std::optional<RenderPriority> priority;
    if (options.priority > 0)
        priority.emplace(options.priority);
    const auto renderStart = std::chrono::steady_clock::now();
    for (int64_t position = 0; position < length; position += block)
    {
        if (options.paced)
            std::this_thread::sleep_until(
                renderStart +
                std::chrono::microseconds(int64_t(double(position) * 1e6 / options.rate)));
        if (position >= options.besideCloseAt && options.besideCloseAt >= 0 && !besideClosed)
        {
            beside.Close();
            besideClosed = true;
        }
        if (position >= options.besideOpenAt && options.besideOpenAt >= 0 && !besideOpened)
        {
            beside.OpenAside(source, options);
            besideOpened = true;
        }
        int32_t count = int32_t(std::min<int64_t>(block, length - position));
        buffers.Fill(effect, source, position, count);
        for (const Options::TimedParameter& change : options.timedParameters)
            if (change.sample <= position && (first || change.sample > position - previousCount))
                effect->setParameter(effect, change.index, change.value);
        previousCount = count;
        SetTimeInfo(options, position, first);
        first = false;
        g_host.blockStart = position;
        buffers.DeliverMidi(effect);
        if (busyThread)
            busyThread->Reached(position);
        // The accumulating call adds to the output buffers, which start each block at zero.
        if (options.accumulate && effect->process)
            effect->process(effect, buffers.Inputs(), buffers.Outputs(), count);
        else
            effect->processReplacing(effect, buffers.Inputs(), buffers.Outputs(), count);
        const std::vector<std::vector<float>>& outputData = buffers.OutputData();
        for (size_t channel = 0; channel < outputData.size() && channel < output.channels.size();
             ++channel)
            std::copy(outputData[channel].begin(), outputData[channel].end(),
                      output.channels[channel].begin() + position);
        for (const std::vector<float>& channel : outputData)
            hash.Add(channel.data(), channel.size());
        progress.Update(position + count);
    }
    progress.Finish();
    uiThread.reset();
    busyThread.reset();

    if (!options.output.empty())
    {
        if (output.channels.empty())
        {
            std::fprintf(stderr, "velmorant-host: the effect has no outputs; %s not written\n",
                         options.output.c_str());
            return tools::kExitFailed;
        }
        if (!WriteWavFile(options.output, output, error))
        {
            std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
            return tools::kExitFailed;
        }
    }
    if (!options.midiOut.empty())
    {
        FILE* file = std::fopen(options.midiOut.c_str(), "w");
        if (!file)
        {
            std::fprintf(stderr, "velmorant-host: cannot write %s\n", options.midiOut.c_str());
            return tools::kExitFailed;
        }
        for (const auto& [sample, event] : g_host.midiOut)
            std::fprintf(file, "%lld %d %d %d\n", static_cast<long long>(sample),
                         uint8_t(event.midiData[0]), uint8_t(event.midiData[1]),
                         uint8_t(event.midiData[2]));
        std::fclose(file);
    }
    std::printf("rendered %lld samples, %zu MIDI events out\n", static_cast<long long>(length),
                g_host.midiOut.size());
    std::printf("output hash: %016llx\n", static_cast<unsigned long long>(hash.Get()));
    if (options.holdTimes)
        PrintHoldTimes(effect);
    return tools::kExitDone;
}

// The process's threads, id and name, in the order the system lists them.
std::vector<std::pair<std::string, std::string>> ListThreads()
{
    std::vector<std::pair<std::string, std::string>> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return threads;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(file, name);
        threads.emplace_back(entry->d_name, name);
    }
    closedir(tasks);
    return threads;
}

// The names of the threads left after unload. A thread that the plug-in joined leaves the
// system's list a moment after its join returned, later still on a loaded machine: the list
// is taken again, for up to a minute, while a thread that came after the load (before is the
// list of then) bears a name the plug-in gave it, other than its parked script interpreter's.
// Threads without a name of their own bear the host's; they, and a thread that stays longer,
// are listed with the rest.
std::vector<std::string>
ThreadNamesAfterUnload(const std::vector<std::pair<std::string, std::string>>& before)
{
    const std::string interpreter = "velmorant-ruby";
    const std::string host = program_invocation_short_name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;)
    {
        std::vector<std::pair<std::string, std::string>> threads = ListThreads();
        const bool settled = std::all_of(
            threads.begin(), threads.end(),
            [&](const std::pair<std::string, std::string>& thread)
            {
                return thread.second == interpreter || host.rfind(thread.second, 0) == 0 ||
                       std::any_of(before.begin(), before.end(),
                                   [&](const auto& old) { return old.first == thread.first; });
            });
        if (settled || std::chrono::steady_clock::now() >= deadline)
        {
            std::vector<std::string> names;
            for (const auto& [id, name] : threads)
                names.push_back(name);
            return names;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The sockets the process holds open (its X connections among them).
int32_t CountOpenSockets()
{
    int32_t count = 0;
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    while (dirent* entry = readdir(descriptors))
    {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
        count += length > 0 && std::strncmp(target, "socket:", 7) == 0;
    }
    closedir(descriptors);
    return count;
}

// Renders one block of silence, between its own resume and suspend; the first output's last
// sample, or none when the effect has no output.
std::optional<float> RenderProbeBlock(AEffect* effect)
{
    constexpr int32_t kProbeSamples = 64;
    std::vector<std::vector<float>> inputs(size_t(std::max(0, effect->numInputs)),
                                           std::vector<float>(kProbeSamples));
    std::vector<std::vector<float>> outputs(size_t(std::max(0, effect->numOutputs)),
                                            std::vector<float>(kProbeSamples));
    if (outputs.empty())
        return std::nullopt;
    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back(channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    Dispatch(effect, effMainsChanged, 0, 1);
    effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), kProbeSamples);
    Dispatch(effect, effMainsChanged, 0, 0);
    return outputs[0].back();
}

// Keeps the editor open for the editor time, and past it until the editor's window has shown
// and had idles to paint (at most a bounded number of idles), taking the steps once the window
// shows, one every fifth idle; after the last step the editor gets its idles to handle it even
// past the editor time. With an output to wait for, the editor time is the most it stays: it
// closes once a block rendered every fifth idle gives that output. False with a message when
// an event cannot be sent or the output never came; shown tells whether the window showed.
bool ShowEditor(AEffect* effect, HostEditorWindow& window, const Options& options,
                const std::vector<EditorStep>& steps, bool& shown)
{
    // The host's idle, as a host with a user interface calls it.
    constexpr int32_t kIdlesAfterLastStep = 10;
    // The idles a shown window gets to paint, and the idles waited at most for it to show.
    constexpr int32_t kIdlesToPaint = 2;
    constexpr int32_t kMostIdlesToShow = 300;
    int32_t idlesShown = 0;
    auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.editorSeconds);
    size_t nextStep = 0;
    int32_t idles = 0;
    int32_t idlesAfterStep = kIdlesAfterLastStep;
    bool sent = true;
    bool waiting = options.editorUntilOutput.has_value();
    do
    {
        window.Pump();
        Dispatch(effect, effEditIdle);
        ++idlesAfterStep;
        ++idles;
        if (idlesShown > 0 || window.IsChildShown())
            ++idlesShown;
        if (nextStep < steps.size() && idles % 5 == 0 && idlesShown > 0)
        {
            idlesAfterStep = 0;
            const EditorStep& step = steps[nextStep++];
            std::string error;
            if (step.isParameter)
                effect->setParameter(effect, step.index, step.value);
            else if (!window.Inject(step.input, error))
            {
                std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
                nextStep = steps.size();
                sent = false;
            }
        }
        if (waiting && idles % 5 == 0 && RenderProbeBlock(effect) == options.editorUntilOutput)
            waiting = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while ((std::chrono::steady_clock::now() < end && (waiting || !options.editorUntilOutput)) ||
             idlesAfterStep < kIdlesAfterLastStep ||
             (idlesShown <= kIdlesToPaint && idles < kMostIdlesToShow));
    shown = idlesShown > 0;
    if (waiting)
    {
        std::fprintf(stderr, "velmorant-host: the output never came while the editor was open\n");
        sent = false;
    }
    if (nextStep < steps.size())
    {
        std::fprintf(stderr,
                     "velmorant-host: %zu editor events were not sent (the editor "
                     "did not show in time)\n",
                     steps.size() - nextStep);
        sent = false;
    }
    return sent;
}

// The editor's picture once it stays the same over a few idles: the plug-in paints on threads
// of its own, and a picture read while it lays out or repaints is one the user never sees
// still. A picture that keeps changing (an animation) is taken as it is after the last round.
bool CaptureSettled(AEffect* effect, HostEditorWindow& window, std::vector<uint8_t>& picture,
                    std::string& error)
{
    // Longer than the ten GUI ticks a plug-in's redraw after a paint that found its state busy
    // may wait, so that a picture saved has outlasted such a redraw.
    constexpr int32_t kIdlesBetweenCaptures = 15;
    constexpr int32_t kMostRounds = 100;
    window.Sync();
    if (!window.Capture(picture, error))
        return false;
    std::vector<uint8_t> earlier;
    for (int32_t round = 0; round < kMostRounds && picture != earlier; ++round)
    {
        for (int32_t idle = 0; idle < kIdlesBetweenCaptures; ++idle)
        {
            window.Pump();
            Dispatch(effect, effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        window.Sync();
        earlier.swap(picture);
        if (!window.Capture(picture, error))
            return false;
    }
    if (picture != earlier)
        std::fprintf(stderr, "velmorant-host: the editor's picture kept changing; the last is "
                             "saved\n");
    return true;
}

// Opens the effect's editor in the host's window for the given time, as many times as asked,
// writes the screenshot of the last opening and closes the editor again; the window is
// handed back for the checks after unloading.
int RunEditor(AEffect* effect, const Options& options, std::unique_ptr<HostEditorWindow>& window)
{
    if (!(effect->flags & effFlagsHasEditor))
    {
        std::fprintf(stderr, "velmorant-host: the effect has no editor\n");
        return tools::kExitFailed;
    }
    ERect* rect = nullptr;
    Dispatch(effect, effEditGetRect, 0, 0, &rect);
    int32_t width = rect ? rect->right - rect->left : 0;
    int32_t height = rect ? rect->bottom - rect->top : 0;
    std::printf("editor size: %dx%d\n", width, height);
    std::string error;
    window = HostEditorWindow::Open(width, height, error);
    if (!window)
    {
        std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
        return tools::kExitFailed;
    }
    int result = tools::kExitDone;
    int32_t openingsShown = 0;
    for (int32_t cycle = 1; cycle <= options.editorCycles; ++cycle)
    {
        const bool last = cycle == options.editorCycles;
        Dispatch(effect, effEditOpen, 0, 0, window->GetHandle());
        bool shown = false;
        if (!ShowEditor(effect, *window, options,
                        cycle == 1 ? options.editorSteps : std::vector<EditorStep>(), shown))
            result = tools::kExitFailed;
        openingsShown += shown;
        window->Sync();
        if (last)
            for (const HostEditorWindow::Child& child : window->GetChildren())
                std::printf("editor window: %dx%d %s\n", child.width, child.height,
                            child.viewable ? "shown" : "hidden");
        if (last && !options.screenshot.empty())
        {
            std::vector<uint8_t> picture;
            if (CaptureSettled(effect, *window, picture, error) &&
                window->SaveScreenshot(picture, options.screenshot, error))
                std::printf("screenshot: %s\n", options.screenshot.c_str());
            else
            {
                std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
                result = tools::kExitFailed;
            }
        }
        if (options.editorDestroyParentFirst)
        {
            window.reset();
            Dispatch(effect, effEditClose);
            window = HostEditorWindow::Open(width, height, error);
            if (!window)
            {
                std::fprintf(stderr, "velmorant-host: %s\n", error.c_str());
                return tools::kExitFailed;
            }
        }
        else
            Dispatch(effect, effEditClose);
        window->Sync();
    }
    std::printf("editor openings shown: %d of %d\n", openingsShown, options.editorCycles);
    std::printf("editor windows after close: %zu\n", window->GetChildren().size());
    std::lock_guard lock(g_host.automationMutex);
    for (const std::string& line : g_host.automations)
        std::printf("%s\n", line.c_str());
    return result;
}

// Scans a plug-in file as a host does: loads it, makes an instance, reads its name, closes
// the instance and unloads the file. False with a message when any of it failed.
bool Scan(const std::string& path)
{
    PluginLibrary plugin = OpenPluginLibrary(path);
    if (!plugin.entry)
    {
        std::fprintf(stderr, "velmorant-host: --scan: %s\n", plugin.error.c_str());
        return false;
    }
    AEffect* effect = reinterpret_cast<PluginEntry>(plugin.entry)(&HostCallbackProc);
    const bool made = effect && effect->magic == kEffectMagic;
    if (made)
    {
        std::printf("scan: %s: %s (%s)\n", path.c_str(), AskText(effect, effGetEffectName).c_str(),
                    FourChars(effect->uniqueID).c_str());
        Dispatch(effect, effClose);
    }
    else
        std::fprintf(stderr, "velmorant-host: --scan: %s made no effect\n", path.c_str());
    dlclose(plugin.handle);
    return made;
}

int Run(Options& options)
{
    g_host.options = &options;
    const int32_t socketsBeforeLoad = CountOpenSockets();
    const std::vector<std::pair<std::string, std::string>> threadsBeforeLoad = ListThreads();

    // The instances beside the plug-in play from before its editor and render on.
    BesideInstances beside;
    if (options.besideFirst && !beside.Load(options))
        return tools::kExitFailed;
    PluginLibrary plugin = OpenPluginLibrary(options.plugin);
    if (!plugin.entry)
    {
        std::fprintf(stderr, "velmorant-host: %s\n", plugin.error.c_str());
        return tools::kExitFailed;
    }
    void* library = plugin.handle;
    auto entry = reinterpret_cast<PluginEntry>(plugin.entry);

    std::vector<AEffect*> effects;
    for (int32_t i = 0; i < options.instances; ++i)
    {
        AEffect* effect = entry(&HostCallbackProc);
        if (!effect || effect->magic != kEffectMagic)
        {
            std::printf("effect: none\n");
            for (AEffect* made : effects)
                Dispatch(made, effClose);
            dlclose(library);
            return kExitNoEffect;
        }
        effects.push_back(effect);
    }
    AEffect* effect = effects.front();
    int result = 0;
    PrepareEffect(effect, options, true);
    bool render = !options.output.empty() || !options.input.empty() || !options.midi.empty() ||
                  !options.midiOut.empty() || options.samples >= 0 || options.seconds >= 0;
    RenderSource source;
    const bool readsSource = render || !options.beside.empty();
    const bool opensLater = options.besideOpenAt >= 0;
    const bool ready = (!readsSource || ReadRenderSource(options, source)) &&
                       (options.besideFirst || opensLater || beside.Load(options));
    if (!ready)
        result = tools::kExitFailed;
    else if (!opensLater)
        beside.Start(source, options);
    // The editor comes before what is saved, listed and rendered, which then follow it.
    std::unique_ptr<HostEditorWindow> editorWindow;
    if (options.editorSeconds >= 0)
    {
        int shown = RunEditor(effect, options, editorWindow);
        if (shown != tools::kExitDone)
            result = shown;
    }
    for (const auto& [path, oneProgram] :
         {std::pair{options.saveChunk, false}, std::pair{options.saveProgramChunk, true}})
    {
        if (path.empty())
            continue;
        if (!SaveChunk(effect, path, oneProgram))
        {
            std::fprintf(stderr, "velmorant-host: no chunk written to %s\n", path.c_str());
            result = tools::kExitFailed;
        }
    }
    if (options.info)
    {
        std::printf("instances: %zu\n", effects.size());
        PrintInfo(effect);
    }
    if (options.programs)
        PrintPrograms(effect);
    if (options.parameters)
        PrintParameters(effect);
    for (int32_t pass = 1; render && ready && pass <= options.renders; ++pass)
    {
        // Each render after the first in an instance of its own, prepared as the first.
        AEffect* rendering = effect;
        if (pass > 1)
        {
            rendering = entry(&HostCallbackProc);
            if (!rendering || rendering->magic != kEffectMagic)
            {
                std::printf("effect: none\n");
                result = kExitNoEffect;
                break;
            }
            PrepareEffect(rendering, options, false);
            g_host.midiOut.clear();
        }
        Dispatch(rendering, effMainsChanged, 0, 1);
        Dispatch(rendering, effStartProcess);
        int rendered = Render(rendering, options, source, beside);
        if (rendered != tools::kExitDone)
            result = rendered;
        Dispatch(rendering, effStopProcess);
        Dispatch(rendering, effMainsChanged, 0, 0);
        if (pass > 1)
            Dispatch(rendering, effClose);
    }
    if (!beside.Close(opensLater && ready))
        result = tools::kExitFailed;
    if (options.reportThreads)
        for (const auto& [id, name] : ListThreads())
            std::printf("thread while loaded: %s\n", name.c_str());
    for (AEffect* made : effects)
        Dispatch(made, effClose);
    dlclose(library);
    for (const std::string& path : options.scans)
        if (!Scan(path))
            result = tools::kExitFailed;
    if (editorWindow)
    {
        editorWindow->Sync();
        std::printf("plug-in windows after unload: %d\n",
                    editorWindow->CountOtherTopLevelWindows());
        // The host's own window holds one connection.
        std::printf("plug-in sockets after unload: %d\n",
                    CountOpenSockets() - socketsBeforeLoad - 1);
    }
    if (options.reportThreads)
    {
        std::vector<std::string> names = ThreadNamesAfterUnload(threadsBeforeLoad);
        std::printf("threads after unload: %zu\n", names.size());
        for (const std::string& name : names)
            std::printf("thread: %s\n", name.c_str());
    }
    return result;
}

} // namespace

// For leak-checking builds: the plug-in's script interpreter is never finalised and its
// threads keep the dynamic thread-local storage of the libraries the plug-in loaded, which the
// leak checker cannot walk at exit; the host leaves the check out.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off()
{
    return 1;
}

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv,
                          [](const tools::CommandLine& line)
                          {
                              Options options = ParseOptions(line);
                              return Run(options);
                          });
}
