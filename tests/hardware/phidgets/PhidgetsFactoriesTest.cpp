// The Phidgets component ids create their classes with the connectors of their descriptors.
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "hardware/DriverGroups.h"
#include "hardware/phidgets/InstPhidgets8_8_8LCD.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "platform/sys/GuiThread.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

// Checks a table of component ids against the registry: the test has each id create a component
// under a schematic's root, then compares its class and its input and output types with the row.
// The helpers build the expected type lists and read the actual ones, so both sides are plain
// vectors whose order and length count.
struct PhidgetsFactoryCase
{
    int typeId;
    const std::type_info& type;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

std::vector<int> TypesOf(const auto& connectors)
{
    std::vector<int> types;
    for (auto* connector : connectors)
        types.push_back(connector->GetType());
    return types;
}

// Trigger, string, then n of the type.
std::vector<int> CommonInputsAnd(int count, int type)
{
    // Starts with the two inputs the listed classes share, so a count of 16 gives 18 types and a
    // count of 0 leaves just these two.
    std::vector<int> types = {kCtTrigger, kCtString};
    types.insert(types.end(), count, type);
    return types;
}

// Works on its own copy of the list and returns it, so calls can nest: one Boolean, then 8 Int,
// then 8 Boolean makes 17 outputs.
std::vector<int> Repeated(std::vector<int> types, int count, int type)
{
    types.insert(types.end(), count, type);
    return types;
}

TEST(PhidgetsFactories, IdsCreateTheirClassesWithTheirConnectors)
{
    const PhidgetsFactoryCase cases[] = {
        {564, typeid(CInstPhidgets0_16_16), CommonInputsAnd(16, kCtBoolean),
         Repeated({kCtBoolean}, 16, kCtBoolean)},
        {565, typeid(CInstPhidgets0_0_8), CommonInputsAnd(8, kCtBoolean), {kCtBoolean}},
        {566, typeid(CInstPhidgets0_0_4), CommonInputsAnd(4, kCtBoolean), {kCtBoolean}},
        {567,
         typeid(CInstPhidgets8_8_8LCD),
         {kCtTrigger, kCtString, kCtString, kCtInt, kCtInt, kCtBoolean, kCtInt, kCtInt, kCtInt,
          kCtString},
         {kCtBoolean}},
        {568,
         typeid(CInstPhidgetsTouch),
         CommonInputsAnd(0, 0),
         {kCtBoolean, kCtBoolean, kCtBoolean, kCtInt}},
        {645, typeid(CInstPhidgets8_8_8), CommonInputsAnd(8, kCtBoolean),
         Repeated(Repeated({kCtBoolean}, 8, kCtInt), 8, kCtBoolean)},
        {1026,
         typeid(CInstPhidgets2_2_2),
         CommonInputsAnd(2, kCtBoolean),
         {kCtBoolean, kCtInt, kCtInt, kCtBoolean, kCtBoolean}},
    };
    platform::ManualClock clock{100};
    platform::ManualGuiThreadScope scope{clock};
    TestSchematic schematic;
    for (const PhidgetsFactoryCase& entry : cases)
    {
        SCOPED_TRACE(entry.typeId);
        // Owned here, so the component is destroyed at the end of its round, before the schematic
        // it was created in.
        std::unique_ptr<CInst> component(CreateInstById(entry.typeId, schematic.root, {0, 0}));
        ASSERT_NE(component, nullptr);
        // The dynamic type must match exactly; a class derived from the expected one fails too.
        EXPECT_EQ(typeid(*component), entry.type);
        EXPECT_EQ(TypesOf(component->m_inputs), entry.inputs);
        EXPECT_EQ(TypesOf(component->m_outputs), entry.outputs);
        EXPECT_TRUE(component->IsIOComponent());
        EXPECT_EQ(component->GetRequiredDllGroups(), kDllGroupPhidgets);
        EXPECT_EQ(component->GetName(), "");
    }
}

} // namespace
