// The modulation matrix: the routing text, one free connector on each side, the types its links
// give it, and outputs that sum their routed inputs lane by lane in the compiled code.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/MathsBench.h"
#include "streams/InstModMatrix.h"
#include "streams/StreamBench.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace
{

using Routes = std::vector<std::vector<int>>;

// A matrix in a stream bench with a routing text source on input 0.
struct MatrixBench
{
    MatrixBench()
    {
        matrix = bench.Add<CInstModMatrix>(CInstModMatrix::kTypeId);
        routing = new ValueSource(bench.GetRoot(), S(""));
        bench.GetRoot()->m_content->AddComponent(routing);
        LinkNotified(bench.GetRoot(), routing->GetOutput(0), matrix->GetInput(0));
    }

    // Links a new source of the type to the free input.
    StreamBenchSource* LinkSource(int type = kCtMono)
    {
        StreamBenchSource* source = bench.AddSource(type);
        links.push_back(
            LinkNotified(bench.GetRoot(), source->GetOutput(0), matrix->m_inputs.back()));
        return source;
    }
    // Links the free output to a new input of the host output.
    void WatchNext()
    {
        CConnectorIn* input = bench.GetOutput()->AddInput();
        outputLinks.push_back(LinkNotified(bench.GetRoot(), matrix->m_outputs.back(), input));
    }

    void Route(const std::string& text)
    {
        routing->value = S(text);
        matrix->L2R_TriggerId(matrix->NewPassId(), 0);
    }

    // Writes the lanes of an output's row, as stale data would be.
    void SetLanes(int output, const std::array<float, 4>& lanes)
    {
        CMonoSoundProcess* process = bench.GetOutput()->GetSoundProcess();
        std::memcpy(process->GetData().GetBytes() + matrix->R2L_GetOffset(0, output), lanes.data(),
                    sizeof lanes);
    }

    std::array<float, 4> Lanes(int output)
    {
        std::array<float, 4> lanes{};
        CMonoSoundProcess* process = bench.GetOutput()->GetSoundProcess();
        const int32_t offset = matrix->R2L_GetOffset(0, output);
        EXPECT_TRUE(process->GetData().Contains(offset, 16)) << output;
        std::memcpy(lanes.data(), process->GetData().GetBytes() + offset, sizeof lanes);
        return lanes;
    }

    StreamBench bench;
    CInstModMatrix* matrix = nullptr;
    ValueSource* routing = nullptr;
    std::vector<CLink*> links;
    std::vector<CLink*> outputLinks;
};

TEST(ModMatrix, RoutingTextsGiveTheRoutesOfEachOutput)
{
    MatrixBench m;
    m.LinkSource();
    m.LinkSource();
    m.WatchNext();
    m.WatchNext();
    ASSERT_EQ(m.matrix->m_inputs.size(), 4u); // text, two linked, one free
    ASSERT_EQ(m.matrix->m_outputs.size(), 3u);
    const struct
    {
        const char* text;
        Routes perOutput;
    } cases[] = {
        {"0,0,1,0", {{0, 1}, {}}},
        {" 0 , 1 ,1,0 ", {{1}, {0}}},
        {"0,2,-1,0,2,0,1", {{}, {}}}, // output past the routable ones, negative, input past them
        {"1,1,0", {{}, {1}}},         // a trailing single number
        {"0,0,0,0", {{0, 0}, {}}},    // a repeated pair counts twice
        {"", {{}, {}}},
        {"a,b", {{0}, {}}}, // numbers that do not parse read 0
    };
    for (const auto& c : cases)
    {
        m.Route(c.text);
        EXPECT_EQ(m.matrix->GetRoutesPerOutput(), c.perOutput) << c.text;
        EXPECT_EQ(m.matrix->GetRoutingText(), c.text);
    }
}

TEST(ModMatrix, OutputsSumTheirRoutedInputsLaneByLaneAndUnroutedOutputsCarryZero)
{
    MatrixBench m;
    StreamBenchSource* a = m.LinkSource();
    StreamBenchSource* b = m.LinkSource();
    for (int i = 0; i < 3; ++i)
        m.WatchNext();
    m.Route("0,0,1,0,1,1");
    m.bench.Compile();
    m.bench.Set(a, std::array<float, 4>{1.0f, 2.0f, -3.0f, 0.5f});
    m.bench.Set(b, std::array<float, 4>{10.0f, 20.0f, 30.0f, 0.25f});
    m.bench.Run(1);
    EXPECT_EQ(m.Lanes(0), (std::array<float, 4>{11.0f, 22.0f, 27.0f, 0.75f}));
    EXPECT_EQ(m.Lanes(1), (std::array<float, 4>{10.0f, 20.0f, 30.0f, 0.25f}));
    EXPECT_EQ(m.Lanes(2), (std::array<float, 4>{}));

    // A new text recompiles the code below the outputs with the new sums.
    m.Route("1,0,0,2");
    m.bench.Compile();
    m.bench.Set(a, std::array<float, 4>{4.0f, 4.0f, 4.0f, 4.0f});
    m.bench.Set(b, std::array<float, 4>{10.0f, 20.0f, 30.0f, 0.25f}); // a new data block
    m.SetLanes(1, {5.0f, 6.0f, 7.0f, 8.0f});
    m.bench.Run(1);
    EXPECT_EQ(m.Lanes(0), (std::array<float, 4>{10.0f, 20.0f, 30.0f, 0.25f}));
    EXPECT_EQ(m.Lanes(1), (std::array<float, 4>{}));
    EXPECT_EQ(m.Lanes(2), (std::array<float, 4>{4.0f, 4.0f, 4.0f, 4.0f}));
}

TEST(ModMatrix, OneFreeConnectorFollowsTheLinkedOnesOnEachSide)
{
    MatrixBench m;
    EXPECT_EQ(m.matrix->m_inputs.size(), 2u);
    EXPECT_EQ(m.matrix->m_outputs.size(), 1u);
    m.LinkSource();
    m.LinkSource();
    m.LinkSource();
    EXPECT_EQ(m.matrix->m_inputs.size(), 5u);
    m.WatchNext();
    EXPECT_EQ(m.matrix->m_outputs.size(), 2u);
    // Unlinking the last two leaves one free input after the first.
    UnlinkNotified(m.links[2]);
    UnlinkNotified(m.links[1]);
    ASSERT_EQ(m.matrix->m_inputs.size(), 3u);
    EXPECT_TRUE(m.matrix->m_inputs[1]->HasLinks());
    EXPECT_FALSE(m.matrix->m_inputs[2]->HasLinks());
    EXPECT_EQ(m.matrix->m_inputs[2]->GetType(), kCtTemplate);
    EXPECT_EQ(m.matrix->m_inputs[1]->GetType(), kCtMono) << "the remaining link keeps the type";
    // Linking again takes the kept connector back, with its index.
    m.LinkSource();
    ASSERT_EQ(m.matrix->m_inputs.size(), 4u);
    for (size_t i = 0; i < m.matrix->m_inputs.size(); ++i)
        EXPECT_EQ(m.matrix->m_inputs[i]->GetIndex(), int(i));
}

TEST(ModMatrix, LinkedSourcesSetTheTypesAndTheFreeConnectorsStayTemplate)
{
    const struct
    {
        int source;
        int expected;
    } cases[] = {
        {kCtMono, kCtMono},           {kCtPoly, kCtPoly},
        {kCtFloat, kCtStream},    // not a stream: the matrix takes Stream
        {kCtMonoDouble, kCtMono}, // rows of floats: the link converts
        {kCtStreamDouble, kCtStream},
    };
    for (const auto& c : cases)
    {
        MatrixBench m;
        if (c.source == kCtFloat)
        {
            auto* source = new ValueSource(m.bench.GetRoot(), F(1.0f));
            m.bench.GetRoot()->m_content->AddComponent(source);
            LinkNotified(m.bench.GetRoot(), source->GetOutput(0), m.matrix->m_inputs.back());
        }
        else
            m.LinkSource(c.source);
        EXPECT_EQ(m.matrix->m_inputs[1]->GetType(), c.expected) << c.source;
        EXPECT_EQ(m.matrix->m_outputs[0]->GetType(), kCtTemplate) << c.source;
        EXPECT_EQ(m.matrix->m_inputs.back()->GetType(), kCtTemplate) << c.source;
        EXPECT_EQ(m.matrix->GetOutputType(), c.expected) << c.source;
    }
}

TEST(ModMatrix, AnOutputLinkedFirstSetsOnlyTheInputType)
{
    MatrixBench m;
    m.WatchNext();
    EXPECT_EQ(m.matrix->GetInputType(), kCtMono);
    EXPECT_EQ(m.matrix->GetOutputType(), kCtTemplate);
    EXPECT_EQ(m.matrix->m_outputs[0]->GetType(), kCtTemplate);
    // The outputs take their type once a source is linked.
    m.LinkSource(kCtMono);
    EXPECT_EQ(m.matrix->GetOutputType(), kCtMono);
    EXPECT_EQ(m.matrix->m_outputs[0]->GetType(), kCtMono);
    EXPECT_EQ(m.matrix->m_inputs[1]->GetType(), kCtMono);
    EXPECT_EQ(m.matrix->m_outputs.back()->GetType(), kCtTemplate);
}

// A sink that counts the relink messages reaching it.
class ReLinkSink : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    void L2R_ReLink(int32_t, int) override { ++relinks; }
    int relinks = 0;
};

