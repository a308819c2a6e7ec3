// Writes the harnesses' seed corpora, made from the demos and, for the file readers, by
// ReaderSeeds.cpp: fuzz-seeds FOLDER makes one sub-folder per harness below FOLDER.

#include "DemoInstance.h"
#include "Growth.h"
#include "SchematicBuilder.h"
#include "Seeds.h"
#include "dsp/DspTranslator.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerWriter.h"
#include "engine/SchematicArchive.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "primitives/system/InstMathEvaluator.h"
#include "registry/FactoryTable.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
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

// The archive with the unpacked size its first member states (in its local header and its
// central entry) set to size: the readers must not trust it.
std::vector<uint8_t> WithStatedSize(std::vector<uint8_t> zip, uint32_t size)
{
    constexpr size_t kEndRecord = 22;
    if (zip.size() < kEndRecord)
        return zip;
    const size_t end = zip.size() - kEndRecord;
    const size_t central = size_t(zip[end + 16]) | size_t(zip[end + 17]) << 8 |
                           size_t(zip[end + 18]) << 16 | size_t(zip[end + 19]) << 24;
    for (size_t at : {size_t(22), central + 24})
        for (size_t byte = 0; byte < 4 && at + byte < zip.size(); ++byte)
            zip[at + byte] = uint8_t(size >> (8 * byte));
    return zip;
}

// A schematic whose stored sizes lie outside what a view or a body can take: zoom 0 in the
// header and on the root module, an expression component of a huge width.
std::vector<uint8_t> OutOfRangeSizes()
{
    SchematicBuilder schematic("Sizes");
    schematic.header.m_zoom = 0.0f;
    schematic.Root()->m_zoom = 0.0f;
    auto* expression =
        static_cast<CInstMathEvaluator*>(schematic.Add(CInstMathEvaluator::kTypeId, 2, 2));
    expression->m_width = 1e9f;
    return schematic.Save();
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

// The value fuzzer's seeds, for every type id the factory makes, one per part (the part byte,
// then the id): in values_all with the full large values, for scripts/fuzz-values.sh; in
// values, which CI runs, with the seed run's sizes, the parts of one input or byte at a time
// for every kSeedRunStride-th type id; in values_together, which CI runs as a test of its own,
// the others with the seed run's sizes for every kTogetherStride-th type id and for the types
// whose products they were made to find; so that the run fits CI's time.
constexpr int kSeedRunStride = 8;
constexpr int kTogetherStride = 64;
// The float-array resample (its length times its array) and the mip-map builder (levels times
// waves times samples).
constexpr int kProductTypeIds[] = {529, 448};
// Bit 3 of the part byte asks for the seed run's sizes.
constexpr uint8_t kSeedRunSizes = 8;
const char* const kPartNames[] = {"inputs-", "stored-", "together-", "stored-together-", "growth-"};

void WriteValueSeeds(const std::filesystem::path& root)
{
    const CFactoryTable& table = GetFactoryTable();
    int registered = 0;
    for (int typeId = 1; typeId < kFactorySlots; ++typeId)
    {
        if (table.Get(typeId) == nullptr)
            continue;
        const auto low = uint8_t(typeId & 0xFF);
        const auto high = uint8_t(typeId >> 8);
        const std::string id = std::to_string(typeId);
        const bool product = std::find(std::begin(kProductTypeIds), std::end(kProductTypeIds),
                                       typeId) != std::end(kProductTypeIds);
        for (uint8_t part = 0; part < std::size(kPartNames); ++part)
        {
            const std::string name = kPartNames[part] + id;
            WriteSeed(root / "values_all", name, {part, low, high});
            const std::vector<uint8_t> seed{uint8_t(part | kSeedRunSizes), low, high};
            if (part < 2 && registered % kSeedRunStride == 0)
                WriteSeed(root / "values", name, seed);
            if (part >= 2 && (registered % kTogetherStride == 0 || product))
                WriteSeed(root / "values_together", name, seed);
        }
        ++registered;
    }
}

// The readers' growth check: a seed for each reader, in growth with the seed run's n (which
// CI runs), in growth_all with the full n (for scripts/fuzz-values.sh).
void WriteGrowthSeeds(const std::filesystem::path& root)
{
    for (int reader = 0; reader < fuzz::kGrowthReaderCount; ++reader)
    {
        const std::string name = "reader-" + std::to_string(reader);
        WriteSeed(root / "growth", name, {uint8_t(reader), 1});
        WriteSeed(root / "growth_all", name, {uint8_t(reader), 0});
    }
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
        WriteSeed(root / "schematic_zip", name + "-stated-size",
                  WithStatedSize(Zipped(schematic), (1u << 30) - 1));
        WriteSeed(root / "container", name, Container(schematic));
        int part = 0;
        for (const std::string dsp : GetDemoDspCodes(demo.kind))
        {
            const std::string seed = name + std::to_string(part++);
            WriteSeed(root / "dsp_translator", seed, Bytes(dsp));
            WriteSeed(root / "assembler", seed, Bytes(TranslateDspCode(dsp)));
        }
    }

    WriteSeed(root / "schematic", "out-of-range-sizes", OutOfRangeSizes());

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
    WriteValueSeeds(root);
    WriteGrowthSeeds(root);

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
