// The frame DLL component: frames pass through a function of a user library and leave in sample
// time; the library is opened once per name; without a library or function frames pass on
// unchanged; parameters reach the function; other events at the frame input are ignored;
// triggers of other threads reach the names and parameters through the GUI thread.

#include "engine/AudioEngineLock.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/flow/MathsBench.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptFrameBlock.h"
#include "streams/InstFrameDll.h"
#include "streams/StreamBench.h"
#include "support/ManualGuiLoop.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace
{

const std::string kFixture = VELMORANT_FRAME_DLL_FIXTURE;

// Keeps the samples of every frame that reaches its input.
class FrameRecorder : public CInst
{
public:
    explicit FrameRecorder(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtValue);
    }
    void T_Event(CTimedEventBase* event, int) override
    {
        if (const auto* frame = TimedEventCast<CTimedEventFrame>(event); frame && frame->m_block)
        {
            std::vector<float> samples;
            for (int32_t i = 0; i < CountFrameEventSamples(*frame); ++i)
                samples.push_back(FrameEventSample(*frame, i));
            frames.push_back(samples);
        }
    }
    std::vector<std::vector<float>> frames;
};

// Answers each thread that reads it the row that thread set, as an output read on several
// threads answers each reader an array of its own, and counts the reads of other threads than
// the GUI thread.
class RowPerThread : public CInst
{
public:
    explicit RowPerThread(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtFloatArray);
    }
    FloatArray* R2L_GetFloatArray(int32_t, int) override
    {
        if (!platform::GuiThread::Get().IsGuiThread())
            readsOffTheGuiThread.fetch_add(1);
        return &t_row;
    }
    static inline thread_local FloatArray t_row;
    std::atomic<int> readsOffTheGuiThread{0};
};

// The GUI thread's timers run when the test pumps them: the test's thread is the GUI thread then.
struct FrameDllBench : ManualGuiLoop
{
    // The parameters come from a row per reading thread, or from a value the test sets.
    explicit FrameDllBench(bool rowPerThread = false)
    {
        bench.GetEngine().m_scheduler->StopTimer();
        dll = bench.Add<CInstFrameDll>(CInstFrameDll::kTypeId);
        CInstCustom* root = bench.GetRoot();
        for (int input = 1; input <= 3; ++input)
        {
            CInst* source = nullptr;
            if (input == 3 && rowPerThread)
                source = rows = new RowPerThread(root);
            else
                source = sources[input] = new ValueSource(root, input == 3 ? FA({}) : S(""));
            root->m_content->AddComponent(source);
            LinkNotified(root, source->GetOutput(0), dll->GetInput(input));
        }
        recorder = new FrameRecorder(root);
        root->m_content->AddComponent(recorder);
        LinkNotified(root, dll->GetOutput(0), recorder->GetInput(0));
    }

    // Sets the source's value and triggers the input on the GUI thread.
    void SetInput(int input, Value value)
    {
        sources[input]->value = std::move(value);
        platform::GuiThread::Get().Post([this, input]
                                        { dll->L2R_TriggerId(dll->NewPassId(), input); });
        platform::GuiThread::Get().Pump();
    }
    // Runs the GUI thread's timers that are due a tick later.
    void Tick()
    {
        clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }
    void Bind(const std::string& library, const std::string& function)
    {
        SetInput(1, S(library));
        SetInput(2, S(function));
    }

    // Sends a frame of the samples to the component and delivers what it sends on.
    void Send(const std::vector<float>& samples)
    {
        dll->T_Event(MakeFrame(samples), 0);
        Deliver();
    }
    CTimedEventFrame* MakeFrame(const std::vector<float>& samples)
    {
        CFrameBlockRef head = TakeFrameBlock();
        CFrameBlockRef tail =
            samples.size() > size_t(kFrameBlockSamples) ? TakeFrameBlock() : CFrameBlockRef();
        head->count = int32_t(std::min(samples.size(), size_t(kFrameBlockSamples)));
        std::copy_n(samples.begin(), head->count, head->samples);
        if (tail)
        {
            tail->count = int32_t(samples.size()) - kFrameBlockSamples;
            std::copy_n(samples.begin() + kFrameBlockSamples, tail->count, tail->samples);
        }
        auto* event = new (std::nothrow) CTimedEventFrame(std::move(head));
        event->m_tail = std::move(tail);
        incoming.reset(event);
        return event;
    }
    void Deliver() { bench.DeliverEvents(); }

    StreamBench bench;
    CInstFrameDll* dll = nullptr;
    ValueSource* sources[4] = {};
    RowPerThread* rows = nullptr;
    FrameRecorder* recorder = nullptr;
    std::unique_ptr<CTimedEventFrame> incoming;
};

