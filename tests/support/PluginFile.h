#pragma once
// A copy of the built plug-in with a schematic appended, as an export makes it, for tests that
// load their schematics in the command-line host.

#include "DemoSchematics.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The copy's path: the file name in the test's folder. The base is the built plug-in unless
// a test plug-in is named.
inline std::string MakePluginFile(const TempFolder& temp, const std::vector<uint8_t>& schematic,
                                  const std::string& fileName = "Plugin.so",
                                  const std::string& basePlugin = VELMORANT_PLUGIN)
{
    std::string plugin = temp / fileName;
    std::string error;
    EXPECT_TRUE(MakeDemoPlugin(schematic, basePlugin, plugin, temp.Path(), error)) << error;
    return plugin;
}