TEST(ModMatrix, TheSameTextTriggeredTwiceRelinksOnce)
{
    MatrixBench m;
    m.LinkSource();
    auto* sink = new ReLinkSink(m.bench.GetRoot(), 1, 0, kCtMono);
    m.bench.GetRoot()->m_content->AddComponent(sink);
    LinkNotified(m.bench.GetRoot(), m.matrix->m_outputs.back(), sink->GetInput(0));
    int32_t counter = kDataBlockHeaderSize;
    m.matrix->R2L_AllocateOffsets(m.matrix->NewPassId(), counter, 0);
    m.Route("0,0");
    EXPECT_EQ(sink->relinks, 1);
    m.Route("0,0");
    EXPECT_EQ(sink->relinks, 1);
    m.bench.GetEngine().m_compileSuspended = true;
    m.Route("");
    EXPECT_EQ(sink->relinks, 1) << "no relink while compiling is suspended";
}

TEST(ModMatrix, SavedFormRoundTrips)
{
    MatrixBench m;
    m.LinkSource();
    m.LinkSource();
    m.WatchNext();
    m.Route("1,0,0,0");
    std::vector<uint8_t> saved = SaveOwnData(m.matrix);
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved[0], kCtMono);
    EXPECT_EQ(saved[4], 2) << "inputs less two";
    EXPECT_EQ(saved[8], 0) << "outputs less two";

    MatrixBench loaded;
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    loaded.matrix->Load(archive, 100);
    EXPECT_EQ(loaded.matrix->m_inputs.size(), 4u);
    EXPECT_EQ(loaded.matrix->m_outputs.size(), 2u);
    EXPECT_EQ(loaded.matrix->GetInputType(), kCtMono);
    EXPECT_EQ(loaded.matrix->m_inputs[1]->GetType(), kCtMono);
    EXPECT_EQ(loaded.matrix->m_inputs.back()->GetType(), kCtTemplate);
    EXPECT_EQ(loaded.matrix->m_outputs.back()->GetType(), kCtTemplate);
    EXPECT_EQ(loaded.matrix->GetRoutesPerOutput(), (Routes{{1, 0}}));
    EXPECT_EQ(SaveOwnData(loaded.matrix), saved);
}

