/*
 * Tests how CInstHandle describes a component's place in the module tree as child indexes and
 * finds the component again from them. GetPathForSave climbs from the component to a base module
 * and lists the indexes innermost first; ResolvePath takes the same list with its length in front
 * and walks it from the back. The helpers PathFor, Stored and Resolve wrap these steps for the
 * tests, which cover hidden hook-up parts, modules left out while exporting, controls hosted by
 * property components, counterparts in a copy and the archive form. The synth is shared state: its
 * m_readingSchematic flag changes how places are counted. Two tests at the end check the null
 * handle and the wireless type ids.
 */
#include "PathFixture.h"

#include "editor/schematic/InstHandle.h"
#include "engine/Synth.h"
#include "graph/AutoModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

namespace
{

// A schematic of plain components and modules built by code.
class ChildIndexPathTest : public ::testing::Test
{
protected:
    // The root is the one module that gets the engine. Modules made by AddModule are given none
    // and have to be reached through their parent.
    ChildIndexPathTest() : root(new CInstCustom(1, nullptr, {0, 0}, &synth)) {}
    ~ChildIndexPathTest() override { delete root; }

    CInst* AddPlain(CInstCustom* module)
    {
        auto* component = new CInst(kPlainTypeId, module, {0, 0});
        module->m_content->AddComponent(component);
        return component;
    }
    CInstCustom* AddModule(CInstCustom* module)
    {
        auto* sub = new CInstCustom(1, module, {0, 0}, nullptr);
        module->m_content->AddComponent(sub);
        return sub;
    }
    // Gives the module enabled hook-ups with their parts.
    void AddHookups(CInstCustom* module)
    {
        // The parts have the module as parent but are not added to its component list. A path
        // therefore cannot use a list position for them and needs index numbers of its own.
        module->m_autoModuleGui = new CAutoModuleGui;
        module->m_autoModuleGui->m_gui = new CInst(1191, module, {0, 0});
        module->m_autoModuleGui->m_wirelessIn = new CInstWirelessIn(402, module, {0, 0});
        module->m_autoModuleGui->m_wirelessOut = new CInstWirelessOut(401, module, {0, 0});
        module->m_autoPropertiesGui = new CAutoPropertiesGui;
        module->m_autoPropertiesGui->m_gui = new CInst(1192, module, {0, 0});
        module->m_autoPropertiesGui->m_wirelessOut = new CInstWirelessOut(401, module, {0, 0});
    }
    // Expects that a path exists. Tests of a component without a path call GetPathForSave
    // themselves, because the check in here would fail them.
    static std::vector<int32_t> PathFor(CInst* component, CInst* base)
    {
        std::vector<int32_t> path;
        EXPECT_TRUE(CInstHandle(component).GetPathForSave(CInstHandle(base), path));
        return path;
    }
    // The array form that ResolvePath reads: the count first.
    static std::vector<int32_t> Stored(const std::vector<int32_t>& elements)
    {
        // For example {0, 5, 2} becomes {3, 0, 5, 2}.
        std::vector<int32_t> path{static_cast<int32_t>(elements.size())};
        path.insert(path.end(), elements.begin(), elements.end());
        return path;
    }
    static CInst* Resolve(CInst* base, const std::vector<int32_t>& path, bool create = false)
    {
        CInstHandle found;
        // A failure comes back as null, which hides what happened to the handle. A test that cares
        // about the handle after a failure calls ResolvePath directly.
        if (!found.ResolvePath(CInstHandle(base), &path, create))
            return nullptr;
        return found.Get();
    }

