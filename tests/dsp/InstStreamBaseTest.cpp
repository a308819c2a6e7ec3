// The stream component base: the order of the data-block layout, the request guards, the
// resolution of generic stream connectors and the shared library of named code.
#include "StreamComponentFixture.h"

#include "asm/CodeLibrary.h"
#include "asm/Var.h"
#include "dsp/InstStreamEnvelope.h"
#include "engine/AudioEngineLock.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{

// Two outputs, one input, one state variable and one array variable.
constexpr const char* kLayoutText =
    "float state=2.0;float table[3];movaps xmm0,in0;addps xmm0,state;movaps out0,xmm0;"
    "movaps out1,xmm0;";

// A name the code does not hold yields -999 rather than a null dereference, so a missing variable
// shows up as a readable mismatch in the comparison that asked for it.
int32_t OffsetOf(CCompiledCode* code, const char* name)
{
    CVar* var = code->FindVar(name);
    return var != nullptr ? var->GetOffset() : -999;
}

TEST(InstStreamBase, LaysOutOutputsThenUpstreamThenStateThenInputs)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 2, kLayoutText);
    schematic.Link(source, 0, stream, 0);

    // A start other than zero shows that the layout continues from the counter the caller passes
    // in. Two outputs of 16 bytes take 64 and 80, which leaves the counter at 96 when the request
    // moves upstream.
    int32_t counter = 64;
    stream->R2L_AllocateOffsets(7, counter, 0);

    EXPECT_EQ(stream->GetOutputOffsets(), (std::vector<int32_t>{64, 80}));
    EXPECT_EQ(OffsetOf(stream->GetCode(), "out0"), 64);
    EXPECT_EQ(OffsetOf(stream->GetCode(), "out1"), 80);
    // The source records the counter it was handed and then takes 16 bytes itself, which is why
    // the state follows at 112 and not at 96.
    ASSERT_EQ(source->allocatedAt, (std::vector<int32_t>{96}));
    // After the upstream component: the state, then the array (4 bytes x 3 items x 4 lanes).
    EXPECT_EQ(OffsetOf(stream->GetCode(), "state"), 112);
    EXPECT_EQ(OffsetOf(stream->GetCode(), "table"), 128);
    // The array starts at 128 and fills 48 bytes, so the counter ends at 176. Outputs, source,
    // state and array account for the whole distance from 64, so the input has taken no room of
    // its own from the counter.
    EXPECT_EQ(counter, 128 + 48);
    ASSERT_EQ(stream->GetInputOffsets().size(), 1u);
    // The size check above must stop the test on failure, because this line reads element 0. The
    // input name has to be bound to the same place that the component reports for its first input.
    EXPECT_EQ(OffsetOf(stream->GetCode(), "in0"), stream->GetInputOffsets()[0]);
}

// A component with no code still has to reserve its outputs and pass requests on; otherwise
// everything upstream of it would get no offsets and no compiled code.
TEST(InstStreamBase, WithoutCodeStillLaysOutOutputsAndRelays)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 2);
    schematic.Link(source, 0, stream, 0);

    int32_t counter = 0;
    stream->R2L_AllocateOffsets(1, counter, 0);
    EXPECT_EQ(stream->GetOutputOffsets(), (std::vector<int32_t>{0, 16}));
    EXPECT_EQ(source->allocatedAt, (std::vector<int32_t>{32}));

    unsigned char buffer[16] = {};
    int32_t position = 0;
    stream->R2L_Compile(1, 1, buffer, position, 0);
    EXPECT_EQ(source->compiledStages, (std::vector<int32_t>{1}));
    // The one byte comes from the recording source. The component adds nothing, since it has no
    // code to emit.
    EXPECT_EQ(position, 1);
    EXPECT_EQ(stream->R2L_GetOffset(1, 1), 16);
    // Index 1 is the second output, at 16. Index 2 lies past the two outputs and gives 0, which is
    // also the first output's offset in this layout, so the result alone does not tell a caller
    // that the index was out of range.
    EXPECT_EQ(stream->R2L_GetOffset(1, 2), 0);
}

