#pragma once
// The sound end of the host tests' schematics: a code component whose two stream inputs come
// from two value outputs and whose two declared outputs feed the "Left" and "Right" mono pins.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

// text declares two stream inputs and two stream outputs, in that order.
inline void AddTwoChannelCode(SchematicBuilder& schematic, CConnectorOut* first,
                              CConnectorOut* second, const std::string& text)
{
    constexpr int kMonoPin = 9;
    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 30, 2));
    CMultiLineStateData state;
    state.text = text;
    code->SetData(&state);
    schematic.Link(first, code->GetInput(0));
    schematic.Link(second, code->GetInput(1));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out =
            schematic.Add(kMonoPin, 40, 2 + 4.0f * float(channel), channel == 0 ? "Left" : "Right");
        // Output 0 carries the compiled text; the declared outputs follow it.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
}

// Renders 1024 samples of the plug-in in the command-line host at 44.1 and 96 kHz and expects
// every sample of the left and right channels from the index first on to be the values.
inline void ExpectSteadyChannels(const TempFolder& temp, const std::string& plugin, float left,
                                 float right, size_t first = 0)
{
    const std::string host = VELMORANT_BINARY_DIR "/tools/velmorant-host";
    for (int rate : {44100, 96000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            host, {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = first; i < 1024; ++i)
        {
            ASSERT_NEAR(channels[0][i], left, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], right, 1e-6f) << rate << " " << i;
        }
    }
}
