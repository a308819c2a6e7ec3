// Value edits in a schematic appended to the plug-in, rendered by the command-line host: the
// values their texts give (an evaluated Float, a normalised Int, a Boolean word) reach a code
// component's inputs at every sample rate.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "primitives/gui/InstAllEdit.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;

// Left: the Float edit's value times the Int edit's; right: the Boolean edit's value halved.
const char* const kCode = "streamin gain; streamin count; streamin on; streamout left;\n"
                          "streamout right;\n"
                          "left = gain*count;\n"
                          "right = on*0.5;\n";

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 20, 2));
    CMultiLineStateData state;
    state.text = kCode;
    code->SetData(&state);
    const std::pair<int16_t, const char*> edits[] = {{CInstAllEdit::kFloatTypeId, "1/8"},
                                                     {CInstAllEdit::kIntTypeId, "2*3.9"},
                                                     {CInstAllEdit::kBooleanTypeId, "True"}};
    float y = 2;
    int input = 0;
    for (const auto& [typeId, text] : edits)
    {
        auto* edit = static_cast<CInstAllEdit*>(schematic.Add(typeId, 2, y));
        edit->SetDisplayText(text);
        schematic.Link(edit->GetOutput(0), code->GetInput(input++));
        y += 4;
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        // Output 0 carries the compiled text; the declared outputs follow it.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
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
            // 1/8 times 7 (2*3.9 shown as 7).
            ASSERT_FLOAT_EQ(channels[0][i], 0.875f) << rate << " " << i;
            ASSERT_FLOAT_EQ(channels[1][i], 0.5f) << rate << " " << i;
        }
    }
}
