// Every component type given extreme values, as a user's components and stored files give them.
// An input names the work: byte 0 the part (bit 0) and the size of the large values (bit 1 set:
// 10^4 elements and 1 KB, for the seed run of CI), bytes 1 and 2 the type id (little-endian);
// bytes after them are one more value of the fuzzer's own choosing.
// - Part 0, inputs: the component made by the factory in an engine's root module; each of its
//   inputs in turn linked to a source that answers 0, -1, INT_MIN, INT_MAX, NaN, +-inf, 1e30, a
//   1 MB string, a 10^7-element array or an empty one (each value of the input's type) and
//   triggered through the link, MIDI inputs sent extreme messages; after each value the
//   component's outputs are read and it is drawn.
// - Part 1, stored record: the component's saved record with each byte position of its own data
//   overwritten by extremes (one byte, four and eight bytes: 0, -1, INT_MIN, INT_MAX, NaN, +-inf,
//   1e30), read back as the schematic reader reads a component, placed, read, drawn and saved.
// A finding aborts with what was given: a crash or sanitizer report, one step taking more than a
// second of its thread's processor time (and, for a large value, 0.5 microseconds more per
// element or byte, 1 per element of a string array, or 0.5 per comparison for a sort: this tree
// runs several times slower than the plug-in, and a pass over an array within the project's cap
// is no fault; work that grows faster than the value, or a sort's n log n, still shows), or a
// step during which the process's heap grew by more than 512 MiB (a single such allocation the
// run's -malloc_limit_mb catches on its own).

#include "ValueExclusions.h"
#include "engine/FileVersion.h"
#include "engine/InstAudioDeferred.h"
#include "engine/MidiMessage.h"
#include "graph/ModuleContent.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/MathsBench.h"
#include "registry/FactoryTable.h"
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
#include <mutex>
#include <string>
#include <vector>

namespace
{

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

// The sizes of the large values: the full ones, or the seed run's.
struct LargeSizes
{
    size_t array;
    size_t string;
};
constexpr LargeSizes kFullSizes{10'000'000, 1 << 20};
constexpr LargeSizes kSeedRunSizes{10'000, 1 << 10};
LargeSizes g_sizes = kFullSizes;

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
// beyond; a step over its time or heap growth is a finding.
void Step(const std::string& what, const std::function<void()>& step, double valueSeconds = 0)
{
    // With VELMORANT_VALUES_TRACE set, each step is named before it runs, for a crash's report,
    // and its processor time is given after.
    static const bool trace = std::getenv("VELMORANT_VALUES_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "value fuzzer step: %s\n", what.c_str());
    const double limit = kStepSeconds + valueSeconds;
    double seconds = 0;
    int64_t grown = 0;
    // A step over its time runs once more, and only a second run over it is a finding: what a
    // process starts once (the font system, a face's first text) is no step's own work.
    for (int run = 0; run < 2 && (run == 0 || seconds > limit); ++run)
    {
        const int64_t base = g_heapBytes.load(std::memory_order_relaxed);
        g_heapPeak.store(base, std::memory_order_relaxed);
        const double start = ThreadCpuSeconds();
        step();
        seconds = ThreadCpuSeconds() - start;
        grown = std::max(grown, g_heapPeak.load(std::memory_order_relaxed) - base);
    }
    if (trace)
        std::fprintf(stderr, "value fuzzer step took %.3f s\n", seconds);
    if (seconds > limit)
    {
        std::fprintf(stderr, "value fuzzer finding: %s took %.2f s of processor time\n",
                     what.c_str(), seconds);
        std::abort();
    }
    if (grown > int64_t(kStepHeapBytes))
    {
        std::fprintf(stderr, "value fuzzer finding: %s grew the heap by %lld MiB\n", what.c_str(),
                     static_cast<long long>(grown >> 20));
        std::abort();
    }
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
        add("large string array",
            SA(Cycled<CInst::StringArray>(repeated.data(), repeated.size(), g_sizes.array)));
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
// serves every input; the other types it copies.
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
    }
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

// Reads every output as its type asks, and draws the component. Triggers the component put
// off to the GUI thread's next tick are delivered first, as that tick does (under the GUI
// lock), so that their work counts in the step.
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
    TestSchematic schematic;
    schematic.Resume();
    CInst* component = AsEdit([&] { return CreateInstById(typeId, schematic.root, {0, 0}); });
    if (component == nullptr)
        return;
    AsEdit([&] { schematic.root->m_content->AddComponent(component); });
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
    TestSchematic schematic;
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
                     Exercise(component);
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
    const int part = data[0] & 1;
    g_sizes = (data[0] & 2) != 0 ? kSeedRunSizes : kFullSizes;
    const int typeId = int(data[1]) | int(data[2]) << 8;
    if (typeId <= 0 || typeId >= kFactorySlots || IsExcluded(typeId, -1, ValuePart(part)))
        return 0;
    const std::vector<uint8_t> extra(data + 3, data + size);
    if (part == 0)
        DriveInputs(typeId, extra);
    else
        ReadStoredExtremes(typeId, extra);
    return 0;
}
