// The racing component inside the built plug-in: a preset switches it on at load, it reads a
// telemetry block that the test places in shared memory and ticks like a running simulator,
// and the value of one variable, cut out of the telemetry text, is the left channel while
// the receiving flag is the right one.

#include "EditorRender.h"
#include "SchematicBuilder.h"
#include "TextConstant.h"
#include "TwoChannelCode.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/InstModuleGui.h"
#include "primitives/system/InstRacing.h"
#include "primitives/system/InstStringSplit.h"
#include "support/FakeTelemetryBlock.h"
#include "support/PluginFile.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// "{\r\n" and "\"Throttle\"=>" come before the value.
constexpr const char* kValueStart = "15";

// A running simulator: the block's next tick every 5 ms for the object's life.
class TickingSimulator
{
public:
    explicit TickingSimulator(FakeTelemetryBlock& block)
        : m_thread(
              [this, &block]
              {
                  while (m_running.load())
                  {
                      block.Tick(0);
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  }
              })
    {
    }
    ~TickingSimulator()
    {
        m_running = false;
        m_thread.join();
    }

private:
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

std::vector<uint8_t> BuildRacingSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 30, 20));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* on = schematic.Add<CInstPresetString>(10, 2, "On");
    on->m_values = {"true"};
    schematic.Link(manager->GetOutput(0), on->GetInput(0));
    auto* racing = schematic.Add<CInstRacing>(20, 2, "Telemetry");
    schematic.Link(on->GetOutput(0), racing->GetInput(0));
    auto* split = schematic.Add<CInstStringSplit>(20, 10);
    schematic.Link(racing->GetOutput(1), split->GetInput(0));
    schematic.Link(AddTextConstant(schematic, kValueStart, 10, 10)->GetOutput(0),
                   split->GetInput(1));
    AddTwoChannelCode(schematic, split->GetOutput(1), racing->GetOutput(0),
                      "streamin value; streamin receiving; streamout left; streamout right;\n"
                      "left = value;\n"
                      "right = receiving;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmRc";
    schematic.header.m_effectName = "Racing";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

TEST(HostRacing, TelemetryFromSharedMemoryReachesTheAudioAtEitherRate)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    FakeTelemetryBlock block;
    block.Describe({{kRacingDouble, 0, 1, "Throttle"}}, 8);
    block.Put(0, 0, 0.75);
    TickingSimulator simulator(block);
    ScopedEnvironmentVariable named(kRacingTelemetryVariable, block.Name());
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildRacingSchematic(), "Racing.so");
    for (int rate : {44100, 96000})
    {
        auto channels = RenderAfterEditor(temp, plugin, rate, 0.75f);
        ASSERT_EQ(channels.size(), 2u) << rate;
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            ASSERT_EQ(channels[0][i], 0.75f) << rate << " " << i;
            ASSERT_EQ(channels[1][i], 1.0f) << rate << " " << i;
        }
    }
}

TEST(HostRacing, WithoutASimulatorTheComponentStaysIdle)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    ScopedEnvironmentVariable none(kRacingTelemetryVariable, "");
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildRacingSchematic(), "Racing.so");
    auto channels = RenderAfterEditor(temp, plugin, 44100, std::nullopt);
    ASSERT_EQ(channels.size(), 2u);
    for (size_t i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(channels[0][i], 0.0f) << i;
        ASSERT_EQ(channels[1][i], 0.0f) << i;
    }
}

} // namespace
