// Components that keep an array they built answer requests of the audio thread, which holds the
// audio mutex for its block, while another thread (a timer, a panel, a file load) triggers them
// to build the array anew: the audio thread reads each array whole, never one that is being
// refilled or freed.

#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioEngineLock.h"
#include "graph/MemBlock.h"
#include "graph/WirelessFixture.h"
#include "platform/sys/GuiPass.h"
#include "primitives/flow/ArrayBench.h"
#include "primitives/flow/InstAllArrayGet.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

constexpr int kRounds = 1000;

// The audio thread reads in blocks of its own, holding the audio mutex as a host's block does,
// while this thread changes, each at least kRounds times and until the other is done.
void ReadOnTheAudioThreadWhileAnotherChanges(const std::function<void(int)>& change,
                                             const std::function<void()>& read)
{
    std::atomic<bool> audioDone{false};
    std::atomic<bool> changesDone{false};
    std::thread audio(
        [&]()
        {
            for (int block = 0; block < kRounds || !changesDone; ++block)
            {
                AudioEngineGuard lock;
                read();
            }
            audioDone = true;
        });
    for (int round = 0; round < kRounds || !audioDone; ++round)
    {
        change(round);
        if (round + 1 >= kRounds)
            changesDone = true;
    }
    audio.join();
}

// Each round alternates between a short and a long array, so that each rebuild changes it.
constexpr size_t kShort = 3;
constexpr size_t kLong = 2000;
size_t LengthOf(int round)
{
    return round % 2 == 0 ? kShort : kLong;
}

// Whether the array was whole while it was read: one of the lengths the rounds give, the same
// length after every element was read as before, and each element as element(i, length) says.
template <typename A, typename Element>
bool Whole(const A* array, const Element& element,
           std::pair<size_t, size_t> lengths = {kShort, kLong})
{
    if (array == nullptr)
        return false;
    const size_t length = array->size();
    if (length != lengths.first && length != lengths.second)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!element(i, length, (*array)[i]))
            return false;
    return array->size() == length;
}

CInst::FloatArray Ramp(size_t length)
{
    CInst::FloatArray values(length);
    for (size_t i = 0; i < length; ++i)
        values[i] = float(i + 1);
    return values;
}

CInst::PointArray PointRamp(size_t length)
{
    CInst::PointArray points(length);
    for (size_t i = 0; i < length; ++i)
        points[i] = {float(i), -float(i)};
    return points;
}

// A Mem source that answers a mono block of the ramp of the length its value's int gives.
class MemRampSource : public ValueSource
{
public:
    explicit MemRampSource(CInstCustom* parent) : ValueSource(parent, Missing(kCtMem)) {}
    CMemBlock* R2L_GetMem(int32_t, int) override
    {
        return value.i == int32_t(kLong) ? &m_long : &m_short;
    }

private:
    CInst::FloatArray m_shortRamp = Ramp(kShort);
    CInst::FloatArray m_longRamp = Ramp(kLong);
    CMemBlock m_short{m_shortRamp.data(), uint32_t(kShort * 4), 1};
    CMemBlock m_long{m_longRamp.data(), uint32_t(kLong * 4), 1};
};

// Links a Mem ramp source to the input; the round's length selects its block.
MemRampSource* FeedMemRamp(ArrayBench& bench, int input)
{
    auto* source = new MemRampSource(bench.schematic.root);
    bench.schematic.root->m_content->AddComponent(source);
    bench.sources[input] = source;
    bench.links[input] =
        LinkNotified(bench.schematic.root, source->GetOutput(0), bench.component->GetInput(input));
    return source;
}

// The files a long drop carries: each is looked up on the disk.
constexpr size_t kLongDrop = 100;

// The path of the i-th file a drop of the round's files carries.
std::string DroppedPath(size_t i)
{
    return "/dropped/take" + std::to_string(i) + ".wav";
}

