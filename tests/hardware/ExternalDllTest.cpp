// The external-DLL component with a user library built in the test tree: rows of every type
// through the library and back, the states of its first outputs, memory mode, unloading and
// script frames.

#include "hardware/InstExternalDll.h"

#include "engine/AudioEngineLock.h"
#include "engine/EngineSettings.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "registry/ConnectorTypes.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptFrame.h"
#include "script/classes/ScriptFrameBlock.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{

const std::string kLibrary = VELMORANT_EXTERNAL_DLL_FIXTURE;
constexpr int kRow = CInstExternalDll::kFirstRow;

struct Row
{
    int type;
    std::string name;
};

// The component's stored data as the editor saves it.
std::vector<uint8_t> StoredData(const std::string& path, const std::string& function,
                                const std::vector<Row>& rows,
                                const std::vector<uint8_t>& image = {})
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << path << function << int32_t(rows.size());
    for (const Row& row : rows)
        archive << int16_t(row.type) << row.name;
    archive << uint8_t(image.empty() ? 0 : 1);
    if (!image.empty())
    {
        archive << uint32_t(image.size());
        archive.Write(image.data(), image.size());
    }
    return file.Detach();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the timed events that reach its input.
class FrameSink : public RecordingInst
{
public:
    explicit FrameSink(CInstCustom* parent) : RecordingInst(parent, 1, 0, kCtValue) {}
    void T_Event(CTimedEventBase* event, int) override
    {
        if (event->GetKind() == kTimedEventValue)
            frames.push_back(static_cast<CTimedEventValue*>(event)->m_value);
    }
    std::vector<ScriptValue> frames;
};

// Answers a bitmap.
class BitmapSource : public RecordingInst
{
public:
    explicit BitmapSource(CInstCustom* parent) : RecordingInst(parent, 0, 1, kCtBitmap) {}
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return bitmap; }
    platform::Bitmap* bitmap = nullptr;
};

// A frame as the audio side sends it: its samples in a pooled block.
void DeliverFrame(CInstExternalDll* dll, const std::vector<float>& samples)
{
    CFrameBlockRef block = TakeFrameBlock();
    ASSERT_TRUE(block);
    block->count = int32_t(samples.size());
    std::copy(samples.begin(), samples.end(), block->samples);
    auto* event = new (std::nothrow) CTimedEventFrame(std::move(block));
    ASSERT_NE(event, nullptr);
    dll->T_Event(event, kRow);
    delete event;
}

std::vector<float> SlotSamples(uintptr_t slot)
{
    if (slot == 0)
        return {};
    int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const void*>(slot), 4);
    const auto* samples = reinterpret_cast<const float*>(slot + 4);
    return std::vector<float>(samples, samples + count);
}

// Counts the events that reach the interpreter while it lives; none of them runs.
class InterpreterCalls
{
public:
    InterpreterCalls()
        : m_previous(
              CRubyInterpreter::Instance().SetEventRunner([this](CRubyThreadEvent&) { ++count; }))
    {
    }
    ~InterpreterCalls() { CRubyInterpreter::Instance().SetEventRunner(m_previous); }
    int count = 0;

private:
    CRubyInterpreter::EventRunner m_previous;
};

int CountTriggers(const RecordingInst* watcher, int index)
{
    int count = 0;
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        count += delivery.index == index;
    return count;
}

class ExternalDllTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    // A component loaded with the rows, its path and function applied as links would.
    CInstExternalDll* Make(const std::string& path, const std::string& function,
                           const std::vector<Row>& rows)
    {
        auto* dll = Add<CInstExternalDll>();
        LoadData(dll, StoredData(path, function, rows), 170);
        pathSource = Source(dll, CInstExternalDll::kPathInput, kCtString);
        functionSource = Source(dll, CInstExternalDll::kFunctionInput, kCtString);
        pathSource->stringValue = path;
        functionSource->stringValue = function;
        Apply(dll, CInstExternalDll::kPathInput);
        Apply(dll, CInstExternalDll::kFunctionInput);
        return dll;
    }
    // A component on a copy of the test library in the folder ("libcopy.so"), its memory mode
    // set as a link would.
    CInstExternalDll* MakeOnCopy(const TempFolder& temp, const std::string& function,
                                 const std::vector<Row>& rows, bool inMemory)
    {
        const std::string copy = temp / "libcopy.so";
        std::filesystem::copy_file(kLibrary, copy);
        auto* dll = Make(copy, function, rows);
        Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean)->boolValue = inMemory;
        Apply(dll, CInstExternalDll::kMemoryInput);
        return dll;
    }
    // A component counting its calls on a copy of the test library at the path, its path and
    // function on their inputs, not yet triggered.
    CInstExternalDll* MakeCountingOnCopyUntriggered(const std::string& copy)
    {
        std::filesystem::copy_file(kLibrary, copy);
        auto* dll = Add<CInstExternalDll>();
        LoadData(dll, StoredData(copy, "CountCalls", {{kCtInt, "calls"}}), 170);
        Source(dll, CInstExternalDll::kPathInput, kCtString)->stringValue = copy;
        Source(dll, CInstExternalDll::kFunctionInput, kCtString)->stringValue = "CountCalls";
        return dll;
    }
    // The library's inputs as the GUI thread triggers them, under the GUI lock; the others on
    // the test's thread. Then what they asked for after the pass (a library's load) and its
    // later pass.
    void Apply(CInstExternalDll* dll, int input)
    {
        {
            std::unique_lock gui(platform::GuiThread::Get().GetGuiMutex(), std::defer_lock);
            if (input <= CInstExternalDll::kUnloadInput)
                gui.lock();
            dll->GetInput(input)->L2R_TriggerId(++pass);
        }
        PumpGuiUntilIdle();
    }
    // A trigger on the audio thread, inside a block.
    void ApplyOnAudioThread(CInstExternalDll* dll, int input)
    {
        platform::AudioThreadScope audio;
        AudioEngineGuard block;
        dll->GetInput(input)->L2R_TriggerId(++pass);
    }
    // The GUI thread's pass over the events the clock has passed.
    void GuiPass()
    {
        schematic.synth.m_scheduler->PassBlock(64);
        schematic.synth.m_scheduler->RunDueGuiEvents();
        PumpGuiUntilIdle();
    }
    // A sink for the frames of the first row.
    FrameSink* AddFrameSink(CInstExternalDll* dll)
    {
        auto* sink = new FrameSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
        schematic.Link(dll, kRow, sink, 0);
        return sink;
    }
    void Run(CInstExternalDll* dll) { Apply(dll, CInstExternalDll::kRunInput); }

    RecordingInst* pathSource = nullptr;
    RecordingInst* functionSource = nullptr;
    int32_t pass = 1000;
};

