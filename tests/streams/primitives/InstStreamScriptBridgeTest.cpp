// The script stream bridges: blocks that arrive land in the script-to-mono ring ending a lead
// ahead of the read position and play from there; the stream-to-script ring hands out its most
// recent samples oldest first, after every block or on request; scripts receive each send as a
// Frame of their own and send Frames and Arrays back.

#include "engine/AudioEngineLock.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptFrameBlock.h"
#include "script/component/InstRubyEdit.h"
#include "script/component/ScriptComponentFixture.h"
#include "streams/InstFrameDll.h"
#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamRubyToMono.h"
#include "streams/primitives/InstStreamToRuby.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace
{

// What reached an input: the samples of a block, or a plain script value.
struct ReceivedValue
{
    int index = -1;
    bool isBlock = false;
    std::vector<float> samples;
    ScriptValue value = kScriptNil;
};

class ValueRecorder : public CInst
{
public:
    explicit ValueRecorder(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtValue);
    }
    void T_Event(CTimedEventBase* event, int index) override
    {
        ReceivedValue received;
        received.index = index;
        if (const auto* frame = TimedEventCast<CTimedEventFrame>(event); frame && frame->m_block)
        {
            received.isBlock = true;
            received.samples.assign(frame->m_block->samples,
                                    frame->m_block->samples + frame->m_block->count);
        }
        else if (const auto* value = TimedEventCast<CTimedEventValue>(event))
            received.value = value->m_value;
        values.push_back(received);
    }
    std::vector<ReceivedValue> values;
};

// A stream bench whose blocks run the way a host block runs: buffered inputs, the audio-time
// events and the code, then the end points.
struct BridgeBench
{
    static constexpr int kChannels = 4;

    // The engine's idle pass would deliver events on its timer thread: the test delivers.
    BridgeBench()
    {
        bench.GetEngine().m_scheduler->StopTimer();
        WantFrameBlocks(8);
    }
    ~BridgeBench() { WantFrameBlocks(-8); }

    template <typename T> T* Add(int typeId)
    {
        T* component = bench.Add<T>(typeId);
        EXPECT_NE(component, nullptr);
        return component;
    }
    ValueRecorder* AddRecorder()
    {
        auto* recorder = new ValueRecorder(bench.GetRoot());
        bench.GetRoot()->m_content->AddComponent(recorder);
        return recorder;
    }
    // Lane 0 of the source carries 1, 2, 3... over all samples played.
    StreamBenchSource* AddRamp()
    {
        ramp = bench.AddSource(kCtMono);
        return ramp;
    }

    // One host block of count samples; the first watched output's samples are kept.
    void Block(int count)
    {
        std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(size_t(count)));
        std::array<float*, kChannels> outputs{};
        for (int channel = 0; channel < kChannels; ++channel)
            outputs[size_t(channel)] = buffers[size_t(channel)].data();
        // A host block cannot step the source per sample: it holds the block's first number.
        if (ramp != nullptr)
            bench.Set(ramp, std::array<float, 4>{float(played + 1), 0.0f, 0.0f, 0.0f});
        bench.GetEngine().ProcessHostBlock(nullptr, outputs.data(), 0, count, true);
        played += count;
        played0.insert(played0.end(), buffers[0].begin(), buffers[0].end());
    }
    // Runs the code alone, one sample at a time, with the ramp at lane 0.
    void Play(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (ramp != nullptr)
                bench.Set(ramp, std::array<float, 4>{float(played + 1), -1.0f, -2.0f, -3.0f});
            bench.Run(1);
            ++played;
        }
    }
    // Runs the audio-time events due within the next sample.
    void Deliver() { bench.DeliverEvents(); }

    StreamBench bench;
    StreamBenchSource* ramp = nullptr;
    int played = 0;
    std::vector<float> played0;
};

CFrameBlockRef BlockOf(const std::vector<float>& samples)
{
    CFrameBlockRef block = TakeFrameBlock();
    EXPECT_TRUE(block);
    if (block)
    {
        block->count = int32_t(samples.size());
        std::copy(samples.begin(), samples.end(), block->samples);
    }
    return block;
}

std::vector<float> Numbered(float first, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    std::iota(values.begin(), values.end(), first);
    return values;
}

// A ramp recorded by a stream-to-script bridge of the type, whose sends reach a recorder.
struct RecordingBench : BridgeBench
{
    explicit RecordingBench(int typeId)
    {
        AddRamp();
        bridge = Add<CInstStreamToRuby>(typeId);
        recorder = AddRecorder();
        bench.Link(ramp, 0, bridge, 0);
        bench.Link(bridge, 0, recorder, 0);
        bench.Compile();
    }
    CInstStreamToRuby* bridge = nullptr;
    ValueRecorder* recorder = nullptr;
};