struct Rebuild
{
    const char* name;
    int typeId;
    // Sets the inputs for the round and fires the trigger, on the changing thread.
    std::function<void(ArrayBench&, int round)> change;
    // Reads the arrays on the audio thread: whether they were whole.
    std::function<bool(CInst&)> read;
    // Sets up the inputs once, before the first change.
    std::function<void(ArrayBench&)> prepare = nullptr;
};

// A change that feeds the input the value of the round's length and fires the trigger input.
std::function<void(ArrayBench&, int)> FeedAndFire(int input, Value (*value)(size_t), int trigger)
{
    return [=](ArrayBench& bench, int round)
    {
        bench.Feed(input, value(LengthOf(round)));
        bench.Fire(trigger, 100 + round);
    };
}

Value RampValue(size_t length)
{
    return FA(Ramp(length));
}

Value LengthValue(size_t length)
{
    return I(int32_t(length));
}

// A read of output 0's float array, whose elements are as element(i, length, value) says.
std::function<bool(CInst&)> FloatsAre(bool (*element)(size_t, size_t, float))
{
    return [=](CInst& component) { return Whole(component.R2L_GetFloatArray(1, 0), element); };
}

// Counts the reads that found an array torn by the other thread.
int TornReads(ArrayBench& bench, const std::function<void(int)>& change,
              const std::function<bool(CInst&)>& read)
{
    // The first array is in place before the audio thread starts.
    change(0);
    std::atomic<int> torn{0};
    ReadOnTheAudioThreadWhileAnotherChanges(change,
                                            [&]() { torn += read(*bench.component) ? 0 : 1; });
    return torn;
}

