// The multiplexer: the choice, neutral answers from the outputs not chosen, messages through
// the chosen output only, growth of the outputs, streams and the saved form.

#include "MathsBench.h"
#include "engine/MidiMessage.h"
#include "primitives/flow/InstMultiplexer.h"

#include <gtest/gtest.h>

namespace
{

// A multiplexer with an Int source on its choice input and a value source on input 1, and
// sinks linked to its outputs one by one (each link grows a new free output).
struct MultiplexerBench
{
    // The value input is linked before the sinks, so the multiplexer already has its type when
    // they are added. The link is kept in valueLink so that a test can take that type away again.
    MultiplexerBench(Value value, int sinks)
    {
        mux = AddComponent<CInstMultiplexer>(schematic);
        choice = Source(I(0));
        // The parameter hides the member of the same name, hence this->. It is moved from here, so
        // later code reads the type from the source instead.
        this->value = Source(std::move(value));
        LinkNotified(schematic.root, choice->GetOutput(0), mux->GetInput(0));
        valueLink = LinkNotified(schematic.root, this->value->GetOutput(0), mux->GetInput(1));
        for (int i = 0; i < sinks; ++i)
            AddSink();
    }

    ValueSource* Source(Value v)
    {
        auto* source = new ValueSource(schematic.root, std::move(v));
        schematic.root->m_content->AddComponent(source);
        return source;
    }

    // The last output is the free one, so the new sink takes it and the multiplexer grows another
    // behind it. Sink i therefore sits on output i until a test unlinks something.
    RecordingInst* AddSink()
    {
        RecordingInst* sink = schematic.Add(1, 0, this->value->value.type);
        links.push_back(LinkNotified(schematic.root, mux->m_outputs.back(), sink->GetInput(0)));
        sinks.push_back(sink);
        return sink;
    }

    // Setting the source's value tells the multiplexer nothing; the trigger on input 0 makes it
    // read the choice. Callers pass a new pass id with each call.
    void Choose(int32_t index, int32_t passId)
    {
        choice->value = I(index);
        mux->L2R_TriggerId(passId, 0);
    }

