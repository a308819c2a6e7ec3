// The audio device components inside the built plug-in, rendered by the command-line host at
// two rates: the ASIO and DirectSound output components list the machine's devices (the
// plug-in never starts one), the device list's count reaches the left channel and the
// selector's answer (no device) the right one; the device components load and save with the
// plug-in's schematic.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/DirectSound.h"
#include "streams/devices/InstAudioDevicePrimitives.h"
#include "streams/devices/InstStreamAsio.h"
#include "streams/devices/InstStreamDirectSound.h"
#include "support/PluginFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> BuildDeviceSchematic()
{
    SchematicBuilder schematic("Root");
    schematic.Add<CInstStreamAsioIn>(2, 20, "Asio In");
    schematic.Add<CInstStreamAsioOut>(20, 20, "Asio Out");
    schematic.Add(CInstStreamDirectSoundOut::kTypeId, 40, 20, "DirectSound Out");
    auto* devices = schematic.Add<CInstAudioDevices>(10, 2, "Devices");
    auto* select = schematic.Add<CInstAudioSelect>(10, 8, "Select");
    AddTwoChannelCode(schematic, devices->GetOutput(0), select->GetOutput(0),
                      "streamin count; streamin selected; streamout left; streamout right;\n"
                      "left = count*0.125;\n"
                      "right = selected*0.25;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmAd";
    schematic.header.m_effectName = "Audio Devices";
    return schematic.Save();
}

// The devices the plug-in lists: the DirectSound outputs of the machine, then the ASIO drivers.
size_t CountListedDevices()
{
    std::vector<std::string> names;
    std::vector<int32_t> indices;
    ListDirectSoundOutputs(names, indices);
    std::vector<std::string> drivers;
    FillAsioDriverNames(drivers);
    return names.size() + drivers.size();
}

TEST(HostAudioDevices, TheDeviceListReachesTheOutputAndNoDeviceIsSelectedAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildDeviceSchematic(), "AudioDevices.so");
    const size_t count = CountListedDevices();
    ASSERT_GE(count, 1u); // the JACK driver is always listed
    ExpectSteadyChannels(temp, plugin, float(count) * 0.125f, -0.25f);
}

} // namespace