TEST_F(ExternalDllTest, RowsOfEveryTypeRoundTripThroughTheLibrary)
{
    auto* dll = Make(kLibrary, "EchoRows",
                     {{kCtFloat, "f"},
                      {kCtInt, "i"},
                      {kCtBoolean, "b"},
                      {kCtString, "s"},
                      {kCtString, "empty"},
                      {kCtFloatArray, "fa"},
                      {kCtIntArray, "ia"},
                      {kCtStringArray, "sa"},
                      {kCtBitmap, "bmp"}});
    ASSERT_EQ(dll->GetRowCount(), 9);
    EXPECT_EQ(dll->GetInput(kRow + 3)->GetName(), "s");
    EXPECT_EQ(dll->GetOutput(kRow + 8)->GetType(), kCtBitmap);
    EXPECT_TRUE(dll->IsDllLoaded());
    EXPECT_TRUE(dll->IsFunctionFound());

    RecordingInst* sources[8];
    const int types[8] = {kCtFloat,  kCtInt,        kCtBoolean,  kCtString,
                          kCtString, kCtFloatArray, kCtIntArray, kCtStringArray};
    for (int r = 0; r < 8; ++r)
        sources[r] = Source(dll, kRow + r, types[r]);
    auto* bitmapSource = new BitmapSource(schematic.root);
    schematic.root->m_content->AddComponent(bitmapSource);
    schematic.Link(bitmapSource, 0, dll, kRow + 8);
    sources[0]->floatValue = -2.5f;
    sources[1]->intValue = -7;
    sources[2]->boolValue = true;
    sources[3]->stringValue = "text";
    sources[4]->stringValue = "";
    sources[5]->floatArray = {1.5f, -3.0f};
    sources[6]->intArray = {4, 5, 6};
    sources[7]->stringArray = {"a", "", "ccc"};
    platform::Bitmap picture(2, 1, platform::kPixelFormat32bppArgb);
    picture.SetPixel(0, 0, 0x80112233u);
    picture.SetPixel(1, 0, 0xFF445566u);
    bitmapSource->bitmap = &picture;
    for (int r = 0; r < 9; ++r)
        Apply(dll, kRow + r);
    EXPECT_EQ(dll->GetInputSlot(4), 0u); // an empty text is slot 0

    RecordingInst* watcher = Watch(dll);
    Run(dll);
    // Every row output fires once, with one pass id.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14}));
    const int32_t p = ++pass;
    EXPECT_EQ(dll->R2L_GetFloat(p, kRow + 0), -2.5f);
    EXPECT_EQ(dll->R2L_GetInt(p, kRow + 1), -7);
    EXPECT_TRUE(dll->R2L_GetBoolean(p, kRow + 2));
    EXPECT_EQ(dll->R2L_GetString(p, kRow + 3), "text");
    EXPECT_EQ(dll->R2L_GetString(p, kRow + 4), "");
    EXPECT_EQ(*dll->R2L_GetFloatArray(p, kRow + 5), (std::vector<float>{1.5f, -3.0f}));
    EXPECT_EQ(*dll->R2L_GetIntArray(p, kRow + 6), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(*dll->R2L_GetStringArray(p, kRow + 7), (std::vector<std::string>{"a", "", "ccc"}));
    platform::Bitmap* back = dll->R2L_GetBitmap(p, kRow + 8);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPixels(), picture.GetPixels());

    // Empty arrays are slot 0 and come back empty.
    sources[5]->floatArray.clear();
    Apply(dll, kRow + 5);
    EXPECT_EQ(dll->GetInputSlot(5), 0u);
    Run(dll);
    EXPECT_TRUE(dll->R2L_GetFloatArray(++pass, kRow + 5)->empty());
}

