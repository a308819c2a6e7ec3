/*
 * Checks when after-load and after-duplicate components fire: the first when the engine tells its
 * listeners at the end of a load, the second when an edit updates a copy made outside a load. The
 * tests replay the engine's load steps by hand, and the order of clearing the flags, updating
 * outputs and telling listeners is part of what they check. Watched outputs append a name to the
 * shared fired list, so one comparison shows both what fired and in which order. The stream test
 * does the same with a module saved to memory and read back.
 */
#include "GraphFixture.h"

#include "engine/FileVersion.h"
#include "engine/OutsidePass.h"
#include "graph/InstAfterDuplicate.h"
#include "graph/InstAfterLoad.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class EventTriggerTest : public ::testing::Test
{
protected:
    // A component of the type in the module, whose output 0 is watched under the name.
    template <typename Component>
    Component* Add(int16_t typeId, const std::string& name, CInstCustom* module = nullptr)
    {
        // Without a module the component goes into the root. The watcher joins the same parent, so
        // the link stays within one module.
        CInstCustom* parent = module != nullptr ? module : schematic.root;
        auto* component = new Component(typeId, parent, {0, 0});
        parent->m_content->AddComponent(component);
        RecordingInst* watcher = schematic.Add(1, 0, kCtTrigger, parent);
        // The name is captured by copy because the watcher fires long after this call has
        // returned.
        watcher->onTrigger = [this, name](int32_t, int) { fired.push_back(name); };
        schematic.Link(component, 0, watcher, 0);
        return component;
    }

    // The engine's part of a schematic load around making the components: the root is read
    // with the loading flags set; afterwards the registered components get UpdateOutputs, the
    // loading flag is cleared and the after-load listeners are told.
    template <typename Make> void Load(Make make)
    {
        CSynth& synth = schematic.synth;
        synth.m_loading = true;
        synth.m_settings->m_loading = true;
        make();
        // The two flags fall at different times: m_loading of the engine stays set through the
        // output updates below, and an after-duplicate component made by the load must stay silent
        // during them.
        synth.m_settings->m_loading = false;
        schematic.root->UpdateOutputs();
        for (CInst* component : synth.m_afterLoadUpdates)
            component->UpdateOutputs();
        // The loop leaves its pointers in the list; without the clear, the next load would update
        // these components again.
        synth.m_afterLoadUpdates.clear();
        synth.m_loading = false;
        synth.NotifyAfterLoadListeners();
    }

    TestSchematic schematic;
    std::vector<std::string> fired;
};

TEST_F(EventTriggerTest, AfterLoadComponentsFireOnceInCreationOrder)
{
    Load(
        [&]
        {
            // The order expected is that of creation across modules: "inner" sits in a module made
            // between the two root components, and so fires between them.
            Add<CInstAfterLoad>(kTypeIdAfterLoad, "first");
            Add<CInstAfterDuplicate>(kTypeIdAfterDuplicate, "duplicate");
            CInstCustom* module = schematic.AddModule();
            Add<CInstAfterLoad>(kTypeIdAfterLoad, "inner", module);
            Add<CInstAfterLoad>(kTypeIdAfterLoad, "last");
        });
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "inner", "last"}));
}

TEST_F(EventTriggerTest, PastedComponentsFireAfterDuplicateButNotAfterLoad)
{
    Load([&] { Add<CInstAfterLoad>(kTypeIdAfterLoad, "loaded"); });
    // Drops the "loaded" entry, so that what follows shows the paste alone.
    fired.clear();

    // A paste: the module is made and put into the schematic, then the edit updates it.
    CInstCustom* pasted = schematic.AddModule();
    Add<CInstAfterDuplicate>(kTypeIdAfterDuplicate, "duplicate", pasted);
    Add<CInstAfterLoad>(kTypeIdAfterLoad, "pasted after load", pasted);
    // This update is what fires the after-duplicate component. The after-load one waits for the
    // engine's notification, which a paste does not send.
    pasted->UpdateAll();
    EXPECT_EQ(fired, std::vector<std::string>{"duplicate"});
}