    TestSchematic schematic;
    CInstMultiplexer* mux = nullptr;
    ValueSource* choice = nullptr;
    ValueSource* value = nullptr;
    std::vector<RecordingInst*> sinks;
    std::vector<CLink*> links;
    CLink* valueLink = nullptr;
};

TEST(Multiplexer, TheChoiceIsClampedToTheLinkedOutputs)
{
    // Three sinks make four outputs: three linked and the free one at the end.
    MultiplexerBench bench(F(2.0f), 3);
    ASSERT_EQ(bench.mux->m_outputs.size(), 4u);
    struct Case
    {
        int32_t input;
        int32_t chosen;
    };
    // Input 3 is the index of an existing output, but that one is free, so the choice stops at 2,
    // the last linked one. Below zero it stops at 0.
    for (Case c : {Case{-5, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{99, 2}})
    {
        bench.choice->value = I(c.input);
        bench.mux->UpdateOutputs();
        EXPECT_EQ(bench.mux->GetChosenIndex(), c.chosen) << c.input;
    }

    // Without any linked output the upper limit must not fall to -1; the choice rests on 0, the
    // free output.
    MultiplexerBench single(F(2.0f), 0);
    single.choice->value = I(4);
    single.mux->UpdateOutputs();
    EXPECT_EQ(single.mux->GetChosenIndex(), 0);
}

TEST(Multiplexer, OnlyTheChosenOutputAnswersTheValue)
{
    MultiplexerBench bench(S("text"), 3);
    // No trigger follows, so the requests below have to fetch the choice from input 0 themselves.
    bench.choice->value = I(1);
    EXPECT_EQ(bench.mux->R2L_GetString(5, 1), "text");
    EXPECT_EQ(bench.mux->R2L_GetString(5, 0), "");
    EXPECT_EQ(bench.mux->R2L_GetString(5, 2), "");
    // An output that is not chosen answers neutrally whatever type is asked for: zero, false or
    // null, even though the value is a string.
    EXPECT_EQ(bench.mux->R2L_GetFloat(5, 0), 0.0f);
    EXPECT_FALSE(bench.mux->R2L_GetBoolean(5, 2));
    EXPECT_EQ(bench.mux->R2L_GetArea(5, 0), nullptr);
}

TEST(Multiplexer, TriggersAndMessagesLeaveThroughTheChosenOutputOnly)
{
    MultiplexerBench bench(F(1.0f), 3);
    // A new link fires a trigger downstream; the counts start after the links.
    for (RecordingInst* sink : bench.sinks)
        sink->triggers.clear();
    bench.Choose(2, 10);
    EXPECT_TRUE(bench.sinks[0]->triggers.empty());
    EXPECT_TRUE(bench.sinks[1]->triggers.empty());
    ASSERT_EQ(bench.sinks[2]->triggers.size(), 1u) << "the new choice fires";
    // The pass id is new, so the count stays at 1 because the index is the same, not because the
    // pass was already handled.
    bench.Choose(2, 11);
    EXPECT_EQ(bench.sinks[2]->triggers.size(), 1u) << "an unchanged choice fires nothing";

    // Fired at the source, the trigger crosses the link into input 1 and leaves through output 2,
    // which raises the count from 1 to 2.
    bench.value->GetOutput(0)->L2R_TriggerId(12);
    EXPECT_EQ(bench.sinks[2]->triggers.size(), 2u);
    EXPECT_TRUE(bench.sinks[0]->triggers.empty());

    // The choice moves from 2 to 0 without a trigger, so the message itself has to bring the
    // multiplexer up to date before it is passed on.
    bench.choice->value = I(0);
    CMidiMessage message;
    bench.mux->L2R_MidiEvent(13, message, 1);
    EXPECT_EQ(bench.sinks[0]->midiEvents.size(), 1u) << "the message chooses first";
    EXPECT_TRUE(bench.sinks[2]->midiEvents.empty());
}

TEST(Multiplexer, ExactlyOneFreeOutputStaysAtTheEnd)
{
    MultiplexerBench bench(F(1.0f), 0);
    EXPECT_EQ(bench.mux->m_outputs.size(), 1u);
    EXPECT_EQ(bench.mux->GetCurrentType(), kCtFloat) << "typed by its value input";
    bench.AddSink();
    bench.AddSink();
    ASSERT_EQ(bench.mux->m_outputs.size(), 3u);
    EXPECT_FALSE(bench.mux->m_outputs.back()->HasLinks());
    // The free output stays untyped while the linked ones carry the type of the value.
    EXPECT_EQ(bench.mux->m_outputs.back()->GetType(), kCtTemplate);
    EXPECT_EQ(bench.mux->m_outputs[1]->GetType(), kCtFloat);

    // Three outputs become two: output 0 stays linked, one free output remains at the end, and the
    // one removed is kept as a spare.
    UnlinkNotified(bench.links[1]);
    EXPECT_EQ(bench.mux->m_outputs.size(), 2u);
    EXPECT_EQ(bench.mux->GetSpareCount(), 1u);
    // This link goes to output 1 and is stored as links[2], so from here on the indices of links
    // and outputs differ.
    bench.AddSink();
    EXPECT_EQ(bench.mux->m_outputs.size(), 3u);
    EXPECT_EQ(bench.mux->GetSpareCount(), 0u) << "the spare is reused";

    UnlinkNotified(bench.links[2]);
    UnlinkNotified(bench.links[0]);
    EXPECT_EQ(bench.mux->m_outputs.size(), 1u);
    EXPECT_EQ(bench.mux->GetCurrentType(), kCtFloat) << "the value input is still linked";
    // With the sinks already gone, this was the last link that gave the multiplexer a type.
    UnlinkNotified(bench.valueLink);
    EXPECT_EQ(bench.mux->GetCurrentType(), kCtTemplate) << "bare again";
    EXPECT_EQ(bench.mux->GetInput(1)->GetType(), kCtTemplate);
}

TEST(Multiplexer, SavedFormRoundTrips)
{
    // Two linked outputs and the free one make three; the free one is left out of the saved count,
    // which is therefore 2.
    MultiplexerBench bench(I(3), 2);
    std::vector<uint8_t> saved = SaveOwnData(bench.mux);
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], 2) << "outputs less one";
    EXPECT_EQ(saved[4], kCtInt);

    TestSchematic schematic;
    auto* loaded = AddComponent<CInstMultiplexer>(schematic);
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    loaded->Load(archive, 100);
    // The loaded multiplexer has no links, so its output count and types can come from the stream
    // alone.
    EXPECT_EQ(loaded->m_outputs.size(), 3u);
    EXPECT_EQ(loaded->GetCurrentType(), kCtInt);
    EXPECT_EQ(loaded->m_outputs[1]->GetType(), kCtInt);
    EXPECT_EQ(loaded->m_outputs[2]->GetType(), kCtTemplate);
    EXPECT_EQ(SaveOwnData(loaded), saved);
}

