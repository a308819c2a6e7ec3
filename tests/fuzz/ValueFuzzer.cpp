// Every component type given extreme values, as a user's components and stored files give them.
// An input names the work: byte 0 the part (bits 0-2) and the size of the large values (bit 3
// set: 10^4 elements and 1 KB, for the seed run of CI), bytes 1 and 2 the type id
// (little-endian); bytes after them are one more value of the fuzzer's own choosing.
// - Part 0, inputs: the component made by the factory in an engine's root module; each of its
//   inputs in turn linked to a source that answers 0, -1, INT_MIN, INT_MAX, NaN, +-inf, 1e30, a
//   1 MB string, a 10^7-element array (a string array as many as an array's bytes hold) or an
//   empty one (each value of the input's type) and triggered through the link, MIDI inputs sent
//   extreme messages; after each value the component's outputs are read, it is drawn and blocks
//   are rendered through a host output that its stream outputs feed.
// - Part 1, stored record: the component's saved record with each byte position of its own data
//   overwritten by extremes (one byte, four and eight bytes: 0, -1, INT_MIN, INT_MAX, NaN, +-inf,
//   1e30), read back as the schematic reader reads a component, placed, read, drawn and saved.
// - Part 2, together: every input linked at once to a source of a plain value (so that no input
//   is idle for want of a link: a length does nothing while its array has none); then all of
//   them given the k-th extreme of their types at once, for each k, and every pair of inputs
//   given the extremes that can size work (a count, an array, a number) together.
// - Part 3, stored together: the record saved after plain values (arrays of some elements) came
//   in, with the fields that hold a count or a size set to extremes all at once and in pairs,
//   read back, placed with every input linked to a plain value, read, drawn and saved.
// - Part 4, growth: each heavy input (array, string, int) given a value of n and of 4n elements
//   (or as a number) while the others hold plain values, and the record saved with every array
//   input at n and at 4n read back; work (WorkCounter.h) that grows more than 8 times from n to
//   4n is a finding, and with VELMORANT_VALUES_TIME_GROWTH set (the script, not CI) the thread's
//   processor time too.
// A finding aborts with what was given: a crash or sanitizer report, a fault of generated code,
// one step taking more than a second of its thread's processor time (and, for a large value,
// 0.5 microseconds more per element or byte, 1 per element of a string array, or 0.5 per
// comparison for a sort: this tree runs several times slower than the plug-in, and a pass over
// an array within the project's cap is no fault; work that grows faster than the value, or a
// sort's n log n, still shows), a step during which the process's heap grew by more than 512
// MiB (a single such allocation the run's -malloc_limit_mb catches on its own), or the growth
// above.

#include "Growth.h"
#include "ValueExclusions.h"
#include "WorkCounter.h"
#include "asm/CodeGuard.h"
#include "engine/AudioEngineLock.h"
#include "engine/FileVersion.h"
#include "engine/HostBlockRenderer.h"
#include "engine/InstAudioDeferred.h"
#include "engine/MidiMessage.h"
#include "graph/MemBlock.h"
#include "graph/ModuleContent.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/flow/MathsBench.h"
#include "registry/FactoryTable.h"
#include "streams/InstStreamVstOutput.h"
#include "support/ThreadCpuTime.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

using fuzz::CheckGrowth;
using fuzz::Finding;
using fuzz::StepCost;

constexpr double kStepSeconds = 1.0;
constexpr double kSecondsPerElement = 0.5e-6;
// A string element is an object of its own, which a component giving a string array makes,
// stores and frees once each: in this tree that alone takes about 0.5 microseconds (the two-input
// maths on 10^6 strings 0.43-0.49 s, on 10^7 4.9-5.8 s: linear), against 0.12-0.15 for a float
// element, so a string array is allowed twice the time of other elements.
constexpr double kSecondsPerStringElement = 1e-6;
// The components whose work on their array input is a comparison sort (sort, and the legacy
// float and string sorts it reads): no such sort does fewer than about n log2 n comparisons, so
// a linear allowance is wrong for them, and their steps are allowed the same time per
// comparison as other steps per element. Work that grows faster than n log n still shows.
constexpr int kSortTypeIds[] = {1169, 147, 277};
constexpr size_t kStepHeapBytes = size_t(512) << 20;
// The inputs driven beyond those a component has when made.
constexpr size_t kGrownInputs = 8;

// The sizes of the large values: the full ones, or the seed run's; and the n of the growth
// check, whose values have n and 4n elements.
struct LargeSizes
{
    size_t array;
    size_t string;
    size_t growth;
};
constexpr LargeSizes kFullSizes{10'000'000, 1 << 20, 8192};
constexpr LargeSizes kSeedRunSizes{10'000, 1 << 10, 2048};
LargeSizes g_sizes = kFullSizes;

// The inputs of which every pair is driven together, and the count-like fields of a stored
// record of which every pair is set together.
constexpr size_t kPairedInputs = 8;
// The elements of the array that the pairs give with the other extremes.
constexpr size_t kSizingArraySize = 65536;
constexpr size_t kPairedFields = 16;
// Elements of the plain arrays, so that a record holds some.
constexpr size_t kPlainArraySize = 64;
// The samples of a block rendered through the host output, and the blocks after each value.
constexpr int32_t kRenderBlockSize = 64;
constexpr int kRenderedBlocks = 2;

// The heap the process holds, and the most it held since the last reset, through the
// allocator's hooks.
std::atomic<int64_t> g_heapBytes{0};
std::atomic<int64_t> g_heapPeak{0};

void OnMalloc(const volatile void*, size_t size)
{
    const int64_t now =
        g_heapBytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
}

void OnFree(const volatile void* pointer)
{
    if (pointer != nullptr && __sanitizer_get_ownership(const_cast<const void*>(pointer)))
        g_heapBytes.fetch_sub(
            int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))),
            std::memory_order_relaxed);
}