TEST_F(EventTriggerTest, DetachedAfterLoadComponentDoesNotFire)
{
    CInstAfterLoad* component = Add<CInstAfterLoad>(kTypeIdAfterLoad, "detached");
    Add<CInstAfterLoad>(kTypeIdAfterLoad, "kept");
    component->Detach();
    schematic.synth.NotifyAfterLoadListeners();
    EXPECT_EQ(fired, std::vector<std::string>{"kept"});
    // Attached again it registers once, at the end of the list.
    component->Attach();
    component->Attach();
    fired.clear();
    schematic.synth.NotifyAfterLoadListeners();
    EXPECT_EQ(fired, (std::vector<std::string>{"kept", "detached"}));
}

// The load's after-load triggers run before the host's first block: slow work they ask for (a
// preset bank, a picture) completes at once; afterwards it leaves the pass again.
TEST_F(EventTriggerTest, WorkTheAfterLoadComponentsAskForCompletesAtOnce)
{
    // A list instead of a flag, so the comparison also shows that the watcher ran exactly once.
    std::vector<bool> atOnce;
    Load(
        [&]
        {
            CInstAfterLoad* afterLoad = Add<CInstAfterLoad>(kTypeIdAfterLoad, "loaded");
            RecordingInst* watcher = schematic.Add(1, 0, kCtTrigger);
            watcher->onTrigger = [&](int32_t, int)
            { atOnce.push_back(SlowWorkRunsAtOnce(&schematic.synth)); };
            // Add has already linked a watcher to this output, so the output now feeds two. The
            // captured locals are still alive, since the trigger comes at the end of Load.
            schematic.Link(afterLoad, 0, watcher, 0);
        });
    EXPECT_EQ(atOnce, std::vector<bool>{true});
    EXPECT_FALSE(SlowWorkRunsAtOnce(&schematic.synth));
}

TEST_F(EventTriggerTest, DeletedAfterLoadComponentLeavesTheEngineList)
{
    CInstCustom* module = schematic.AddModule();
    Add<CInstAfterLoad>(kTypeIdAfterLoad, "gone", module);
    ASSERT_EQ(schematic.synth.m_afterLoadListeners.size(), 1u);
    // Clearing the module's content deletes the component. The engine's list holds plain pointers,
    // so an entry left behind would dangle at the next notification.
    module->m_content->Clear();
    EXPECT_TRUE(schematic.synth.m_afterLoadListeners.empty());
}

TEST(EventTrigger, ComponentsWithoutEngineRegisterNowhere)
{
    // With no parent there is no engine to register with. The calls below must get by without one,
    // and without links on the outputs.
    CInstAfterLoad afterLoad(kTypeIdAfterLoad, nullptr, {0, 0});
    CInstAfterDuplicate afterDuplicate(kTypeIdAfterDuplicate, nullptr, {0, 0});
    afterLoad.OnAfterLoad();
    afterDuplicate.UpdateOutputs();
    EXPECT_EQ(afterLoad.m_outputs.size(), 1u);
    EXPECT_EQ(afterDuplicate.m_outputs.size(), 1u);
    EXPECT_FALSE(afterLoad.GetName().empty());
}

} // namespace

namespace
{

TEST(EventTrigger, DuplicatedComponentsFireWhenTheEditUpdatesThem)
{
    TestSchematic schematic;
    CInst* original = CreateInstById(kTypeIdAfterDuplicate, schematic.root, {2, 3});
    schematic.root->m_content->AddComponent(original);
    CInst* afterLoad = CreateInstById(kTypeIdAfterLoad, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(afterLoad);

    CInst* copy = CloneInst(original, schematic.root);
    CInst* afterLoadCopy = CloneInst(afterLoad, schematic.root);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(afterLoadCopy, nullptr);
    // One watcher with two inputs: the trigger's index tells which copy fired, 0 for
    // after-duplicate and 1 for after-load.
    RecordingInst* watcher = schematic.Add(2, 0, kCtTrigger);
    schematic.Link(copy, 0, watcher, 0);
    schematic.Link(afterLoadCopy, 0, watcher, 1);
    // Both copies get the same update outside a load, and the single trigger must come from the
    // after-duplicate one.
    copy->UpdateAll();
    afterLoadCopy->UpdateAll();
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].index, 0);
}

} // namespace