TEST(InstStreamBase, EachRequestRunsOncePerPassAndCompileOncePerStage)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 1, "movaps xmm0,in0;movaps out0,xmm0;");
    schematic.Link(source, 0, stream, 0);

    int32_t counter = 0;
    stream->R2L_AllocateOffsets(3, counter, 0);
    // The counter is kept after the first call so that the repeat with the same pass number can be
    // seen to reserve nothing. A second reservation would move the offsets that the first one
    // handed out.
    const int32_t after = counter;
    stream->R2L_AllocateOffsets(3, counter, 0);
    EXPECT_EQ(counter, after);
    EXPECT_EQ(source->allocatedAt.size(), 1u);

    std::vector<unsigned char> buffer(256);
    int32_t position = 0;
    // Pass 3 has already been used for the allocation, yet this compile must run: the guard for
    // one kind of request does not block another kind in the same pass.
    stream->R2L_Compile(3, 1, buffer.data(), position, 0);
    const int32_t once = position;
    // One byte is the source's share, so a position above 1 proves that the component wrote
    // instructions of its own after it.
    EXPECT_GT(once, 1);
    stream->R2L_Compile(3, 1, buffer.data(), position, 0);
    EXPECT_EQ(position, once);
    // Another stage of the same pass runs (stage 2 holds no code of the component).
    stream->R2L_Compile(3, 2, buffer.data(), position, 0);
    EXPECT_EQ(source->compiledStages, (std::vector<int32_t>{1, 2}));
    // The upstream code lands first.
    EXPECT_EQ(buffer[0], 0xAA);
    // Stages outside 0 to 3 do nothing.
    stream->R2L_Compile(4, 7, buffer.data(), position, 0);
    // Pass 4 is new to the component, so the once-per-pass guard cannot be what stops this call.
    // Only the stage number 7 keeps the source's list at two entries.
    EXPECT_EQ(source->compiledStages.size(), 2u);
}

TEST(InstStreamBase, InitDataRecordsTheProcessAndWritesInitialValuesOncePerPass)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 1,
                                         "float state=2.5;movaps xmm0,state;movaps out0,xmm0;");
    schematic.Link(source, 0, stream, 0);
    int32_t counter = 0;
    // Offsets have to exist before the initial values are written, because the write goes to the
    // variable's offset within the process data. Here the output takes 0, the source 16 and the
    // state 32.
    stream->R2L_AllocateOffsets(1, counter, 0);

    CMonoSoundProcess process(&schematic.synth, 1024);
    stream->R2L_InitData(2, &process, 0);
    stream->R2L_InitData(2, &process, 0);
    // Two calls with pass 2 reach the source once. The allocation ran under pass 1, so the
    // initialisation does not depend on both requests sharing a number.
    EXPECT_EQ(source->initPasses, (std::vector<int32_t>{2}));
    EXPECT_EQ(stream->m_boundObject, &process);
    float lanes[4];
    // A float variable fills 16 bytes, one 4-byte value for each of four lanes. The single initial
    // value 2.5 must be repeated in all four, so the whole slot is copied out and compared.
    std::memcpy(lanes, process.GetData().GetBytes() + OffsetOf(stream->GetCode(), "state"), 16);
    for (float lane : lanes)
        EXPECT_EQ(lane, 2.5f);
    // Besides the component's own pointer, the compiled code must list the process as one that
    // uses it.
    EXPECT_EQ(stream->GetCode()->GetMonoProcesses().count(&process), 1u);
}

// One spelling with the answers expected from the input test and the output test; both false means
// an ordinary variable name.
struct NameCase
{
    const char* name;
    bool input;
    bool output;
};