// Runs one step, which may take a second of processor time and the seconds its value allows
// beyond; a step over its time or heap growth, or one during which generated code faulted, is
// a finding.
StepCost Step(const std::string& what, const std::function<void()>& step, double valueSeconds = 0)
{
    // With VELMORANT_VALUES_TRACE set, each step is named before it runs, for a crash's report,
    // and its processor time is given after.
    static const bool trace = std::getenv("VELMORANT_VALUES_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "value fuzzer step: %s\n", what.c_str());
    const double limit = kStepSeconds + valueSeconds;
    StepCost cost;
    int64_t grown = 0;
    // A step over its time runs once more, and only a second run over it is a finding: what a
    // process starts once (the font system, a face's first text) is no step's own work.
    for (int run = 0; run < 2 && (run == 0 || cost.seconds > limit); ++run)
    {
        const int64_t base = g_heapBytes.load(std::memory_order_relaxed);
        g_heapPeak.store(base, std::memory_order_relaxed);
        const double start = ThreadCpuSeconds();
        const uint64_t workStart = fuzz::ThreadWork();
        step();
        cost.seconds = ThreadCpuSeconds() - start;
        cost.work = fuzz::ThreadWork() - workStart;
        grown = std::max(grown, g_heapPeak.load(std::memory_order_relaxed) - base);
    }
    if (trace)
        std::fprintf(stderr, "value fuzzer step took %.3f s, work %llu\n", cost.seconds,
                     static_cast<unsigned long long>(cost.work));
    if (cost.seconds > limit)
        Finding(what, "took " + std::to_string(cost.seconds) + " s of processor time");
    if (grown > int64_t(kStepHeapBytes))
        Finding(what, "grew the heap by " + std::to_string(grown >> 20) + " MiB");
    if (GetGeneratedCodeFault()->faultAddress.load() != nullptr)
        Finding(what, "made generated code fault");
    return cost;
}

// Runs a change of the schematic (a component or link added or taken, a source's value set) as
// the editor makes it: under the GUI lock, so that no tick on the GUI thread (a trigger a
// component put off to it) walks the schematic meanwhile. The steps themselves run without
// it, as the host's threads call.
template <typename Edit> decltype(auto) AsEdit(Edit&& edit)
{
    std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
    return edit();
}

// The engine of one part: its components go under the GUI lock, as the plug-in's engine deletes
// them, so that a pass of the GUI thread (a sync event's delivery, a timer) never meets a
// component half destroyed.
struct FuzzSchematic : TestSchematic
{
    FuzzSchematic() = default;
    FuzzSchematic(const FuzzSchematic&) = delete;
    FuzzSchematic& operator=(const FuzzSchematic&) = delete;
    ~FuzzSchematic()
    {
        synth.NotifyAboutToClose();
        AsEdit(
            [&]
            {
                delete root;
                root = nullptr;
            });
    }
};

// The values given to an input of one connector type, with a short name each for findings.
struct NamedValue
{
    std::string name;
    Value value;
};

const float kFloatExtremes[] = {0.0f,
                                -1.0f,
                                float(std::numeric_limits<int32_t>::min()),
                                float(std::numeric_limits<int32_t>::max()),
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e30f,
                                -1e30f};
const int32_t kIntExtremes[] = {0, -1, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max()};

std::string LargeString()
{
    static const std::string pattern = "1e30,-1\n\"a\" ";
    std::string text;
    text.reserve(g_sizes.string);
    while (text.size() < g_sizes.string)
        text += pattern;
    text.resize(g_sizes.string);
    return text;
}

std::vector<std::string> StringExtremes()
{
    return {"", "-1", "2147483647", "-2147483648", "nan", "inf", "1e30", LargeString()};
}

template <typename T, typename Element> T Cycled(const Element* elements, size_t count, size_t size)
{
    T array;
    array.reserve(size);
    for (size_t i = 0; i < size; ++i)
        array.push_back(elements[i % count]);
    return array;
}

// The strings repeated to the size, or to as many as an array's elements and text hold within
// the system's bound, which no source of the system passes.
CInst::StringArray CycledWithinBytes(const std::vector<std::string>& strings, size_t size)
{
    CInst::StringArray array;
    int64_t textBytes = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const std::string& element = strings[i % strings.size()];
        textBytes += int64_t(element.size());
        if (!FitsArrayBytes<CInst::StringArray>(int64_t(i) + 1, textBytes))
            break;
        array.push_back(element);
    }
    return array;
}

// The extremes of a connector type; the extra value, when given, adds one of each.
std::vector<NamedValue> Extremes(int type, const std::vector<uint8_t>& extra)
{
    float extraFloat = 0;
    int32_t extraInt = 0;
    if (!extra.empty())
    {
        std::memcpy(&extraFloat, extra.data(), std::min(extra.size(), sizeof extraFloat));
        std::memcpy(&extraInt, extra.data(), std::min(extra.size(), sizeof extraInt));
    }
    const std::string extraText(extra.begin(), extra.end());
    std::vector<float> floats(std::begin(kFloatExtremes), std::end(kFloatExtremes));
    std::vector<int32_t> ints(std::begin(kIntExtremes), std::end(kIntExtremes));
    std::vector<std::string> strings = StringExtremes();
    // The large array repeats every string but the large one, which is last.
    std::vector<std::string> repeated(strings.begin(), strings.end() - 1);
    if (!extra.empty())
    {
        floats.push_back(extraFloat);
        ints.push_back(extraInt);
        strings.push_back(extraText);
        repeated.push_back(extraText);
    }
    std::vector<NamedValue> values;
    auto add = [&](std::string name, Value value) { values.push_back({std::move(name), value}); };
    switch (type)
    {
    case kCtFloat:
        for (float f : floats)
            add("float " + std::to_string(f), F(f));
        break;
    case kCtInt:
        for (int32_t i : ints)
            add("int " + std::to_string(i), I(i));
        break;
    case kCtBoolean:
        add("false", B(false));
        add("true", B(true));
        break;
    case kCtString:
        for (const std::string& s : strings)
            add("string of " + std::to_string(s.size()) + " bytes \"" + s.substr(0, 16) + "\"",
                S(s));
        break;
    case kCtPoint:
        for (float f : floats)
            add("point " + std::to_string(f), P(f, f));
        break;
    case kCtArea:
        for (float f : floats)
            add("area " + std::to_string(f), A(f, f, f, f));
        add("area 0, 0, INT_MAX, INT_MAX", A(0, 0, 2147483647.0f, 2147483647.0f));
        break;
    case kCtFloatArray:
    case kCtMem:
        add("empty float array", FA({}));
        add("float array of the extremes", FA(floats));
        add("large float array",
            FA(Cycled<CInst::FloatArray>(floats.data(), floats.size(), g_sizes.array)));
        add("no float array", Missing(kCtFloatArray));
        break;
    case kCtIntArray:
        add("empty int array", IA({}));
        add("int array of the extremes", IA(ints));
        add("large int array",
            IA(Cycled<CInst::IntArray>(ints.data(), ints.size(), g_sizes.array)));
        add("no int array", Missing(kCtIntArray));
        break;
    case kCtStringArray:
        add("empty string array", SA({}));
        add("string array of the extremes", SA(strings));
        add("large string array", SA(CycledWithinBytes(repeated, g_sizes.array)));
        add("no string array", Missing(kCtStringArray));
        break;
    case kCtPointArray:
    {
        std::vector<platform::PointF> points;
        for (float f : floats)
            points.push_back({f, -f});
        add("empty point array", PA({}));
        add("point array of the extremes", PA(points));
        add("large point array",
            PA(Cycled<CInst::PointArray>(points.data(), points.size(), g_sizes.array)));
        add("no point array", Missing(kCtPointArray));
        break;
    }
    case kCtColour:
        add("colour 0", ColourValue(0));
        add("colour 0xFFFFFFFF", ColourValue(0xFFFFFFFFu));
        break;
    case kCtFont:
        for (float f : floats)
            add("font size " + std::to_string(f), FontValue("", f, -1));
        add("font style INT_MIN", FontValue(LargeString(), 10, std::numeric_limits<int>::min()));
        break;
    case kCtStringFormat:
        for (int32_t i : ints)
            add("string format flags " + std::to_string(i), FormatValue(i, 2, 2));
        break;
    default:
        break;
    }
    return values;
}