namespace
{

// A module read from a stream: after-load components fire in the order the stream made them,
// the after-duplicate component only when a copy of the module is put in by an edit.
class EventTriggerStreamTest : public ::testing::Test
{
protected:
    CInst* AddNamed(CInstCustom* module, int16_t typeId, const std::string& label)
    {
        CInst* component = CreateInstById(typeId, module, {0, 0});
        // The label travels through the stream and the clone, so Watch can name a component that
        // this code did not create itself.
        component->SetLabel(label);
        module->m_content->AddComponent(component);
        return component;
    }
    // Watches output 0 of every event-trigger component in the module tree, by label.
    void Watch(CInstCustom* module)
    {
        for (int16_t typeId : {kTypeIdAfterLoad, kTypeIdAfterDuplicate})
        {
            std::vector<CInst*> found;
            // The search goes down into nested modules, which is how "inner" gets watched.
            module->CollectComponentsOfType(found, typeId, 0);
            for (CInst* component : found)
            {
                // The watcher goes beside the component it watches, which may be in a nested
                // module instead of the one passed in.
                RecordingInst* watcher = schematic.Add(1, 0, kCtTrigger, component->m_parent);
                std::string label = component->GetLabel();
                watcher->onTrigger = [this, label](int32_t, int) { fired.push_back(label); };
                schematic.Link(component, 0, watcher, 0);
            }
        }
    }

    TestSchematic schematic;
    std::vector<std::string> fired;
};

TEST_F(EventTriggerStreamTest, LoadFiresAfterLoadInStreamOrderAndDuplicateFiresAfterDuplicate)
{
    CSynth& synth = schematic.synth;
    platform::MemFile file;
    {
        CInstCustom* module = schematic.AddModule();
        AddNamed(module, kTypeIdAfterLoad, "first");
        auto* inner = new CInstCustom(1, module, {0, 0}, nullptr);
        module->m_content->AddComponent(inner);
        AddNamed(inner, kTypeIdAfterLoad, "inner");
        AddNamed(module, kTypeIdAfterDuplicate, "duplicate");
        AddNamed(module, kTypeIdAfterLoad, "last");
        platform::Archive storing(file, platform::Archive::kStore);
        module->SaveCommon(storing);
        // Taken out first and then deleted, so that the after-load components left in the engine's
        // list are those the stream makes.
        schematic.root->m_content->RemoveComponent(module);
        delete module;
    }

    // Writing left the position at the end of the file, so reading needs it moved back.
    file.SeekToBegin();
    platform::Archive loading(file, platform::Archive::kLoad);
    synth.m_loading = true;
    synth.m_settings->m_loading = true;
    CInst* loaded = CreateInstFromArchive(loading, GetCurrentFileVersion(), schematic.root);
    ASSERT_NE(loaded, nullptr);
    schematic.root->m_content->AddComponent(loaded);
    auto* module = static_cast<CInstCustom*>(loaded);
    // Watched before the listeners are told; a watcher linked later would miss the triggers. The
    // components are found by type here, so the order in fired comes from the engine's list and
    // not from this search.
    Watch(module);
    synth.m_settings->m_loading = false;
    for (CInst* component : synth.m_afterLoadUpdates)
        component->UpdateOutputs();
    synth.m_afterLoadUpdates.clear();
    synth.m_loading = false;
    synth.NotifyAfterLoadListeners();
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "inner", "last"}));

    fired.clear();
    auto* copy = static_cast<CInstCustom*>(CloneInst(module, schematic.root));
    ASSERT_NE(copy, nullptr);
    // The copy's components carry the same labels as the originals, which is why fired was emptied
    // first.
    Watch(copy);
    copy->UpdateAll();
    EXPECT_EQ(fired, std::vector<std::string>{"duplicate"});
}

} // namespace