// A Float row asked for as an integer is truncated as the processor does it: a value that is
// no number or lies outside the 32-bit range gives the most negative integer.
TEST_F(ExternalDllTest, FloatRowsAskedForAsIntegersStayInRange)
{
    auto* dll = Make(kLibrary, "EchoRows", {{kCtFloat, "f"}});
    RecordingInst* source = Source(dll, kRow, kCtFloat);
    const std::pair<float, int32_t> cases[] = {
        {-2.75f, -2}, {std::nanf(""), INT32_MIN}, {1e30f, INT32_MIN}, {-INFINITY, INT32_MIN}};
    for (auto [value, read] : cases)
    {
        source->floatValue = value;
        Apply(dll, kRow);
        Run(dll);
        EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), read) << value;
    }
}

// A row's array is built anew for each pass id a request carries: the requests of one thread
// (the audio thread's, a timer's, a script's) never free the array that another thread reads
// after its request.
TEST_F(ExternalDllTest, RequestsOfTwoThreadsLeaveEachOthersArraysWhole)
{
    auto* dll = Make(kLibrary, "EchoRows", {{kCtFloatArray, "fa"}});
    RecordingInst* source = Source(dll, kRow, kCtFloatArray);
    constexpr size_t kLength = 2000;
    for (size_t i = 0; i < kLength; ++i)
        source->floatArray.push_back(float(i));
    Apply(dll, kRow);
    Run(dll);
    const auto whole = [](const CInst::FloatArray* values)
    {
        bool whole = values != nullptr && values->size() == kLength;
        for (size_t i = 0; whole && i < kLength; ++i)
            whole = (*values)[i] == float(i);
        return whole;
    };
    std::atomic<bool> audioDone{false};
    int torn = 0;
    std::thread audio(
        [&]()
        {
            for (int32_t block = 1; block <= 2000; ++block)
            {
                AudioEngineGuard lock;
                torn += whole(dll->R2L_GetFloatArray(block, kRow)) ? 0 : 1;
            }
            audioDone = true;
        });
    int tornHere = 0;
    for (int32_t request = 0; !audioDone; ++request)
        tornHere += whole(dll->R2L_GetFloatArray(100000 + request, kRow)) ? 0 : 1;
    audio.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(tornHere, 0);
}

TEST_F(ExternalDllTest, BitmapsOfOneToFourBytesAPixel)
{
    auto* dll = Make(kLibrary, "MakeBitmaps",
                     {{kCtBitmap, "1"}, {kCtBitmap, "2"}, {kCtBitmap, "3"}, {kCtBitmap, "4"}});
    Run(dll);
    struct Case
    {
        int row;
        uint32_t first, second;
    } cases[] = {
        {0, 0xFF404040u, 0xFF808080u}, // grey levels
        {1, 0xFFFF0000u, 0xFF0000FFu}, // RGB555
        {2, 0xFF302010u, 0xFF605040u}, // B, G, R
        {3, 0x80302010u, 0xFF030201u}, // B, G, R, A
    };
    const int32_t p = ++pass;
    for (const Case& c : cases)
    {
        platform::Bitmap* bitmap = dll->R2L_GetBitmap(p, kRow + c.row);
        ASSERT_NE(bitmap, nullptr) << c.row;
        EXPECT_EQ(bitmap->GetWidth(), 2);
        EXPECT_EQ(bitmap->GetHeight(), 1);
        EXPECT_EQ(bitmap->GetPixel(0, 0), c.first) << c.row;
        EXPECT_EQ(bitmap->GetPixel(1, 0), c.second) << c.row;
    }
    // One pass, one bitmap; the next pass builds it anew.
    EXPECT_EQ(dll->R2L_GetBitmap(p, kRow + 2), dll->R2L_GetBitmap(p, kRow + 2));
    EXPECT_NE(dll->R2L_GetBitmap(++pass, kRow + 2), nullptr);
}

TEST_F(ExternalDllTest, BitmapsOfOtherPixelSizesAreNone)
{
    auto* dll = Make(kLibrary, "MakeOddBitmaps", {{kCtBitmap, "0"}, {kCtBitmap, "5"}});
    Run(dll);
    const int32_t p = ++pass;
    EXPECT_EQ(dll->R2L_GetBitmap(p, kRow), nullptr);
    EXPECT_EQ(dll->R2L_GetBitmap(p, kRow + 1), nullptr);
}

TEST_F(ExternalDllTest, ANewPathInMemoryModeLetsGoOfWhatTheOldLibraryReturned)
{
    TempFolder temp;
    auto* dll = MakeOnCopy(temp, "MakeBitmaps", {{kCtBitmap, "1"}}, true);
    ASSERT_TRUE(dll->IsInMemoryMode());
    Run(dll);
    ASSERT_NE(dll->R2L_GetBitmap(++pass, kRow), nullptr);
    // The bitmap lay in the library's memory, which the new path unloads.
    pathSource->stringValue = temp / "missing.so";
    Apply(dll, CInstExternalDll::kPathInput);
    EXPECT_EQ(dll->R2L_GetBitmap(++pass, kRow), nullptr);
}