// The extremes of a type made once per process and size (they are given to many inputs);
// those with the fuzzer's own value each time.
const std::vector<NamedValue>& ExtremesOnce(int type, const std::vector<uint8_t>& extra)
{
    static std::map<std::pair<int, size_t>, std::vector<NamedValue>> made;
    static std::vector<NamedValue> withExtra;
    if (!extra.empty())
        return withExtra = Extremes(type, extra);
    auto [entry, added] = made.try_emplace({type, g_sizes.array});
    if (added)
        entry->second = Extremes(type, extra);
    return entry->second;
}

// The elements or bytes of a value, for the time a step may take.
size_t ValueSize(const Value& value)
{
    return std::max(
        {value.s.size(), value.fa.size(), value.ia.size(), value.sa.size(), value.pa.size()});
}

// The time a step on the value may take beyond its second: for each of its elements or, for a
// sort, each comparison of sorting them.
double AllowedSeconds(int typeId, const Value& value)
{
    const double size = double(ValueSize(value));
    const bool sorts = std::find(std::begin(kSortTypeIds), std::end(kSortTypeIds), typeId) !=
                       std::end(kSortTypeIds);
    if (sorts && size >= 2)
        return size * std::log2(size) * kSecondsPerElement;
    return size * (value.type == kCtStringArray ? kSecondsPerStringElement : kSecondsPerElement);
}

// A source that answers arrays from a value it does not own, so that a large value made once
// serves every input; the other types it copies. A source of the Mem type answers a block over
// the value's floats.
class SharedSource final : public ValueSource
{
public:
    SharedSource(CInstCustom* parent, int type) : ValueSource(parent, Value{})
    {
        m_outputs[0]->SetType(type);
    }
    void Show(const Value& shown)
    {
        m_shown = &shown;
        value = Value{};
        value.type = shown.type;
        if (ValueSize(shown) == 0 || shown.type == kCtString)
            value = shown;
        m_mem.reset();
        if (m_outputs[0]->GetType() == kCtMem && shown.type == kCtFloatArray && !shown.missing)
            m_mem = std::make_unique<CMemBlock>(const_cast<float*>(shown.fa.data()),
                                                uint32_t(shown.fa.size() * sizeof(float)), 1);
    }
    CMemBlock* R2L_GetMem(int32_t, int) override { return m_mem.get(); }
    FloatArray* R2L_GetFloatArray(int32_t, int) override
    {
        return Shared(&Value::fa, kCtFloatArray);
    }
    IntArray* R2L_GetIntArray(int32_t, int) override { return Shared(&Value::ia, kCtIntArray); }
    StringArray* R2L_GetStringArray(int32_t, int) override
    {
        return Shared(&Value::sa, kCtStringArray);
    }
    PointArray* R2L_GetPointArray(int32_t, int) override
    {
        return Shared(&Value::pa, kCtPointArray);
    }

private:
    template <typename T> T* Shared(T Value::*field, int type)
    {
        if (m_shown == nullptr || m_shown->type != type || m_shown->missing)
            return nullptr;
        // Components read their inputs' arrays and never write them.
        return const_cast<T*>(&(m_shown->*field));
    }

    const Value* m_shown = nullptr;
    std::unique_ptr<CMemBlock> m_mem;
};

// MIDI messages a device or a host may send: every status with data bytes beyond 7 bits, a
// system reset, an empty message and a large SysEx block.
std::vector<std::pair<std::string, CMidiMessage>> MidiExtremes()
{
    std::vector<std::pair<std::string, CMidiMessage>> messages;
    for (int status : {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0x9F, 0xBF, 0xFF})
        for (int data : {0x00, 0x7F, 0xFF})
            messages.emplace_back("midi " + std::to_string(status) + " " + std::to_string(data),
                                  CMidiMessage::FromShortMessage(status, data, data));
    messages.emplace_back("empty midi message", CMidiMessage());
    std::vector<uint8_t> sysex(g_sizes.string, 0x7F);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    messages.emplace_back("large midi sysex",
                          CMidiMessage::FromBytes(sysex.data(), uint32_t(sysex.size())));
    return messages;
}

// The types a template or value input is given: the plain ones a user links most.
const int kTemplateTypes[] = {kCtFloat, kCtInt, kCtString, kCtFloatArray, kCtStringArray};

std::vector<int> DrivenTypes(int inputType)
{
    if (inputType == kCtTemplate || inputType == kCtValue)
        return {std::begin(kTemplateTypes), std::end(kTemplateTypes)};
    return {inputType};
}