TEST(ArraysAcrossThreads, TheAudioThreadReadsWholeArraysWhileAnotherThreadsTriggerRebuildsThem)
{
    const Rebuild rebuilds[] = {
        {"float array normalise", 195, FeedAndFire(0, RampValue, 0),
         FloatsAre([](size_t i, size_t length, float value)
                   { return value == float(i + 1) * (1.0f / float(length)); })},
        {"float array resample", 529,
         [](ArrayBench& bench, int round)
         {
             bench.Feed(0, FA(Ramp(4)));
             FeedAndFire(1, LengthValue, 1)(bench, round);
         },
         FloatsAre([](size_t, size_t, float value) { return value >= 1.0f && value <= 4.0f; })},
        {"float arrays to points", 242,
         [](ArrayBench& bench, int round)
         {
             bench.Feed(1, RampValue(LengthOf(round)));
             FeedAndFire(0, RampValue, 0)(bench, round);
         },
         [](CInst& component)
         {
             return Whole(component.R2L_GetPointArray(1, 0),
                          [](size_t i, size_t, platform::PointF point)
                          { return point.X == float(i + 1) && point.Y == float(i + 1); });
         }},
        {"points to float arrays", 285,
         FeedAndFire(
             0, [](size_t length) { return PA(PointRamp(length)); }, 0),
         [](CInst& component)
         {
             const CInst::FloatArray* x = component.R2L_GetFloatArray(1, 0);
             return Whole(x, [](size_t i, size_t, float value) { return value == float(i); }) &&
                    Whole(component.R2L_GetFloatArray(1, 1),
                          [](size_t i, size_t, float value) { return value == -float(i); },
                          {x->size(), x->size()});
         }},
        {"wave file slots", 364, FeedAndFire(0, LengthValue, 1),
         [](CInst& component)
         {
             const CInst::IntArray* rates = component.R2L_GetIntArray(1, 1);
             const auto empty = [](size_t, size_t, const auto& value) { return !value; };
             return Whole(rates, empty) &&
                    Whole(component.R2L_GetIntArray(1, 2), empty, {rates->size(), rates->size()}) &&
                    Whole(component.R2L_GetMemArray(1, 0), empty, {rates->size(), rates->size()});
         }},
        {"magnitude and phase", 1197, FeedAndFire(0, RampValue, 2),
         FloatsAre([](size_t i, size_t, float value) { return value == float(i + 1); })},
        {"sample and hold", 1053, FeedAndFire(0, RampValue, 1),
         FloatsAre([](size_t i, size_t, float value) { return value == float(i + 1); })},
        {"float array preset length", 409, FeedAndFire(1, LengthValue, 1),
         FloatsAre([](size_t, size_t, float value) { return value == 0.0f; })},
        {"memory minimum and maximum", 347, FeedAndFire(0, LengthValue, 0),
         [](CInst& component)
         {
             const auto ramp = [](size_t i, size_t, float value) { return value == float(i + 1); };
             const CInst::FloatArray* lowest = component.R2L_GetFloatArray(1, 0);
             return Whole(lowest, ramp) && Whole(component.R2L_GetFloatArray(1, 3), ramp,
                                                 {lowest->size(), lowest->size()});
         },
         [](ArrayBench& bench)
         {
             FeedMemRamp(bench, 0);
             bench.Feed(1, I(1));
         }},
        {"memory to memory array", 362, FeedAndFire(0, LengthValue, 0),
         [](CInst& component)
         {
             return Whole(component.R2L_GetMemArray(1, 0),
                          [](size_t i, size_t, const CMemBlock* wave)
                          {
                              return wave != nullptr && wave->GetSize() == 4 &&
                                     *static_cast<const float*>(wave->GetData()) == float(i + 1);
                          });
         },
         [](ArrayBench& bench)
         {
             FeedMemRamp(bench, 0);
             bench.Feed(1, I(1));
         }},
        {"memory to mip-map", 448, FeedAndFire(0, LengthValue, 0),
         [](CInst& component)
         {
             // One level of waves of four samples: none from the short ramp.
             const CInst::MemArray* views = component.R2L_GetMemArray(1, 0);
             return views == nullptr || Whole(views,
                                              [](size_t i, size_t, const CMemBlock* wave)
                                              {
                                                  return wave != nullptr && wave->GetSize() == 16 &&
                                                         *static_cast<const float*>(
                                                             wave->GetData()) == float(4 * i + 1);
                                              },
                                              {kLong / 4, kLong / 4});
         },
         [](ArrayBench& bench)
         {
             FeedMemRamp(bench, 0);
             bench.Feed(1, I(4));
             bench.Feed(3, F(1));
         }},
        {"wave array", 537, FeedAndFire(0, LengthValue, 1),
         [](CInst& component)
         {
             const auto empty = [](size_t, size_t, const auto& value) { return !value; };
             return Whole(component.R2L_GetMemArray(1, 0), empty) &&
                    Whole(component.R2L_GetIntArray(1, 1), empty);
         }},
        {"system fonts", 445, [](ArrayBench& bench, int round) { bench.Fire(0, 100 + round); },
         [](CInst& component)
         {
             static const size_t families = EnumerateFontFamilyNames().size();
             return Whole(component.R2L_GetStringArray(1, 0),
                          [](size_t, size_t, const std::string& family) { return !family.empty(); },
                          {families, families});
         }},
        {"drop files", 662,
         [](ArrayBench& bench, int round)
         {
             static const CInst::StringArray kDrops[] = {[]
                                                         {
                                                             CInst::StringArray paths;
                                                             for (size_t i = 0; i < kShort; ++i)
                                                                 paths.push_back(DroppedPath(i));
                                                             return paths;
                                                         }(),
                                                         []
                                                         {
                                                             CInst::StringArray paths;
                                                             for (size_t i = 0; i < kLong; ++i)
                                                                 paths.push_back(DroppedPath(i));
                                                             return paths;
                                                         }()};
             CMouseEventInfo event(kMouseDrop, {1, 2}, 1);
             event.m_files = kDrops[LengthOf(round) == kShort ? 0 : 1];
             bench.component->L2R_Mouse(100, event, 0);
         },
         [](CInst& component)
         {
             return Whole(component.R2L_GetStringArray(1, 0),
                          [](size_t i, size_t, const std::string& path)
                          { return path == DroppedPath(i); },
                          {kShort, kLongDrop});
         },
         [](ArrayBench& bench)
         {
             bench.Feed(1, A(0, 0, 10, 10));
             bench.Feed(2, S("wav"));
             bench.Feed(4, I(int32_t(kLongDrop)));
         }},
    };
    for (const Rebuild& rebuild : rebuilds)
    {
        SCOPED_TRACE(rebuild.name);
        ArrayBench bench(rebuild.typeId);
        if (rebuild.prepare)
            rebuild.prepare(bench);
        EXPECT_EQ(TornReads(
                      bench, [&](int round) { rebuild.change(bench, round); }, rebuild.read),
                  0);
        rebuild.change(bench, 1);
        EXPECT_TRUE(rebuild.read(*bench.component));
    }
}