void SendBlock(CInstStreamRubyToMono* bridge, const std::vector<float>& samples)
{
    CTimedEventFrame* event = new (std::nothrow) CTimedEventFrame(BlockOf(samples));
    ASSERT_NE(event, nullptr);
    bridge->T_Event(event, 0);
    delete event;
}

} // namespace

namespace
{

// What a script's output does with a value: copies it into blocks, delivered here at once.
// Interpreter thread.
void SendScriptValue(CInstStreamRubyToMono* bridge, ScriptValue value)
{
    CTimedEventFrame* event = MakeScriptFrameEvent(value, nullptr);
    ASSERT_NE(event, nullptr);
    bridge->T_Event(event, 0);
    delete event;
}

} // namespace

TEST(InstStreamRubyToMono, FramesLandEndingAtTheReadPositionPlusTheLead)
{
    BridgeBench bench;
    auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    bench.bench.Watch(bridge, 0);
    bench.bench.Compile();
    ASSERT_EQ(bridge->GetLead(), 256);
    ASSERT_EQ(bridge->GetReadPosition(), 0);

    SendBlock(bridge, Numbered(1.0f, 256));
    const auto& ring = bridge->GetRing();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ring[size_t(i)], float(i + 1)) << i;
    // It starts playing at once.
    bench.bench.Run(1);
    EXPECT_EQ(bench.bench.Lanes<float>(bridge, 0), (std::array<float, 4>{1, 1, 1, 1}));

    // A larger block wraps: its first half ends the ring.
    BridgeBench second;
    auto* wrapping = second.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    SendBlock(wrapping, Numbered(1.0f, 512));
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(wrapping->GetRing()[size_t(8192 - 256 + i)], float(i + 1)) << i;
        ASSERT_EQ(wrapping->GetRing()[size_t(i)], float(i + 257)) << i;
    }
}

TEST(InstStreamRubyToMono, TheLeadGrowsToTheLargestBlockAndStays)
{
    BridgeBench bench;
    auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    bench.bench.Watch(bridge, 0);
    bench.bench.Compile();
    bench.Block(64);
    EXPECT_EQ(bridge->GetLead(), 256);
    bench.Block(1024);
    EXPECT_EQ(bridge->GetLead(), 1024);
    bench.Block(128);
    EXPECT_EQ(bridge->GetLead(), 1024);
    EXPECT_EQ(bridge->GetReadPosition(), 64 + 1024 + 128);
}

TEST(InstStreamRubyToMono, TheInputlessVariantAsksForABlockOfTheBlockLength)
{
    BridgeBench bench;
    auto* player = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    auto* asker = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kRequestTypeId);
    ASSERT_TRUE(asker->m_inputs.empty());
    ValueRecorder* recorder = bench.AddRecorder();
    bench.bench.Link(asker, 0, recorder, 0);
    bench.bench.Watch(player, 0);
    bench.bench.Compile();
    for (int length : {64, 100, 32})
    {
        const size_t before = recorder->values.size();
        bench.Block(length);
        ASSERT_EQ(recorder->values.size(), before + 1) << length;
        int64_t asked = 0;
        EXPECT_TRUE(ScriptSmallInteger(recorder->values.back().value, asked));
        EXPECT_EQ(asked, length);
    }
    // The player with an input never asks.
    EXPECT_EQ(player->GetLead(), 256);
}

TEST(InstStreamRubyToMono, PlainValueRequestsAnswerRingElements)
{
    BridgeBench bench;
    auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    bench.bench.Watch(bridge, 0);
    bench.bench.Compile();
    std::vector<float> samples(256, 0.0f);
    samples[0] = 7.75f; // lands at element 0
    SendBlock(bridge, samples);
    std::vector<float> later = Numbered(1.0f, 256);
    bench.bench.Run(201);
    // A block now ends at 201 + 256: element 200 is not written, element 201 on is.
    SendBlock(bridge, later);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 2), 7.75f);
    EXPECT_EQ(bridge->R2L_GetInt(1, 2), 7);
    EXPECT_EQ(bridge->R2L_GetInt(1, 1), 201);
}