TEST(ModMatrix, OutputCountsSavedLessTwoAndLessOneLoadAlike)
{
    MatrixBench m;
    StreamBenchSource* a = m.LinkSource();
    StreamBenchSource* b = m.LinkSource();
    m.WatchNext();
    m.WatchNext();
    m.Route("0,1,1,0,1,1");
    ASSERT_EQ(m.matrix->m_outputs.size(), 3u);
    const std::vector<uint8_t> saved = SaveOwnData(m.matrix);
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved[8], 1) << "outputs less two";
    std::vector<uint8_t> lessOne = saved;
    lessOne[8] = 2;

    for (const std::vector<uint8_t>& bytes : {saved, lessOne})
    {
        SCOPED_TRACE(int(bytes[8]));
        // Read as a schematic load reads it: the own data while the engine loads, then the
        // links joined without telling the matrix, then the updates after the load.
        CSynth& engine = m.bench.GetEngine();
        engine.m_loading = true;
        auto* loaded = m.bench.Add<CInstModMatrix>(CInstModMatrix::kTypeId);
        platform::MemFile file(bytes);
        platform::Archive archive(file, platform::Archive::kLoad);
        loaded->Load(archive, 170);
        engine.m_loading = false;
        m.bench.Link(m.routing, 0, loaded, 0);
        m.bench.Link(a, 0, loaded, 1);
        m.bench.Link(b, 0, loaded, 2);
        m.bench.Watch(loaded, 0);
        m.bench.Watch(loaded, 1);
        engine.RunAfterLoadUpdates();

        EXPECT_EQ(loaded->m_inputs.size(), 4u);
        ASSERT_EQ(loaded->m_outputs.size(), 3u);
        EXPECT_EQ(loaded->m_outputs[1]->GetType(), kCtMono);
        EXPECT_EQ(loaded->m_outputs[2]->GetType(), kCtTemplate);
        EXPECT_EQ(loaded->GetRoutesPerOutput(), (Routes{{1}, {0, 1}}));
        EXPECT_EQ(SaveOwnData(loaded), saved);
    }
}