// A host output that the component's mono and stream outputs feed, and the renderer of its
// blocks, as the plug-in renders them: stream components run their code in every block. While
// one is made, Exercise renders blocks through it.
class HostRendering
{
public:
    HostRendering(TestSchematic& schematic, CInst* component) : m_schematic(schematic)
    {
        AsEdit(
            [&]
            {
                for (CConnectorOut* output : std::vector<CConnectorOut*>(component->m_outputs))
                {
                    const int type = output->GetType();
                    if (type != kCtMono && type != kCtStream)
                        continue;
                    if (m_output == nullptr)
                    {
                        m_output = new CInstStreamVstOutput(schematic.root, {200, 10});
                        schematic.root->m_content->AddComponent(m_output);
                        m_output->AddInput();
                    }
                    LinkNotified(schematic.root, output, m_output->GetInput(0));
                }
                if (m_output != nullptr)
                    schematic.synth.RecompileStreams();
            });
        if (m_output == nullptr)
            return;
        m_renderer = std::make_unique<CHostBlockRenderer>(schematic.synth);
        m_previous = s_current;
        s_current = this;
    }
    // The host output goes with its links.
    ~HostRendering()
    {
        if (m_renderer)
            s_current = m_previous;
        m_renderer.reset();
        if (m_output != nullptr)
            AsEdit(
                [&]
                {
                    m_schematic.root->m_content->RemoveComponent(m_output);
                    DeleteComponent(m_output);
                });
    }
    HostRendering(const HostRendering&) = delete;
    HostRendering& operator=(const HostRendering&) = delete;

    static void RenderCurrent()
    {
        if (s_current == nullptr)
            return;
        AudioEngineGuard lock;
        float* outputs[] = {s_current->m_samples.data()};
        for (int block = 0; block < kRenderedBlocks; ++block)
            s_current->m_renderer->ProcessBlock(nullptr, outputs, kRenderBlockSize, true);
    }

private:
    static inline HostRendering* s_current = nullptr;
    TestSchematic& m_schematic;
    CInstStreamVstOutput* m_output = nullptr;
    std::unique_ptr<CHostBlockRenderer> m_renderer;
    HostRendering* m_previous = nullptr;
    std::vector<float> m_samples = std::vector<float>(size_t(kRenderBlockSize));
};

// Reads every output as its type asks, draws the component and renders blocks through the
// host output of the current HostRendering. Triggers the component put off to the GUI
// thread's next tick are delivered first, as that tick does (under the GUI lock), so that
// their work counts in the step.
void Exercise(CInst* component)
{
    if (auto* deferring = dynamic_cast<CInstAudioDeferred*>(component))
    {
        std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
        deferring->Tick();
    }
    const int32_t passId = component->NewPassId();
    for (size_t index = 0; index < component->m_outputs.size(); ++index)
    {
        const int output = int(index);
        switch (component->m_outputs[index]->GetType())
        {
        case kCtFloat:
            component->R2L_GetFloat(passId, output);
            break;
        case kCtInt:
            component->R2L_GetInt(passId, output);
            break;
        case kCtBoolean:
            component->R2L_GetBoolean(passId, output);
            break;
        case kCtString:
            component->R2L_GetString(passId, output);
            break;
        case kCtPoint:
            component->R2L_GetPoint(passId, output);
            break;
        case kCtArea:
            component->R2L_GetArea(passId, output);
            break;
        case kCtFloatArray:
            component->R2L_GetFloatArray(passId, output);
            break;
        case kCtIntArray:
            component->R2L_GetIntArray(passId, output);
            break;
        case kCtStringArray:
            component->R2L_GetStringArray(passId, output);
            break;
        case kCtPointArray:
            component->R2L_GetPointArray(passId, output);
            break;
        case kCtColour:
            component->R2L_GetColor(passId, output);
            break;
        default:
            break;
        }
    }
    // Drawn as a window shows it: clipped to a screen's area.
    const platform::RectF screen{0, 0, 1920, 1080};
    platform::RecordingGraphics graphics;
    component->DrawAt(&graphics, {0, 0}, 1.0f, &screen, 0);
    HostRendering::RenderCurrent();
}

std::string Describe(int typeId, int input, const std::string& value)
{
    return "type id " + std::to_string(typeId) + " input " + std::to_string(input) + " " + value;
}

// Adds the source to the root module and links it to the input, as an edit.
CLink* AddLinked(TestSchematic& schematic, ValueSource* source, CConnectorIn* input)
{
    return AsEdit(
        [&]
        {
            schematic.root->m_content->AddComponent(source);
            return LinkNotified(schematic.root, source->GetOutput(0), input);
        });
}

// Takes the link and the source out and deletes the source, as an edit.
void RemoveLinked(TestSchematic& schematic, CLink* link, ValueSource* source)
{
    AsEdit(
        [&]
        {
            UnlinkNotified(link);
            schematic.root->m_content->RemoveComponent(source);
            delete source;
        });
}

void DriveInputs(int typeId, const std::vector<uint8_t>& extra)
{
    FuzzSchematic schematic;
    schematic.Resume();
    CInst* component = AsEdit([&] { return CreateInstById(typeId, schematic.root, {0, 0}); });
    if (component == nullptr)
        return;
    AsEdit([&] { schematic.root->m_content->AddComponent(component); });
    HostRendering rendering(schematic, component);
    Step(Describe(typeId, -1, "made"), [&] { Exercise(component); });
    // Linking may add or take inputs (buses, maths components): the count is read each time.
    // Of the inputs a link or a value adds (a bus's elements, up to its 255, are made from a
    // names text), the first few are driven: the rest are more of the same.
    const size_t drivenInputs = component->m_inputs.size() + kGrownInputs;
    for (size_t index = 0; index < component->m_inputs.size() && index < drivenInputs; ++index)
    {
        const int input = int(index);
        if (IsExcluded(typeId, input, ValuePart::kInputs))
            continue;
        const int inputType = component->m_inputs[index]->GetType();
        if (inputType == kCtMidi || inputType == kCtTrigger)
        {
            auto* source = new ValueSource(schematic.root, Value{});
            source->m_outputs[0]->SetType(inputType);
            CLink* link = AddLinked(schematic, source, component->m_inputs[index]);
            if (inputType == kCtMidi)
            {
                for (const auto& [name, message] : MidiExtremes())
                    Step(Describe(typeId, input, name),
                         [&]
                         {
                             source->m_outputs[0]->L2R_MidiEvent(source->NewPassId(), message);
                             Exercise(component);
                         });
            }
            else
            {
                Step(Describe(typeId, input, "trigger"),
                     [&]
                     {
                         source->m_outputs[0]->L2R_TriggerId(source->NewPassId());
                         Exercise(component);
                     });
            }
            RemoveLinked(schematic, link, source);
            continue;
        }
        for (int type : DrivenTypes(inputType))
        {
            const std::vector<NamedValue>& values = ExtremesOnce(type, extra);
            if (values.empty() || index >= component->m_inputs.size())
                continue;
            auto* source = new SharedSource(schematic.root, type);
            CLink* link = AddLinked(schematic, source, component->m_inputs[index]);
            for (const NamedValue& named : values)
            {
                AsEdit([&] { source->Show(named.value); });
                Step(
                    Describe(typeId, input, named.name),
                    [&]
                    {
                        source->m_outputs[0]->L2R_TriggerId(source->NewPassId());
                        Exercise(component);
                    },
                    AllowedSeconds(typeId, named.value));
            }
            RemoveLinked(schematic, link, source);
        }
    }
}

