// A plug-in with four Mono inputs and four Mono outputs after the host chose a stereo speaker
// arrangement: the host then passes two input and two output buffers, and every block, rendered
// or skipped because the engine was busy, reads and writes only those.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "engine/AudioEngineLock.h"
#include "engine/HostBlockRenderer.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "graph/Inst.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"
#include "support/CapturedLog.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr int kFourPinMonoInput = 75;
constexpr int kFourPinMonoOutput = 9;
constexpr int32_t kFourPinBlock = 256;
constexpr float kUntouched = 7.0f;

// A host whose product string the plug-in accepts a speaker arrangement from.
intptr_t StereoArrangementHost(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "WaveLab 11");
        return 1;
    default:
        return 0;
    }
}

// Four Mono input pins, each linked straight to a Mono output pin.
std::vector<uint8_t> BuildFourPinSchematic()
{
    SchematicBuilder schematic("Four pins");
    for (int channel = 0; channel < 4; ++channel)
    {
        const float y = 2.0f + 4.0f * float(channel);
        CInst* in = schematic.Add(kFourPinMonoInput, 2.0f, y, "In");
        CInst* out = schematic.Add(kFourPinMonoOutput, 20.0f, y, "Out");
        schematic.Link(in->GetOutput(0), out->GetInput(0));
    }
    schematic.header.m_uniqueId = "VmFp";
    schematic.header.m_effectName = "Four Pins";
    return schematic.Save();
}

class PluginHostChannels : public testing::Test
{
protected:
    void TearDown() override { CloseInstanceAndApplication(m_effect); }

    // A resumed instance whose host accepted a stereo arrangement on both sides.
    AEffect* MakeStereo()
    {
        CVst2App::Get().StartFromSchematic(BuildFourPinSchematic(), "/plugins/FourPins.so");
        m_effect = CreateVst2Effect(&StereoArrangementHost);
        if (!m_effect)
            return nullptr;
        Dispatch(m_effect, effMainsChanged, 0, 1);
        VstSpeakerArrangement in{}, out{};
        in.numChannels = 2;
        out.numChannels = 2;
        if (Dispatch(m_effect, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in),
                     &out) != 1)
            return nullptr;
        return m_effect;
    }

    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
};

} // namespace

// The pointer arrays hold four slots so that a write past the host's two shows in the guards.
TEST_F(PluginHostChannels, BlocksWriteOnlyTheHostsOutputs)
{
    AEffect* effect = MakeStereo();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->numOutputs, 2);
    std::vector<std::vector<float>> in(2, std::vector<float>(kFourPinBlock, 0.25f));
    std::vector<std::vector<float>> out(4, std::vector<float>(kFourPinBlock, kUntouched));
    float* inputs[4] = {in[0].data(), in[1].data(), in[0].data(), in[1].data()};
    float* outputs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    for (int block = 0; block < 3; ++block)
    {
        effect->processReplacing(effect, inputs, outputs, kFourPinBlock);
        effect->process(effect, inputs, outputs, kFourPinBlock);
    }
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NE(out[size_t(channel)][0], kUntouched) << channel;
    for (int channel = 2; channel < 4; ++channel)
        for (float sample : out[size_t(channel)])
            ASSERT_EQ(sample, kUntouched) << channel;
}

// Renders a block while another thread holds the audio mutex, then the block that catches it
// up, with input slots past the host's two that cannot be read; the exit code tells how far
// it came (a read past them ends the process first).
[[noreturn]] void SkipABlockPastUnreadableSlots(AEffect* effect)
{
    if (!effect)
        std::_Exit(2);
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    void* unreadable = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (unreadable == MAP_FAILED)
        std::_Exit(3);
    std::vector<std::vector<float>> in(2, std::vector<float>(kFourPinBlock, 0.25f));
    std::vector<std::vector<float>> out(2, std::vector<float>(kFourPinBlock));
    float* inputs[4] = {in[0].data(), in[1].data(), static_cast<float*>(unreadable),
                        static_cast<float*>(unreadable)};
    float* outputs[2] = {out[0].data(), out[1].data()};
    {
        OtherThreadLock<AudioEngineMutex> busy(GetAudioEngineMutex());
        effect->processReplacing(effect, inputs, outputs, kFourPinBlock);
    }
    // The catch-up renders the kept inputs.
    effect->processReplacing(effect, inputs, outputs, kFourPinBlock);
    std::_Exit(0);
}

// A block that finds the engine busy keeps its inputs for the catch-up: only the host's two.
TEST_F(PluginHostChannels, SkippedBlockReadsOnlyTheHostsInputs)
{
    EXPECT_EXIT(SkipABlockPastUnreadableSlots(MakeStereo()), testing::ExitedWithCode(0), "");
}

// A plug-in of more Mono pins than the catch-up keeps room for over all its channels (a root of
// 32,767 pins asked for a gigabyte): it loads with a log line and no room, gives the host every
// pin, and plays, a block the engine was busy for included.
TEST_F(PluginHostChannels, PinsPastTheCatchUpsRoomLoadAndPlayWithoutIt)
{
    const auto inputs =
        int32_t(CHostBlockRenderer::kMostCatchUpSamples / CHostBlockRenderer::kCatchUpRoom);
    SchematicBuilder schematic("Many pins");
    CInst* first = nullptr;
    for (int32_t pin = 0; pin < inputs; ++pin)
    {
        CInst* in = schematic.Add(kFourPinMonoInput, 2.0f + float(pin / 256) * 8.0f,
                                  2.0f + float(pin % 256) * 2.0f, "In");
        first = first != nullptr ? first : in;
    }
    schematic.Link(first->GetOutput(0),
                   schematic.Add(kFourPinMonoOutput, 0.0f, 0.0f, "Out")->GetInput(0));
    schematic.header.m_uniqueId = "VmMp";
    schematic.header.m_effectName = "Many Pins";
    CapturedLog log;
    CVst2App::Get().StartFromSchematic(schematic.Save(), "/plugins/ManyPins.so");
    m_effect = CreateVst2Effect(&VersionOnlyHost);
    ASSERT_NE(m_effect, nullptr);
    EXPECT_EQ(m_effect->numInputs, inputs);
    EXPECT_EQ(m_effect->numOutputs, 1);
    EXPECT_EQ(log.Count("Host catch-up"), 1u);
    Dispatch(m_effect, effMainsChanged, 0, 1);
    std::vector<float> in(kFourPinBlock, 0.25f);
    std::vector<float> out(kFourPinBlock, kUntouched);
    std::vector<float*> inputPointers(size_t(inputs), in.data());
    float* outputs[1] = {out.data()};
    {
        OtherThreadLock<AudioEngineMutex> busy(GetAudioEngineMutex());
        m_effect->processReplacing(m_effect, inputPointers.data(), outputs, kFourPinBlock);
    }
    m_effect->processReplacing(m_effect, inputPointers.data(), outputs, kFourPinBlock);
    EXPECT_EQ(out[kFourPinBlock - 1], 0.25f);
}