TEST(ArraysAcrossThreads, AnotherThreadCopiesWholeElementsThatTheAudioThreadTakes)
{
    // The array get takes its element at a trigger of the audio thread (host MIDI) while
    // another thread (a timer, a panel) copies the element it holds.
    ArrayBench bench(CInstAllArrayGet::kTypeId);
    const std::string shortText = "abc";
    const std::string longText(kLong, 'x');
    bench.Feed(0, SA({shortText, longText}));
    ValueSource* index = bench.Feed(1, I(0));
    bench.Fire(2);
    std::atomic<int> torn{0};
    // Here the audio thread changes and this thread reads.
    ReadOnTheAudioThreadWhileAnotherChanges(
        [&](int)
        {
            const std::string text = bench.component->R2L_GetString(1, 0);
            torn += text == shortText || text == longText ? 0 : 1;
        },
        [&]()
        {
            index->value.i ^= 1;
            bench.Fire(2);
        });
    EXPECT_EQ(torn, 0);
}

TEST(ArraysAcrossThreads, TheAudioThreadReadsWholeFileListsWhileAnotherThreadSearches)
{
    // A folder of many files and a pattern matching one of them, searched in turn.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmorant-find-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    static constexpr size_t kFiles = 300;
    for (size_t i = 0; i < kFiles; ++i)
        std::ofstream(folder / ("take" + std::to_string(i) + ".wav")) << "x";
    // The search runs after the pass that asked, on this thread as the GUI thread, and the names
    // go in place in the next pass.
    ManualGuiLoop gui;
    ArrayBench bench(271);
    const auto read = [](CInst& component)
    {
        return Whole(component.R2L_GetStringArray(1, 0),
                     [](size_t, size_t, const std::string& name)
                     { return name.rfind("take", 0) == 0; },
                     {1, kFiles});
    };
    EXPECT_EQ(TornReads(
                  bench,
                  [&](int round)
                  {
                      bench.Feed(0,
                                 S((folder / (round % 2 == 0 ? "take7.wav" : "*.wav")).string()));
                      {
                          platform::GuiPassScope pass;
                          bench.Fire(1, 100 + round);
                      }
                      while (platform::GuiThread::Get().Pump() > 0)
                      {
                      }
                  },
                  read),
              0);
    EXPECT_TRUE(read(*bench.component));
    std::filesystem::remove_all(folder);
}

// Set on the thread that reads as the audio thread.
thread_local bool tReadsAsAudio = false;

// A float array source that answers the audio thread the long ramp and any other thread the
// short one, as a source another thread changes would, but without a change to wait for.
class ThreadRampSource : public ValueSource
{
public:
    explicit ThreadRampSource(CInstCustom* parent) : ValueSource(parent, RampValue(kShort)) {}
    FloatArray* R2L_GetFloatArray(int32_t, int) override
    {
        return tReadsAsAudio ? &m_long : &value.fa;
    }

private:
    FloatArray m_long = Ramp(kLong);
};