// An unload takes the library out of reach in its pass, from the engine's cache, or in memory
// mode from the component; the library is unloaded (and its image freed) after the pass, with
// the audio mutex free.
TEST_F(ExternalDllTest, AnUnloadFreesTheLibraryAfterThePassInEitherMode)
{
    for (const bool inMemory : {false, true})
    {
        TempFolder temp;
        const std::string copy = temp / "libcopy.so";
        auto* dll = MakeOnCopy(temp, "CountCalls", {{kCtInt, "calls"}}, inMemory);
        ASSERT_EQ(dll->IsInMemoryMode(), inMemory);
        ASSERT_EQ(dll->GetImage().empty(), !inMemory);
        if (!inMemory)
        {
            ASSERT_TRUE(schematic.synth.m_settings->IsDllLoaded(copy));
        }
        ScopedSlowStepProbe probe;
        {
            platform::GuiPassScope inPass;
            dll->GetInput(CInstExternalDll::kUnloadInput)->L2R_TriggerId(++pass);
        }
        EXPECT_TRUE(dll->GetImage().empty()) << inMemory;
        if (!inMemory)
        {
            EXPECT_FALSE(schematic.synth.m_settings->IsDllLoaded(copy));
        }
        EXPECT_TRUE(probe.Steps("free").empty()) << inMemory;
        PumpGuiUntilIdle();
        EXPECT_TRUE(probe.RanOutsideTheMutex("free")) << inMemory;
    }
}

// A library that is not loaded yet, and in memory mode the file's image, is loaded outside
// every pass with the audio mutex free; the function is found in a later pass, and a run asked
// for meanwhile calls it there.
TEST_F(ExternalDllTest, ALibraryLoadsOutsideEveryPassAndARunMeanwhileCallsItAfterwards)
{
    TempFolder temp;
    const std::string copy = temp / "libcopy.so";
    auto* dll = MakeCountingOnCopyUntriggered(copy);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope inPass;
        for (int input : {CInstExternalDll::kPathInput, CInstExternalDll::kFunctionInput,
                          CInstExternalDll::kRunInput})
            dll->GetInput(input)->L2R_TriggerId(++pass);
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_FALSE(schematic.synth.m_settings->IsDllLoaded(copy));
    EXPECT_FALSE(dll->IsFunctionFound());
    EXPECT_EQ(dll->GetOutputSlot(0), 0u);
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("library load"));
    EXPECT_FALSE(dll->IsFunctionFound());
    PumpGuiUntilIdle();
    EXPECT_TRUE(schematic.synth.m_settings->IsDllLoaded(copy));
    EXPECT_TRUE(dll->IsFunctionFound());
    EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), 1);

    Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean)->boolValue = true;
    {
        platform::GuiPassScope inPass;
        dll->GetInput(CInstExternalDll::kMemoryInput)->L2R_TriggerId(++pass);
    }
    EXPECT_TRUE(dll->GetImage().empty());
    PumpGuiUntilIdle();
    EXPECT_TRUE(probe.RanOutsideTheMutex("library load"));
    EXPECT_EQ(probe.Steps("library load").size(), 2u);
    EXPECT_EQ(dll->GetImage(), ReadFile(copy));
    EXPECT_TRUE(dll->IsInMemoryMode());
    EXPECT_TRUE(dll->IsFunctionFound());
}

// A run that comes after the load has begun, before its result is in place: in either mode it
// waits for that load, which runs once, and calls the function when the library is in place.
TEST_F(ExternalDllTest, ARunWhileTheLoadIsUnderWayWaitsForItInEitherMode)
{
    for (const bool inMemory : {false, true})
    {
        TempFolder temp;
        auto* dll = MakeCountingOnCopyUntriggered(temp / "libcopy.so");
        Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean)->boolValue = inMemory;
        ScopedSlowStepProbe probe;
        {
            platform::GuiPassScope inPass;
            for (int input : {CInstExternalDll::kPathInput, CInstExternalDll::kFunctionInput,
                              CInstExternalDll::kMemoryInput})
                dll->GetInput(input)->L2R_TriggerId(++pass);
        }
        // The load runs; its result waits for a later pass.
        platform::GuiThread::Get().Pump();
        ASSERT_EQ(probe.Steps("library load").size(), 1u) << inMemory;
        {
            platform::GuiPassScope inPass;
            dll->GetInput(CInstExternalDll::kRunInput)->L2R_TriggerId(++pass);
        }
        PumpGuiUntilIdle();
        EXPECT_EQ(probe.Steps("library load").size(), 1u) << inMemory;
        EXPECT_EQ(dll->IsInMemoryMode(), inMemory);
        EXPECT_TRUE(dll->IsFunctionFound()) << inMemory;
        EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), 1) << inMemory;
    }
}

TEST_F(ExternalDllTest, RenamingTheFunctionTurnsOutputOneFalseAtOnce)
{
    auto* dll = Make(kLibrary, "EchoRows", {{kCtInt, "i"}});
    ASSERT_TRUE(dll->IsFunctionFound());
    RecordingInst* watcher = Watch(dll);
    functionSource->stringValue = "NotExported";
    Apply(dll, CInstExternalDll::kFunctionInput);
    EXPECT_FALSE(dll->IsFunctionFound());
    EXPECT_FALSE(dll->R2L_GetBoolean(++pass, CInstExternalDll::kFunctionOutput));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{CInstExternalDll::kFunctionOutput});
    // A library that is not there: neither output holds.
    pathSource->stringValue = "/nowhere/libmissing.so";
    Apply(dll, CInstExternalDll::kPathInput);
    EXPECT_FALSE(dll->IsDllLoaded());
}

