// Event-logic components in a schematic appended to the plug-in, rendered by the command-line
// host: a comparison of a host parameter and a note name read from a string preset drive a
// code component's streams, and a parameter set by the host flips the comparison.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/flow/InstAllCompare.h"
#include "primitives/flow/InstAllNoteName.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Preset values pass through event components into audio streams, so a WAV file shows what the
// comparison and the note conversion returned inside the plug-in. BuildSchematic stores a
// threshold and a note name under one preset manager and saves them with the schematic. The test
// then renders that one plug-in file three times, twice with the stored threshold and once with a
// value given on the host's command line, which must take effect over the stored one.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
// The kind of comparison is chosen by its offset from the first type id of the compare components.
constexpr int kGreater = CInstAllCompare::kFirstTypeId + 3;

// Left: the Boolean "Threshold > 0"; right: the note number of the string preset, times 0.01.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* threshold = schematic.Add<CInstPresetFloat>(10, 2, "Threshold");
    auto* note = schematic.Add<CInstPresetString>(10, 8, "Note");
    schematic.Link(manager->GetOutput(0), threshold->GetInput(0));
    schematic.Link(manager->GetOutput(0), note->GetInput(0));
    // With 0.5 stored and the comparison's second input left unlinked, the test expects "0.5 > 0"
    // to hold and the left channel to be 1.
    threshold->SetFromHost(0, 0.5f);
    // The name A-4 must become note number 69, which the code component scales to 0.69.
    note->m_values = {"A-4"};

    CInst* greater = schematic.Add(kGreater, 20, 2);
    schematic.Link(threshold->GetOutput(0), greater->GetInput(0));
    CInst* number = schematic.Add(CInstAllFromNoteName::kTypeId, 20, 8);
    schematic.Link(note->GetOutput(0), number->GetInput(0));
    EXPECT_EQ(greater->GetOutput(0)->GetType(), kCtBoolean);
    EXPECT_EQ(number->GetOutput(0)->GetType(), kCtInt);

    AddTwoChannelCode(schematic, greater->GetOutput(0), number->GetOutput(0),
                      "streamin above; streamin note; streamout left; streamout right;\n"
                      "left = above;\n"
                      "right = note*0.01;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmEl";
    schematic.header.m_effectName = "Event Logic";
    schematic.header.m_programCount = 1;
    schematic.header.m_parameterCount = 1;
    // The list passed to Save holds the index of the manager that both presets are linked to.
    return schematic.Save({manager->GetIndex()});
}

TEST(HostEventLogic, ComparisonAndNoteNameDriveTheStreamsAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "EventLogic.so");
    struct Case
    {
        int rate;
        // The text has the form index=value, so "0=0" sets the first parameter, the threshold, to
        // 0; "0 > 0" is false and the left channel falls to 0.
        const char* parameter; // null: the stored value 0.5
        float left;
    };
    for (Case c :
         {Case{44100, nullptr, 1.0f}, Case{48000, nullptr, 1.0f}, Case{48000, "0=0", 0.0f}})
    {
        const std::string output = temp / "out.wav";
        std::vector<std::string> args = {
            plugin, "--rate", std::to_string(c.rate), "--samples", "1024", "--output", output};
        // Without this option the host leaves the stored value in place, so the argument is added
        // only for the case that has one.
        if (c.parameter != nullptr)
            args.insert(args.end(), {"--parameter", c.parameter});
        ProgramRun run = RunProgram(kHost, args, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        // Only the second half of the run is checked, so the first 512 samples may still differ.
        for (size_t i = 512; i < 1024; ++i)
        {
            // A Boolean arrives as exactly 0 or 1, so equality is enough here, while the scaled
            // note number needs a tolerance.
            ASSERT_EQ(channels[0][i], c.left) << c.rate << " " << i;
            ASSERT_NEAR(channels[1][i], 0.69f, 1e-6f) << c.rate << " " << i;
        }
    }
}

} // namespace
