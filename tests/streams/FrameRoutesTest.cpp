// Frames between components: a frame crosses either in pooled blocks or as a plain value event
// that carries a script Frame, and every component that sends frames reaches every component
// that takes them, the external DLL component's value rows included.

#include "engine/AudioEngineLock.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/InstExternalDll.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptFrame.h"
#include "script/classes/ScriptFrameBlock.h"
#include "streams/InstFrameDll.h"
#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamRubyToMono.h"
#include "streams/primitives/InstStreamToRuby.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// Keeps the samples of every frame that reaches its input, read from the blocks of a block event
// or from the Frame of a plain value event.
class RouteEndRecorder : public CInst
{
public:
    explicit RouteEndRecorder(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtValue);
    }
    void T_Event(CTimedEventBase* event, int) override
    {
        std::vector<float> samples;
        if (const auto* blocks = TimedEventCast<CTimedEventFrame>(event); blocks && blocks->m_block)
        {
            for (int32_t i = 0; i < CountFrameEventSamples(*blocks); ++i)
                samples.push_back(FrameEventSample(*blocks, i));
        }
        else if (const auto* value = TimedEventCast<CTimedEventValue>(event))
        {
            const CScriptFrameData* frame = GetScriptFrame(value->m_value);
            if (frame == nullptr)
                return;
            samples.assign(frame->samples, frame->samples + frame->count);
        }
        else
            return;
        frames.push_back(samples);
    }
    std::vector<std::vector<float>> frames;
};

struct FrameRoutes
{
    FrameRoutes()
    {
        StartScriptInterpreter();
        bench.GetEngine().m_scheduler->StopTimer();
        WantFrameBlocks(8);
    }
    ~FrameRoutes()
    {
        for (ScriptValue& frame : frames)
            CRubyInterpreter::Instance().FreeGlobalValue(&frame);
        WantFrameBlocks(-8);
    }

    // An external DLL component with one Value row and no library: what its row takes, a run
    // through the script input sends on unchanged.
    CInstExternalDll* AddExternalDll()
    {
        auto* dll = bench.Add<CInstExternalDll>(CInstExternalDll::kTypeId);
        platform::MemFile file;
        {
            platform::Archive archive(file, platform::Archive::kStore);
            archive << std::string() << std::string() << int32_t(1) << int16_t(kCtValue)
                    << std::string("frame") << uint8_t(0);
        }
        platform::MemFile stored(file.Detach());
        platform::Archive archive(stored, platform::Archive::kLoad);
        dll->Load(archive, 170);
        return dll;
    }
    RouteEndRecorder* AddRecorder(CInst* from, int output)
    {
        auto* recorder = new RouteEndRecorder(bench.GetRoot());
        bench.GetRoot()->m_content->AddComponent(recorder);
        bench.Link(from, output, recorder, 0);
        return recorder;
    }
    // A script Frame of the samples, kept until the bench ends.
    ScriptValue MakeFrame(const std::vector<float>& samples)
    {
        frames.push_back(kScriptNil);
        ScriptValue& frame = frames.back();
        EXPECT_TRUE(CRubyInterpreter::Instance().CreateGlobalValue(&frame, GlobalValueKind::Frame));
        EXPECT_TRUE(RunOnInterpreter(
            [&]
            {
                CScriptFrameData* data = GetScriptFrame(frame);
                ResizeScriptFrame(*data, int32_t(samples.size()));
                std::copy(samples.begin(), samples.end(), data->samples);
            }));
        return frame;
    }
    static void RunFromScript(CInstExternalDll* dll)
    {
        CTimedEventBase run(dll, 0.0);
        dll->T_Event(&run, CInstExternalDll::kScriptRunInput);
    }
    void Deliver() { bench.DeliverEvents(); }

    StreamBench bench;
    std::vector<ScriptValue> frames;
};

} // namespace

