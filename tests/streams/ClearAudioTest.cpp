#include "asm/CodeGuard.h"
#include "engine/AudioEngineLock.h"
#include "graph/EngineListeners.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "registry/FactoryTable.h"
#include "streams/InstClearAudio.h"
#include "streams/InstStreamVstOutput.h"
#include "support/HandedOverTriggers.h"
#include "support/SlowStepProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

class RebuildCounter : public IPreCompileListener, public IMainSoundProcessListener
{
public:
    explicit RebuildCounter(CSynth* synth)
        : IPreCompileListener(synth), IMainSoundProcessListener(synth)
    {
        IPreCompileListener::Register();
        IMainSoundProcessListener::Register();
    }
    ~RebuildCounter() override
    {
        IPreCompileListener::Unregister();
        IMainSoundProcessListener::Unregister();
    }
    void OnPreCompile() override { ++preCompiles; }
    void OnMainSoundProcess() override { ++soundProcesses; }
    int preCompiles = 0;
    int soundProcesses = 0;
};

class ClearAudio : public ::testing::Test
{
protected:
    ClearAudio()
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
    }
    ~ClearAudio() override { platform::ResetProcessState(); }

    TestSchematic schematic;
};

// A trigger rebuilds the stream code with a fresh sound process: at once for a holder of the GUI
// lock outside a pass; after the pass for a pass, with the code made executable while the audio
// mutex is free; and a trigger of the audio thread is handed to the GUI thread, whose pass has
// the rebuild made after it.
TEST_F(ClearAudio, ATriggerRebuildsTheStreamCodeWithAFreshSoundProcess)
{
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope gui{clock};
    auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
    schematic.root->m_content->AddComponent(output);
    output->Rebuild();
    ASSERT_TRUE(output->IsCompiled());
    CInst* clear = CreateInstById(CInstClearAudio::kTypeId, schematic.root, {1, 1});
    ASSERT_NE(dynamic_cast<CInstClearAudio*>(clear), nullptr);
    schematic.root->m_content->AddComponent(clear);
    const auto pump = []
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    };
    pump();
    RankedMutex& guiLock = platform::GuiThread::Get().GetGuiMutex();
    struct Case
    {
        const char* name;
        std::function<void()> trigger;
        // Rebuilt before the GUI thread runs.
        bool atOnce;
    };
    const Case cases[] = {
        {"GUI lock",
         [&]
         {
             std::lock_guard<RankedMutex> lock(guiLock);
             clear->L2R_TriggerId(clear->NewPassId(), 0);
         },
         true},
        {"pass",
         [&]
         {
             std::lock_guard<RankedMutex> lock(guiLock);
             AudioEngineGuard hold;
             clear->L2R_TriggerId(clear->NewPassId(), 0);
         },
         false},
        {"audio thread", [&] { TriggerOnAudioThreadThenHandOver(schematic.synth, clear, {1}); },
         false},
    };
    for (const Case& c : cases)
    {
        RebuildCounter counter(&schematic.synth);
        ScopedSlowStepProbe probe;
        c.trigger();
        EXPECT_EQ(counter.preCompiles, c.atOnce ? 1 : 0) << c.name;
        pump();
        EXPECT_EQ(counter.preCompiles, 1) << c.name;
        EXPECT_EQ(counter.soundProcesses, 1) << c.name;
        EXPECT_TRUE(probe.RanOutsideTheMutex("audio code")) << c.name;
        EXPECT_TRUE(output->IsCompiled()) << c.name;
    }
}

TEST_F(ClearAudio, DoesNothingWithoutAnEngine)
{
    CInstClearAudio clear(nullptr, {0, 0});
    clear.L2R_TriggerId(1, 0);
    EXPECT_EQ(clear.GetSynth(), nullptr);
}

} // namespace
