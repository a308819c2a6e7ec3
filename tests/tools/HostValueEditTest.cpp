// Value edits in a schematic appended to the plug-in, rendered by the command-line host: the
// values their texts give (an evaluated Float, a truncated Int) reach a code component's
// inputs at every sample rate.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "primitives/gui/InstAllEdit.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

// Left: the Float edit's value; right: the Int edit's value scaled by 0.1.
const char* const kCode = "streamin gain; streamin count; streamout left; streamout right;\n"
                          "left = gain;\n"
                          "right = count*0.1;\n";

CInstAllEdit* AddEdit(SchematicBuilder& schematic, int16_t typeId, float y, const char* text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(typeId, 2, y));
    edit->SetDisplayText(text);
    return edit;
}

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInstAllEdit* gain = AddEdit(schematic, CInstAllEdit::kFloatTypeId, 2, "1/8");
    CInstAllEdit* count = AddEdit(schematic, CInstAllEdit::kIntTypeId, 6, "2*3.9");
    AddTwoChannelCode(schematic, gain->GetOutput(0), count->GetOutput(0), kCode);
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmVe";
    schematic.header.m_effectName = "Value edits";
    return schematic.Save();
}

} // namespace

TEST(HostValueEdit, EditedValuesReachTheCodeAtEveryRate)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "ValueEdits.so");
    for (int rate : {44100, 96000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        uint32_t writtenRate = 0;
        auto channels = ReadFloatWav(output, &writtenRate);
        EXPECT_EQ(writtenRate, uint32_t(rate));
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            // 2*3.9 is the Int value 7.
            ASSERT_FLOAT_EQ(channels[0][i], 0.125f) << rate << " " << i;
            ASSERT_FLOAT_EQ(channels[1][i], 0.7f) << rate << " " << i;
        }
    }
}
