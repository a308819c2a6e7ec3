// What the plug-in brings into a host: the tone demo, loaded and played through the built
// plug-in file, maps none of the libraries that only vision, media, network or device
// components need (their companions and libraries are opened when such a component first
// needs them).

#include "DemoSchematics.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string kBenchmark = VELMORANT_BINARY_DIR "/tools/velmorant-benchmark";

// The shared objects the benchmark lists as added by the plug-in (its --objects lines), by file
// name.
std::vector<std::string> AddedObjects(const std::string& output)
{
    std::vector<std::string> names;
    std::istringstream lines(output);
    const std::string prefix = "  added: ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            names.push_back(std::filesystem::path(line.substr(prefix.size())).filename());
    return names;
}

} // namespace

TEST(PluginFootprint, TheToneDemoMapsNoneOfTheLibrariesOfOtherComponents)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(MakeDemoPlugins(VELMORANT_PLUGIN, temp.Path(), error)) << error;
    // Half a second of audio: the threads the first instance starts have run meanwhile.
    ProgramRun run =
        RunProgram(kBenchmark, {temp / "VelmorantTone.so", "--seconds", "0.5", "--objects"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> added = AddedObjects(run.output);
    // The plug-in itself, drawing and text, the window layer.
    for (const char* expected : {"VelmorantTone.so", "libcairo.so", "libpango-1.0.so", "libX11.so"})
        EXPECT_TRUE(std::any_of(added.begin(), added.end(),
                                [&](const std::string& name)
                                { return name.rfind(expected, 0) == 0; }))
            << expected << "\n"
            << run.output;
    // The GUI toolkits, media frameworks, codecs and data libraries the image library brings,
    // the image library and its companion; URL transfers, the ZIP library and the cryptography
    // both bring; the JACK client and HID libraries.
    const std::regex others("lib(Qt|gst|av(codec|format|util|device|filter)|sw(scale|resample)|"
                            "gdal|hdf5|gtk|gdk-3|opencv|curl|zip|crypto|jack|hidapi).*|"
                            "VelmorantVision\\.so");
    for (const std::string& name : added)
        EXPECT_FALSE(std::regex_match(name, others)) << name;
}