// What a matrix shows of its connectors: each one's type and whether it has links, its types and
// its routes.
using MatrixState = std::tuple<std::vector<std::pair<int, bool>>, std::vector<std::pair<int, bool>>,
                               int, int, Routes, Routes>;

MatrixState StateOf(CInstModMatrix* matrix)
{
    std::vector<std::pair<int, bool>> inputs;
    for (CConnectorIn* input : matrix->m_inputs)
        inputs.emplace_back(input->GetType(), input->HasLinks());
    std::vector<std::pair<int, bool>> outputs;
    for (CConnectorOut* output : matrix->m_outputs)
        outputs.emplace_back(output->GetType(), output->HasLinks());
    return {inputs,
            outputs,
            matrix->GetInputType(),
            matrix->GetOutputType(),
            matrix->GetRoutesPerInput(),
            matrix->GetRoutesPerOutput()};
}

// Settling a change at the ends of the connector lists answers as going over every connector
// does (a connector typed from outside makes the matrix go over every one on the next change):
// the same connectors, types and routes after links are made, cut and put back on a connector
// kept aside, on both sides, and after the routing changes.
TEST(ModMatrix, SettlingTheChangedEndsAnswersAsSettlingEveryConnector)
{
    enum Kind
    {
        kLinkInput,
        kLinkOutput,
        kCutInput,
        kPutBackInput,
        kCutOutput,
        kPutBackOutput,
        kRoute
    };
    struct Step
    {
        Kind kind;
        int link;
    };
    const Step steps[] = {
        {kRoute, 0},         {kLinkInput, 0},     {kLinkInput, 0},    {kLinkOutput, 0},
        {kLinkInput, 0},     {kLinkOutput, 0},    {kLinkInput, 0},    {kLinkOutput, 0},
        {kCutInput, 3},      {kCutInput, 2},      {kPutBackInput, 3}, {kCutOutput, 2},
        {kCutOutput, 1},     {kPutBackOutput, 2}, {kRoute, 1},        {kCutInput, 0},
        {kLinkInput, 0},     {kCutInput, 4},      {kCutInput, 3},     {kPutBackInput, 4},
        {kPutBackOutput, 1}, {kPutBackInput, 2},  {kPutBackInput, 0}, {kPutBackInput, 3},
        {kLinkOutput, 0},    {kRoute, 0}};
    const char* const texts[] = {"0,0,2,1,4,2,3,0", "1,1,5,3"};
    MatrixBench twins[2];
    int number = 0;
    for (const Step& step : steps)
    {
        for (MatrixBench& twin : twins)
        {
            if (&twin == &twins[1])
                twin.matrix->SetInputType(0, kCtString);
            switch (step.kind)
            {
            case kLinkInput:
                twin.LinkSource();
                break;
            case kLinkOutput:
                twin.WatchNext();
                break;
            case kCutInput:
                twin.links[size_t(step.link)]->Disconnect(true);
                break;
            case kPutBackInput:
                twin.links[size_t(step.link)]->Connect(true);
                break;
            case kCutOutput:
                twin.outputLinks[size_t(step.link)]->Disconnect(true);
                break;
            case kPutBackOutput:
                twin.outputLinks[size_t(step.link)]->Connect(true);
                break;
            case kRoute:
                twin.Route(texts[step.link]);
                break;
            }
        }
        ASSERT_EQ(StateOf(twins[0].matrix), StateOf(twins[1].matrix)) << "step " << number;
        ++number;
    }
    EXPECT_EQ(twins[0].matrix->GetRoutesPerOutput(), (Routes{{0, 3}, {2}, {4}, {}}));
}

