// The trigger blocker and switch: values always pass, triggers never or only while the
// switch's Boolean is true.

#include "MathsBench.h"
#include "primitives/flow/InstAllTriggerGate.h"

#include <gtest/gtest.h>

namespace
{

// Checks two components that hand values on but hold triggers back, the blocker for good and the
// switch while its Boolean is false. MathsBench links one source per listed value to the
// component, and a recording sink on output 0 shows which triggers got through. Values are pulled
// from the output and triggers pushed from the input, so each direction is checked separately.
TEST(InstAllTriggerBlocker, PassesValuesButNoTrigger)
{
    MathsBench blocker(CInstAllTriggerBlocker::kTypeId, {F(2.5f)});
    RecordingInst* sink = blocker.schematic.Add(1, 0, kCtFloat);
    blocker.schematic.Link(blocker.maths, 0, sink, 0);
    blocker.sources[0]->GetOutput(0)->L2R_TriggerId(3);
    EXPECT_TRUE(sink->triggers.empty());
    blocker.sources[0]->value = F(4.0f);
    EXPECT_EQ(blocker.Pull(4).f, 4.0f);
    EXPECT_EQ(blocker.maths->R2L_GetInt(4, 0), 0) << "no answer for another type";

    MathsBench point(CInstAllTriggerBlocker::kTypeId, {});
    point.maths->SetOutputType(0, kCtPoint);
    EXPECT_EQ(point.maths->R2L_GetPoint(1, 0).X, 0.0f);
    EXPECT_EQ(point.maths->R2L_GetPoint(1, 0).Y, 0.0f);
}

TEST(InstAllTriggerSwitch, PassesTriggersFromItsValueInputWhileOn)
{
    MathsBench gate(CInstAllTriggerSwitch::kTypeId, {I(7), B(false)});
    ASSERT_EQ(gate.Types(), (std::vector<int>{kCtInt, kCtBoolean, kCtInt}));
    RecordingInst* sink = gate.schematic.Add(1, 0, kCtInt);
    gate.schematic.Link(gate.maths, 0, sink, 0);
    gate.maths->L2R_TriggerId(1, 0);
    EXPECT_TRUE(sink->triggers.empty());
    EXPECT_EQ(gate.Pull(1).i, 7) << "the value passes while off";
    gate.sources[1]->value = B(true);
    gate.maths->L2R_TriggerId(2, 1);
    EXPECT_TRUE(sink->triggers.empty()) << "the Boolean turning true fires nothing";
    // Only this trigger passes: pass 1 came while the switch was off, and pass 2 came in on the
    // Boolean input.
    gate.maths->L2R_TriggerId(3, 0);
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_EQ(sink->triggers[0].passId, 3);
    EXPECT_FALSE(gate.maths->CanChangeInputType(1));

    TestSchematic schematic;
    // The old id 259 creates the same switch with input 0 preset to a trigger; after
    // UpdateConnectorTypes the output has that type too.
    CInst* legacy = CreateInstById(259, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(legacy);
    EXPECT_EQ(legacy->GetTypeId(), CInstAllTriggerSwitch::kTypeId);
    EXPECT_EQ(legacy->GetInput(0)->GetType(), kCtTrigger);
    static_cast<CInstAllBase*>(legacy)->UpdateConnectorTypes(false, -1);
    EXPECT_EQ(legacy->GetOutput(0)->GetType(), kCtTrigger);
}

} // namespace
