// Writes the harnesses' seed corpora, made from the demos and, for the file readers, by
// ReaderSeeds.cpp: fuzz-seeds FOLDER makes one sub-folder per harness below FOLDER.

#include "DemoInstance.h"
#include "Seeds.h"
#include "dsp/DspTranslator.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerWriter.h"
#include "engine/SchematicArchive.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using fuzz::Bytes;
using fuzz::WriteSeed;

std::vector<uint8_t> Zipped(const std::vector<uint8_t>& plain)
{
    platform::MemFile zipped;
    CSchematicArchive archive(&zipped, false, false);
    archive.GetArchive().Write(plain.data(), plain.size());
    archive.Close();
    return zipped.Detach();
}

// The container an export appends: the schematic entry alone.
std::vector<uint8_t> Container(const std::vector<uint8_t>& schematic)
{
    platform::MemFile stream(schematic.data(), schematic.size());
    CContainerWriter writer("", "");
    writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &stream);
    platform::MemFile container;
    writer.WriteEntries(container);
    return container.Detach();
}

// The flag byte the chunk and table harnesses read first, then the payload.
std::vector<uint8_t> Flagged(bool flag, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes{uint8_t(flag ? 1 : 0)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const DemoDescription& demo : GetDemoDescriptions())
    {
        const std::string name = std::filesystem::path(demo.fileName).stem();
        const std::vector<uint8_t> schematic = BuildDemoSchematic(demo);
        WriteSeed(root / "schematic", name, schematic);
        WriteSeed(root / "schematic_zip", name, Zipped(schematic));
        WriteSeed(root / "container", name, Container(schematic));
        int part = 0;
        for (const std::string dsp : GetDemoDspCodes(demo.kind))
        {
            const std::string seed = name + std::to_string(part++);
            WriteSeed(root / "dsp_translator", seed, Bytes(dsp));
            WriteSeed(root / "assembler", seed, Bytes(TranslateDspCode(dsp)));
        }
    }

    // Modules nested as deep as a schematic may nest them, and far deeper.
    for (int modules : {kMaxLoadNesting - 1, 3000})
    {
        const std::vector<uint8_t> schematic = fuzz::NestedModuleSchematic(modules);
        const std::string name = "nesting-modules-" + std::to_string(modules);
        WriteSeed(root / "schematic", name, schematic);
        WriteSeed(root / "schematic_zip", name, Zipped(schematic));
        WriteSeed(root / "container", name, Container(schematic));
    }
    fuzz::WriteNestingSeeds(root);

    platform::vst::AEffect* effect = fuzz::ToneDemoEffect();
    for (bool oneProgram : {false, true})
    {
        void* chunk = nullptr;
        const intptr_t size = effect->dispatcher(effect, platform::vst::effGetChunk,
                                                 oneProgram ? 1 : 0, 0, &chunk, 0.0f);
        const auto* bytes = static_cast<const uint8_t*>(chunk);
        WriteSeed(root / "program_chunk", oneProgram ? "program" : "bank",
                  Flagged(oneProgram, std::vector<uint8_t>(bytes, bytes + size)));

        std::string table;
        std::vector<std::string> names;
        fuzz::ToneDemoPresets().WritePresetTable(table, names, oneProgram);
        WriteSeed(root / "preset_table", oneProgram ? "program" : "bank",
                  Flagged(oneProgram, Bytes(table)));
    }
    fuzz::WriteReaderSeeds(root);
    return 0;
}
