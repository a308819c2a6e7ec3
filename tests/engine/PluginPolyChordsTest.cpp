// A plug-in made from a stored schematic plays 300-note chords that start and end many times
// at one moment of a block (as the events of blocks that a busy audio mutex held back come at
// once), while another thread sends an array into the per-voice code. A voice takes the lane of
// one that has ended before a new process, so the chord held at the end sounds whole and the
// processes stay as many as a chord needs. Before, each chord took new processes until the
// block's piece ended; those beyond the 1,024 the generated code runs never sounded, and the
// search for a new process's index grew with the cube of the processes, so that with more
// chords the block did not return.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "dsp/InstStreamCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"
#include "streams/InstMidiVst.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/midi/InstMidiToVoices.h"
#include "streams/primitives/InstStreamPolyToMono.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace platform::vst;

// A namespace of the file's own: a unity batch shares its file-local names with its neighbours.
namespace plugin_poly_chords
{
namespace
{

constexpr int kMonoOutputPin = 9;
constexpr int kVoicesToPoly = 610;
constexpr int kVelocityOutput = 2;
// 100 notes on three channels: 300 voices, 75 processes.
constexpr int kChordNotes = 100;
constexpr int kChordChannels = 3;
constexpr int kChordVoices = kChordNotes * kChordChannels;
constexpr int kVelocity = 127;
// Sixteen chords that start and end, then one held: 1,275 processes if none were reused, past
// the 1,024 the generated code runs.
constexpr int kChords = 16;
constexpr int kBlockSize = 256;
constexpr int kHeldAt = kBlockSize / 2;
constexpr float kTableValue = 0.01f;

// Each voice sounds the first element of the array at its velocity.
constexpr const char* kArrayVoiceCode = "streamin vel;floatarrayin table[4096];streamout out;\n"
                                        "out = table[0]*vel;\n";

// A host that renders offline: a block waits for the audio mutex instead of being held back.
intptr_t OfflineHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelOffline;
    default:
        return 0;
    }
}

// Host MIDI -> voices -> the array voice code -> the packed poly sum -> "Out"; the code's array
// comes from a float edit labelled "Table".
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2, 2);
    CInst* allocator = schematic.Add(CInstMidiToVoices::kTypeId, 10, 2);
    CInst* voices = schematic.Add(kVoicesToPoly, 18, 2);
    CInst* code = schematic.AddCode(26, 2, "Voice", kArrayVoiceCode);
    auto* table =
        static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, 18, 12, "Table"));
    table->SetDisplayText(std::to_string(kTableValue));
    CInst* sum = schematic.Add(CInstStreamPolyToMono::kPackedTypeId, 34, 2);
    CInst* out = schematic.Add(kMonoOutputPin, 42, 2, "Out");
    schematic.Link(midiIn->GetOutput(0), allocator->GetInput(0));
    schematic.Link(allocator->GetOutput(0), voices->GetInput(0));
    schematic.Link(voices->GetOutput(kVelocityOutput), code->GetInput(0));
    schematic.Link(table->GetOutput(0), code->GetInput(1));
    // Output 0 of a code component carries its text; the declared outputs follow.
    schematic.Link(code->GetOutput(1), sum->GetInput(0));
    schematic.Root()->AddLink(sum->GetOutput(0), out->GetInput(0));
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPc";
    schematic.header.m_effectName = "Poly Chords";
    return schematic.Save();
}

// Host MIDI events of a block, as a host hands them over.
class BlockEvents
{
public:
    void Add(int32_t offset, int status, int note)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = offset;
        event.midiData[0] = char(status);
        event.midiData[1] = char(note);
        event.midiData[2] = char(status >= 0x90 ? kVelocity : 0);
        m_events.push_back(event);
    }
    VstEvents* List()
    {
        m_storage.assign(2 + m_events.size() + 1, 0);
        auto* list = reinterpret_cast<VstEvents*>(m_storage.data());
        list->numEvents = int32_t(m_events.size());
        for (size_t i = 0; i < m_events.size(); ++i)
            list->events[i] = reinterpret_cast<VstEvent*>(&m_events[i]);
        return list;
    }

private:
    std::vector<VstMidiEvent> m_events;
    std::vector<intptr_t> m_storage;
};

CInst* FindLabelled(CInstCustom* module, const std::string& label)
{
    for (CInst* component : module->m_content->m_components)
        if (component->GetLabel() == label)
            return component;
    return nullptr;
}

class PluginPolyChords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildSchematic(), "/plugins/PolyChords.so");
        m_effect = CreateVst2Effect(&OfflineHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effMainsChanged, 0, 1);
    }
    void TearDown() override { CloseInstanceAndApplication(m_effect); }

    CVst2Plugin* Plugin() { return static_cast<CVst2Plugin*>(m_effect->object); }

    AEffect* m_effect = nullptr;
    ScopedUserFolders m_folders;
};

TEST_F(PluginPolyChords, ChordsThatStartAndEndAtOneMomentLeaveTheLastOneWhole)
{
    CInstCustom* root = Plugin()->GetRootModule();
    CInst* table = FindLabelled(root, "Table");
    ASSERT_NE(table, nullptr);
    std::vector<CInst*> found;
    root->CollectComponentsOfType(found, int16_t(kVoicesToPoly), 0);
    ASSERT_EQ(found.size(), 1u);
    auto* voices = static_cast<CInstVoicesToPoly*>(found[0]);

    // At the block's start, each chord starts and ends; then the last one starts and is held.
    BlockEvents events;
    auto chord = [&](int status)
    {
        for (int channel = 0; channel < kChordChannels; ++channel)
            for (int note = 0; note < kChordNotes; ++note)
                events.Add(0, status | channel, note);
    };
    for (int played = 0; played < kChords; ++played)
    {
        chord(0x90);
        chord(0x80);
    }
    chord(0x90);

    // A block first, as a host's audio thread renders before it plays: the events of this
    // thread are then the renderer's own, which wait whole for their block while another thread
    // holds the audio mutex (those of any other thread are handed over, 2,048 at most).
    std::vector<float> samples(kBlockSize);
    float* outputs[] = {samples.data()};
    m_effect->processReplacing(m_effect, outputs, outputs, kBlockSize);

    // The events come while another thread holds the audio mutex, every time.
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder(
        [&]
        {
            AudioEngineGuard lock;
            held.store(true);
            while (!release.load())
                std::this_thread::yield();
        });
    while (!held.load())
        std::this_thread::yield();
    Dispatch(m_effect, effProcessEvents, 0, 0, events.List());
    release.store(true);
    holder.join();

    std::atomic<bool> stop = false;
    std::atomic<int> sends = 0;
    std::thread sender(
        [&]
        {
            while (!stop.load())
            {
                table->GetOutput(0)->L2R_TriggerId(table->NewPassId());
                sends.fetch_add(1);
            }
        });
    m_effect->processReplacing(m_effect, outputs, outputs, kBlockSize);
    while (sends.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    sender.join();

    // Every voice of the held chord sounds, each from a process the generated code runs.
    const float whole = kChordVoices * kTableValue * float(kVelocity) / 127.0f;
    EXPECT_NEAR(samples[size_t(kHeldAt)], whole, whole * 1e-3f);
    AudioEngineGuard lock;
    EXPECT_LE(voices->GetProcesses().GetActiveProcesses().size(),
              size_t(2 * kChordVoices / CPolySoundProcess::kLaneCount));
}

} // namespace
} // namespace plugin_poly_chords