// Wherever the read position stands, however large the lead and the block, a block lands
// wholly inside the ring, at (read + lead - n) modulo the ring size, cut to the ring's size.
TEST(InstStreamRubyToMono, RingWritesStayInsideTheRing)
{
    struct Case
    {
        int readPosition;
        int lead;
        int blockLength;
        int expectedStart;
    } cases[] = {
        {0, 256, 256, 0},         {0, 256, 512, 8192 - 256}, {8191, 256, 1, 254},
        {8191, 256, 256, 8191},   {100, 20000, 64, 3652},    {0, 256, 8192, 256},
        {5000, 1024, 9000, 6024}, {0, 256, 0, 256},          {4096, 8192, 8192, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.readPosition << " " << c.lead << " " << c.blockLength);
        BridgeBench bench;
        auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
        bench.bench.Watch(bridge, 0);
        bench.bench.Compile();
        bridge->OnBufferedInput(c.lead);
        if (c.readPosition > 0)
            bench.bench.Run(c.readPosition);
        ASSERT_EQ(bridge->GetReadPosition(), c.readPosition);
        const int written = std::min(c.blockLength, 8192);
        EXPECT_EQ(bridge->GetBlockStart(written), c.expectedStart);
        // A plain block suffices up to the block size; a longer Array is copied into two.
        std::vector<float> samples = Numbered(1.0f, written);
        if (written <= kFrameBlockSamples)
            SendBlock(bridge, samples);
        else
            RunOnInterpreter(
                [&]
                {
                    ScriptValue array =
                        EvalScriptText("(1.." + std::to_string(c.blockLength) + ").map(&:to_f)");
                    SendScriptValue(bridge, array);
                });
        for (int i = 0; i < written; ++i)
            ASSERT_EQ(bridge->GetRing()[size_t((c.expectedStart + i) % 8192)], float(i + 1)) << i;
        // The code reads the ring at every position without leaving it.
        bench.bench.Run(8192 + 3);
    }
}

