#include "asm/CodeGuard.h"
#include "graph/EngineListeners.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"
#include "streams/InstClearAudio.h"
#include "streams/InstStreamVstOutput.h"

#include <gtest/gtest.h>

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

TEST_F(ClearAudio, ATriggerRebuildsTheStreamCodeWithAFreshSoundProcess)
{
    auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
    schematic.root->m_content->AddComponent(output);
    output->Rebuild();
    ASSERT_TRUE(output->IsCompiled());
    CInst* clear = CreateInstById(CInstClearAudio::kTypeId, schematic.root, {1, 1});
    ASSERT_NE(dynamic_cast<CInstClearAudio*>(clear), nullptr);
    schematic.root->m_content->AddComponent(clear);
    RebuildCounter counter(&schematic.synth);
    clear->L2R_TriggerId(clear->NewPassId(), 0);
    EXPECT_EQ(counter.preCompiles, 1);
    EXPECT_EQ(counter.soundProcesses, 1);
    EXPECT_TRUE(output->IsCompiled());
}

TEST_F(ClearAudio, DoesNothingWithoutAnEngine)
{
    CInstClearAudio clear(nullptr, {0, 0});
    clear.L2R_TriggerId(1, 0);
    EXPECT_EQ(clear.GetSynth(), nullptr);
}

} // namespace