    // Declared before root, so it exists when root is created with its address. It is destroyed
    // after the destructor's body has deleted root, so the engine outlives the modules.
    CSynth synth;
    CInstCustom* root;
};

TEST_F(ChildIndexPathTest, ComponentDirectlyInTheBaseHasItsListIndex)
{
    AddPlain(root);
    CInst* second = AddPlain(root);
    EXPECT_EQ(PathFor(second, root), (std::vector<int32_t>{1}));
    EXPECT_EQ(Resolve(root, Stored({1})), second);
}

TEST_F(ChildIndexPathTest, BaseModuleItselfHasTheEmptyPath)
{
    EXPECT_TRUE(PathFor(root, root).empty());
    // The handle starts on another component, so finding the root in it afterwards proves that the
    // empty path was really resolved.
    CInstHandle found(AddPlain(root));
    std::vector<int32_t> empty{0};
    ASSERT_TRUE(found.ResolvePath(CInstHandle(root), &empty, false));
    EXPECT_EQ(found.Get(), root);
}

TEST_F(ChildIndexPathTest, PathRunsInnermostFirstAndResolvesOutermostFirst)
{
    AddPlain(root);
    AddPlain(root);
    CInstCustom* outer = AddModule(root);
    for (int i = 0; i < 5; ++i)
        AddPlain(outer);
    CInstCustom* inner = AddModule(outer);
    CInst* target = AddPlain(inner);

    // The target is at 0 in inner, inner is at 5 after the five plain components of outer, and
    // outer is at 2 in the root.
    EXPECT_EQ(PathFor(target, root), (std::vector<int32_t>{0, 5, 2}));
    // Behind the count 3 the steps are read from the back: 2 leads to outer, 5 to inner and 0 to
    // the target. The shorter path on the next line stops at inner.
    EXPECT_EQ(Resolve(root, {3, 0, 5, 2}), target);
    EXPECT_EQ(Resolve(root, {2, 5, 2}), inner);
    // Relative to a base deeper down the path is shorter.
    EXPECT_EQ(PathFor(target, outer), (std::vector<int32_t>{0, 5}));
}

TEST_F(ChildIndexPathTest, HiddenHookupPartsFollowTheComponentList)
{
    AddPlain(root);
    AddPlain(root);
    AddHookups(root);
    // The root lists two components at 0 and 1, so the five hidden parts take the indexes 2 to 6,
    // in the order of the table below.
    const int32_t n = 2;
    struct Case
    {
        CInst* part;
        int32_t index;
    };
    const Case cases[] = {
        {root->GetAutoGui(), n},
        {root->GetAutoPropertiesGui(), n + 1},
        {root->GetAutoGuiWirelessIn(), n + 2},
        {root->GetAutoGuiWirelessOut(), n + 3},
        {root->GetAutoPropertiesWirelessOut(), n + 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PathFor(c.part, root), (std::vector<int32_t>{c.index})) << c.index;
        EXPECT_EQ(Resolve(root, Stored({c.index})), c.part) << c.index;
    }
    // Index 7 is one past the last hidden part, and -1 lies before the list.
    EXPECT_EQ(Resolve(root, Stored({n + 5})), nullptr);
    EXPECT_EQ(Resolve(root, Stored({-1})), nullptr);
}

TEST_F(ChildIndexPathTest, PartOfADisabledHookupResolvesToNothing)
{
    CInstCustom* module = AddModule(root);
    AddPlain(module);
    AddHookups(module);
    module->m_autoPropertiesGui->SetEnabled(false);
    // n + 1 names the properties panel view, which is off: the whole path fails.
    EXPECT_EQ(Resolve(root, Stored({2, 0})), nullptr);
    // The module has one listed component, so index 3 is 1 + 2, the wireless input of the other
    // hook-up, which is still enabled. Switching off one hook-up does not move the numbers of the
    // parts behind it.
    EXPECT_EQ(Resolve(root, Stored({3, 0})), module->GetAutoGuiWirelessIn());
}

TEST_F(ChildIndexPathTest, LeftOutModulesDoNotCountWhileExporting)
{
    CInstCustom* leftOut1 = AddModule(root);
    CInst* inside = AddPlain(leftOut1);
    AddPlain(root);
    CInstCustom* leftOut2 = AddModule(root);
    CInst* after = AddPlain(root);
    leftOut1->m_purgeable = true;
    leftOut2->m_purgeable = true;

    // The list is leftOut1, a plain component, leftOut2 and after, which puts after at 3. While
    // exporting, the two purgeable modules are skipped and only the plain component counts before
    // it, which gives 1.
    EXPECT_EQ(PathFor(after, root), (std::vector<int32_t>{3}));
    synth.m_readingSchematic = true;
    EXPECT_EQ(PathFor(after, root), (std::vector<int32_t>{1}));
    // Starts with a stale element to show that a failed call empties the array.
    std::vector<int32_t> path{99};
    // The component itself is not marked, but the module around it is left out, so it has no place
    // in the export either.
    EXPECT_FALSE(CInstHandle(inside).GetPathForSave(CInstHandle(root), path));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(CInstHandle(leftOut2).GetPathForSave(CInstHandle(root), path));
    synth.m_readingSchematic = false;
}

TEST_F(ChildIndexPathTest, HookupIndexLessTheLeftOutModulesWhileExporting)
{
    CInstCustom* leftOut = AddModule(root);
    leftOut->m_purgeable = true;
    AddPlain(root);
    AddHookups(root);
    synth.m_readingSchematic = true;
    // One of the two listed components is left out, so the hidden parts start at 1 and this one
    // has index 1 + 3 = 4. Outside an export they start at 2, which gives 5.
    EXPECT_EQ(PathFor(root->GetAutoGuiWirelessOut(), root), (std::vector<int32_t>{1 + 3}));
    synth.m_readingSchematic = false;
    EXPECT_EQ(PathFor(root->GetAutoGuiWirelessOut(), root), (std::vector<int32_t>{2 + 3}));
}

TEST_F(ChildIndexPathTest, ComponentOutsideTheBaseHasNoPath)
{
    CInstCustom* a = AddModule(root);
    CInstCustom* b = AddModule(root);
    CInst* inB = AddPlain(b);
    std::vector<int32_t> path;
    // The climb from inB passes through b and the root and does not meet a, so there is no path
    // relative to a.
    EXPECT_FALSE(CInstHandle(inB).GetPathForSave(CInstHandle(a), path));
    EXPECT_FALSE(CInstHandle().GetPathForSave(CInstHandle(root), path));
    EXPECT_FALSE(CInstHandle(inB).GetPathForSave(CInstHandle(), path));
}

TEST_F(ChildIndexPathTest, PathThatNoLongerLeadsAnywhereFails)
{
    CInstCustom* module = AddModule(root);
    CInst* target = AddPlain(module);
    std::vector<int32_t> path = Stored(PathFor(target, root));
    // Once it is out of the list, the component no longer belongs to the module, so the test
    // deletes it.
    module->m_content->RemoveComponent(target);
    delete target;
    CInstHandle found(root);
    EXPECT_FALSE(found.ResolvePath(CInstHandle(root), &path, false));
    EXPECT_EQ(found.Get(), root) << "a failed resolution leaves the handle as it was";
    // Through a plain component there is nothing to step into.
    AddPlain(module);
    // A path names places, not components: the new component has taken position 0 in the module,
    // so the old path leads to it. One more step fails, as a plain component has no children.
    EXPECT_NE(Resolve(root, {2, 0, 0}), nullptr);
    EXPECT_EQ(Resolve(root, {3, 0, 0, 0}), nullptr);
    // A missing array, a negative count and a count beyond the array fail too.
    EXPECT_FALSE(found.ResolvePath(CInstHandle(root), nullptr, false));
    EXPECT_EQ(Resolve(root, {-1, 0}), nullptr);
    EXPECT_EQ(Resolve(root, {3, 0}), nullptr);
    EXPECT_EQ(Resolve(root, {}), nullptr);
}

TEST_F(ChildIndexPathTest, ResolvingThroughAPropertyControlMakesItOnlyWithTheCreateFlag)
{
    auto* property = new TestPropertyComponent(root);
    root->m_content->AddComponent(property);
    // The property component at 0, then the second plain component of its control.
    const std::vector<int32_t> path = {2, 2, 0};

    // Without the flag the path stops at the property component, since its control does not exist
    // yet, and the attempt makes none.
    EXPECT_EQ(Resolve(root, path, false), nullptr);
    EXPECT_EQ(property->m_controlsMade, 0);
    CInst* found = Resolve(root, path, true);
    // Stops the test if no control was made, because the next line goes through the pointer.
    ASSERT_NE(property->m_item->GetModule(), nullptr);
    EXPECT_EQ(found, property->m_item->GetModule()->m_content->m_components[2]);
    EXPECT_TRUE(property->m_item->GetKeepFlag());
    EXPECT_EQ(property->m_controlsMade, 1);
}

TEST_F(ChildIndexPathTest, PathClimbsFromAHostedControlToItsHost)
{
    CInstCustom* module = AddModule(root);
    AddPlain(module);
    auto* property = new TestPropertyComponent(module);
    module->m_content->AddComponent(property);
    property->CreatePropertyControl();
    CInst* inControl = property->m_item->GetModule()->m_content->m_components[1];

    // The component is at 1 in the control, the property component at 1 in the module and the
    // module at 0 in the root. The control adds no index of its own, as the step to its host is
    // implied.
    EXPECT_EQ(PathFor(inControl, root), (std::vector<int32_t>{1, 1, 0}));
    // The keep flag is set by now although no path has been resolved yet.
    EXPECT_TRUE(property->m_item->GetKeepFlag());
    EXPECT_EQ(Resolve(root, Stored({1, 1, 0})), inControl);
    EXPECT_TRUE(CInstHandle(inControl).IsInEmbeddedModule());
    // The host lies outside its own control, so it does not count as embedded.
    EXPECT_FALSE(CInstHandle(property).IsInEmbeddedModule());
}

TEST_F(ChildIndexPathTest, HostedModuleWithoutPropertyPinCannotBeClimbedOut)
{
    auto* property = new TestPropertyComponent(root);
    root->m_content->AddComponent(property);
    // Set before the control is made. With a plain pin in place of the property pin, the climb
    // does not get from the control to its host, so there is no path and the component does not
    // count as embedded.
    property->m_plainPin = true;
    property->CreatePropertyControl();
    CInstCustom* control = property->m_item->GetModule();
    std::vector<int32_t> path;
    EXPECT_FALSE(
        CInstHandle(control->m_content->m_components[1]).GetPathForSave(CInstHandle(root), path));
    EXPECT_FALSE(CInstHandle(control->m_content->m_components[1]).IsInEmbeddedModule());
}

TEST_F(ChildIndexPathTest, CounterpartIsTheComponentAtTheSamePlaceInTheCopy)
{
    auto build = [&](CInstCustom* module)
    {
        AddPlain(module);
        CInstCustom* inner = AddModule(module);
        AddPlain(inner);
        // The second plain component of inner, so its path is {1, 1}: place 1 in inner, and inner
        // at place 1 in the module.
        return AddPlain(inner);
    };
    CInstCustom* original = AddModule(root);
    CInstCustom* copy = AddModule(root);
    CInst* source = build(original);
    CInst* expected = build(copy);

    CInstHandle counterpart =
        CInstHandle(source).FindCounterpart(CInstHandle(original), CInstHandle(copy));
    EXPECT_EQ(counterpart.Get(), expected);
    // The base itself has the empty path, which leads to the copy itself.
    EXPECT_EQ(CInstHandle(original).FindCounterpart(CInstHandle(original), CInstHandle(copy)).Get(),
              copy);

    // A copy that lacks the place gives a null handle.
    CInstCustom* shorter = AddModule(root);
    AddPlain(shorter);
    // The module at place 1 exists here but is empty, so the first step works and the second finds
    // nothing.
    AddModule(shorter);
    EXPECT_TRUE(
        CInstHandle(source).FindCounterpart(CInstHandle(original), CInstHandle(shorter)).IsNull());
    EXPECT_TRUE(CInstHandle().FindCounterpart(CInstHandle(original), CInstHandle(copy)).IsNull());
}

TEST_F(ChildIndexPathTest, CounterpartMakesTheControlOfAPropertyComponent)
{
    CInstCustom* original = AddModule(root);
    CInstCustom* copy = AddModule(root);
    auto* sourceProperty = new TestPropertyComponent(original);
    original->m_content->AddComponent(sourceProperty);
    auto* targetProperty = new TestPropertyComponent(copy);
    copy->m_content->AddComponent(targetProperty);
    // Only the control on the source side is made here. The one in the copy has to come from
    // FindCounterpart, which therefore resolves the path with creation allowed.
    sourceProperty->CreatePropertyControl();
    CInst* source = sourceProperty->m_item->GetModule()->m_content->m_components[2];

    CInstHandle counterpart =
        CInstHandle(source).FindCounterpart(CInstHandle(original), CInstHandle(copy));
    ASSERT_NE(targetProperty->m_item->GetModule(), nullptr);
    EXPECT_EQ(counterpart.Get(), targetProperty->m_item->GetModule()->m_content->m_components[2]);
}

TEST_F(ChildIndexPathTest, StoredFormRoundTripsItsBytes)
{
    const std::vector<int32_t> elements = {2, -1, 70000};
    platform::MemFile file;
    {
        // The inner scope ends the storing archive before the bytes are looked at.
        platform::Archive archive(file, platform::Archive::kStore);
        CInstHandle::SavePath(archive, elements);
    }
    // The count comes first, then the elements, each as four bytes with the lowest first. So -1 is
    // four times 0xff, and 70000, which is 0x11170, becomes 0x70, 0x11, 1, 0.
    const std::vector<uint8_t> expected = {3,    0,    0,    0,    2,    0,    0, 0,
                                           0xff, 0xff, 0xff, 0xff, 0x70, 0x11, 1, 0};
    EXPECT_EQ(file.GetBytes(), expected);

    file.SeekToBegin();
    platform::Archive reader(file, platform::Archive::kLoad);
    // Loading keeps the count in front, so the result can go to ResolvePath as it is, while
    // SavePath takes the elements without it.
    EXPECT_EQ(CInstHandle::LoadPath(reader), (std::vector<int32_t>{3, 2, -1, 70000}));
}

TEST_F(ChildIndexPathTest, StoredCountBeyondTheStreamIsCorrupted)
{
    // The count reads as 0x0fffffff, about 268 million elements, but only four bytes follow,
    // enough for one. The count has to be held against the rest of the stream before it is used as
    // a size.
    platform::MemFile file(std::vector<uint8_t>{0xff, 0xff, 0xff, 0x0f, 1, 0, 0, 0});
    platform::Archive reader(file, platform::Archive::kLoad);
    try
    {
        CInstHandle::LoadPath(reader);
        FAIL() << "no exception";
    }
    catch (const platform::ArchiveException& error)
    {
        EXPECT_STREQ(error.what(), "File corrupted!");
    }
}

TEST_F(ChildIndexPathTest, EmptyStoredPathNamesNoComponent)
{
    platform::MemFile file(std::vector<uint8_t>{0, 0, 0, 0});
    platform::Archive reader(file, platform::Archive::kLoad);
    // A count of zero loads as an array that holds just the count, the form that ResolvePath takes
    // as the base itself.
    EXPECT_EQ(CInstHandle::LoadPath(reader), (std::vector<int32_t>{0}));
}

TEST_F(ChildIndexPathTest, LabelPathNamesUnlabelledModules)
{
    root->m_label = "Top";
    CInstCustom* unnamed = AddModule(root);
    CInstCustom* named = AddModule(unnamed);
    named->m_label = "Synth";
    CInst* component = AddPlain(named);
    component->m_label = "Gain";
    EXPECT_EQ(CInstHandle(component).GetLabelPath(), "Top\\[noname]\\Synth\\Gain");
    // Unlike an enclosing module, the component gets no placeholder for its empty label, so the
    // path ends with the separator.
    component->m_label.clear();
    EXPECT_EQ(CInstHandle(component).GetLabelPath(), "Top\\[noname]\\Synth\\");
    EXPECT_EQ(CInstHandle().GetLabelPath(), "");
}

TEST(InstHandle, NullHandleAnswersNeutrally)
{
    CInstHandle handle;
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(handle.IsModule());
    EXPECT_FALSE(handle.IsCustom());
    EXPECT_FALSE(handle.IsInPropertyPanel());
    EXPECT_EQ(handle.GetTypeId(), 0);
    EXPECT_TRUE(handle.GetParent().IsNull());
    EXPECT_FALSE(handle.IsWireless());
    EXPECT_FALSE(handle.IsInEmbeddedModule());
    EXPECT_EQ(handle.GetLabel(), "");
}

TEST(InstHandle, WirelessKindsFollowTheTypeId)
{
    struct Case
    {
        int16_t typeId;
        bool wireless, sender, out, grandparent;
    };
    // Id 419 sends like 401 but does not count as a wireless out, so code that wants both kinds of
    // sender has to ask IsWirelessSender.
    const Case cases[] = {
        {401, true, true, true, false},
        {402, true, false, false, false},
        {419, true, true, false, true},
        {170, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Made as a plain CInst and not as one of the wireless classes, so the answers can come
        // only from the type id.
        CInst component(c.typeId, nullptr, {0, 0});
        CInstHandle handle(&component);
        EXPECT_EQ(handle.IsWireless(), c.wireless) << c.typeId;
        EXPECT_EQ(handle.IsWirelessSender(), c.sender) << c.typeId;
        EXPECT_EQ(handle.IsWirelessOut(), c.out) << c.typeId;
        EXPECT_EQ(handle.IsGrandparentWirelessOut(), c.grandparent) << c.typeId;
    }
}

} // namespace
