// The array stack, split and builder in a schematic appended to the plug-in, rendered by the
// command-line host: the saved stack comes back top first, the split's and builder's grown
// connectors come back with their links, and the built array is summed into the left
// channel while the stack's count goes to the right one.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/flow/InstAllArrayQueue.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kBufferHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kFloatStackId = 238;
constexpr int kBuilderId = 1059;
constexpr int kSplitId = 1063;
constexpr int kArraySumId = 1168;

std::vector<uint8_t> BuildBufferSchematic()
{
    SchematicBuilder schematic;
    auto* stack = static_cast<CInstAllArrayStack*>(schematic.Add(kFloatStackId, 2, 2, "Stack"));
    stack->m_array.MakeEmpty<CInst::FloatArray>() = {0.5f, 0.25f, 0.125f};

    CInst* split = schematic.Add(kSplitId, 12, 2);
    schematic.Link(stack->GetOutput(2), split->GetInput(0));
    CInst* builder = schematic.Add(kBuilderId, 20, 2);
    schematic.Link(split->GetOutput(0), builder->GetInput(0));
    schematic.Link(split->GetOutput(1), builder->GetInput(1));
    schematic.Link(stack->GetOutput(0), builder->GetInput(2));
    schematic.Link(split->GetOutput(2), builder->GetInput(3));
    EXPECT_EQ(split->m_outputs.size(), 4u);
    EXPECT_EQ(builder->m_inputs.size(), 5u);
    EXPECT_EQ(builder->GetOutput(0)->GetType(), kCtFloatArray);
    CInst* sum = schematic.Add(kArraySumId, 28, 2);
    schematic.Link(builder->GetOutput(0), sum->GetInput(0));

    AddTwoChannelCode(schematic, sum->GetOutput(0), stack->GetOutput(1),
                      "streamin total; streamin count; streamout left; streamout right;\n"
                      "left = total;\n"
                      "right = count*0.1;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmAb";
    schematic.header.m_effectName = "ArrayBuffers";
    schematic.header.m_programCount = 1;
    return schematic.Save({});
}

TEST(HostArrayBuffers, SavedStackSplitAndBuilderComeBackWithTheirLinksAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildBufferSchematic(), "ArrayBuffers.so");
    for (int rate : {44100, 48000})
    {
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kBufferHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 512; i < 1024; ++i)
        {
            // 0.5 + 0.25 + 0.5 (the top) + 0.125.
            ASSERT_EQ(channels[0][i], 1.375f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], 0.3f, 1e-6f) << rate << " " << i;
        }
    }
}

} // namespace