TEST(InstStreamBase, OnlyInOrOutFollowedByDigitsNameConnectors)
{
    const NameCase cases[] = {
        {"in0", true, false},   {"in12", true, false},  {"out3", false, true},
        {"in", false, false},   {"out", false, false},  {"input1", false, false},
        {"in1a", false, false}, {"outx", false, false}, {"state", false, false},
    };
    TestSchematic schematic;
    // The component has no connectors at all, yet in12 counts as an input name. The answer depends
    // on the spelling alone: the prefix, then at least one digit, then nothing but digits, which
    // rules out in and in1a.
    auto* stream = AddTo<TestStreamInst>(schematic, 0, 0);
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stream->IsInputName(c.name), c.input);
        EXPECT_EQ(stream->IsOutputName(c.name), c.output);
    }
}

// Stream values come in four lanes, so double kinds need 4 x 8 = 32 bytes and the float, boolean
// and integer kinds 4 x 4 = 16. Kinds that are not streams take no room in the data block and give
// 0.
TEST(InstStreamBase, DataBlockSizesFollowTheStreamKind)
{
    const std::pair<int, int32_t> cases[] = {
        {kCtStreamDouble, 32}, {kCtPolyDouble, 32}, {kCtMonoDouble, 32},  {kCtMono4Double, 32},
        {kCtPoly, 16},         {kCtMono, 16},       {kCtPolyBoolean, 16}, {kCtMono4, 16},
        {kCtMonoBoolean, 16},  {kCtMonoInt, 16},    {kCtStream, 16},      {kCtStreamBoolean, 16},
        {kCtFloat, 0},         {kCtTemplate, 0},
    };
    for (const auto& [type, size] : cases)
        EXPECT_EQ(GetStreamValueSize(type), size) << type;
}

// The generic kind the connector declares, the kind the section brings, and the kind the connector
// must end up with.
struct ResolveCase
{
    int declared;
    int incoming;
    int resolved;
};

// The declared kind decides the value format and the incoming kind decides between mono, poly and
// mono4. A declared kCtStreamDouble meeting kCtMono4 becomes kCtMono4Double, while a declared
// kCtStream meeting kCtMono4Double becomes kCtMono4. For booleans, mono4 gives the plain mono
// boolean.
TEST(InstStreamBase, GenericStreamConnectorsTakeTheKindOfTheSection)
{
    const ResolveCase cases[] = {
        {kCtStream, kCtMono4, kCtMono4},
        {kCtStream, kCtMono4Double, kCtMono4},
        {kCtStream, kCtPoly, kCtPoly},
        {kCtStream, kCtPolyDouble, kCtPoly},
        {kCtStream, kCtMono, kCtMono},
        {kCtStream, kCtMonoBoolean, kCtMono},
        {kCtStream, kCtStreamDouble, kCtStream},
        {kCtStreamDouble, kCtMono4, kCtMono4Double},
        {kCtStreamDouble, kCtPolyBoolean, kCtPolyDouble},
        {kCtStreamDouble, kCtMonoInt, kCtMonoDouble},
        {kCtStreamDouble, kCtStream, kCtStreamDouble},
        {kCtStreamBoolean, kCtMono4, kCtMonoBoolean},
        {kCtStreamBoolean, kCtPoly, kCtPolyBoolean},
        {kCtStreamBoolean, kCtMono, kCtMonoBoolean},
        {kCtStreamBoolean, kCtStreamBoolean, kCtStreamBoolean},
        // Not generic, or no stream coming in: nothing changes.
        {kCtMono, kCtPoly, kCtStreamBoolean},
        {kCtStream, kCtFloat, kCtStreamBoolean},
    };
    TestSchematic schematic;
    // The envelope's descriptor gives it generic connectors on both sides.
    auto* envelope = new CInstStreamEnvelope(481, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(envelope);
    for (const ResolveCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.declared << " with " << c.incoming);
        // The type is set back before each call so that one row's result cannot leak into the
        // next. It also makes the last two rows meaningful: they expect kCtStreamBoolean, the
        // value set here, because nothing may change.
        envelope->m_outputs[1]->SetType(kCtStreamBoolean);
        envelope->ResolveOutputStreamType(1, c.incoming, c.declared);
        EXPECT_EQ(envelope->m_outputs[1]->GetType(), c.resolved);
        envelope->m_inputs[0]->SetType(kCtStreamBoolean);
        envelope->ResolveInputStreamType(0, c.incoming, -1, c.declared);
        EXPECT_EQ(envelope->m_inputs[0]->GetType(), c.resolved);
    }
}