// The bytes written over a stored position: one byte, then four, then eight.
std::vector<std::pair<std::string, std::vector<uint8_t>>> StoredExtremes()
{
    auto bytes = [](auto value)
    {
        std::vector<uint8_t> out(sizeof value);
        std::memcpy(out.data(), &value, sizeof value);
        return out;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> extremes = {
        {"byte 0xFF", {0xFF}},
        {"byte 0x80", {0x80}},
        {"int32 0", bytes(int32_t(0))},
        {"int32 -1", bytes(int32_t(-1))},
        {"int32 INT_MIN", bytes(std::numeric_limits<int32_t>::min())},
        {"int32 INT_MAX", bytes(std::numeric_limits<int32_t>::max())},
        {"float NaN", bytes(std::numeric_limits<float>::quiet_NaN())},
        {"float +inf", bytes(std::numeric_limits<float>::infinity())},
        {"float -inf", bytes(-std::numeric_limits<float>::infinity())},
        {"float 1e30", bytes(1e30f)},
        {"double NaN", bytes(std::numeric_limits<double>::quiet_NaN())},
        {"double 1e300", bytes(1e300)},
    };
    return extremes;
}

// Takes the component out of the root module and deletes it, as an edit.
void RemoveAndDelete(TestSchematic& schematic, CInst* component)
{
    AsEdit(
        [&]
        {
            schematic.root->m_content->RemoveComponent(component);
            DeleteComponent(component);
        });
}

void ReadStoredExtremes(int typeId, const std::vector<uint8_t>& extra)
{
    FuzzSchematic schematic;
    schematic.Resume();
    std::vector<uint8_t> record;
    size_t ownStart = 0;
    {
        CInst* component = AsEdit([&] { return CreateInstById(typeId, schematic.root, {0, 0}); });
        if (component == nullptr || component->GetTypeId() == 0)
        {
            AsEdit([&] { delete component; });
            return;
        }
        AsEdit([&] { schematic.root->m_content->AddComponent(component); });
        platform::MemFile whole;
        platform::MemFile own;
        {
            platform::Archive storing(whole, platform::Archive::kStore);
            component->SaveCommon(storing);
            platform::Archive ownStoring(own, platform::Archive::kStore);
            component->Save(ownStoring);
        }
        record = whole.Detach();
        ownStart = record.size() - std::min(record.size(), own.Detach().size());
        RemoveAndDelete(schematic, component);
    }
    auto extremes = StoredExtremes();
    if (!extra.empty())
        extremes.emplace_back("the fuzzer's bytes", extra);
    const int version = GetCurrentFileVersion();
    for (size_t position = ownStart; position < record.size(); ++position)
    {
        if (IsExcluded(typeId, int(position - ownStart), ValuePart::kStored))
            continue;
        for (const auto& [name, bytes] : extremes)
        {
            std::vector<uint8_t> changed = record;
            for (size_t i = 0; i < bytes.size() && position + i < changed.size(); ++i)
                changed[position + i] = bytes[i];
            const std::string what = "type id " + std::to_string(typeId) + " stored byte " +
                                     std::to_string(position - ownStart) + " " + name;
            Step(what,
                 [&]
                 {
                     CInst* component = nullptr;
                     try
                     {
                         platform::MemFile file(changed);
                         platform::Archive archive(file, platform::Archive::kLoad);
                         component = AsEdit(
                             [&]
                             { return CreateInstFromArchive(archive, version, schematic.root); });
                     }
                     catch (const std::exception&)
                     {
                         // Refused as a damaged file is: the reader's answer to what it cannot use.
                         return;
                     }
                     if (component == nullptr)
                         return;
                     AsEdit([&] { schematic.root->m_content->AddComponent(component); });
                     {
                         HostRendering rendering(schematic, component);
                         Exercise(component);
                     }
                     platform::MemFile saved;
                     {
                         platform::Archive storing(saved, platform::Archive::kStore);
                         component->SaveCommon(storing);
                     }
                     RemoveAndDelete(schematic, component);
                 });
        }
    }
}

// The value a user's component gives most, of a connector type: the one every input holds in
// the parts that drive inputs together, so that no input is idle for want of a link. Arrays
// hold some elements, so that a saved record holds them too. No value for other types.
const Value* PlainValue(int type)
{
    static const std::map<int, Value> plain = []
    {
        CInst::FloatArray floats;
        CInst::IntArray ints;
        CInst::StringArray strings;
        CInst::PointArray points;
        for (size_t i = 0; i < kPlainArraySize; ++i)
        {
            floats.push_back(float(i % 4 + 1));
            ints.push_back(int32_t(i % 4 + 1));
            strings.push_back(std::to_string(i % 4 + 1));
            points.push_back({float(i % 4 + 1), float(i % 3 + 1)});
        }
        return std::map<int, Value>{
            {kCtFloat, F(1.0f)},
            {kCtInt, I(4)},
            {kCtBoolean, B(true)},
            {kCtString, S("4")},
            {kCtPoint, P(1.0f, 1.0f)},
            {kCtArea, A(0.0f, 0.0f, 4.0f, 4.0f)},
            {kCtFloatArray, FA(floats)},
            {kCtMem, FA(floats)},
            {kCtIntArray, IA(ints)},
            {kCtStringArray, SA(strings)},
            {kCtPointArray, PA(points)},
            {kCtColour, ColourValue(0xFF808080u)},
            {kCtFont, FontValue("", 10.0f, 0)},
            {kCtStringFormat, FormatValue(0, 0, 0)},
        };
    }();
    auto found = plain.find(type);
    return found != plain.end() ? &found->second : nullptr;
}

// A value of the type with the given number of elements (bytes for a string, the number itself
// for an int); the pattern picks one of the texts a string repeats.
Value SizedValue(int type, size_t size, int pattern)
{
    switch (type)
    {
    case kCtInt:
        return I(int32_t(size));
    case kCtString:
    {
        // Numbers, separators and quotes; or one letter without any, as a text without line
        // feeds.
        const std::string unit = pattern == 0 ? "1e30,-1\n\"a\" " : "x";
        std::string text;
        text.reserve(size + unit.size());
        while (text.size() < size)
            text += unit;
        text.resize(size);
        return S(text);
    }
    case kCtFloatArray:
    case kCtMem:
    {
        CInst::FloatArray values(size);
        for (size_t i = 0; i < size; ++i)
            values[i] = float((i * 7919) % 1000) / 10.0f;
        return FA(values);
    }
    case kCtIntArray:
    {
        CInst::IntArray values(size);
        for (size_t i = 0; i < size; ++i)
            values[i] = int32_t((i * 7919) % 1000);
        return IA(values);
    }
    case kCtStringArray:
    {
        CInst::StringArray values(size);
        for (size_t i = 0; i < size; ++i)
            values[i] = std::to_string((i * 7919) % 1000);
        return SA(values);
    }
    case kCtPointArray:
    {
        CInst::PointArray values(size);
        for (size_t i = 0; i < size; ++i)
            values[i] = {float(i % 100), float((i * 7) % 100)};
        return PA(values);
    }
    default:
        return Value{};
    }
}

// The extremes of a type that can size work: a count, a length, a number of pixels. Two of
// them together make the products that one alone never shows (65,536 squared passes 2^32).
const std::vector<NamedValue>& SizingValues(int type)
{
    static std::map<int, std::vector<NamedValue>> made;
    auto [entry, added] = made.try_emplace(type);
    if (!added)
        return entry->second;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float intMax = float(std::numeric_limits<int32_t>::max());
    std::vector<NamedValue>& values = entry->second;
    switch (type)
    {
    case kCtFloat:
        values = {{"float 1e30", F(1e30f)}, {"float INT_MAX", F(intMax)}, {"float NaN", F(nan)}};
        break;
    case kCtInt:
        values = {{"int INT_MAX", I(std::numeric_limits<int32_t>::max())},
                  {"int -1", I(-1)},
                  {"int 65536", I(65536)}};
        break;
    case kCtString:
        values = {{"string \"2147483647\"", S("2147483647")}, {"empty string", S("")}};
        break;
    case kCtPoint:
        values = {{"point 1e30", P(1e30f, 1e30f)}, {"point 65536", P(65536.0f, 65536.0f)}};
        break;
    case kCtArea:
        values = {{"area 0, 0, INT_MAX, INT_MAX", A(0, 0, intMax, intMax)},
                  {"area 0, 0, 65536, 65536", A(0, 0, 65536.0f, 65536.0f)}};
        break;
    case kCtFloatArray:
    case kCtMem:
    case kCtIntArray:
    case kCtStringArray:
    case kCtPointArray:
        // The small arrays of the extremes, the empty one, and one of 65,536 elements.
        for (const NamedValue& named : ExtremesOnce(type, {}))
            if (!named.value.missing && ValueSize(named.value) <= kPlainArraySize)
                values.push_back(named);
        values.push_back({"array of 65536 elements", SizedValue(type, kSizingArraySize, 0)});
        break;
    default:
        break;
    }
    return values;
}

// The type a source of the input answers: its own, and for a template or value input an
// array of floats, the heaviest of the plain types.
int SourceType(int inputType)
{
    return inputType == kCtTemplate || inputType == kCtValue ? kCtFloatArray : inputType;
}

// A source linked to each input of the component that takes a value (MIDI and trigger inputs,
// and those of types without values, stay unlinked), holding the plain value of its type: the
// inputs the component had when made and the first kGrownInputs that the links add. The links
// and sources go with the object, as edits.
class LinkedInputs
{
public:
    struct Linked
    {
        int input;
        int type;
        SharedSource* source;
        CLink* link;
    };

    LinkedInputs(TestSchematic& schematic, CInst* component, int typeId, ValuePart part)
        : m_schematic(schematic)
    {
        const size_t driven = component->m_inputs.size() + kGrownInputs;
        for (size_t index = 0; index < component->m_inputs.size() && index < driven; ++index)
        {
            if (IsExcluded(typeId, int(index), part))
                continue;
            const int type = SourceType(component->m_inputs[index]->GetType());
            const Value* plain = PlainValue(type);
            if (plain == nullptr)
                continue;
            auto* source = new SharedSource(schematic.root, type);
            source->Show(*plain);
            CLink* link = AddLinked(schematic, source, component->m_inputs[index]);
            m_linked.push_back({int(index), type, source, link});
        }
    }
    ~LinkedInputs()
    {
        for (auto linked = m_linked.rbegin(); linked != m_linked.rend(); ++linked)
            RemoveLinked(m_schematic, linked->link, linked->source);
    }
    LinkedInputs(const LinkedInputs&) = delete;
    LinkedInputs& operator=(const LinkedInputs&) = delete;

    const std::vector<Linked>& Inputs() const { return m_linked; }
    // The value the input's source answers from now on; it must outlive its showing.
    void Show(size_t which, const Value& value)
    {
        AsEdit([&] { m_linked[which].source->Show(value); });
    }
    void ShowPlain(size_t which) { Show(which, *PlainValue(m_linked[which].type)); }
    void Trigger(size_t which)
    {
        SharedSource* source = m_linked[which].source;
        source->m_outputs[0]->L2R_TriggerId(source->NewPassId());
    }
    void TriggerAll()
    {
        for (size_t which = 0; which < m_linked.size(); ++which)
            Trigger(which);
    }

private:
    TestSchematic& m_schematic;
    std::vector<Linked> m_linked;
};

// The component of the type made in the schematic's root module; null when the factory makes
// none.
CInst* MakePlaced(TestSchematic& schematic, int typeId)
{
    CInst* component = AsEdit([&] { return CreateInstById(typeId, schematic.root, {0, 0}); });
    if (component != nullptr)
        AsEdit([&] { schematic.root->m_content->AddComponent(component); });
    return component;
}

void DriveTogether(int typeId, const std::vector<uint8_t>& extra)
{
    FuzzSchematic schematic;
    schematic.Resume();
    CInst* component = MakePlaced(schematic, typeId);
    if (component == nullptr)
        return;
    LinkedInputs inputs(schematic, component, typeId, ValuePart::kTogether);
    HostRendering rendering(schematic, component);
    const auto& linked = inputs.Inputs();
    auto describe = [typeId](const std::string& what)
    { return "type id " + std::to_string(typeId) + " " + what; };
    Step(describe("every input plain"),
         [&]
         {
             inputs.TriggerAll();
             Exercise(component);
         });

    // All at once: each input the k-th extreme of its type, for every k. The extremes with the
    // fuzzer's own value are made here, once per type, as every source shows one of them.
    std::map<int, std::vector<NamedValue>> withExtra;
    auto extremes = [&](int type) -> const std::vector<NamedValue>&
    {
        if (extra.empty())
            return ExtremesOnce(type, extra);
        auto [entry, added] = withExtra.try_emplace(type);
        if (added)
            entry->second = Extremes(type, extra);
        return entry->second;
    };
    size_t most = 0;
    for (const auto& input : linked)
        most = std::max(most, extremes(input.type).size());
    for (size_t k = 0; k < most; ++k)
    {
        std::string what = "every input at once:";
        double allowed = 0;
        for (size_t which = 0; which < linked.size(); ++which)
        {
            const std::vector<NamedValue>& values = extremes(linked[which].type);
            const NamedValue& named = values[k % values.size()];
            inputs.Show(which, named.value);
            what += " " + std::to_string(linked[which].input) + " " + named.name + ";";
            allowed += AllowedSeconds(typeId, named.value);
        }
        Step(
            describe(what),
            [&]
            {
                inputs.TriggerAll();
                Exercise(component);
            },
            allowed);
    }
    for (size_t which = 0; which < linked.size(); ++which)
        inputs.ShowPlain(which);
    Step(describe("every input plain again"),
         [&]
         {
             inputs.TriggerAll();
             Exercise(component);
         });

    // Every pair of the first inputs, with the values that size work.
    const size_t paired = std::min(linked.size(), kPairedInputs);
    for (size_t first = 0; first < paired; ++first)
        for (size_t second = first + 1; second < paired; ++second)
            for (const NamedValue& one : SizingValues(linked[first].type))
                for (const NamedValue& other : SizingValues(linked[second].type))
                {
                    inputs.Show(first, one.value);
                    inputs.Show(second, other.value);
                    Step(describe("inputs " + std::to_string(linked[first].input) + " " + one.name +
                                  " and " + std::to_string(linked[second].input) + " " +
                                  other.name),
                         [&]
                         {
                             inputs.Trigger(first);
                             inputs.Trigger(second);
                             Exercise(component);
                         });
                    inputs.ShowPlain(first);
                    inputs.ShowPlain(second);
                    Step(describe("inputs " + std::to_string(linked[first].input) + " and " +
                                  std::to_string(linked[second].input) + " plain again"),
                         [&]
                         {
                             inputs.Trigger(first);
                             inputs.Trigger(second);
                             Exercise(component);
                         });
                }
}

// The record of the component as saved after every input got its plain value: the whole
// record and where the component's own data begins.
struct SavedRecord
{
    std::vector<uint8_t> bytes;
    size_t ownStart = 0;
};

// The record, saved once every input's source answers what the function shows and the
// component took it; empty when the factory makes no such component or it saves nothing.
SavedRecord SaveWithInputs(TestSchematic& schematic, int typeId,
                           const std::function<void(LinkedInputs&)>& show)
{
    SavedRecord record;
    CInst* component = MakePlaced(schematic, typeId);
    if (component == nullptr)
        return record;
    if (component->GetTypeId() != 0)
    {
        LinkedInputs inputs(schematic, component, typeId, ValuePart::kStoredTogether);
        show(inputs);
        inputs.TriggerAll();
        Exercise(component);
        platform::MemFile whole;
        platform::MemFile own;
        {
            platform::Archive storing(whole, platform::Archive::kStore);
            component->SaveCommon(storing);
            platform::Archive ownStoring(own, platform::Archive::kStore);
            component->Save(ownStoring);
        }
        record.bytes = whole.Detach();
        record.ownStart = record.bytes.size() - std::min(record.bytes.size(), own.Detach().size());
    }
    RemoveAndDelete(schematic, component);
    return record;
}

// Reads the record as the schematic reader reads a component, places it with every input
// linked to its plain value, reads, draws and renders it and saves it again; a record the
// reader refuses ends there.
void LoadAndUse(TestSchematic& schematic, int typeId, const std::vector<uint8_t>& record)
{
    CInst* component = nullptr;
    try
    {
        platform::MemFile file(record);
        platform::Archive archive(file, platform::Archive::kLoad);
        component = AsEdit(
            [&]
            { return CreateInstFromArchive(archive, GetCurrentFileVersion(), schematic.root); });
    }
    catch (const std::exception&)
    {
        // Refused as a damaged file is: the reader's answer to what it cannot use.
        return;
    }
    if (component == nullptr)
        return;
    AsEdit([&] { schematic.root->m_content->AddComponent(component); });
    {
        LinkedInputs inputs(schematic, component, typeId, ValuePart::kStoredTogether);
        HostRendering rendering(schematic, component);
        inputs.TriggerAll();
        Exercise(component);
    }
    platform::MemFile saved;
    {
        platform::Archive storing(saved, platform::Archive::kStore);
        component->SaveCommon(storing);
    }
    RemoveAndDelete(schematic, component);
}

// The positions of the component's own data that hold a count or a size: four bytes that read
// as a number from 1 to 2^24, none overlapping another.
std::vector<size_t> CountFields(const SavedRecord& record)
{
    constexpr uint32_t kMostCount = 1u << 24;
    std::vector<size_t> fields;
    for (size_t position = record.ownStart; position + sizeof(uint32_t) <= record.bytes.size();)
    {
        uint32_t value = 0;
        std::memcpy(&value, record.bytes.data() + position, sizeof value);
        if (value >= 1 && value <= kMostCount)
        {
            fields.push_back(position);
            position += sizeof value;
        }
        else
        {
            ++position;
        }
    }
    return fields;
}

void ReadStoredTogether(int typeId)
{
    FuzzSchematic schematic;
    schematic.Resume();
    const SavedRecord record = SaveWithInputs(schematic, typeId, [](LinkedInputs&) {});
    if (record.bytes.empty())
        return;
    const std::vector<size_t> fields = CountFields(record);
    auto load = [&](const std::string& what, const std::vector<std::pair<size_t, uint32_t>>& set)
    {
        std::vector<uint8_t> changed = record.bytes;
        for (const auto& [position, value] : set)
            std::memcpy(changed.data() + position, &value, sizeof value);
        Step("type id " + std::to_string(typeId) + " stored " + what,
             [&] { LoadAndUse(schematic, typeId, changed); });
    };
    auto own = [&](size_t position) { return std::to_string(position - record.ownStart); };
    // Every count and size at once.
    for (uint32_t value : {0u, 0xFFFFu, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        std::vector<std::pair<size_t, uint32_t>> set;
        std::string what = "counts at bytes";
        for (size_t position : fields)
        {
            set.emplace_back(position, value);
            what += " " + own(position);
        }
        load(what + " all " + std::to_string(value), set);
    }
    // In pairs.
    const size_t paired = std::min(fields.size(), kPairedFields);
    for (size_t first = 0; first < paired; ++first)
        for (size_t second = first + 1; second < paired; ++second)
            for (uint32_t one : {1u << 16, 0x7FFFFFFFu})
                for (uint32_t other : {1u << 16, 0x7FFFFFFFu})
                    load("count at byte " + own(fields[first]) + " " + std::to_string(one) +
                             " and at byte " + own(fields[second]) + " " + std::to_string(other),
                         {{fields[first], one}, {fields[second], other}});
}

bool IsHeavy(int type)
{
    return type == kCtInt || type == kCtString || type == kCtFloatArray || type == kCtMem ||
           type == kCtIntArray || type == kCtStringArray || type == kCtPointArray;
}

void CheckGrowthOfType(int typeId)
{
    const size_t n = g_sizes.growth;
    const std::string name = "type id " + std::to_string(typeId);
    {
        FuzzSchematic schematic;
        schematic.Resume();
        CInst* component = MakePlaced(schematic, typeId);
        if (component == nullptr)
            return;
        LinkedInputs inputs(schematic, component, typeId, ValuePart::kGrowth);
        HostRendering rendering(schematic, component);
        const auto& linked = inputs.Inputs();
        inputs.TriggerAll();
        Exercise(component);
        for (size_t which = 0; which < linked.size(); ++which)
        {
            const int type = linked[which].type;
            if (!IsHeavy(type))
                continue;
            for (int pattern = 0; pattern < (type == kCtString ? 2 : 1); ++pattern)
            {
                const std::string what = name + " input " + std::to_string(linked[which].input) +
                                         (type == kCtString && pattern == 1 ? " (one letter)" : "");
                const Value empty = SizedValue(type, 0, pattern);
                const Value atN = SizedValue(type, n, pattern);
                const Value at4N = SizedValue(type, 4 * n, pattern);
                auto run = [&](const Value& value, const char* size)
                {
                    inputs.Show(which, value);
                    return Step(
                        what + " at " + size,
                        [&]
                        {
                            inputs.Trigger(which);
                            Exercise(component);
                        },
                        AllowedSeconds(typeId, value));
                };
                // Once each first: what a component does on its first values is not growth.
                run(atN, "n");
                run(empty, "0");
                const StepCost costEmpty = run(empty, "0");
                const StepCost costN = run(atN, "n");
                const StepCost cost4N = run(at4N, "4n");
                CheckGrowth(what, costEmpty, costN, cost4N);
                inputs.ShowPlain(which);
                Step(what + " plain again",
                     [&]
                     {
                         inputs.Trigger(which);
                         Exercise(component);
                     });
            }
        }
    }

    // The stored record with every heavy input at n and at 4n, read back.
    FuzzSchematic schematic;
    schematic.Resume();
    std::vector<Value> kept;
    auto saved = [&](size_t size)
    {
        return SaveWithInputs(schematic, typeId,
                              [&](LinkedInputs& inputs)
                              {
                                  kept.reserve(kept.size() + inputs.Inputs().size());
                                  for (size_t which = 0; which < inputs.Inputs().size(); ++which)
                                  {
                                      const int type = inputs.Inputs()[which].type;
                                      if (!IsHeavy(type) || type == kCtInt)
                                          continue;
                                      kept.push_back(SizedValue(type, size, 0));
                                      inputs.Show(which, kept.back());
                                  }
                              });
    };
    // Each record is made while its values are kept: they go once it is saved.
    const SavedRecord empty = saved(0);
    kept.clear();
    const SavedRecord atN = saved(n);
    kept.clear();
    const SavedRecord at4N = saved(4 * n);
    kept.clear();
    if (at4N.bytes.empty())
        return;
    auto load = [&](const SavedRecord& record, const char* size)
    {
        return Step(name + " stored record at " + size,
                    [&] { LoadAndUse(schematic, typeId, record.bytes); });
    };
    load(atN, "n");
    const StepCost costEmpty = load(empty, "0");
    const StepCost costN = load(atN, "n");
    const StepCost cost4N = load(at4N, "4n");
    CheckGrowth(name + " stored record", costEmpty, costN, cost4N);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int part = data[0] & 7;
    g_sizes = (data[0] & 8) != 0 ? kSeedRunSizes : kFullSizes;
    const int typeId = int(data[1]) | int(data[2]) << 8;
    if (part >= kValuePartCount || typeId <= 0 || typeId >= kFactorySlots ||
        IsExcluded(typeId, -1, ValuePart(part)))
        return 0;
    const std::vector<uint8_t> extra(data + 3, data + size);
    ClearGeneratedCodeFault();
    switch (ValuePart(part))
    {
    case ValuePart::kInputs:
        DriveInputs(typeId, extra);
        break;
    case ValuePart::kStored:
        ReadStoredExtremes(typeId, extra);
        break;
    case ValuePart::kTogether:
        DriveTogether(typeId, extra);
        break;
    case ValuePart::kStoredTogether:
        ReadStoredTogether(typeId);
        break;
    case ValuePart::kGrowth:
        CheckGrowthOfType(typeId);
        break;
    }
    return 0;
}