TEST(FrameRoutes, AValueRowsFrameReachesAFrameDllAndAScriptToMono)
{
    FrameRoutes routes;
    CInstExternalDll* dll = routes.AddExternalDll();
    auto* frameDll = routes.bench.Add<CInstFrameDll>(CInstFrameDll::kTypeId);
    auto* toMono = routes.bench.Add<CInstStreamRubyToMono>(CInstStreamRubyToMono::kTypeId);
    routes.bench.Link(dll, CInstExternalDll::kFirstRow, frameDll, 0);
    routes.bench.Link(dll, CInstExternalDll::kFirstRow, toMono, 0);
    RouteEndRecorder* passed = routes.AddRecorder(frameDll, 0);

    CTimedEventValue incoming(nullptr);
    incoming.m_value = routes.MakeFrame({1.0f, -2.0f, 0.5f});
    dll->T_Event(&incoming, CInstExternalDll::kFirstRow);
    FrameRoutes::RunFromScript(dll);
    routes.Deliver();
    routes.Deliver();

    ASSERT_EQ(passed->frames.size(), 1u);
    EXPECT_EQ(passed->frames[0], (std::vector<float>{1.0f, -2.0f, 0.5f}));
    // The three samples end a lead of 256 ahead of the read position.
    const auto& ring = toMono->GetRing();
    EXPECT_EQ((std::array<float, 3>{ring[253], ring[254], ring[255]}),
              (std::array<float, 3>{1.0f, -2.0f, 0.5f}));
}

TEST(FrameRoutes, BlocksFromToFrameAndFromAFrameDllReachAValueRow)
{
    FrameRoutes routes;
    StreamBenchSource* ramp = routes.bench.AddSource(kCtMono);
    auto* toFrame = routes.bench.Add<CInstStreamToRuby>(CInstStreamToRuby::kTypeId);
    auto* frameDll = routes.bench.Add<CInstFrameDll>(CInstFrameDll::kTypeId);
    CInstExternalDll* dll = routes.AddExternalDll();
    routes.bench.Link(ramp, 0, toFrame, 0);
    routes.bench.Link(toFrame, 0, dll, CInstExternalDll::kFirstRow);
    routes.bench.Link(frameDll, 0, dll, CInstExternalDll::kFirstRow);
    RouteEndRecorder* sent = routes.AddRecorder(dll, CInstExternalDll::kFirstRow);
    routes.bench.Compile();
    for (int sample = 1; sample <= 3; ++sample)
    {
        routes.bench.Set(ramp, std::array<float, 4>{float(sample), 0.0f, 0.0f, 0.0f});
        routes.bench.Run(1);
    }

    toFrame->SendFrame(3);
    routes.Deliver();
    ASSERT_NE(dll->GetInputSlot(0), 0u);
    FrameRoutes::RunFromScript(dll);
    routes.Deliver();

    // A frame DLL without a library sends its frames on unchanged, in blocks.
    CTimedEventValue incoming(nullptr);
    incoming.m_value = routes.MakeFrame({4.0f, 5.0f});
    frameDll->T_Event(&incoming, 0);
    routes.Deliver();
    FrameRoutes::RunFromScript(dll);
    routes.Deliver();

    ASSERT_EQ(sent->frames.size(), 2u);
    EXPECT_EQ(sent->frames[0], (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sent->frames[1], (std::vector<float>{4.0f, 5.0f}));
}

TEST(FrameRoutes, AValueRowTakesFramesOnly)
{
    FrameRoutes routes;
    CInstExternalDll* dll = routes.AddExternalDll();
    // A script's Array copied into blocks, and a plain value that is no Frame.
    RunOnInterpreter(
        [&]
        {
            CTimedEventFrame* array = MakeScriptFrameEvent(EvalScriptText("[1.0, 2.0]"), nullptr);
            ASSERT_NE(array, nullptr);
            dll->T_Event(array, CInstExternalDll::kFirstRow);
            delete array;
            CTimedEventValue number(nullptr);
            number.m_value = EvalScriptText("12");
            dll->T_Event(&number, CInstExternalDll::kFirstRow);
        });
    EXPECT_EQ(dll->GetInputSlot(0), 0u);
}
