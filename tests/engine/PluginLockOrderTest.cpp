// The lock order where paints and the host's audio thread meet the schematic's components: a
// paint that asks a Select or an L switch for its value only tries the audio mutex (which comes
// before the drawing mutex it holds) and answers the value it took before while it is busy; a
// program switch or a preset table read that a host parameter fires on the host's audio thread,
// which holds the audio mutex for the value, never takes the device mutex (which comes before
// it).

#include "HostParameterTriggers.h"
#include "StoredPluginFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/Synth.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/sys/GuiThread.h"
#include "primitives/flow/InstAllLSwitch.h"
#include "primitives/flow/InstAllSelect.h"
#include "primitives/gui/InstViewPlots.h"
#include "primitives/system/InstPresetFiles.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>

using namespace platform::vst;
using namespace host_parameter;

namespace plugin_lock_order
{

constexpr int kPlotValuesInput = 3;

using PluginLockOrder = StoredPluginTest;

// Two plots on the front panel: one of a Select that passes 0.75 (its selector is true), one of
// an L switch that has held nothing yet and so takes 0.5 from its last input.
std::vector<uint8_t> BuildSwitchPlotsSchematic()
{
    SchematicBuilder schematic("Switch plots");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 40, 2));
    panel->SetPanelArea(false, {0.0f, 0.0f, 20.0f, 10.0f});
    auto* select = schematic.Add<CInstAllSelect>(20, 2);
    schematic.Link(AddEdit(schematic, CInstAllEdit::kFloatTypeId, 2, 2, "0.25")->GetOutput(0),
                   select->GetInput(0));
    schematic.Link(AddEdit(schematic, CInstAllEdit::kFloatTypeId, 2, 6, "0.75")->GetOutput(0),
                   select->GetInput(1));
    schematic.Link(AddEdit(schematic, CInstAllEdit::kBooleanTypeId, 2, 10, "True")->GetOutput(0),
                   select->GetInput(2));
    auto* lswitch = schematic.Add<CInstAllLSwitch>(20, 14);
    schematic.Link(AddEdit(schematic, CInstAllEdit::kFloatTypeId, 2, 14, "0.5")->GetOutput(0),
                   lswitch->GetInput(0));
    for (CInst* source : {static_cast<CInst*>(select), static_cast<CInst*>(lswitch)})
    {
        CInst* plot = schematic.Add(CInstViewDrawLineGraph::kTypeId, 30, source->GetY());
        schematic.Link(panel->GetOutput(0), plot->GetInput(0));
        schematic.Link(source->GetOutput(0), plot->GetInput(kPlotValuesInput));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSp";
    schematic.header.m_effectName = "Switch Plots";
    return schematic.Save();
}

TEST_F(PluginLockOrder, APaintOfASelectOrAnLSwitchNeverWaitsForTheAudioMutex)
{
    Open(BuildSwitchPlotsSchematic(), true);
    auto* select = Find<CInstAllSelect>();
    auto* lswitch = Find<CInstAllLSwitch>();
    ASSERT_NE(select, nullptr);
    ASSERT_NE(lswitch, nullptr);
    CSchematicWnd* window = m_plugin->GetSchematicWnd();
    ASSERT_NE(window, nullptr);
    // A block holds the audio mutex while the panel paints.
    EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(), [&] { window->RedrawAll(false); }))
        << "the paint waited for the audio mutex";

    // A paint's request answers the chosen input's value while the mutex is free, and the value
    // it answered before while a block holds it.
    const auto paintRequests = [&]
    {
        std::lock_guard drawing(Engine().m_redrawMutex);
        return std::pair{select->R2L_GetFloat(select->NewPassId(), 0),
                         lswitch->R2L_GetFloat(lswitch->NewPassId(), 0)};
    };
    EXPECT_EQ(paintRequests(), (std::pair{0.75f, 0.5f}));
    std::pair<float, float> busy;
    EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(), [&] { busy = paintRequests(); }))
        << "the paint's request waited for the audio mutex";
    EXPECT_EQ(busy, (std::pair{0.75f, 0.5f}));
    // Any other thread's request takes the value under the audio mutex.
    EXPECT_FLOAT_EQ(select->R2L_GetFloat(select->NewPassId(), 0), 0.75f);
}

// What a host parameter set on the audio thread starts: a program switch of a preset manager
// inside the schematic, or a read of a preset table text.
struct BatchCase
{
    const char* name;
    // Links the host parameter's preset to what it starts.
    std::function<void(SchematicBuilder&, CInst& trigger)> build;
    // Whether the work was done, by the schematic's second preset manager (none: true).
    std::function<bool(CInstPresetManager*)> done;
};

class BatchFromTheAudioThread : public PluginLockOrder,
                                public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(BatchFromTheAudioThread, NeverWaitsForTheDeviceMutex)
{
    {
        SchematicBuilder schematic("Batch");
        const std::vector<CInst*> parameters = AddHostParameters(schematic, 1);
        GetParam().build(schematic, *parameters[0]);
        schematic.header.m_isSynth = 1;
        schematic.header.m_uniqueId = "VmBa";
        schematic.header.m_effectName = "Batch";
        Open(schematic.Save({0}), false);
    }
    Dispatch(m_effect, effMainsChanged, 0, 1);
    // Another thread starts or stops a device meanwhile.
    EXPECT_TRUE(
        FinishesWhileHeld(Engine().m_deviceMutex, [&] { FireOnAudioThread(m_effect, {0}); }))
        << "the host's audio thread waited for the device mutex";
    CInstPresetManager* inner = nullptr;
    for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
        if (component->GetTypeId() == CInstPresetManager::kTypeId)
            inner = static_cast<CInstPresetManager*>(component);
    EXPECT_TRUE(GetParam().done(inner));
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchFromTheAudioThread,
    ::testing::Values(BatchCase{"ProgramSwitch",
                                [](SchematicBuilder& schematic, CInst& trigger)
                                {
                                    // A manager of the schematic's own, of two programs: the count
                                    // reaches it once linked.
                                    CInst* manager =
                                        schematic.Add(CInstPresetManager::kTypeId, 30, 50);
                                    auto* count = static_cast<CInstAllEdit*>(
                                        AddEdit(schematic, CInstAllEdit::kIntTypeId, 24, 50, "1"));
                                    schematic.Link(count->GetOutput(0), manager->GetInput(0));
                                    count->SetDisplayText("2");
                                    schematic.Link(trigger.GetOutput(0), manager->GetInput(1));
                                },
                                [](CInstPresetManager* manager) {
                                    return manager != nullptr && manager->GetCurrentProgram() == 1;
                                }},
                      BatchCase{"PresetTableRead",
                                [](SchematicBuilder& schematic, CInst& trigger)
                                {
                                    auto* reader = schematic.Add<CInstPresetFromPlainText>(30, 50);
                                    schematic.Link(AddEdit(schematic, CInstAllEdit::kStringTypeId,
                                                           24, 50, "Program 1")
                                                       ->GetOutput(0),
                                                   reader->GetInput(0));
                                    schematic.Link(trigger.GetOutput(0), reader->GetInput(3));
                                },
                                [](CInstPresetManager*) { return true; }}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

} // namespace plugin_lock_order
