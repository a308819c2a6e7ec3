// Programs as a host keeps them: a schematic with a preset manager, built through the component
// classes, appended to a copy of the plug-in and run by the command-line host, which saves the
// plug-in's chunks and hands them to a fresh instance in another process.

#include "ExportedSchematic.h"
#include "engine/CodeBuffer.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoOutputPin = 9;

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <typename T> T* Add(CInstCustom* module, float x, float y)
{
    auto* component = static_cast<T*>(CreateInstById(T::kTypeId, module, {x, y}));
    module->m_content->AddComponent(component);
    return component;
}

// A root module with one Mono output and a preset manager whose program count comes from a
// float preset holding 3; a float preset "Gain" (a host parameter) and a string preset take
// part in the programs.
std::vector<uint8_t> BuildSchematic()
{
    CSynth synth;
    auto* root = new CInstCustom(1, synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    synth.m_rootContainer->m_content->AddComponent(root);
    CInst* pin = CreateInstById(kMonoOutputPin, root, {2.0f, 2.0f});
    pin->SetLabel("Out");
    root->m_content->AddComponent(pin);
    auto* count = Add<CInstPresetFloat>(root, 10, 2);
    auto* manager = Add<CInstPresetManager>(root, 20, 2);
    auto* gain = Add<CInstPresetFloat>(root, 30, 2);
    auto* text = Add<CInstPresetString>(root, 30, 8);
    root->AddLink(count->GetOutput(0), manager->GetInput(0));
    root->AddLink(manager->GetOutput(0), gain->GetInput(0));
    root->AddLink(manager->GetOutput(0), text->GetInput(0));
    count->SetFromHost(0, 3.0f);
    gain->m_values = {0.1f, 0.2f, 0.3f};
    text->m_values = {"one", "two", "three"};
    manager->SetProgramName(0, "First");

    CSchematicHeader header = TestPluginHeader("VmCk", "Chunks");
    header.m_vendor = "Velmorant Tests";
    header.m_vendorVersion = 7;
    header.m_programCount = 3;
    header.m_parameterCount = 1;

    return SaveExportedSchematic(synth, root, header,
                                 [manager](platform::Archive& ar) {
                                     ar << int32_t(1) << int32_t(manager->GetIndex()) << int32_t(0);
                                 });
}

TEST(PluginChunkEndToEnd, ChunksRoundTripThroughTheHostByteForByte)
{
    TempFolder temp;
    const std::string schematic = temp / "chunks.vqx";
    const std::vector<uint8_t> bytes = BuildSchematic();
    std::ofstream(schematic, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string plugin = temp / "Chunks.so";
    ProgramRun made =
        RunProgram(kContainerTool, {"append", kPlugin, plugin, "--schematic", schematic});
    ASSERT_EQ(made.status, 0) << made.output;

    const std::string bank = temp / "bank.bin";
    const std::string program = temp / "program.bin";
    ProgramRun first =
        RunProgram(kHost, {plugin, "--programs", "--parameters", "--program", "2", "--parameter",
                           "0=0.75", "--save-chunk", bank, "--save-program-chunk", program});
    ASSERT_EQ(first.status, 0) << first.output;
    for (const char* line :
         {"program 0: First\n", "program 2: Program 3\n", "current program: 2\n"})
        EXPECT_NE(first.output.find(line), std::string::npos) << line << first.output;
    const std::vector<uint8_t> bankBytes = ReadBytes(bank);
    ASSERT_GT(bankBytes.size(), 11u);
    EXPECT_EQ(std::string(bankBytes.begin(), bankBytes.begin() + 3), "/C/");
    EXPECT_EQ(bankBytes[3], 7) << "the chunk carries the vendor version";
    EXPECT_EQ(std::string(bankBytes.begin() + 7, bankBytes.begin() + 11), "VqCa");
    const std::vector<uint8_t> programBytes = ReadBytes(program);
    ASSERT_GT(programBytes.size(), 11u);
    EXPECT_EQ(std::string(programBytes.begin() + 7, programBytes.begin() + 11), "VqCc");

    // A fresh instance in another process takes the bank and gives back the same bytes.
    const std::string bankAgain = temp / "bank-again.bin";
    ProgramRun second = RunProgram(
        kHost, {plugin, "--parameters", "--load-chunk", bank, "--save-chunk", bankAgain});
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("chunk loaded: yes\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("value 0.75"), std::string::npos) << second.output;
    EXPECT_EQ(ReadBytes(bankAgain), bankBytes);

    const std::string programAgain = temp / "program-again.bin";
    ProgramRun third = RunProgram(kHost, {plugin, "--program", "2", "--load-program-chunk", program,
                                          "--save-program-chunk", programAgain});
    ASSERT_EQ(third.status, 0) << third.output;
    EXPECT_NE(third.output.find("chunk loaded: yes\n"), std::string::npos) << third.output;
    EXPECT_EQ(ReadBytes(programAgain), programBytes);

    // A program chunk offered as a bank is refused, and the programs stay as they were.
    const std::string refused = temp / "refused.bin";
    ProgramRun fourth =
        RunProgram(kHost, {plugin, "--load-chunk", program, "--save-chunk", refused},
                   {.withStandardError = true});
    EXPECT_NE(fourth.output.find("chunk loaded: no\n"), std::string::npos) << fourth.output;
}

} // namespace