TEST_F(ExternalDllTest, ARunWithoutAFunctionTouchesNoSlot)
{
    auto* dll = Make(kLibrary, "EchoRows", {{kCtString, "s"}, {kCtInt, "i"}});
    Source(dll, kRow, kCtString)->stringValue = "kept";
    Source(dll, kRow + 1, kCtInt)->intValue = 9;
    Apply(dll, kRow);
    Apply(dll, kRow + 1);
    Run(dll);
    const uintptr_t in0 = dll->GetInputSlot(0), out0 = dll->GetOutputSlot(0);
    const uintptr_t out1 = dll->GetOutputSlot(1);
    functionSource->stringValue = "NotExported";
    Apply(dll, CInstExternalDll::kFunctionInput);
    RecordingInst* watcher = Watch(dll);
    Run(dll);
    EXPECT_EQ(dll->GetInputSlot(0), in0);
    EXPECT_EQ(dll->GetOutputSlot(0), out0);
    EXPECT_EQ(dll->GetOutputSlot(1), out1);
    // Only the row outputs fire, with the values of the call before.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{kRow, kRow + 1}));
    EXPECT_EQ(dll->R2L_GetInt(++pass, kRow + 1), 9);
}

TEST_F(ExternalDllTest, MemoryModeStoresTheImageAndRunsWithoutTheFile)
{
    TempFolder temp;
    const std::string copy = temp / "libcopy.so";
    std::filesystem::copy_file(kLibrary, copy);
    auto* dll = Make(copy, "CountCalls", {{kCtInt, "calls"}});
    Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean)->boolValue = true;
    RecordingInst* watcher = Watch(dll);
    Apply(dll, CInstExternalDll::kMemoryInput);
    EXPECT_TRUE(dll->IsInMemoryMode());
    EXPECT_TRUE(dll->R2L_GetBoolean(++pass, CInstExternalDll::kMemoryOutput));
    EXPECT_EQ(dll->GetImage(), ReadFile(copy));
    // The unload that a change of mode begins with, then the input's own.
    EXPECT_EQ(CountTriggers(watcher, CInstExternalDll::kMemoryOutput), 2);
    const std::vector<uint8_t> saved = SaveData(dll);

    // Loaded elsewhere with the file gone: the stored image serves.
    std::filesystem::remove(copy);
    auto* loaded = Add<CInstExternalDll>();
    LoadData(loaded, saved, 170);
    EXPECT_TRUE(loaded->IsInMemoryMode());
    EXPECT_TRUE(loaded->IsDllLoaded());
    EXPECT_TRUE(loaded->IsFunctionFound());
    loaded->UpdateOutputs(); // leaves the image alone
    EXPECT_EQ(loaded->GetImage(), dll->GetImage());
    loaded->GetInput(CInstExternalDll::kRunInput)->L2R_TriggerId(++pass);
    loaded->GetInput(CInstExternalDll::kRunInput)->L2R_TriggerId(++pass);
    EXPECT_EQ(loaded->R2L_GetInt(++pass, kRow), 2); // a copy of its own, counting from 0
    EXPECT_EQ(SaveData(loaded), saved);

    // Before format version 135 no memory mode is stored.
    auto* old = Add<CInstExternalDll>();
    LoadData(old, StoredData(kLibrary, "CountCalls", {{kCtInt, "calls"}}), 134);
    EXPECT_FALSE(old->IsInMemoryMode());
}

TEST_F(ExternalDllTest, AnImageThatFailsToLoadLeavesMemoryMode)
{
    TempFolder temp;
    const std::string foreign = temp / "old.dll";
    {
        std::ofstream out(foreign, std::ios::binary);
        out << "MZ" << std::string(200, '\0');
    }
    auto* dll = Make(foreign, "Run", {});
    Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean)->boolValue = true;
    RecordingInst* watcher = Watch(dll);
    Apply(dll, CInstExternalDll::kMemoryInput);
    EXPECT_FALSE(dll->IsInMemoryMode());
    EXPECT_TRUE(dll->GetImage().empty());
    EXPECT_FALSE(dll->R2L_GetBoolean(++pass, CInstExternalDll::kMemoryOutput));
    // The unload, the failure, then the input's own.
    EXPECT_EQ(CountTriggers(watcher, CInstExternalDll::kMemoryOutput), 3);
}

TEST_F(ExternalDllTest, StoredDataIsCheckedAgainstTheStream)
{
    auto* dll = Add<CInstExternalDll>();
    std::vector<uint8_t> data = StoredData(kLibrary, "f", {}, {1, 2, 3, 4});
    data.resize(data.size() - 2); // the image is cut short
    try
    {
        LoadData(dll, data, 170);
        ADD_FAILURE() << "loaded";
    }
    catch (const platform::ArchiveException& error)
    {
        EXPECT_STREQ(error.what(), platform::kFileCorrupted);
    }
    std::vector<uint8_t> rows = StoredData(kLibrary, "f", {{99, "bad"}});
    EXPECT_THROW(LoadData(Add<CInstExternalDll>(), rows, 170), platform::ArchiveException);
}

