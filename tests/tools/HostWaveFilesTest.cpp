// The wave file components in a schematic appended to the plug-in, run by the command-line
// host: after the load, a wave load component reads a WAV file that lies beside the plug-in
// and a wave save component writes what it loaded to a new file.

#include "engine/CodeBuffer.h"
#include "engine/InstPresetString.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "media/files/InstWaveLoad.h"
#include "media/files/InstWaveSave.h"
#include "media/files/WaveFileReader.h"
#include "media/files/WaveFileWriter.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoOutputPin = 9;

CInst* AddComponent(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

// A string preset whose stored value is the text: the schematic's constant.
CInst* AddText(CInstCustom* module, const std::string& text, float y)
{
    auto* preset =
        static_cast<CInstPresetString*>(AddComponent(module, CInstPresetString::kTypeId, 2, y));
    preset->m_value = text;
    preset->m_values = {text};
    return preset;
}

std::vector<uint8_t> BuildSchematic(const std::string& savePath)
{
    CSynth synth;
    auto* root = new CInstCustom(1, synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    synth.m_rootContainer->m_content->AddComponent(root);
    CInst* afterLoad = AddComponent(root, kTypeIdAfterLoad, 2, 2);
    CInst* load = AddComponent(root, CInstWaveLoad::kTypeId, 12, 2);
    CInst* save = AddComponent(root, CInstWaveSave::kTypeId, 22, 2);
    // A bare name: the plug-in's folder holds the file.
    root->AddLink(AddText(root, "source.wav", 8)->GetOutput(0), load->GetInput(0));
    root->AddLink(AddText(root, savePath, 12)->GetOutput(0), save->GetInput(2));
    root->AddLink(AddText(root, "int24", 16)->GetOutput(0), save->GetInput(4));
    // Load first, then save.
    root->AddLink(afterLoad->GetOutput(0), load->GetInput(1));
    root->AddLink(afterLoad->GetOutput(0), save->GetInput(1));
    root->AddLink(load->GetOutput(0), save->GetInput(0));
    root->AddLink(load->GetOutput(1), save->GetInput(3));
    // The host wants outputs to render.
    for (int channel = 0; channel < 2; ++channel)
        AddComponent(root, kMonoOutputPin, 40, 2 + 4.0f * float(channel))
            ->SetLabel(channel == 0 ? "Left" : "Right");

    CSchematicHeader header;
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    header.m_codeBufferSize = GetCodeBufferSize();
    header.m_isSynth = 1;
    header.m_uniqueId = "VmWf";
    header.m_effectName = "WaveFiles";
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    WriteSchematicHeader(ar, header);
    synth.m_imagePool.Save(ar);
    synth.m_readingSchematic = true;
    root->SaveCommon(ar);
    synth.m_readingSchematic = false;
    ar << int32_t(0) << int32_t(0);
    return file.Detach();
}

} // namespace

TEST(HostWaveFiles, AWaveLoadedBesideThePluginIsSavedAgain)
{
    TempFolder temp;
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f, -1.0f, 0.125f, 0.75f};
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(temp / "source.wav", kWaveSigned16, 48000, 2));
    ASSERT_TRUE(writer.Write(samples.data(), uint32_t(samples.size())));
    writer.Close();

    std::vector<uint8_t> bytes = BuildSchematic(temp / "copies/copy.aiff");
    std::string schematic = temp / "waves.vqx";
    std::ofstream(schematic, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string plugin = temp / "WaveFiles.so";
    ProgramRun made =
        RunProgram(kContainerTool, {"append", kPlugin, plugin, "--schematic", schematic});
    ASSERT_EQ(made.status, 0) << made.output;

    ProgramRun run = RunProgram(kHost, {plugin, "--samples", "512", "--output", temp / "out.wav"},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;

    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "copies/copy.wav"));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetSampleRate(), 48000);
    EXPECT_EQ(reader.GetBitsPerSample(), 24);
    SampleBuffer copy;
    ASSERT_EQ(reader.ReadAll(copy, 100), samples.size());
    EXPECT_EQ(std::vector<float>(copy.get(), copy.get() + samples.size()), samples);
}
