/*
 * Makes components from numeric type ids and checks the class and the id each one reports, then
 * ticks one ticker by hand and counts the triggers that reach a linked recorder. Both tests start
 * from a reset process state and put the GUI thread in manual mode before they build a schematic,
 * so the triggers counted come from the test's own calls.
 */
#include "../graph/GraphFixture.h"

#include "engine/InstIsPlayingBool.h"
#include "engine/InstTicker.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/InstVstHostInfo.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

TEST(TransportComponentFactory, TypeIdsCreateTheirClasses)
{
    platform::ResetProcessState();
    // No GUI thread ticks behind the test's back.
    platform::ManualClock clock;
    // Declared after the clock it refers to, so it is destroyed before the clock.
    platform::ManualGuiThreadScope scope(clock);
    TestSchematic schematic;
    struct Case
    {
        int typeId;
        std::function<bool(CInst*)> isClass;
    };
    const Case cases[] = {
        {460, [](CInst* c) { return dynamic_cast<CInstTicker10*>(c) != nullptr; }},
        {453, [](CInst* c) { return dynamic_cast<CInstVSTDelayCompensation*>(c) != nullptr; }},
        {475, [](CInst* c) { return dynamic_cast<CInstIsPlayingBool*>(c) != nullptr; }},
        {1117, [](CInst* c) { return dynamic_cast<CInstVstHostInfo*>(c) != nullptr; }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.typeId);
        // The component is not added to the schematic's content, so the pointer here deletes it at
        // the end of each round, while the schematic it was made for still exists.
        std::unique_ptr<CInst> component(CreateInstById(test.typeId, schematic.root, {2, 3}));
        ASSERT_NE(component, nullptr);
        EXPECT_TRUE(test.isClass(component.get()));
        EXPECT_EQ(component->GetTypeId(), test.typeId);
    }
}

TEST(TransportComponentFactory, TickerTenFiresItsOutputOnEachTick)
{
    platform::ResetProcessState();
    // No GUI thread ticks behind the test's back.
    platform::ManualClock clock;
    platform::ManualGuiThreadScope scope(clock);
    TestSchematic schematic;
    auto* ticker = new CInstTicker10(schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(ticker);
    ASSERT_EQ(ticker->m_outputs.size(), 1u);
    RecordingInst* sink = schematic.Add(1, 0, kCtTrigger);
    schematic.Link(ticker, 0, sink, 0);
    ticker->Tick();
    ticker->Tick();
    ASSERT_EQ(sink->triggers.size(), 2u);
    // Each tick has to bring a pass id of its own: two triggers under one id would satisfy the
    // count above and still fail here.
    EXPECT_NE(sink->triggers[0].passId, sink->triggers[1].passId);
}

} // namespace
