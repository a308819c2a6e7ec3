// The tone demo made in the test process and rendered by a host that renders offline, while
// another thread rebuilds the stream code over and over: a rebuild leaves the audio mutex free
// while it makes its code executable, and a block then rendered would be silence; an offline
// host waits for the code instead, so every block sounds. So does a host that does not say
// offline but is ahead of the clock, for the rebuilds and program switches it has time for.

#include "DemoSchematics.h"
#include "asm/WaveTables.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/VendorQueries.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 256;
constexpr int kBlocks = 400;

int32_t g_processLevel = kVstProcessLevelOffline;

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return intptr_t(kRate);
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterGetCurrentProcessLevel:
        return g_processLevel;
    default:
        return 0;
    }
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

class RebuildWhileRendering : public testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildDemoSchematic(GetDemoDescriptions()[0]),
                                           "/plugins/VelmorantTone.so");
        WaitForWaveTables();
    }
    void TearDown() override
    {
        g_processLevel = kVstProcessLevelOffline;
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The tone demo, opened and started as a host starts an effect.
    AEffect* Start()
    {
        AEffect* effect = CreateVst2Effect(&Host);
        if (effect == nullptr)
            return nullptr;
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
        Dispatch(effect, effSetBlockSize, 0, kBlock);
        Dispatch(effect, effMainsChanged, 0, 1);
        Dispatch(effect, effStartProcess);
        return effect;
    }
    static void Stop(AEffect* effect)
    {
        Dispatch(effect, effStopProcess);
        Dispatch(effect, effMainsChanged, 0, 0);
        Dispatch(effect, effClose);
    }
    // Renders a block; true when it is silence.
    bool RenderIsSilent(AEffect* effect)
    {
        float* outputs[] = {m_left.data(), m_right.data()};
        effect->processReplacing(effect, nullptr, outputs, kBlock);
        float peak = 0.0f;
        for (float sample : m_left)
            peak = std::max(peak, std::fabs(sample));
        return peak < 0.01f;
    }

    ScopedUserFolders m_folders;
    std::vector<float> m_left = std::vector<float>(kBlock);
    std::vector<float> m_right = std::vector<float>(kBlock);
};

} // namespace

// The rebuilds alternate with program switches, whose batch pauses the audio: a block that
// found the engine ready renders whole, never silent from a pause counted while it renders.
TEST_F(RebuildWhileRendering, AnOfflineHostGetsEveryBlockSoundingWhileTheCodeIsRebuilt)
{
    AEffect* effect = Start();
    ASSERT_NE(effect, nullptr);
    CSynth* synth = static_cast<CVst2Plugin*>(effect->object)->GetSynth();
    ASSERT_NE(synth, nullptr);

    std::atomic<bool> rendering{true};
    std::atomic<int> rebuilds{0};
    std::thread rebuilder(
        [&]
        {
            while (rendering.load())
            {
                if (rebuilds.load() % 2 == 0)
                    synth->RebuildAudio();
                else
                    Dispatch(effect, effSetProgram, 0, 0);
                ++rebuilds;
            }
        });
    std::vector<int> silentBlocks;
    // At least kBlocks, and as many as it takes for the code to be rebuilt a few times (for up
    // to a minute: the other thread may run late on a loaded machine).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int block = 0;
         block < kBlocks || (rebuilds.load() < 20 && std::chrono::steady_clock::now() < deadline);
         ++block)
        if (RenderIsSilent(effect))
            silentBlocks.push_back(block);
    rendering = false;
    rebuilder.join();
    const uint64_t busyBlocks = synth->GetBusyBlockCount();
    Stop(effect);

    EXPECT_GE(rebuilds.load(), 20) << "the code was hardly rebuilt while the blocks rendered";
    EXPECT_TRUE(silentBlocks.empty())
        << silentBlocks.size() << " silent blocks, the first " << silentBlocks.front();
    EXPECT_EQ(busyBlocks, 0u);
}

// A host that does not say it renders offline but renders faster than real time, as an export
// does: now and then another thread rebuilds the code or switches the program (which holds the
// audio paused between its steps). A block that meets the engine not ready waits for it as long
// as the host is ahead of the clock, and so sounds. How far ahead the host is depends on the
// machine's speed: on a loaded one it renders near real time, and a change may outlast the
// lead. So a silent block must have waited for the engine all it was allowed to.
TEST_F(RebuildWhileRendering, AHostAheadOfTheClockGetsEveryBlockSoundingThroughRebuildsAndSwitches)
{
    g_processLevel = kVstProcessLevelUnknown;
    AEffect* effect = Start();
    ASSERT_NE(effect, nullptr);
    CSynth* synth = static_cast<CVst2Plugin*>(effect->object)->GetSynth();
    ASSERT_NE(synth, nullptr);

    // A change every 40 blocks (0.2 s of audio), rebuilds and program switches in turn.
    constexpr int kChanges = 20;
    constexpr int kBlocksBetween = 40;
    std::atomic<int> rendered{0};
    std::atomic<bool> rendering{true};
    std::atomic<int> changes{0};
    std::thread changer(
        [&]
        {
            for (int i = 0; i < kChanges; ++i)
            {
                while (rendered.load() < (i + 1) * kBlocksBetween && rendering.load())
                    std::this_thread::yield();
                if (!rendering.load())
                    return;
                if (i % 2 == 0)
                    synth->RebuildAudio();
                else
                    Dispatch(effect, effSetProgram, 0, 0);
                ++changes;
            }
        });
    // The plug-in's record of its blocks' waits, read and started again after each block.
    AudioMutexReport report{};
    auto readWaits = [&]
    { Dispatch(effect, effVendorSpecific, kVendorQueryAudioMutex, 1, &report); };
    readWaits();
    int silentBlocks = 0;
    std::vector<int> silentWithoutWaiting;
    // Until every change has been made, for up to a minute: the other thread may run late on a
    // loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int block = 0; block < (kChanges + 1) * kBlocksBetween ||
                        (changes.load() < kChanges && std::chrono::steady_clock::now() < deadline);
         ++block)
    {
        const bool silent = RenderIsSilent(effect);
        readWaits();
        if (silent)
        {
            ++silentBlocks;
            if (report.longestBlockWaitAllowed == 0 ||
                report.longestBlockWait < report.longestBlockWaitAllowed)
                silentWithoutWaiting.push_back(block);
        }
        ++rendered;
    }
    rendering = false;
    changer.join();
    const uint64_t busyBlocks = synth->GetBusyBlockCount();
    Stop(effect);

    EXPECT_EQ(changes.load(), kChanges);
    EXPECT_TRUE(silentWithoutWaiting.empty())
        << silentWithoutWaiting.size() << " silent blocks that did not wait all they could, the "
        << "first " << silentWithoutWaiting.front();
    // A block skipped for a busy engine is one of the silent ones.
    EXPECT_LE(busyBlocks, uint64_t(silentBlocks));
}