TEST_F(ExternalDllTest, UnloadingResetsTheComponentsOfTheSamePath)
{
    auto* first = Make(kLibrary, "CountCalls", {{kCtInt, "calls"}});
    auto* sibling = Make(kLibrary, "CountCalls", {{kCtInt, "calls"}});
    TempFolder temp;
    const std::string other = temp / "libother.so";
    std::filesystem::copy_file(kLibrary, other);
    auto* stranger = Make(other, "CountCalls", {{kCtInt, "calls"}});
    Run(first);
    Run(sibling);
    Run(stranger);
    ASSERT_NE(sibling->GetOutputSlot(0), 0u);
    RecordingInst* siblingWatch = Watch(sibling);
    RecordingInst* strangerWatch = Watch(stranger);
    EXPECT_TRUE(schematic.synth.m_settings->IsDllLoaded(kLibrary));
    Apply(first, CInstExternalDll::kUnloadInput);
    EXPECT_FALSE(schematic.synth.m_settings->IsDllLoaded(kLibrary));
    EXPECT_FALSE(first->IsDllLoaded());
    EXPECT_EQ(sibling->GetOutputSlot(0), 0u);
    EXPECT_EQ(TriggeredInputs(siblingWatch), (std::vector<int>{CInstExternalDll::kLoadedOutput,
                                                               CInstExternalDll::kFunctionOutput}));
    EXPECT_TRUE(strangerWatch->triggers.empty());
    EXPECT_NE(stranger->GetOutputSlot(0), 0u);
}

TEST_F(ExternalDllTest, UnloadingResetsTheComponentsOfThePathInOtherModules)
{
    auto* first = Make(kLibrary, "CountCalls", {{kCtInt, "calls"}});
    CInstCustom* module = schematic.AddModule(schematic.AddModule());
    auto* inner = new CInstExternalDll(module, {0, 0});
    module->m_content->AddComponent(inner);
    LoadData(inner, StoredData(kLibrary, "CountCalls", {{kCtInt, "calls"}}), 170);
    RecordingInst* innerPath = schematic.Add(0, 1, kCtString, module);
    RecordingInst* innerFunction = schematic.Add(0, 1, kCtString, module);
    innerPath->stringValue = kLibrary;
    innerFunction->stringValue = "CountCalls";
    schematic.Link(innerPath, 0, inner, CInstExternalDll::kPathInput);
    schematic.Link(innerFunction, 0, inner, CInstExternalDll::kFunctionInput);
    Apply(inner, CInstExternalDll::kPathInput);
    Apply(inner, CInstExternalDll::kFunctionInput);
    Run(first);
    Run(inner);
    ASSERT_NE(inner->GetOutputSlot(0), 0u);
    Apply(first, CInstExternalDll::kUnloadInput);
    EXPECT_EQ(inner->GetOutputSlot(0), 0u);
}

TEST_F(ExternalDllTest, ATriggerThatKeepsMemoryModeKeepsTheHeldImage)
{
    TempFolder temp;
    const std::string copy = temp / "libcopy.so";
    std::filesystem::copy_file(kLibrary, copy);
    auto* dll = Make(copy, "CountCalls", {{kCtInt, "calls"}});
    RecordingInst* memory = Source(dll, CInstExternalDll::kMemoryInput, kCtBoolean);
    memory->boolValue = true;
    Apply(dll, CInstExternalDll::kMemoryInput);
    ASSERT_TRUE(dll->IsInMemoryMode());
    const std::vector<uint8_t> image = dll->GetImage();
    Run(dll);
    Run(dll);
    ASSERT_EQ(dll->R2L_GetInt(++pass, kRow), 2);

    // The file is gone: the held image stays, and so does the library's state.
    std::filesystem::remove(copy);
    RecordingInst* watcher = Watch(dll);
    Apply(dll, CInstExternalDll::kMemoryInput);
    EXPECT_TRUE(dll->IsInMemoryMode());
    EXPECT_TRUE(dll->IsDllLoaded());
    EXPECT_EQ(dll->GetImage(), image);
    EXPECT_TRUE(watcher->triggers.empty());
    Run(dll);
    EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), 3);
}

TEST_F(ExternalDllTest, OnTheAudioThreadANewPathLoadsNothingUntilTheGuiThreadTakesIt)
{
    TempFolder temp;
    const std::string first = temp / "libfirst.so";
    const std::string copy = temp / "libcopy.so";
    std::filesystem::copy_file(kLibrary, first);
    std::filesystem::copy_file(kLibrary, copy);
    auto* dll = Make(first, "CountCalls", {{kCtInt, "calls"}});
    CEngineSettings& settings = *schematic.synth.m_settings;
    const size_t queued = schematic.synth.m_scheduler->GetGuiQueueSize();
    pathSource->stringValue = copy;
    functionSource->stringValue = "EchoRows";
    ApplyOnAudioThread(dll, CInstExternalDll::kPathInput);
    ApplyOnAudioThread(dll, CInstExternalDll::kFunctionInput);
    // One event carries both; the runs of the block go on with the library bound before.
    EXPECT_EQ(schematic.synth.m_scheduler->GetGuiQueueSize(), queued + 1);
    ApplyOnAudioThread(dll, CInstExternalDll::kRunInput);
    EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), 1);
    EXPECT_FALSE(settings.IsDllLoaded(copy));

    GuiPass();
    EXPECT_TRUE(settings.IsDllLoaded(copy));
    EXPECT_TRUE(dll->IsFunctionFound());
    // The answer is kept: the audio thread's run calls the new library's function.
    Source(dll, kRow, kCtInt)->intValue = 41;
    Apply(dll, kRow);
    ApplyOnAudioThread(dll, CInstExternalDll::kRunInput);
    EXPECT_EQ(dll->R2L_GetInt(++pass, kRow), 41);
}