TEST(Multiplexer, StreamOutputsNotChosenReadTheZeroVariable)
{
    MultiplexerBench bench(Typed(kCtMono, &Value::f, 0.0f), 2);
    ASSERT_EQ(bench.mux->GetCurrentType(), kCtMono);
    int32_t counter = 128;
    // The allocation moves the counter on, and its last 32 units belong to the zero variable.
    bench.mux->R2L_AllocateOffsets(20, counter, 0);
    int32_t zero = bench.mux->GetZeroOffset();
    EXPECT_EQ(counter, zero + 32);
    int32_t valueOffset = bench.mux->GetInput(1)->GetOffset(20);
    // The choice changes after the allocation. The offset requests still follow it: output 1 hands
    // on the offset of the value itself, output 0 that of the zero variable.
    bench.choice->value = I(1);
    EXPECT_EQ(bench.mux->R2L_GetOffset(21, 1), valueOffset);
    EXPECT_EQ(bench.mux->R2L_GetOffset(21, 0), zero);
    int32_t again = counter;
    // The request comes through the other output with the same pass id. If it allocated again, the
    // counter would grow with the number of sinks.
    bench.mux->R2L_AllocateOffsets(20, again, 1);
    EXPECT_EQ(again, counter) << "once per pass id";
}

// A sink that counts the relink messages reaching it.
class ReLinkSink : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // The base version is not called; the message is counted and goes no further.
    void L2R_ReLink(int32_t, int) override { ++relinks; }
    int relinks = 0;
};

TEST(Multiplexer, AChoiceChangeOnAStreamRelinksEveryOutputUnlessCompilingIsSuspended)
{
    // The bench starts without sinks because its own are plain recorders; the loop links counting
    // ones in the same way.
    MultiplexerBench bench(Typed(kCtMono, &Value::f, 0.0f), 0);
    std::vector<ReLinkSink*> sinks;
    for (int i = 0; i < 2; ++i)
    {
        auto* sink = new ReLinkSink(bench.schematic.root, 1, 0, kCtMono);
        bench.schematic.root->m_content->AddComponent(sink);
        LinkNotified(bench.schematic.root, bench.mux->m_outputs.back(), sink->GetInput(0));
        sinks.push_back(sink);
    }
    bench.Choose(1, 30);
    EXPECT_EQ(sinks[0]->relinks + sinks[1]->relinks, 0) << "no offsets allocated yet";
    int32_t counter = 0;
    bench.mux->R2L_AllocateOffsets(31, counter, 0);
    // Both outputs change their offset when the choice goes from 1 to 0: output 0 turns from the
    // zero variable to the value, output 1 the other way. So both sinks need the message.
    bench.Choose(0, 32);
    EXPECT_EQ(sinks[0]->relinks, 1);
    EXPECT_EQ(sinks[1]->relinks, 1);
    // Suspending holds back the message, not the choice, which still moves to 1.
    bench.schematic.synth.m_compileSuspended = true;
    bench.Choose(1, 33);
    EXPECT_EQ(sinks[0]->relinks, 1);
    EXPECT_EQ(bench.mux->GetChosenIndex(), 1);
}

} // namespace

namespace
{

// Two multiplexers feeding each other relay bus requests in a circle: a request comes back
// with a neutral answer once the relays are deep enough, instead of overflowing the stack.
TEST(Multiplexer, BusRequestsAroundALoopOfMultiplexersEnd)
{
    TestSchematic schematic;
    auto* first = AddComponent<CInstMultiplexer>(schematic);
    auto* second = AddComponent<CInstMultiplexer>(schematic);
    // A request at output 0 of the first goes to its input 1, from there to output 0 of the
    // second, and through that one's input 1 back to the first.
    schematic.Link(first, 0, second, 1);
    schematic.Link(second, 0, first, 1);
    EXPECT_EQ(first->R2L_BusGetFloat("x", 5, 0), 0.0f);
    EXPECT_EQ(first->R2L_BusGetArea("x", 6, 0), nullptr);
    std::vector<std::string> names;
    first->R2L_BusGetNames(7, names, 0);
    EXPECT_TRUE(names.empty());
}

} // namespace
