/*
 * Checks that wireless links survive when a whole module is written to bytes and read back.
 * SavedModule builds and links the original, SaveModule and LoadModule carry it through an
 * in-memory archive, and InCopy pairs an original component with its twin so that links can be
 * compared. Loading leaves the outs with saved paths, so these have to be resolved after the
 * module is attached and before links are read. One test loads with the engine marked as loading,
 * the other pastes into a running schematic.
 */
#include "WirelessFixture.h"

#include "editor/schematic/InstHandle.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::vector<uint8_t> SaveModule(CInst& module)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    module.SaveCommon(archive);
    return file.GetBytes();
}

CInstCustom* LoadModule(const std::vector<uint8_t>& bytes, CInstCustom* parent)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    auto* module = dynamic_cast<CInstCustom*>(CreateInstFromArchive(archive, 170, parent));
    // The result is null when the archive yields something other than a CInstCustom; only a real
    // module is attached to the parent.
    if (module != nullptr)
        parent->m_content->AddComponent(module);
    return module;
}

// The component at the same place in the loaded copy.
template <typename T> T* InCopy(T* component, CInstCustom* original, CInstCustom* copy)
{
    return dynamic_cast<T*>(
        CInstHandle(component).FindCounterpart(CInstHandle(original), CInstHandle(copy)).Get());
}

// A module with a wireless out, ins two levels down, a 419 out serving a sibling module and
// View ins in a chosen order.
struct SavedModule
{
    explicit SavedModule(WirelessSchematic& s)
    {
        module = s.Sub(s.root);
        out = s.AddOut(module, "Level");
        CInstCustom* a = s.Sub(module);
        s.AddIn(a, "Other");
        in1 = s.AddIn(a, "Level");
        in2 = s.AddIn(s.Sub(a), "Level");
        grandparent = s.AddOut(a, "Gate", kCtBoolean, kTypeIdGrandparentWirelessOut);
        CInstCustom* b = s.Sub(module);
        gate = s.AddIn(b, "Gate", kCtBoolean);
        view = s.AddOut(module, "panel", kCtView);
        for (int i = 0; i < 3; ++i)
            views.push_back(s.AddIn(b, "panel", kCtView));
        // Gives the View ins an order opposite to their creation: views[2] gets 0, views[1] gets 1
        // and views[0] gets 2, so a list in creation order would fail the checks.
        views[0]->SetOrderIndex(2);
        views[2]->SetOrderIndex(0);
        views[1]->SetOrderIndex(1);
        out->UpdateLinks();
        grandparent->UpdateLinks();
        view->UpdateLinks();
    }
    CInstCustom* module;
    CInstWirelessOut* out;
    CInstWirelessOut* grandparent;
    CInstWirelessOut* view;
    CInstWirelessIn* in1;
    CInstWirelessIn* in2;
    CInstWirelessIn* gate;
    InList views;
};

TEST(WirelessModuleStream, SavedPathsResolveBackAfterSaveAndLoad)
{
    WirelessSchematic s;
    SavedModule saved(s);
    ASSERT_EQ(saved.out->GetIns(), (InList{saved.in1, saved.in2}));
    ASSERT_EQ(saved.view->GetIns(), (InList{saved.views[2], saved.views[1], saved.views[0]}));
    const std::vector<uint8_t> bytes = SaveModule(*saved.module);

    WirelessSchematic other;
    // The flag keeps the saved order indexes as they are; without it the View ins would move
    // behind by 10000 and the last check on equal bytes would fail.
    other.synth.m_loading = true;
    CInstCustom* copy = LoadModule(bytes, other.root);
    ASSERT_NE(copy, nullptr);
    other.synth.ResolveWirelessOuts();
    other.synth.m_loading = false;

    auto map = [&](CInstWirelessIn* in) { return InCopy(in, saved.module, copy); };
    EXPECT_EQ(InCopy(saved.out, saved.module, copy)->GetIns(),
              (InList{map(saved.in1), map(saved.in2)}));
    EXPECT_EQ(InCopy(saved.grandparent, saved.module, copy)->GetIns(), (InList{map(saved.gate)}));
    EXPECT_EQ(InCopy(saved.view, saved.module, copy)->GetIns(),
              (InList{map(saved.views[2]), map(saved.views[1]), map(saved.views[0])}));
    EXPECT_EQ(map(saved.in2)->GetOuts(), (OutList{InCopy(saved.out, saved.module, copy)}));
    EXPECT_EQ(SaveModule(*copy), bytes);
}

TEST(WirelessModuleStream, PastedModuleMovesItsViewInsBehindAndStillResolves)
{
    WirelessSchematic s;
    SavedModule saved(s);
    const std::vector<uint8_t> bytes = SaveModule(*saved.module);

    // Brought into the running schematic: the engine is not loading.
    CInstCustom* pasted = LoadModule(bytes, s.root);
    ASSERT_NE(pasted, nullptr);
    auto map = [&](CInstWirelessIn* in) { return InCopy(in, saved.module, pasted); };
    // Outside a load, 10000 is added to each saved index: 0 becomes 10000 and 2 becomes 10002, so
    // the relative order stays the same.
    EXPECT_EQ(map(saved.views[2])->GetOrderIndex(), 10000);
    EXPECT_EQ(map(saved.views[0])->GetOrderIndex(), 10002);
    CInstWirelessOut* view = InCopy(saved.view, saved.module, pasted);
    view->ResolveSavedLinks();
    EXPECT_EQ(view->GetIns(),
              (InList{map(saved.views[2]), map(saved.views[1]), map(saved.views[0])}));
}

} // namespace
