// The schematic window's focus hands the process's audio devices to its engine: two windows,
// each showing an engine whose device component chose a device of its own, offscreen with the
// device hosts on their fakes (null ASIO drivers, a simulated PCM system).

#include "graph/GraphFixture.h"
#include "streams/devices/DeviceHostFixture.h"
#include "streams/devices/DeviceTestComponents.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/DirectSoundHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

enum class Device
{
    kAsio,
    kDirectSound,
};

// An engine with one output component of the kind, its device chosen, and a window that shows
// it.
struct FocusedEngine
{
    FocusedEngine(platform::IClock& clock, Device device, int32_t choice)
        : schematic(clock, std::make_unique<platform::ManualTimer>())
    {
        if (device == Device::kAsio)
        {
            auto* output = new TestAsioOutput(schematic.root);
            schematic.root->m_content->AddComponent(output);
            schematic.synth.m_asioOutput = output;
            output->MarkSelected(choice);
        }
        else
        {
            auto* output = new TestDirectSoundOutput(schematic.root, {0, 1});
            schematic.root->m_content->AddComponent(output);
            schematic.synth.m_directSoundOutput = output;
            output->MarkSelected(choice);
        }
        window.AttachEngine(&schematic.synth);
        EXPECT_TRUE(window.Create("Schematic", platform::kWsVisible, 0, 0, 100, 80, 0));
    }
    ~FocusedEngine()
    {
        schematic.synth.StopAsio(false);
        schematic.synth.StopDirectSound(true);
        window.Destroy();
    }

    CSynth* Engine() { return &schematic.synth; }

    // Declared first: the window of the editing environment reaches its engine when it goes.
    TestSchematic schematic;
    CSchematicWnd window;
};

class SchematicWndDevices : public DeviceHostFixture, public ::testing::TestWithParam<Device>
{
protected:
    SchematicWndDevices()
    {
        platform::WindowSystem::Get().Reset();
        // The editing environment, where the window forgets itself when it goes.
        SetRunMode(0);
        first = std::make_unique<FocusedEngine>(clock, GetParam(), 0);
        second = std::make_unique<FocusedEngine>(clock, GetParam(), 1);
    }
    ~SchematicWndDevices() override
    {
        SetRunMode(0);
        first.reset();
        second.reset();
        platform::WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    // The owner of the device kind under test.
    static CSynth* Owner()
    {
        return GetParam() == Device::kAsio ? GetAsioOwner() : GetDirectSoundOwner();
    }
    // The device that runs: the ASIO driver's index, or the DirectSound output device's index.
    int32_t RunningDevice() const
    {
        if (GetParam() == Device::kAsio)
            return IsAsioDeviceOpen() ? GetAsioDriverIndex() : -1;
        if (!IsDirectSoundOpen())
            return -1;
        return pcm.FindStream("speakers", false) ? 0 : pcm.FindStream("headphones", false) ? 1 : -1;
    }

    platform::ManualGuiThreadScope scope{clock};
    std::unique_ptr<FocusedEngine> first;
    std::unique_ptr<FocusedEngine> second;
};

TEST_P(SchematicWndDevices, TheFocusedWindowsEngineDrivesTheDevice)
{
    EXPECT_EQ(Owner(), nullptr);
    first->window.SetFocus();
    EXPECT_EQ(Owner(), first->Engine());
    EXPECT_EQ(GetAudioDeviceState().engine.load(), first->Engine());
    EXPECT_EQ(RunningDevice(), 0);

    second->window.SetFocus();
    EXPECT_EQ(Owner(), second->Engine());
    EXPECT_EQ(GetAudioDeviceState().engine.load(), second->Engine());
    EXPECT_EQ(RunningDevice(), 1);

    first->window.SetFocus();
    EXPECT_EQ(Owner(), first->Engine());
    EXPECT_EQ(RunningDevice(), 0);
}

TEST_P(SchematicWndDevices, NoEngineTakesTheDeviceInThePluginsRunModes)
{
    for (int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        first->window.SetFocus();
        second->window.SetFocus();
        EXPECT_EQ(Owner(), nullptr);
        EXPECT_EQ(RunningDevice(), -1);
    }
}

TEST_P(SchematicWndDevices, AnEngineBeingDestroyedTakesNothing)
{
    second->Engine()->m_closing = true;
    second->window.SetFocus();
    second->Engine()->m_closing = false;
    EXPECT_EQ(Owner(), nullptr);
    EXPECT_EQ(RunningDevice(), -1);
}

INSTANTIATE_TEST_SUITE_P(Devices, SchematicWndDevices,
                         ::testing::Values(Device::kAsio, Device::kDirectSound),
                         [](const ::testing::TestParamInfo<Device>& info)
                         { return info.param == Device::kAsio ? "Asio" : "DirectSound"; });

} // namespace