// A text source that answers the audio thread kLong bytes and any other thread kShort.
class ThreadTextSource : public ValueSource
{
public:
    explicit ThreadTextSource(CInstCustom* parent) : ValueSource(parent, S("")) {}
    std::string R2L_GetString(int32_t, int) override
    {
        return std::string(tReadsAsAudio ? kLong : kShort, 'x');
    }
};

struct RequestBuilt
{
    const char* name;
    int typeId;
    // Whether a second input adds 1 to each element.
    bool addsOne;
    bool (*element)(size_t i, size_t length, float value);
};

TEST(ArraysAcrossThreads, RequestsOfTwoThreadsNeverBuildOrReplaceEachOthersArrayResults)
{
    // These build their array in the request of each new pass: another thread's requests (a
    // timer's, a script's) meet the audio thread's, which reads its result through its block,
    // and that thread walks its own result after its request.
    const RequestBuilt components[] = {
        {"to decibels", 371, false,
         [](size_t i, size_t, float value)
         { return value == 20.0f * float(std::log10(double(i + 1))); }},
        {"sine", 651, false,
         [](size_t, size_t, float value) { return value >= -1.0f && value <= 1.0f; }},
        {"absolute value", 1166, false,
         [](size_t i, size_t, float value) { return value == float(i + 1); }},
        {"add", 1042, true, [](size_t i, size_t, float value) { return value == float(i + 2); }},
    };
    for (const RequestBuilt& component : components)
    {
        SCOPED_TRACE(component.name);
        ArrayBench bench(component.typeId);
        auto* source = new ThreadRampSource(bench.schematic.root);
        bench.schematic.root->m_content->AddComponent(source);
        LinkNotified(bench.schematic.root, source->GetOutput(0), bench.component->GetInput(0));
        if (component.addsOne)
            bench.Feed(1, F(1));
        std::atomic<int32_t> audioPass{1};
        // The other thread walks its result after its request.
        int tornHere = 0;
        EXPECT_EQ(TornReads(
                      bench,
                      [&](int round)
                      {
                          tornHere += Whole(bench.component->R2L_GetFloatArray(100000 + round, 0),
                                            component.element, {kShort, kShort})
                                          ? 0
                                          : 1;
                      },
                      [&](CInst& maths)
                      {
                          tReadsAsAudio = true;
                          return Whole(maths.R2L_GetFloatArray(++audioPass, 0), component.element,
                                       {kLong, kLong});
                      }),
                  0);
        EXPECT_EQ(tornHere, 0);
    }
}

// A string array source that answers the audio thread kLong elements and any other thread kShort.
class ThreadTextsSource : public ValueSource
{
public:
    explicit ThreadTextsSource(CInstCustom* parent) : ValueSource(parent, SA({})) {}
    StringArray* R2L_GetStringArray(int32_t, int) override
    {
        return tReadsAsAudio ? &m_long : &m_short;
    }

private:
    StringArray m_short = StringArray(kShort, "x");
    StringArray m_long = StringArray(kLong, "x");
};

struct StringArrayBuilt
{
    const char* name;
    int typeId;
    // Links the source the component splits to its input 0 and sets the others.
    void (*prepare)(ArrayBench& bench);
};

template <typename Source> void LinkSource(ArrayBench& bench)
{
    auto* source = new Source(bench.schematic.root);
    bench.schematic.root->m_content->AddComponent(source);
    LinkNotified(bench.schematic.root, source->GetOutput(0), bench.component->GetInput(0));
}

