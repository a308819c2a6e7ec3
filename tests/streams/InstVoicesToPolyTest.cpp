/*
 * Checks how a voices-to-poly component registers with its engine, writes values into its voices
 * and gives text to a paint. Each test builds a VoicesBench, which puts one component into a root
 * module on its own engine. Tests that add processes allocate the template's block first, and a
 * written value must then appear in the template and in the voices alike.
 */
#include "streams/InstVoicesToPoly.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "registry/FactoryTable.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

// The offset counts bytes and a lane is 4 bytes wide: offset 16 with lane 3 reads bytes 28 to 31.
float Lane(CSoundDataBlock& block, int32_t offset, int lane)
{
    float value;
    std::memcpy(&value, block.GetBytes() + offset + lane * sizeof(float), sizeof(value));
    return value;
}

struct VoicesBench
{
    VoicesBench() : root(new CInstCustom(1, nullptr, {0, 0}, &synth))
    {
        voices = new CInstVoicesToPoly(610, root, {0, 0});
        root->m_content->AddComponent(voices);
    }
    // Members are destroyed after this body, so the engine still exists while the root and its
    // component go.
    ~VoicesBench() { delete root; }

    CSynth synth;
    CInstCustom* root;
    CInstVoicesToPoly* voices;
};

} // namespace

TEST(VoicesToPoly, RegistersWithItsEngineWhileAttached)
{
    VoicesBench bench;
    EXPECT_TRUE(bench.synth.HasVoicesToPoly(bench.voices));
    EXPECT_EQ(bench.voices->GetCollector().GetOwner(), bench.voices);
    bench.voices->OnDetach();
    EXPECT_FALSE(bench.synth.HasVoicesToPoly(bench.voices));
    bench.voices->OnAttach();
    EXPECT_TRUE(bench.synth.HasVoicesToPoly(bench.voices));
}

TEST(VoicesToPoly, ValueReachesEveryVoiceAndTheTemplate)
{
    VoicesBench bench;
    CPolyProcessList& processes = bench.voices->GetProcesses();
    processes.GetTemplate().Allocate(64);
    CPolySoundProcess* first = processes.AddProcess(nullptr);
    CPolySoundProcess* second = processes.AddProcess(nullptr);
    bench.voices->SetValueInProcesses(16, 0.25f);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(Lane(first->GetData(), 16, lane), 0.25f);
        EXPECT_EQ(Lane(second->GetData(), 16, lane), 0.25f);
        EXPECT_EQ(Lane(processes.GetTemplate(), 16, lane), 0.25f);
    }
}

TEST(VoicesToPoly, RowsOutsideABlockAreNotWritten)
{
    VoicesBench bench;
    CPolyProcessList& processes = bench.voices->GetProcesses();
    processes.GetTemplate().Allocate(64);
    CPolySoundProcess* voice = processes.AddProcess(nullptr);
    // A row is 16 bytes and must fit whole into the 64: -16 starts too early, 56 would end at 72,
    // and the other two start at or past the end.
    for (int32_t offset : {-16, 56, 64, 1 << 20})
        bench.voices->SetValueInProcesses(offset, 1.0f);
    for (int32_t offset = 0; offset < 64; offset += 4)
    {
        float value;
        std::memcpy(&value, voice->GetData().GetBytes() + offset, sizeof(value));
        EXPECT_EQ(value, 0.0f) << offset;
    }
}

TEST(VoicesToPoly, FactoryMakesItFromItsTypeId)
{
    VoicesBench bench;
    std::unique_ptr<CInst> made(CreateInstById(610, bench.root, {4, 4}));
    ASSERT_NE(dynamic_cast<CInstVoicesToPoly*>(made.get()), nullptr);
    EXPECT_TRUE(bench.synth.HasVoicesToPoly(static_cast<CInstVoicesToPoly*>(made.get())));
    // The second component leaves the engine by itself, and the first must stay registered.
    made.reset();
    EXPECT_TRUE(bench.synth.HasVoicesToPoly(bench.voices));
}

// A panel's paint reads the processes' text without waiting for the audio mutex, which comes
// before its drawing mutex: while another thread holds it, the text an earlier paint read.
TEST(VoicesToPoly, APaintReadsTheProcessesTextWithoutWaitingForTheAudioMutex)
{
    VoicesBench bench;
    CPolyProcessList& processes = bench.voices->GetProcesses();
    processes.GetTemplate().Allocate(64);
    CInstVoicesToPoly* voices = bench.voices;
    // The first function is the read a paint makes; the second changes the process list under the
    // audio mutex.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        bench.synth, {[voices] { return voices->R2L_GetString(0, 0); },
                      [&processes]
                      {
                          AudioEngineGuard audio;
                          processes.AddProcess(nullptr);
                      }});
}