TEST(InstStreamRubyToMono, ArraysAndFramesFromScriptsLandAsNumbers)
{
    BridgeBench bench;
    auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    struct Case
    {
        const char* value;
        std::vector<float> expected; // at the ring's end before 256
    } cases[] = {
        {"[1, 2.5, true, nil, false, '3.5x', :x, 2**70]", {1, 2.5f, 1, 0, 0, 3.5f, 0, 0}},
        {"Frame.new([0.25, -1, 4])", {0.25f, -1, 4}},
        {"Frame.new(0)", {}},
        {"[]", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        RunOnInterpreter([&] { SendScriptValue(bridge, EvalScriptText(c.value)); });
        const int start = 256 - int(c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(bridge->GetRing()[size_t(start) + i], c.expected[i]) << i;
    }
    // Other values are ignored.
    const auto before = bridge->GetRing();
    RunOnInterpreter(
        [&]
        {
            for (const char* other : {"nil", "false", "12", "'text'", "{a: 1}"})
            {
                EXPECT_EQ(MakeScriptFrameEvent(EvalScriptText(other), nullptr), nullptr) << other;
                CTimedEventValue event;
                event.m_value = EvalScriptText(other);
                bridge->T_Event(&event, 0);
            }
        });
    EXPECT_EQ(bridge->GetRing(), before);
}

// What a script sent is copied when it is sent: changing the Frame or Array
// afterwards, and collecting, leaves the queued samples as they were.
TEST(InstStreamRubyToMono, ScriptValuesAreCopiedWhenSent)
{
    BridgeBench bench;
    auto* bridge = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    for (const char* change : {"$v = Frame.new([1, 2, 3])", "$v = [1.0, 2.0, 3.0]"})
    {
        SCOPED_TRACE(change);
        CTimedEventFrame* event = nullptr;
        RunOnInterpreter(
            [&]
            {
                event = MakeScriptFrameEvent(EvalScriptText(change), nullptr);
                EvalScriptText("$v[0] = 9.0; $v = nil; GC.start");
            });
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(CountFrameEventSamples(*event), 3);
        bridge->T_Event(event, 0);
        RunOnInterpreter([&] { delete event; });
        EXPECT_EQ(bridge->GetRing()[253], 1.0f);
        EXPECT_EQ(bridge->GetRing()[254], 2.0f);
        EXPECT_EQ(bridge->GetRing()[255], 3.0f);
    }
}

// Bridges want blocks while they live: loading the same bridges again and again does not grow
// the pools.
TEST(InstStreamToRuby, ReloadsDoNotGrowTheBlockPool)
{
    uint32_t made = 0;
    for (int load = 0; load < 20; ++load)
    {
        BridgeBench bench;
        bench.Add<CInstStreamToRuby>(CInstStreamToRuby::kTypeId);
        bench.Add<CInstStreamToRuby>(CInstStreamToRuby::kRequestTypeId);
        bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kRequestTypeId);
        if (load == 0)
            made = CountMadeFrameBlocks();
        EXPECT_EQ(CountMadeFrameBlocks(), made) << load;
        EXPECT_GE(CountFreeFrameBlocks(), uint32_t(2 * CInstStreamToRuby::kReservedBlocks));
    }
}

TEST(InstStreamToRuby, TypeOneThousandThirtyFourSendsTheBlockAfterEveryBlock)
{
    RecordingBench bench(CInstStreamToRuby::kTypeId);
    auto* bridge = bench.bridge;
    ValueRecorder* recorder = bench.recorder;
    bench.Play(100);
    bridge->OnBlockEnd(64);
    bench.Deliver();
    ASSERT_EQ(recorder->values.size(), 1u);
    EXPECT_TRUE(recorder->values[0].isBlock);
    EXPECT_EQ(recorder->values[0].samples, Numbered(37.0f, 64));
    // Real blocks: one frame per block, of the block's length.
    bench.Block(32);
    bench.Block(48);
    bench.Deliver();
    ASSERT_EQ(recorder->values.size(), 3u);
    EXPECT_EQ(recorder->values[1].samples.size(), 32u);
    EXPECT_EQ(recorder->values[2].samples.size(), 48u);
    EXPECT_EQ(bridge->GetDroppedSends(), 0);
}

// A request returns the most recent samples oldest first, zeros where nothing was recorded.
TEST(InstStreamToRuby, RequestsReturnTheMostRecentSamplesOldestFirst)
{
    struct Case
    {
        int recorded;
        ScriptValue count;
        std::vector<float> expected;
    } cases[] = {
        {5, ScriptInteger(10), {0, 0, 0, 0, 0, 1, 2, 3, 4, 5}},
        {5, ScriptInteger(3), {3, 4, 5}},
        {5000, ScriptInteger(4), {4997, 4998, 4999, 5000}},
        {4096, ScriptInteger(2), {4095, 4096}},
        {5, ScriptInteger(0), {}},
        {5, ScriptInteger(-3), {}},
        {5, kScriptNil, {}},
        {5, kScriptTrue, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.recorded << " " << c.count);
        RecordingBench bench(CInstStreamToRuby::kRequestTypeId);
        auto* bridge = bench.bridge;
        ValueRecorder* recorder = bench.recorder;
        bench.Play(c.recorded);
        // Type 1036 sends nothing after a block.
        bridge->OnBlockEnd(64);
        bench.Deliver();
        ASSERT_TRUE(recorder->values.empty());
        CTimedEventValue request;
        request.m_value = c.count;
        bridge->T_Event(&request, 1);
        bench.Deliver();
        if (c.expected.empty())
        {
            EXPECT_TRUE(recorder->values.empty());
            continue;
        }
        ASSERT_EQ(recorder->values.size(), 1u);
        EXPECT_EQ(recorder->values[0].samples, c.expected);
    }
}

TEST(InstStreamToRuby, ACountAboveTheRingSendsTheWholeRing)
{
    RecordingBench bench(CInstStreamToRuby::kRequestTypeId);
    auto* bridge = bench.bridge;
    ValueRecorder* recorder = bench.recorder;
    bench.Play(4100);
    bridge->SendFrame(int64_t(1) << 40);
    bench.Deliver();
    ASSERT_EQ(recorder->values.size(), 1u);
    EXPECT_EQ(recorder->values[0].samples, Numbered(5.0f, 4096));
}

// When scripts hold every block, sends stop instead of allocating; the blocks come back when
// the holders let go.
TEST(InstStreamToRuby, SendsWithoutAFreeBlockAreDroppedAndCounted)
{
    RecordingBench bench(CInstStreamToRuby::kRequestTypeId);
    auto* bridge = bench.bridge;
    std::vector<CFrameBlockRef> held;
    while (CFrameBlockRef block = TakeFrameBlock())
        held.push_back(block);
    bridge->SendFrame(16);
    EXPECT_EQ(bridge->GetDroppedSends(), 1);
    const uint32_t free = uint32_t(held.size());
    held.clear();
    EXPECT_EQ(CountFreeFrameBlocks(), free);
}

namespace
{

// A script component with one Value input and one Value output, running the code.
CInstRubyEdit* AddScript(StreamBench& bench, const std::string& code)
{
    StartScriptInterpreter();
    auto* script = bench.Add<CInstRubyEdit>(CInstRubyEdit::kTypeId);
    EXPECT_NE(script, nullptr);
    ScriptConnectors::SetConnectors(script, {{kCtValue, ""}}, {{kCtValue, ""}});
    script->SetCode(code);
    script->Restart();
    return script;
}

std::string Evaluate(CInstRubyEdit* script, const std::string& expression)
{
    std::string text = "not run";
    RunOnInterpreter(
        [&]
        {
            int state = 0;
            ScriptValue result = InstanceEvalScriptText(script->GetScriptObject(),
                                                        "(" + expression + ").inspect", &state);
            text = state != 0 ? "raised" : ScriptToString(result);
        });
    return text;
}

} // namespace

// Every send reaches the script as a Frame of its own, which stays intact while the audio
// thread goes on sending and the collector runs; the script's answers land in the player.
TEST(ScriptStreamBridges, AScriptKeepsEveryFrameItReceivedIntact)
{
    BridgeBench bench;
    StreamBenchSource* ramp = bench.AddRamp();
    auto* recorder = bench.Add<CInstStreamToRuby>(CInstStreamToRuby::kTypeId);
    auto* player = bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    CInstRubyEdit* script = AddScript(bench.bench, R"(
def event(i, v)
  (@frames ||= []) << v
  v[0] = -1.0
  GC.start if @frames.size % 4 == 0
  output 0, Frame.new(v.to_array.map { |x| x * 2 })
end)");
    bench.bench.Link(ramp, 0, recorder, 0);
    bench.bench.Link(recorder, 0, script, 0);
    bench.bench.Link(script, 0, player, 0);
    bench.bench.Watch(player, 0);
    bench.bench.Compile();
    constexpr int kBlocks = 24;
    constexpr int kLength = 64;
    for (int block = 0; block < kBlocks; ++block)
    {
        bench.Play(kLength);
        recorder->OnBlockEnd(kLength);
        bench.Deliver();
        bench.Deliver();
    }
    EXPECT_EQ(Evaluate(script, "@frames.size"), std::to_string(kBlocks));
    EXPECT_EQ(Evaluate(script, "@frames.map(&:object_id).uniq.size"), std::to_string(kBlocks));
    // Each frame holds its block of the ramp, but for the first sample the script overwrote.
    EXPECT_EQ(Evaluate(script, "@frames.each_with_index.all? { |f, b| f.size == 64 && f[0] == "
                               "-1.0 && (1...64).all? { |k| f[k] == b * 64 + k + 1 } }"),
              "true");
    // The last answer ended 256 samples ahead of the read position.
    const int read = player->GetReadPosition();
    EXPECT_EQ(read, kBlocks * kLength);
    for (int k = 1; k < kLength; ++k)
        ASSERT_EQ(player->GetRing()[size_t((read + 256 - kLength + k) % 8192)],
                  2.0f * float((kBlocks - 1) * kLength + k + 1))
            << k;
    EXPECT_EQ(recorder->GetDroppedSends(), 0);
}

// A block becomes one Frame: the script's input array and the event's argument are the same.
TEST(ScriptStreamBridges, TheInputArrayAndTheArgumentShareOneFrame)
{
    BridgeBench bench;
    StreamBenchSource* ramp = bench.AddRamp();
    auto* recorder = bench.Add<CInstStreamToRuby>(CInstStreamToRuby::kTypeId);
    CInstRubyEdit* script = AddScript(bench.bench, R"(
def event(i, v)
  @same = @ins[0].equal?(v)
end)");
    bench.bench.Link(ramp, 0, recorder, 0);
    bench.bench.Link(recorder, 0, script, 0);
    bench.bench.Compile();
    bench.Play(32);
    recorder->OnBlockEnd(32);
    bench.Deliver();
    bench.Deliver();
    EXPECT_EQ(Evaluate(script, "@same"), "true");
}

// A frame longer than one block crosses in two: the script receives all of it.
TEST(ScriptStreamBridges, AFrameInTwoBlocksReachesAScriptWhole)
{
    BridgeBench bench;
    auto* frameDll = bench.Add<CInstFrameDll>(CInstFrameDll::kTypeId);
    CInstRubyEdit* script = AddScript(bench.bench, R"(
def event(i, v)
  @size = v.size
  @last = v[v.size - 1]
end)");
    bench.bench.Link(frameDll, 0, script, 0);
    const int32_t length = kFrameBlockSamples + 904;
    CFrameBlockRef head = BlockOf(Numbered(1.0f, kFrameBlockSamples));
    CTimedEventFrame* event = new (std::nothrow) CTimedEventFrame(std::move(head));
    ASSERT_NE(event, nullptr);
    event->m_tail = BlockOf(Numbered(float(kFrameBlockSamples + 1), 904));
    frameDll->T_Event(event, 0);
    delete event;
    bench.Deliver();
    EXPECT_EQ(Evaluate(script, "@size"), std::to_string(length));
    EXPECT_EQ(Evaluate(script, "@last"), std::to_string(length) + ".0");
}