TEST(InstStreamBase, ResolvedInputsTellUpstreamUnlessThePassIsMinusOne)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* envelope = new CInstStreamEnvelope(481, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(envelope);
    schematic.Link(source, 0, envelope, 0);

    // The input is resolved under pass -1, so the linked source must hear nothing of it. The
    // numbered pass below is the contrast.
    envelope->ResolveInputStreamType(0, kCtPoly, -1, 0);
    EXPECT_TRUE(source->announcedTypes.empty());
    envelope->R2L_SetInOutType(12, kCtMono, 0);
    EXPECT_EQ(envelope->m_outputs[0]->GetType(), kCtMono);
    EXPECT_EQ(envelope->m_outputs[1]->GetType(), kCtMonoBoolean);
    EXPECT_EQ(envelope->m_inputs[0]->GetType(), kCtMonoBoolean);
    // This input is declared as a plain boolean, not a stream, so the incoming kind leaves it
    // alone.
    EXPECT_EQ(envelope->m_inputs[1]->GetType(), kCtBoolean);
    ASSERT_EQ(source->announcedTypes.size(), 1u);
    // Upstream is told the type the input resolved to, the mono boolean, and not the kCtMono that
    // arrived at the component.
    EXPECT_EQ(source->announcedTypes[0].type, kCtMonoBoolean);
    // Once per pass, and only for stream types.
    envelope->R2L_SetInOutType(12, kCtPoly, 0);
    envelope->R2L_SetInOutType(13, kCtFloat, 0);
    // The two calls fail for different reasons: pass 12 was already handled, and pass 13 is new
    // but brings kCtFloat, which is no stream type. Either one getting through would have changed
    // this output.
    EXPECT_EQ(envelope->m_outputs[0]->GetType(), kCtMono);
}