// A stored matrix of n connectors a side, each input linked in turn: a link costs what comes
// back or is kept aside at the ends of the lists, not a pass over every connector and route
// list (which made the links of 1,024 inputs square work).
TEST(ModMatrix, LinkingEveryInputOfAStoredMatrixGrowsLinearly)
{
    const double growth = WorkGrowth(
        [](size_t n) -> std::function<void()>
        {
            auto m = std::make_shared<MatrixBench>();
            auto* loaded = m->bench.Add<CInstModMatrix>(CInstModMatrix::kTypeId);
            platform::MemFile file;
            {
                platform::Archive archive(file, platform::Archive::kStore);
                archive << int32_t(kCtTemplate) << int32_t(n) << int32_t(n) << std::string("0,0");
            }
            platform::MemFile reading(file.Detach());
            platform::Archive archive(reading, platform::Archive::kLoad);
            loaded->Load(archive, 170);
            LinkNotified(m->bench.GetRoot(), m->routing->GetOutput(0), loaded->GetInput(0));
            std::vector<CConnectorOut*> sources;
            for (size_t i = 0; i < n; ++i)
                sources.push_back(m->bench.AddSource(kCtMono)->GetOutput(0));
            return [m, loaded, sources]
            {
                for (CConnectorOut* source : sources)
                {
                    // Both ends told, as a link made in the editor tells them.
                    CConnectorIn* input = loaded->m_inputs.back();
                    m->bench.GetRoot()->AddLink(source, input);
                    source->OnLinksChanged();
                    input->OnLinksChanged();
                }
                EXPECT_EQ(loaded->m_inputs.size(), sources.size() + 2);
            };
        },
        CInstModMatrix::kMaxExtraConnectors / 4, 7);
    EXPECT_LT(growth, kMostLinearGrowth);
}

// Blocks change the routing while the GUI thread paints the body: each paint draws the lines
// of one routing whole.
TEST(ModMatrix, APaintDrawsTheLinesOfOneRoutingWhileBlocksChangeIt)
{
    MatrixBench m;
    m.LinkSource();
    m.LinkSource();
    m.WatchNext();
    m.WatchNext();
    m.Route("0,0");
    std::atomic<bool> painted{false};
    std::thread blocks(
        [&]
        {
            for (int round = 0; !painted; ++round)
            {
                AudioEngineGuard block;
                m.Route(round % 2 == 0 ? "0,0,0,1,1,0,1,1" : "0,0");
            }
        });
    std::set<size_t> strokeCounts;
    // Until the paints have met both routings, for a minute at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int paint = 0;
         paint < 300 || (strokeCounts.size() < 2 && std::chrono::steady_clock::now() < deadline);
         ++paint)
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        std::lock_guard drawing(m.bench.GetEngine().m_redrawMutex);
        platform::RecordingGraphics graphics;
        m.matrix->DrawBody(&graphics, {0, 0}, 8.0f, nullptr, 0);
        size_t strokes = 0;
        for (const auto& record : graphics.GetRecords())
            strokes += record.kind == platform::RecordingGraphics::Kind::Stroke ? 1 : 0;
        strokeCounts.insert(strokes);
    }
    painted = true;
    blocks.join();
    EXPECT_EQ(strokeCounts, (std::set<size_t>{1, 4}));
}

} // namespace
