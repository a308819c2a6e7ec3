// Wave memory played by generated code in a schematic appended to the plug-in, run by the
// command-line host at two sample rates: an assembly code component reads the block on its
// memory reference input and writes its first sample to both outputs. The block reaches it
// only after the load, when a section of the stored block replaces the empty value, so the
// sound shows that the code follows the replacement.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "streams/memory/InstMemCreate.h"
#include "streams/memory/InstMemSection.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
constexpr float kFirstSample = 0.375f;
// Silence while there is no block; otherwise the block's first four floats, of which the
// output takes the first.
const char* const kPlayCode = "memrefin m; streamout left;\n"
                              "x86_64;\n"
                              "xorps xmm0, xmm0;\n"
                              "mov rax, m[0];\n"
                              "cmp rax, 0;\n"
                              "je silent;\n"
                              "movaps xmm0, [rax];\n"
                              "silent:\n"
                              "movaps left, xmm0;\n";

// The stored form of a mono block of four floats.
std::vector<uint8_t> StoredBlock()
{
    const float samples[4] = {kFirstSample, -0.5f, 0.25f, 1.0f};
    std::vector<uint8_t> bytes = {16, 0, 0, 0, 1, 0, 0, 0};
    bytes.resize(8 + sizeof samples);
    std::memcpy(bytes.data() + 8, samples, sizeof samples);
    return bytes;
}

// Without the trigger after the load the section stays empty.
std::vector<uint8_t> BuildSchematic(bool cutAfterLoad)
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    CInst* created = schematic.Add(CInstMemCreate::kTypeId, 2, 2);
    platform::MemFile file(StoredBlock());
    platform::Archive archive(file, platform::Archive::kLoad);
    created->Load(archive, 106);
    CInst* section = schematic.Add(CInstMemSection::kTypeId, 12, 2);
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 10);
    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdAsmCode, 22, 2));
    CMultiLineStateData state;
    state.text = kPlayCode;
    code->SetData(&state);
    root->AddLink(created->GetOutput(0), section->GetInput(0));
    if (cutAfterLoad)
        root->AddLink(afterLoad->GetOutput(0), section->GetInput(3));
    root->AddLink(section->GetOutput(0), code->GetInput(0));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        root->AddLink(code->GetOutput(1), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmWm";
    schematic.header.m_effectName = "WaveMemory";
    return schematic.Save();
}

} // namespace

TEST(HostWaveMemory, GeneratedCodePlaysTheBlockThatReplacedTheEmptyValue)
{
    TempFolder temp;
    for (bool cutAfterLoad : {true, false})
    {
        const std::string plugin = MakePluginFile(temp, BuildSchematic(cutAfterLoad),
                                                  cutAfterLoad ? "WaveMemory.so" : "Empty.so");
        const float expected = cutAfterLoad ? kFirstSample : 0.0f;
        for (int rate : {44100, 48000})
        {
            const std::string output = temp / ("memory" + std::to_string(rate) + ".wav");
            ProgramRun run = RunProgram(
                kHost,
                {plugin, "--rate", std::to_string(rate), "--samples", "512", "--output", output},
                {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            uint32_t writtenRate = 0;
            auto channels = ReadFloatWav(output, &writtenRate);
            EXPECT_EQ(writtenRate, uint32_t(rate));
            ASSERT_EQ(channels.size(), 2u);
            EXPECT_EQ(channels[0], std::vector<float>(512, expected)) << rate;
            EXPECT_EQ(channels[1], channels[0]) << rate;
        }
    }
}
