#pragma once
// Renders a plug-in in the command-line host after its editor has been open on a virtual X
// server: what the plug-in's threads deliver on its GUI thread (sockets, device readings)
// arrives while the editor is open, before the render.

#include "TestWav.h"
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The two channels of 1024 samples at the rate, or none when the host failed (the test has
// failed then, with the host's output). With an awaited first output, the editor stays open
// until the blocks the host renders meanwhile give it, for up to a minute; without, for five
// seconds, time enough on a loaded machine for what the test expects not to come.
inline std::vector<std::vector<float>> RenderAfterEditor(const TempFolder& temp,
                                                         const std::string& plugin, int rate,
                                                         std::optional<float> awaited)
{
    const std::string host = VELMORANT_BINARY_DIR "/tools/velmorant-host";
    XvfbServer server;
    EXPECT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
    const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
    std::vector<std::string> arguments = {plugin,      "--rate",   std::to_string(rate),
                                          "--samples", "1024",     "--output",
                                          output,      "--editor", awaited ? "60" : "5"};
    if (awaited)
    {
        arguments.push_back("--editor-until-output");
        arguments.push_back(std::to_string(*awaited));
    }
    ProgramRun run = RunProgram(host, arguments, {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0)
        return {};
    return ReadFloatWav(output);
}