std::vector<float> Ramp(size_t count)
{
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), 1.0f);
    return samples;
}

std::vector<float> Doubled(std::vector<float> samples)
{
    for (float& sample : samples)
        sample *= 2.0f;
    return samples;
}

TEST(FrameDll, FramesPassThroughTheFunctionAndTheLibraryIsOpenedOncePerName)
{
    FrameDllBench b;
    b.Bind(kFixture, "DoubleFrameSamples");
    ASSERT_TRUE(b.dll->HasFunction());
    b.Send({1.0f, -2.0f, 0.5f});
    // A longer frame than one block holds, then a shorter one: each keeps its own length.
    b.Send(Ramp(5000));
    b.Send({3.0f});
    ASSERT_EQ(b.recorder->frames.size(), 3u);
    EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{2.0f, -4.0f, 1.0f}));
    EXPECT_EQ(b.recorder->frames[1], Doubled(Ramp(5000)));
    EXPECT_EQ(b.recorder->frames[2], (std::vector<float>{6.0f}));

    b.SetInput(1, S(kFixture));
    b.SetInput(2, S("DoubleFrameSamples"));
    b.SetInput(3, FA({1.0f}));
    EXPECT_EQ(b.dll->GetLibraryOpenCount(), 1) << "the same name keeps the library";
    b.SetInput(1, S(""));
    EXPECT_FALSE(b.dll->HasFunction());
    b.SetInput(1, S(kFixture));
    EXPECT_EQ(b.dll->GetLibraryOpenCount(), 2);
}

TEST(FrameDll, WithoutALibraryOrFunctionFramesPassOnUnchanged)
{
    const struct
    {
        std::string library;
        const char* function;
    } cases[] = {
        {"", "DoubleFrameSamples"},
        {"/nonexistent/libframe.so", "DoubleFrameSamples"},
        {kFixture, "NoSuchFunction"},
        {kFixture, ""},
    };
    for (const auto& c : cases)
    {
        FrameDllBench b;
        b.Bind(c.library, c.function);
        EXPECT_FALSE(b.dll->HasFunction()) << c.library << " " << c.function;
        b.Send({1.0f, 2.0f});
        ASSERT_EQ(b.recorder->frames.size(), 1u);
        EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{1.0f, 2.0f}));
    }
}

TEST(FrameDll, ALibraryNameOfAMegabyteOpensNothingOnTheSmallestHostStack)
{
    FrameDllBench b;
    const std::string name(size_t(1) << 20, 'a');
    ASSERT_TRUE(FinishesOnSmallStack([&] { b.Bind(name, "DoubleFrameSamples"); }));
    RunOnSmallStack([&] { b.Bind(name, "DoubleFrameSamples"); });
    EXPECT_FALSE(b.dll->HasFunction());
    b.Send({1.0f});
    ASSERT_EQ(b.recorder->frames.size(), 1u);
    EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{1.0f}));
}

TEST(FrameDll, TheFunctionReceivesTheParametersAndNoneBeforeTheyAreSet)
{
    FrameDllBench b;
    b.Bind(kFixture, "StampParameters");
    b.Send({9.0f, 9.0f, 9.0f, 9.0f});
    b.SetInput(3, FA({0.5f, -1.5f}));
    b.Send({9.0f, 9.0f, 9.0f, 9.0f});
    ASSERT_EQ(b.recorder->frames.size(), 2u);
    EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{0.0f, 9.0f, 9.0f, 9.0f}));
    EXPECT_EQ(b.recorder->frames[1], (std::vector<float>{2.0f, 0.5f, -1.5f, 9.0f}));
}

// The host's user-interface thread and a script's thread trigger the parameter input at once,
// each reading rows of its own size: the GUI thread alone takes the parameters in, at its tick,
// so no thread frees the parameters another is copying.
TEST(FrameDll, ParametersTriggeredOnTwoOtherThreadsAtOnceReachTheFunctionFromTheGuiThread)
{
    FrameDllBench b(true);
    b.Bind(kFixture, "StampParameters");
    std::atomic<bool> stop{false};
    std::atomic<int> triggers{0};
    auto trigger = [&](size_t size)
    {
        RowPerThread::t_row = Ramp(size);
        while (!stop.load())
        {
            b.rows->GetOutput(0)->L2R_TriggerId(b.rows->NewPassId());
            triggers.fetch_add(1);
        }
    };
    std::thread host(trigger, 3), script(trigger, 4000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (triggers.load() < 20000 && std::chrono::steady_clock::now() < deadline)
        b.Tick();
    stop.store(true);
    host.join();
    script.join();
    EXPECT_GE(triggers.load(), 20000);
    EXPECT_EQ(b.rows->readsOffTheGuiThread.load(), 0);

    // A trigger from another thread waits for the tick, which reads the row the GUI thread has.
    RowPerThread::t_row = {0.5f, -1.5f};
    std::thread([&] { b.rows->GetOutput(0)->L2R_TriggerId(b.rows->NewPassId()); }).join();
    EXPECT_NE(b.dll->GetParameters(), RowPerThread::t_row);
    b.Tick();
    EXPECT_EQ(b.dll->GetParameters(), RowPerThread::t_row);
    b.Send({9.0f, 9.0f, 9.0f, 9.0f});
    ASSERT_EQ(b.recorder->frames.size(), 1u);
    EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{2.0f, 0.5f, -1.5f, 9.0f}));
}

