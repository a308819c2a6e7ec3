// The synthesizer demo made in the test process and played as a live host plays it, the demo
// song's notes arriving block by block: while another thread holds the audio mutex the
// plug-in skips a block (silence), and from the next block on its output is the unskipped
// render's, sample for sample, wherever the skipped blocks fall and however many there are.

#include "DemoSchematics.h"
#include "DemoSong.h"
#include "asm/WaveTables.h"
#include "engine/AudioEngineLock.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 1024;
// The block in which the sixteen held notes begin.
const int32_t kHeldBlock = int32_t(kDemoHeldStart * kRate) / kBlock;

// A live host: it says so, and gives the time of each block.
VstTimeInfo g_timeInfo{};

intptr_t LiveHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&g_timeInfo);
    case audioMasterGetSampleRate:
        return intptr_t(kRate);
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    default:
        return 0;
    }
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The song's note-ons and note-offs, by sample.
struct SongEvent
{
    int64_t sample;
    uint8_t bytes[3];
};

std::vector<SongEvent> SongEvents()
{
    std::vector<SongEvent> events;
    for (const DemoNote& note : GetDemoSongNotes())
    {
        events.push_back(
            {std::llround(note.start * kRate), {0x90, uint8_t(note.note), uint8_t(note.velocity)}});
        events.push_back({std::llround(note.end * kRate), {0x80, uint8_t(note.note), 0}});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SongEvent& a, const SongEvent& b) { return a.sample < b.sample; });
    return events;
}

class SynthCatchUp : public testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildDemoSchematic(GetDemoDescriptions()[2]),
                                           "/plugins/VelmorantSynth.so");
        // Built in the editing run mode, the schematic had the oscillator tables made in the
        // background; every render reads them whole.
        WaitForWaveTables();
    }
    void TearDown() override
    {
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The left output of the song in a fresh instance; while the blocks in skipped are
    // handed over (their events and their processing call), another thread holds the audio
    // mutex.
    static std::vector<float> Render(const std::vector<int32_t>& skipped)
    {
        AEffect* effect = CreateVst2Effect(&LiveHost);
        EXPECT_NE(effect, nullptr);
        if (!effect)
            return {};
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
        Dispatch(effect, effSetBlockSize, 0, kBlock);
        Dispatch(effect, effMainsChanged, 0, 1);
        Dispatch(effect, effStartProcess);
        const std::vector<SongEvent> song = SongEvents();
        const auto length = int64_t((kDemoSongEnd + 1.0) * kRate);
        std::vector<float> rendered;
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[] = {left.data(), right.data()};
        size_t next = 0;
        for (int64_t position = 0; position < length; position += kBlock)
        {
            const int32_t block = int32_t(position / kBlock);
            g_timeInfo = VstTimeInfo{};
            g_timeInfo.samplePos = double(position);
            g_timeInfo.sampleRate = kRate;
            g_timeInfo.tempo = 120.0;
            g_timeInfo.ppqPos = double(position) / kRate * 2.0;
            g_timeInfo.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid |
                               (position == 0 ? kVstTransportChanged : 0);
            std::vector<VstMidiEvent> midi;
            for (; next < song.size() && song[next].sample < position + kBlock; ++next)
            {
                VstMidiEvent event{};
                event.type = kVstMidiType;
                event.byteSize = int32_t(sizeof(event));
                event.deltaFrames = int32_t(song[next].sample - position);
                std::memcpy(event.midiData, song[next].bytes, 3);
                midi.push_back(event);
            }
            std::vector<intptr_t> storage(2 + midi.size() + 2, 0);
            auto* events = reinterpret_cast<VstEvents*>(storage.data());
            events->numEvents = int32_t(midi.size());
            for (size_t i = 0; i < midi.size(); ++i)
                events->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
            std::optional<OtherThreadLock<AudioEngineMutex>> busy;
            if (std::find(skipped.begin(), skipped.end(), block) != skipped.end())
                busy.emplace(GetAudioEngineMutex());
            Dispatch(effect, effProcessEvents, 0, 0, events);
            effect->processReplacing(effect, nullptr, outputs, kBlock);
            busy.reset();
            rendered.insert(rendered.end(), left.begin(), left.end());
        }
        Dispatch(effect, effStopProcess);
        Dispatch(effect, effMainsChanged, 0, 0);
        Dispatch(effect, effClose);
        return rendered;
    }

    ScopedUserFolders m_folders;
};

} // namespace

TEST_F(SynthCatchUp, OutputAfterSkippedBlocksIsTheUnskippedRenderSampleForSample)
{
    const std::vector<float> whole = Render({});
    ASSERT_FALSE(whole.empty());
    const std::vector<std::vector<int32_t>> cases = {
        {kHeldBlock}, {kHeldBlock + 2}, {kHeldBlock, kHeldBlock + 1, kHeldBlock + 2}, {3}};
    for (const std::vector<int32_t>& skipped : cases)
    {
        SCOPED_TRACE("first skipped block " + std::to_string(skipped.front()) + ", " +
                     std::to_string(skipped.size()) + " in all");
        const std::vector<float> render = Render(skipped);
        ASSERT_EQ(render.size(), whole.size());
        const size_t first = size_t(skipped.front()) * kBlock;
        const size_t after = size_t(skipped.back() + 1) * kBlock;
        // The notes sound in the blocks that were skipped.
        EXPECT_GT(*std::max_element(whole.begin() + first, whole.begin() + after), 0.01f);
        for (size_t i = 0; i < first; ++i)
            ASSERT_EQ(render[i], whole[i]) << "sample " << i;
        for (size_t i = first; i < after; ++i)
            ASSERT_EQ(render[i], 0.0f) << "sample " << i;
        for (size_t i = after; i < whole.size(); ++i)
            ASSERT_EQ(render[i], whole[i]) << "sample " << i;
    }
}
