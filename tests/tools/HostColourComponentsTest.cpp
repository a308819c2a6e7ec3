// Colour components in a schematic appended to the plug-in, rendered by the command-line host:
// a stored colour loads in the plug-in and its channels, split by the colour splitters, drive
// a code component's streams.

#include "SchematicBuilder.h"
#include "TwoChannelCode.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorConvert.h"
#include "support/PluginFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

constexpr uint32_t kStoredColour = 0x80C04020u;

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* colour = static_cast<CInstColor*>(schematic.Add(CInstColor::kTypeId, 2, 2));
    colour->m_colour = platform::Color(kStoredColour);
    CInst* toArgb = schematic.Add(CInstColorToARGB::kTypeId, 10, 2);
    CInst* toAhsv = schematic.Add(CInstColorToAHSV::kTypeId, 10, 12);
    schematic.Link(colour->GetOutput(0), toArgb->GetInput(0));
    schematic.Link(colour->GetOutput(0), toAhsv->GetInput(0));
    // Left: the alpha; right: the red channel; both times 0.001.
    AddTwoChannelCode(schematic, toAhsv->GetOutput(0), toArgb->GetOutput(1),
                      "streamin alpha; streamin red; streamout left; streamout right;\n"
                      "left = alpha*0.001;\n"
                      "right = red*0.001;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmCo";
    schematic.header.m_effectName = "Colours";
    return schematic.Save();
}

} // namespace

TEST(HostColourComponents, AStoredColourDrivesTheStreamsThroughItsSplitters)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "Colours.so");
    ExpectSteadyChannels(temp, plugin, 0.128f, 0.192f, 512);
}
