// Array components in a schematic appended to the plug-in, rendered by the command-line host:
// a stored float array, saved with the schematic, is appended to itself and summed into the
// left channel, and sorted and counted into the right one.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/flow/InstAllArray.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Each run takes the stored values through a saved plug-in file and a separate host process, so
// the samples in the WAV file show what the array became after saving and loading. One store feeds
// two branches that meet again in a two-input code component, one branch per output channel. The
// numbers the test expects follow from the array and the formulas in BuildSchematic, so both must
// change together.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kFloatStoreId = 350;
constexpr int kAppendId = 1171;
constexpr int kLengthId = 1172;
constexpr int kSortId = 1169;
constexpr int kSumId = 1168;

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* store = static_cast<CInstAllArray*>(schematic.Add(kFloatStoreId, 2, 2, "Store"));
    // These values are powers of two, so their total 0.875 and its double 1.75 are exact in a
    // float and the test can compare the left channel for equality.
    store->m_array.MakeEmpty<CInst::FloatArray>() = {0.5f, 0.125f, 0.25f};

    CInst* append = schematic.Add(kAppendId, 12, 2);
    schematic.Link(store->GetOutput(0), append->GetInput(0));
    schematic.Link(store->GetOutput(0), append->GetInput(1));
    CInst* sum = schematic.Add(kSumId, 20, 2);
    schematic.Link(append->GetOutput(0), sum->GetInput(0));
    CInst* sort = schematic.Add(kSortId, 12, 8);
    schematic.Link(store->GetOutput(0), sort->GetInput(0));
    CInst* length = schematic.Add(kLengthId, 20, 8);
    schematic.Link(sort->GetOutput(0), length->GetInput(0));
    // These are EXPECT checks because a failing ASSERT returns without a value, which does not
    // compile in a function that returns a vector.
    EXPECT_EQ(append->GetOutput(0)->GetType(), kCtFloatArray);
    EXPECT_EQ(sum->GetOutput(0)->GetType(), kCtFloat);
    EXPECT_EQ(sort->GetOutput(0)->GetType(), kCtFloatArray);

    AddTwoChannelCode(schematic, sum->GetOutput(0), length->GetOutput(0),
                      "streamin total; streamin count; streamout left; streamout right;\n"
                      "left = total;\n"
                      "right = count*0.1;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmAr";
    schematic.header.m_effectName = "Arrays";
    schematic.header.m_programCount = 1;
    return schematic.Save({});
}

TEST(HostArrays, StoredArrayIsAppendedSummedSortedAndCountedAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "Arrays.so");
    for (int rate : {44100, 48000})
    {
        // Both rates write to the same path, so each file is read before the next run replaces it.
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 512; i < 1024; ++i)
        {
            ASSERT_EQ(channels[0][i], 1.75f) << rate << " " << i;
            // Three elements times 0.1 give 0.3, which has no exact binary form, hence the
            // tolerance.
            ASSERT_NEAR(channels[1][i], 0.3f, 1e-6f) << rate << " " << i;
        }
    }
}

} // namespace