TEST_F(ExternalDllTest, OnTheAudioThreadARunAfterAnUnloadGoesToTheGuiThreadToLoadTheLibrary)
{
    auto* dll = Make(kLibrary, "CountCalls", {{kCtInt, "calls"}});
    CEngineSettings& settings = *schematic.synth.m_settings;
    Run(dll);
    Apply(dll, CInstExternalDll::kUnloadInput);
    ASSERT_FALSE(settings.IsDllLoaded(kLibrary));
    ASSERT_EQ(dll->GetOutputSlot(0), 0u);
    const size_t queued = schematic.synth.m_scheduler->GetGuiQueueSize();

    ApplyOnAudioThread(dll, CInstExternalDll::kRunInput);
    EXPECT_FALSE(settings.IsDllLoaded(kLibrary));
    EXPECT_EQ(dll->GetOutputSlot(0), 0u);
    EXPECT_EQ(schematic.synth.m_scheduler->GetGuiQueueSize(), queued + 1);

    GuiPass();
    EXPECT_TRUE(settings.IsDllLoaded(kLibrary));
    EXPECT_NE(dll->GetOutputSlot(0), 0u);
    EXPECT_TRUE(dll->IsDllLoaded());
    EXPECT_TRUE(dll->IsFunctionFound());
}

TEST_F(ExternalDllTest, AValueRowReachesItsOutputOnlyThroughTheScriptInput)
{
    StartScriptInterpreter();
    auto* dll = Make(kLibrary, "DoubleFrame", {{kCtValue, "frame"}});
    FrameSink* sink = AddFrameSink(dll);

    // A frame of three samples from a script.
    ScriptValue incoming = kScriptNil;
    ASSERT_TRUE(CRubyInterpreter::Instance().CreateGlobalValue(&incoming, GlobalValueKind::Frame));
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            CScriptFrameData* frame = GetScriptFrame(incoming);
            ResizeScriptFrame(*frame, 3);
            frame->samples[0] = 1.0f;
            frame->samples[1] = -2.0f;
            frame->samples[2] = 0.5f;
        }));
    CTimedEventValue event(nullptr);
    event.m_value = incoming;
    dll->T_Event(&event, kRow);
    ASSERT_NE(dll->GetInputSlot(0), 0u);
    EXPECT_EQ(dll->GetInputSlot(0), dll->GetOutputSlot(0)); // one block in both slots

    Run(dll);
    schematic.synth.m_scheduler->RunIdle();
    EXPECT_TRUE(sink->frames.empty());

    CTimedEventBase run(dll, 0.0);
    dll->T_Event(&run, CInstExternalDll::kScriptRunInput);
    schematic.synth.m_scheduler->RunIdle();
    ASSERT_EQ(sink->frames.size(), 1u);
    const CScriptFrameData* out = GetScriptFrame(sink->frames[0]);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->count, 3);
    // Run twice: the library doubled the samples each time, in place.
    EXPECT_EQ(out->samples[0], 4.0f);
    EXPECT_EQ(out->samples[1], -8.0f);
    EXPECT_EQ(out->samples[2], 2.0f);
    CRubyInterpreter::Instance().FreeGlobalValue(&incoming);
}

TEST_F(ExternalDllTest, OnTheAudioThreadAFrameOfANewSizeGoesThroughTheGuiThread)
{
    StartScriptInterpreter();
    auto* dll = Make(kLibrary, "DoubleFrame", {{kCtValue, "frame"}});
    FrameSink* sink = AddFrameSink(dll);
    CTimedEventScheduler& scheduler = *schematic.synth.m_scheduler;
    // The GUI pass runs what the clock has passed.
    auto guiPass = [&]
    {
        scheduler.PassBlock(64);
        scheduler.RunDueGuiEvents();
    };

    // The first frame needs the script (a frame to make, a size to take): the audio thread
    // leaves that to the GUI thread.
    const size_t queued = scheduler.GetGuiQueueSize();
    {
        InterpreterCalls calls;
        platform::AudioThreadScope audio;
        DeliverFrame(dll, {1.0f, -2.0f, 0.5f});
        EXPECT_EQ(calls.count, 0);
    }
    EXPECT_EQ(dll->GetInputSlot(0), 0u);
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued + 1);
    guiPass();
    EXPECT_EQ(SlotSamples(dll->GetInputSlot(0)), (std::vector<float>{1.0f, -2.0f, 0.5f}));
    const uintptr_t block = dll->GetInputSlot(0);

    // A frame of the same size is copied in place there and then.
    {
        InterpreterCalls calls;
        platform::AudioThreadScope audio;
        DeliverFrame(dll, {4.0f, 5.0f, 6.0f});
        EXPECT_EQ(calls.count, 0);
    }
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued);
    EXPECT_EQ(dll->GetInputSlot(0), block);
    EXPECT_EQ(dll->GetOutputSlot(0), block);
    EXPECT_EQ(SlotSamples(block), (std::vector<float>{4.0f, 5.0f, 6.0f}));

    // A new size goes over again, and arrives whole.
    {
        platform::AudioThreadScope audio;
        DeliverFrame(dll, {7.0f, 8.0f});
    }
    EXPECT_EQ(SlotSamples(dll->GetInputSlot(0)), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    guiPass();
    EXPECT_EQ(SlotSamples(dll->GetInputSlot(0)), (std::vector<float>{7.0f, 8.0f}));

    CTimedEventBase run(dll, 0.0);
    dll->T_Event(&run, CInstExternalDll::kScriptRunInput);
    scheduler.RunIdle();
    ASSERT_EQ(sink->frames.size(), 1u);
    const CScriptFrameData* out = GetScriptFrame(sink->frames[0]);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->count, 2);
    EXPECT_EQ(out->samples[0], 14.0f);
    EXPECT_EQ(out->samples[1], 16.0f);
}

