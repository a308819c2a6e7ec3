/*
 * Makes one component for each type id in a table and compares its class, type id and connector
 * counts with the row. The schematic's root serves as parent, but the test does not add the
 * component to the root's content. The unique_ptr therefore owns it, and it is detached before
 * being deleted at the end of each pass.
 */
#include "GraphFixture.h"

#include "graph/InstAboutToClose.h"
#include "graph/InstAfterDuplicate.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstGoalProgress.h"
#include "graph/InstMHelp.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

TEST(GraphFactories, SmallComponentsAreMadeByTypeIdWithTheirConnectors)
{
    struct Case
    {
        int16_t typeId;
        // A dynamic_cast also accepts derived classes, so the type id is compared separately.
        std::function<bool(CInst*)> isClass;
        size_t inputs;
        size_t outputs;
    } cases[] = {
        {kTypeIdModuleHelp, [](CInst* c) { return dynamic_cast<CInstMHelp*>(c) != nullptr; }, 1, 0},
        {kTypeIdAfterLoad, [](CInst* c) { return dynamic_cast<CInstAfterLoad*>(c) != nullptr; }, 0,
         1},
        {kTypeIdAfterDuplicate,
         [](CInst* c) { return dynamic_cast<CInstAfterDuplicate*>(c) != nullptr; }, 0, 1},
        {kTypeIdAboutToClose,
         [](CInst* c) { return dynamic_cast<CInstAboutToClose*>(c) != nullptr; }, 2, 1},
        {kTypeIdGoalProgress,
         [](CInst* c) { return dynamic_cast<CInstGoalProgress*>(c) != nullptr; }, 1, 3},
    };
    TestSchematic schematic;
    for (const Case& c : cases)
    {
        // A null result ends the test here, before the checks that dereference the component.
        std::unique_ptr<CInst> component(CreateInstById(c.typeId, schematic.root, {0, 0}));
        ASSERT_NE(component, nullptr) << c.typeId;
        EXPECT_TRUE(c.isClass(component.get())) << c.typeId;
        EXPECT_EQ(component->GetTypeId(), c.typeId);
        EXPECT_EQ(component->m_inputs.size(), c.inputs) << c.typeId;
        EXPECT_EQ(component->m_outputs.size(), c.outputs) << c.typeId;
        component->Detach();
    }
}

} // namespace