TEST(InstStreamBase, NamedCodeIsSharedButEachInstanceOwnsItsCopy)
{
    TestSchematic schematic;
    auto* first = new CInstStreamEnvelope(481, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(first);
    auto* second = new CInstStreamEnvelope(481, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(second);
    ASSERT_NE(first->GetCode(), nullptr);
    ASSERT_NE(second->GetCode(), nullptr);
    EXPECT_NE(first->GetCode(), second->GetCode());
    EXPECT_NE(GetNamedCode(kEnvelopeCodeName, false), nullptr);

    // Binding writes an offset into the code object. If the instances shared one object, laying
    // out the second would move the variables of the first, so the new offset must show neither in
    // the other copy nor in the library's entry.
    first->GetCode()->BindVar("stage", 480);
    EXPECT_EQ(first->GetCode()->FindVar("stage")->GetOffset(), 480);
    EXPECT_NE(second->GetCode()->FindVar("stage")->GetOffset(), 480);
    EXPECT_NE(GetNamedCode(kEnvelopeCodeName, false)->FindVar("stage")->GetOffset(), 480);
}

TEST(InstStreamBase, NamedCodeNeedsAnEngine)
{
    auto* stream = new TestStreamInst(nullptr, 0, 0);
    EXPECT_FALSE(stream->UseNamedCode(kEnvelopeCodeName));
    stream->UseOrCompileCode(kEnvelopeCodeName, kEnvelopeCode);
    EXPECT_EQ(stream->GetCode(), nullptr);
    // This component was added to no module, so the test has to delete it itself.
    delete stream;

    TestSchematic schematic;
    auto* inEngine = AddTo<TestStreamInst>(schematic, 0, 0);
    // An unknown name is reported by the return value and leaves the component without code, so a
    // caller can tell that it has to supply a text.
    EXPECT_FALSE(inEngine->UseNamedCode("NoSuchStreamClass"));
    EXPECT_EQ(inEngine->GetCode(), nullptr);
    EXPECT_TRUE(inEngine->UseNamedCode(kEnvelopeCodeName));
    EXPECT_NE(inEngine->GetCode(), nullptr);
}

TEST(InstStreamBase, ATextNotYetAssembledIsAssembledBeforeTheAudioMutexIsTaken)
{
    // Another thread's hold stands for another instance's block: the component waits for it
    // only to put its code in place, having assembled the text already.
    TestSchematic schematic;
    auto* stream = AddTo<TestStreamInst>(schematic, 0, 0);
    const std::string name = "AssembledBeforeTheAudioMutex";
    // The name must be new to the library. With an entry already there, the wait below would
    // succeed at once and prove nothing about the order of assembling and locking.
    ASSERT_EQ(GetNamedCode(name, false), nullptr);
    std::unique_lock<AudioEngineMutex> held(GetAudioEngineMutex());
    // After the thread starts, only EXPECT checks are used. An ASSERT would return early and
    // destroy a thread that is still joinable, which ends the program.
    std::thread user([&] { stream->UseOrCompileCode(name, "movaps xmm0,xmm1;"); });
    // Assembled while the mutex is held: the user assembled before it asked for the mutex.
    EXPECT_TRUE(WaitFor([&] { return GetNamedCode(name, false) != nullptr; }));
    EXPECT_EQ(stream->GetCode(), nullptr);
    // The mutex has to be released before the join: the thread is waiting for it to put its code
    // in place, and joining first would deadlock.
    held.unlock();
    user.join();
    EXPECT_NE(stream->GetCode(), nullptr);
}

TEST(InstStreamBase, ErrorFlagMarksTheModulesAbove)
{
    TestSchematic schematic;
    // This nests the component two levels deep, in a module inside the root, so the flag has to
    // climb more than one parent.
    CInstCustom* module = schematic.AddModule();
    auto* stream = new TestStreamInst(module, 0, 0);
    module->m_content->AddComponent(stream);

    stream->SetError();
    EXPECT_TRUE(stream->HasError());
    EXPECT_TRUE(module->HasError());
    EXPECT_TRUE(schematic.root->HasError());
    stream->ClearError();
    EXPECT_FALSE(stream->HasError());
    EXPECT_FALSE(module->HasError());
    EXPECT_FALSE(schematic.root->HasError());
}

TEST(InstStreamBase, InitSoundHandsEveryVariableButTheInputsToTheCollectorOncePerPass)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 2, kLayoutText);
    schematic.Link(source, 0, stream, 0);
    CSoundInitCollector collector;

    stream->R2L_InitSound(4, &collector, 0);
    stream->R2L_InitSound(4, &collector, 0);
    EXPECT_EQ(source->initSoundPasses, (std::vector<int32_t>{4}));
    // The names come in layout order, outputs before state and array. The input in0 is absent,
    // since its value belongs to the component upstream.
    EXPECT_EQ(CollectedNames(collector),
              (std::vector<std::string>{"out0", "out1", "state", "table"}));
    for (const CVar* var : collector.GetVars())
        EXPECT_EQ(var->GetCode(), stream->GetCode());

    // A later pass relays again; the collector keeps each variable once.
    stream->R2L_InitSound(5, &collector, 0);
    EXPECT_EQ(source->initSoundPasses, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(collector.GetVars().size(), 4u);
    // A null collector must be tolerated. Pass 6 is new, so the call is not cut short by the
    // once-per-pass guard before it gets to the pointer.
    stream->R2L_InitSound(6, nullptr, 0);
}

TEST(InstStreamBase, InitSoundWithoutCodeOnlyRelays)
{
    TestSchematic schematic;
    auto* source = AddTo<RecordingStreamSource>(schematic);
    auto* stream = AddTo<TestStreamInst>(schematic, 1, 1);
    schematic.Link(source, 0, stream, 0);
    CSoundInitCollector collector;
    stream->R2L_InitSound(4, &collector, 0);
    EXPECT_EQ(source->initSoundPasses, (std::vector<int32_t>{4}));
    // The source was reached with the collector, yet the list stays empty: without code there are
    // no variables to hand over.
    EXPECT_TRUE(collector.GetVars().empty());
}

} // namespace