TEST_F(ExternalDllTest, OnTheAudioThreadARunAfterAFrameOnItsWayToTheGuiThreadFollowsIt)
{
    StartScriptInterpreter();
    auto* dll = Make(kLibrary, "DoubleFrame", {{kCtValue, "frame"}});
    FrameSink* sink = AddFrameSink(dll);
    CTimedEventScheduler& scheduler = *schematic.synth.m_scheduler;
    const size_t queued = scheduler.GetGuiQueueSize();
    CTimedEventBase run(dll, 0.0);
    auto audioBlock = [&](std::vector<float> samples)
    {
        platform::AudioThreadScope audio;
        DeliverFrame(dll, std::move(samples));
        dll->T_Event(&run, CInstExternalDll::kScriptRunInput);
    };

    // Each frame of a new size goes over to the GUI thread, and the run after it follows it.
    audioBlock({1.0f, -2.0f, 0.5f});
    audioBlock({3.0f, 4.0f});
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued + 4);
    EXPECT_TRUE(sink->frames.empty());
    scheduler.PassBlock(64);
    scheduler.RunDueGuiEvents();
    scheduler.RunIdle();
    // The function doubled each frame before the run sent it on.
    ASSERT_EQ(sink->frames.size(), 2u);
    EXPECT_EQ(SlotSamples(dll->GetInputSlot(0)), (std::vector<float>{6.0f, 8.0f}));

    // Nothing on its way: a frame of the same size and its run stay on the audio thread.
    audioBlock({5.0f, 6.0f});
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued);
    scheduler.RunIdle();
    ASSERT_EQ(sink->frames.size(), 3u);
    EXPECT_EQ(SlotSamples(dll->GetInputSlot(0)), (std::vector<float>{10.0f, 12.0f}));
}

TEST_F(ExternalDllTest, AComponentDeletedWithAFrameOnItsWayToTheGuiThreadCancelsIt)
{
    StartScriptInterpreter();
    auto* dll = Make(kLibrary, "DoubleFrame", {{kCtValue, "frame"}});
    CTimedEventScheduler& scheduler = *schematic.synth.m_scheduler;
    const size_t queued = scheduler.GetGuiQueueSize();
    {
        platform::AudioThreadScope audio;
        DeliverFrame(dll, {1.0f, 2.0f});
    }
    ASSERT_EQ(scheduler.GetGuiQueueSize(), queued + 1);
    schematic.root->m_content->RemoveComponent(dll);
    delete dll;
    EXPECT_EQ(scheduler.GetGuiQueueSize(), queued);
    scheduler.PassBlock(64);
    scheduler.RunDueGuiEvents();
}

struct ScriptMeeting
{
    const char* name;
    // What the row had before; then what another thread does that needs the interpreter.
    void (*before)(CInstExternalDll* dll);
    void (*change)(CInstExternalDll* dll);
};

TEST_F(ExternalDllTest, AScriptReadsTheOutputsWhileAnotherThreadWaitsForTheInterpreter)
{
    // A script's call reads an output of the component (as a script reads its input) while
    // another thread's work on a Value row waits for the interpreter behind that call.
    const ScriptMeeting meetings[] = {
        {"a frame of a new size", [](CInstExternalDll*) {},
         [](CInstExternalDll* dll) {
             DeliverFrame(dll, {1.0f, 2.0f, 3.0f});
         }},
        {"the row's type changed after a frame",
         [](CInstExternalDll* dll) {
             DeliverFrame(dll, {1.0f, 2.0f});
         },
         [](CInstExternalDll* dll) { dll->SetInputType(kRow, kCtFloat); }},
    };
    StartScriptInterpreter();
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    for (const ScriptMeeting& meeting : meetings)
    {
        SCOPED_TRACE(meeting.name);
        auto* dll = Make(kLibrary, "DoubleFrame", {{kCtValue, "frame"}, {kCtInt, "count"}});
        RecordingInst* reader = schematic.Add(1, 0, kCtInt);
        schematic.Link(dll, kRow + 1, reader, 0);
        meeting.before(dll);
        std::atomic<bool> calling{false};
        std::atomic<bool> read{false};
        ASSERT_TRUE(interpreter.PostEvent(new CRubyThreadEventCustom(
            "Read",
            [&]
            {
                calling = true;
                // The other thread's call queues behind this one.
                WaitFor([&] { return interpreter.CountQueuedCalls() > 0; });
                reader->GetInput(0)->GetInt(++pass);
                read = true;
            })));
        ASSERT_TRUE(WaitFor([&] { return calling.load(); }));
        std::atomic<bool> changed{false};
        std::thread other(
            [&]
            {
                meeting.change(dll);
                changed = true;
            });
        if (!WaitFor([&] { return changed && read; }))
        {
            ADD_FAILURE() << "the script's read and the other thread wait for each other";
            std::abort();
        }
        other.join();
    }
}

} // namespace