TEST(FrameDll, OtherEventsAtTheFrameInputAndFramesAtOtherInputsAreIgnored)
{
    FrameDllBench b;
    b.Bind(kFixture, "DoubleFrameSamples");
    CTimedEventValue plain(b.dll);
    b.dll->T_Event(&plain, 0);
    b.dll->T_Event(b.MakeFrame({1.0f}), 1);
    b.Deliver();
    EXPECT_TRUE(b.recorder->frames.empty());
}

TEST(FrameDll, AnEmptyFrameGoesThroughTheFunctionAndOn)
{
    FrameDllBench b;
    b.Bind(kFixture, "CountFrames");
    platform::LibraryHandle fixture = platform::LoadSharedLibrary(kFixture);
    ASSERT_NE(fixture, nullptr);
    auto counted =
        reinterpret_cast<int32_t (*)()>(platform::FindLibrarySymbol(fixture, "CountedFrames"));
    auto lastCount =
        reinterpret_cast<int32_t (*)()>(platform::FindLibrarySymbol(fixture, "LastFrameCount"));
    const int32_t before = counted();
    b.Send({});
    EXPECT_EQ(counted(), before + 1);
    EXPECT_EQ(lastCount(), 0);
    ASSERT_EQ(b.recorder->frames.size(), 1u);
    EXPECT_TRUE(b.recorder->frames[0].empty());
    platform::FreeSharedLibrary(fixture);
}

TEST(FrameDll, AScriptsFrameInEitherFormPassesAndItsArrayDoesNot)
{
    FrameDllBench b;
    b.Bind(kFixture, "DoubleFrameSamples");
    RunOnInterpreter(
        [&]
        {
            for (const char* value : {"Frame.new([1.0, 2.0])", "[3.0, 4.0]"})
            {
                CTimedEventFrame* blocks = MakeScriptFrameEvent(EvalScriptText(value), nullptr);
                ASSERT_NE(blocks, nullptr) << value;
                b.dll->T_Event(blocks, 0);
                delete blocks;
            }
            // What a script sends when no block is free: the Frame itself.
            CTimedEventValue plain(nullptr);
            plain.m_value = EvalScriptText("Frame.new([5.0])");
            b.dll->T_Event(&plain, 0);
        });
    b.Deliver();
    ASSERT_EQ(b.recorder->frames.size(), 2u);
    EXPECT_EQ(b.recorder->frames[0], (std::vector<float>{2.0f, 4.0f}));
    EXPECT_EQ(b.recorder->frames[1], (std::vector<float>{10.0f}));
}

TEST(FrameDll, SavedFormRoundTripsAndRebinds)
{
    FrameDllBench b;
    b.Bind(kFixture, "StampParameters");
    b.SetInput(3, FA({4.0f}));
    std::vector<uint8_t> saved = SaveOwnData(b.dll);

    FrameDllBench loaded;
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    loaded.dll->Load(archive, 100);
    EXPECT_EQ(loaded.dll->GetLibraryName(), kFixture);
    EXPECT_EQ(loaded.dll->GetFunctionName(), "StampParameters");
    EXPECT_EQ(loaded.dll->GetParameters(), (std::vector<float>{4.0f}));
    EXPECT_TRUE(loaded.dll->HasFunction());
    EXPECT_EQ(SaveOwnData(loaded.dll), saved);

    // A parameter count that the rest of the file cannot hold is a damaged file.
    saved[saved.size() - 8] = 0x7F;
    FrameDllBench damaged;
    platform::MemFile damagedFile(saved);
    platform::Archive damagedArchive(damagedFile, platform::Archive::kLoad);
    EXPECT_THROW(damaged.dll->Load(damagedArchive, 100), platform::ArchiveException);
}

} // namespace
