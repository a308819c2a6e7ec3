#pragma once
// Renders a plug-in in the command-line host after its editor has been open for five seconds on
// a virtual X server: what the plug-in's threads deliver on its GUI thread (sockets, device
// readings) arrives while the editor is open, before the render.

#include "TestWav.h"
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The two channels of 1024 samples at the rate, or none when the host failed (the test has
// failed then, with the host's output).
inline std::vector<std::vector<float>> RenderAfterEditor(const TempFolder& temp,
                                                         const std::string& plugin, int rate)
{
    const std::string host = VELMORANT_BINARY_DIR "/tools/velmorant-host";
    // Room for the plug-in's threads on a loaded machine; the host has no condition to wait for.
    constexpr const char* kEditorSeconds = "5";
    XvfbServer server;
    EXPECT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
    const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
    ProgramRun run = RunProgram(host,
                                {plugin, "--editor", kEditorSeconds, "--rate", std::to_string(rate),
                                 "--samples", "1024", "--output", output},
                                {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status != 0)
        return {};
    return ReadFloatWav(output);
}