TEST(ArraysAcrossThreads, RequestsOfTwoThreadsNeverBuildOrReplaceEachOthersStringArrays)
{
    // These build their array in every request: each thread walks the array it was answered
    // after its request (the audio thread through its block) while the other asks again.
    const StringArrayBuilt components[] = {
        {"text to bytes", 438, LinkSource<ThreadTextSource>},
        {"text to parts", 572,
         [](ArrayBench& bench)
         {
             LinkSource<ThreadTextSource>(bench);
             bench.Feed(2, I(1));
         }},
        {"array split", 494,
         [](ArrayBench& bench)
         {
             LinkSource<ThreadTextsSource>(bench);
             bench.Feed(1, I(int32_t(kLong)));
         }},
    };
    const auto isX = [](size_t, size_t, const std::string& element) { return element == "x"; };
    for (const StringArrayBuilt& component : components)
    {
        SCOPED_TRACE(component.name);
        ArrayBench bench(component.typeId);
        component.prepare(bench);
        int tornHere = 0;
        EXPECT_EQ(TornReads(
                      bench,
                      [&](int round)
                      {
                          tornHere += Whole(bench.component->R2L_GetStringArray(100000 + round, 0),
                                            isX, {kShort, kShort})
                                          ? 0
                                          : 1;
                      },
                      [&](CInst& text)
                      {
                          tReadsAsAudio = true;
                          return Whole(text.R2L_GetStringArray(1, 0), isX, {kLong, kLong});
                      }),
                  0);
        EXPECT_EQ(tornHere, 0);
    }
}

// Where the reads of the test meet: an input whose links, or a wireless in whose outs, give a
// ramp from each of two sources.
struct Combining
{
    const char* name;
    // Links two sources to a new reader in the schematic and answers its read.
    std::function<CInst::FloatArray*(int32_t passId)> (*make)(WirelessSchematic& schematic);
};

ThreadRampSource* AddRamp(TestSchematic& schematic)
{
    auto* source = new ThreadRampSource(schematic.root);
    schematic.root->m_content->AddComponent(source);
    return source;
}

TEST(ArraysAcrossThreads, AnotherThreadWalksItsCombinedArrayWhileTheAudioThreadCombinesAgain)
{
    // Another thread (a timer, a script) walks the array its request was answered after the
    // request, while the audio thread combines the same sources for its own block.
    const Combining combinings[] = {
        {"an input with two links",
         [](WirelessSchematic& schematic) -> std::function<CInst::FloatArray*(int32_t)>
         {
             CInst* reader = CreateInstById(1166, schematic.root, {0, 0});
             schematic.root->m_content->AddComponent(reader);
             for (int link = 0; link < 2; ++link)
                 LinkNotified(schematic.root, AddRamp(schematic)->GetOutput(0),
                              reader->GetInput(0));
             return [reader](int32_t passId) { return reader->GetInput(0)->GetFloatArray(passId); };
         }},
        {"a wireless in fed by two outs",
         [](WirelessSchematic& schematic) -> std::function<CInst::FloatArray*(int32_t)>
         {
             std::vector<CInstWirelessOut*> outs;
             for (int feed = 0; feed < 2; ++feed)
             {
                 outs.push_back(schematic.AddOut(schematic.root, "v", kCtFloatArray));
                 schematic.Link(AddRamp(schematic), 0, outs.back(), 0);
             }
             CInstWirelessIn* in =
                 schematic.AddIn(schematic.Sub(schematic.root), "v", kCtFloatArray);
             for (CInstWirelessOut* out : outs)
                 out->UpdateLinks();
             return [in](int32_t passId) { return in->R2L_GetFloatArray(passId, 0); };
         }},
    };
    const auto twice = [](size_t i, size_t, float value) { return value == 2.0f * float(i + 1); };
    for (const Combining& combining : combinings)
    {
        SCOPED_TRACE(combining.name);
        WirelessSchematic schematic;
        const std::function<CInst::FloatArray*(int32_t)> read = combining.make(schematic);
        std::atomic<int> torn{0};
        ReadOnTheAudioThreadWhileAnotherChanges(
            [&](int round) {
                torn += Whole(read(100000 + round), twice, {kShort, kShort}) ? 0 : 1;
            },
            [&]()
            {
                tReadsAsAudio = true;
                torn += Whole(read(1), twice, {kLong, kLong}) ? 0 : 1;
            });
        EXPECT_EQ(torn, 0);
    }
}

} // namespace
