/*
 * Tests two base classes for hardware components: how they take part in the engine's count of
 * hardware components, in their module's attach list and, for the polled one, in the 10 ms ticker.
 * Each test builds a fresh schematic on a manual clock and uses small concrete components made for
 * the purpose. Attaching and detaching change the count and the list, while ticking goes on until
 * the component is destroyed or its engine closes.
 */
#include "engine/CentralTicker.h"
#include "graph/GraphFixture.h"
#include "hardware/InstIOComponentBase.h"
#include "hardware/InstIOComponentTickerBase.h"
#include "platform/sys/GuiThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

class DeviceComponent : public CInstIOComponentBase
{
public:
    explicit DeviceComponent(CInstCustom* parent) : CInstIOComponentBase(0, parent, {0, 0}) {}
};

class PolledComponent : public CInstIOComponentTickerBase
{
public:
    explicit PolledComponent(CInstCustom* parent) : CInstIOComponentTickerBase(0, parent, {0, 0}) {}
    void Tick() override { ++ticks; }
    int ticks = 0;
};

bool InAttachList(CInstCustom* module, CInst* component)
{
    // Exactly one entry is asked for, so a component attached twice fails too.
    return std::count(module->m_attachList.begin(), module->m_attachList.end(), component) == 1;
}

class HardwareBases : public ::testing::Test
{
protected:
    void Tick()
    {
        // Ten milliseconds is one period of the ticker, and the tick runs in the Pump.
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }
    int32_t Count() const { return m_schematic->synth.m_hardwareComponentCount; }

    platform::ManualClock m_clock{100};
    platform::ManualGuiThreadScope m_scope{m_clock};
    // Declared last, so the schematic is destroyed first, while the manual clock and GUI thread
    // still stand.
    std::unique_ptr<TestSchematic> m_schematic = std::make_unique<TestSchematic>();
};

template <typename T> T* AddTo(CInstCustom* module)
{
    auto* component = new T(module);
    module->m_content->AddComponent(component);
    return component;
}

TEST_F(HardwareBases, BothBasesCountWhileAttachedAndSitInTheAttachList)
{
    CInstCustom* root = m_schematic->root;
    EXPECT_EQ(Count(), 0);
    CInst* device = AddTo<DeviceComponent>(root);
    EXPECT_EQ(Count(), 1);
    CInst* polled = AddTo<PolledComponent>(root);
    EXPECT_EQ(Count(), 2);
    for (CInst* component : {device, polled})
    {
        EXPECT_TRUE(component->IsIOComponent());
        EXPECT_TRUE(InAttachList(root, component));
        component->Detach();
        EXPECT_FALSE(InAttachList(root, component));
        component->Attach();
        EXPECT_TRUE(InAttachList(root, component));
    }
    EXPECT_EQ(Count(), 2);

    device->Detach();
    EXPECT_EQ(Count(), 1);
    device->Attach();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(m_schematic->synth.m_serialPortCount, 0);
}

TEST_F(HardwareBases, SwitchingTheModuleOffAndOnReachesTheComponentsInside)
{
    CInstCustom* module = m_schematic->AddModule();
    AddTo<DeviceComponent>(module);
    AddTo<PolledComponent>(module);
    EXPECT_EQ(Count(), 2);
    module->OnDetach();
    EXPECT_EQ(Count(), 0);
    module->OnAttach();
    EXPECT_EQ(Count(), 2);
}

TEST_F(HardwareBases, AComponentMadeWithoutAnEngineIsNotCounted)
{
    DeviceComponent device(nullptr);
    PolledComponent polled(nullptr);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(device.GetSynth(), nullptr);
    EXPECT_TRUE(device.IsIOComponent());
}

TEST_F(HardwareBases, DestructionLeavesTheCountAndTheAttachList)
{
    CInstCustom* root = m_schematic->root;
    auto* device = AddTo<DeviceComponent>(root);
    // Taken out of the module first, or the module's teardown would meet a deleted component.
    root->m_content->m_components.pop_back();
    delete device;
    // The destructor takes the component off the attach list but leaves the count at 1, since no
    // Detach ran before.
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(root->m_attachList.empty());
}

TEST_F(HardwareBases, ADetachedPolledComponentKeepsTickingUntilItIsDestroyed)
{
    auto& ticker = CentralTicker<IWindowsTicker<10>>::Get();
    CInstCustom* root = m_schematic->root;
    auto* polled = AddTo<PolledComponent>(root);
    EXPECT_EQ(ticker.CountRegistrations(polled), 1u);
    Tick();
    EXPECT_EQ(polled->ticks, 1);

    polled->Detach();
    // The second Detach is there to show that repeating it changes nothing; a detached component
    // keeps its one registration and its ticks.
    polled->Detach();
    EXPECT_EQ(ticker.CountRegistrations(polled), 1u);
    Tick();
    EXPECT_EQ(polled->ticks, 2);
    polled->Attach();
    EXPECT_EQ(ticker.CountRegistrations(polled), 1u);

    root->m_content->m_components.pop_back();
    delete polled;
    EXPECT_EQ(ticker.GetTickerCount(), 0u);
}

TEST_F(HardwareBases, APolledComponentLeavesTheTickerWhenItsEngineCloses)
{
    auto& ticker = CentralTicker<IWindowsTicker<10>>::Get();
    auto* polled = AddTo<PolledComponent>(m_schematic->root);
    // Detached first, so the test shows that closing the engine reaches components outside the
    // attach list too.
    polled->Detach();
    m_schematic->synth.NotifyAboutToClose();
    EXPECT_EQ(ticker.CountRegistrations(polled), 0u);
    Tick();
    EXPECT_EQ(polled->ticks, 0);
}

} // namespace
