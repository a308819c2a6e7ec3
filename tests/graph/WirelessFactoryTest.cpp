/*
 * Checks that wireless outs and ins come out right when created from a type id, from a saved
 * record or as a copy. Records are either saved from a live component or spelled out as bytes,
 * then passed through a memory archive and added to a module. Tests that imitate a load set
 * m_loading around the read and call ResolveWirelessOuts before clearing it, so that links are
 * made after the components are in place. The results are compared by label, type, links and, in
 * some tests, by the bytes of a second save.
 */
#include "WirelessFixture.h"

#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(WirelessFactory, IdsCreateTheWirelessEnds)
{
    struct Case
    {
        int typeId;
        bool out;
        int16_t descriptorId;
    };
    // Several ids share a descriptor: 187 and 202 become outs described by 401, and 188 and 203
    // ins described by 402, while 419 keeps its own. The wireless type id stays the one asked for,
    // so 187 reports 401 from GetTypeId and 187 from GetWirelessTypeId.
    const Case cases[] = {
        {401, true, 401},  {419, true, 419},  {187, true, 401},  {202, true, 401},
        {402, false, 402}, {188, false, 402}, {203, false, 402},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CInst> component(CreateInstById(c.typeId, nullptr, {0, 0}));
        ASSERT_NE(component, nullptr) << c.typeId;
        EXPECT_EQ(component->GetTypeId(), c.descriptorId) << c.typeId;
        if (c.out)
        {
            auto* out = dynamic_cast<CInstWirelessOut*>(component.get());
            ASSERT_NE(out, nullptr) << c.typeId;
            EXPECT_EQ(out->GetWirelessTypeId(), c.typeId);
        }
        else
        {
            auto* in = dynamic_cast<CInstWirelessIn*>(component.get());
            ASSERT_NE(in, nullptr) << c.typeId;
            EXPECT_EQ(in->GetWirelessTypeId(), c.typeId);
        }
    }
}

// Saves the common record and the own data of a component.
std::vector<uint8_t> SaveRecord(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.SaveCommon(archive);
    return file.GetBytes();
}

// Adds the component to the parent's content so that later searches can find it, and returns null
// without adding when nothing was created. The version decides the record's layout: positions take
// two bytes each at 170 and one byte each at 100.
CInst* ReadRecord(const std::vector<uint8_t>& bytes, int version, CInstCustom* parent)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    CInst* component = CreateInstFromArchive(archive, version, parent);
    if (component != nullptr)
        parent->m_content->AddComponent(component);
    return component;
}

class WirelessReadBackTest : public ::testing::Test
{
protected:
    WirelessSchematic s;
};

TEST_F(WirelessReadBackTest, OutReadBackDuringALoadResolvesToTheSameIns)
{
    CInstWirelessOut* out = s.AddOut(s.root, "Level", kCtFloat);
    // Goes through the out's own SetInputType, which marks the type as chosen explicitly. The flag
    // must survive the save and the read.
    out->SetInputType(0, kCtFloat);
    CInstCustom* voice = s.Sub(s.root);
    // This in stands ahead of the matching ones and must not be picked up by the copy.
    s.AddIn(voice, "Other");
    CInstWirelessIn* first = s.AddIn(voice, "Level");
    CInstWirelessIn* second = s.AddIn(s.Sub(s.Sub(voice)), "Level");
    out->UpdateLinks();
    // Saved after linking, so the record describes an out that already has its two ins.
    std::vector<uint8_t> record = SaveRecord(*out);

    s.synth.m_loading = true;
    auto* copy = dynamic_cast<CInstWirelessOut*>(ReadRecord(record, 170, s.root));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_label, "Level");
    EXPECT_EQ(copy->GetFlags(), kWirelessExplicitType);
    s.synth.ResolveWirelessOuts();
    s.synth.m_loading = false;
    EXPECT_EQ(copy->GetIns(), (InList{first, second}));
    EXPECT_EQ(first->GetOuts(), (OutList{out, copy}));
    // Equal bytes show that the copy holds the same links and settings as the original, not just
    // the same label.
    EXPECT_EQ(SaveRecord(*copy), record);
}

TEST_F(WirelessReadBackTest, OlderViewOutIsSavedAgainAsTheCurrentOut)
{
    // Type id 187, position (2, 3), label "v"; no own data.
    const std::vector<uint8_t> old = {187, 0, 2, 0, 3, 0, 1, 'v'};
    CInst* component = ReadRecord(old, 170, s.root);
    auto* out = dynamic_cast<CInstWirelessOut*>(component);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetInputType(), kCtView);
    // The first two bytes are 401 in little-endian order (0x91 + 256), so the old id 187 is
    // replaced. Position and label are unchanged, and the bytes after the label are the own data
    // that the old record lacked.
    const std::vector<uint8_t> saved = {0x91, 1, 2, 0, 3, 0, 1, 'v', 7, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SaveRecord(*out), saved);
}

TEST_F(WirelessReadBackTest, PastedViewInComesAfterTheInsInPlace)
{
    CInstWirelessOut* out = s.AddOut(s.root, "panel", kCtView);
    CInstCustom* sub = s.Sub(s.root);
    CInstWirelessIn* a = s.AddIn(sub, "panel", kCtView);
    CInstWirelessIn* b = s.AddIn(sub, "panel", kCtView);
    out->UpdateLinks();
    ASSERT_EQ(a->GetOrderIndex(), 0);

    // A copy of the first in pasted while the schematic runs: saved index 0 becomes 10000.
    auto* pasted = dynamic_cast<CInstWirelessIn*>(CloneInst(a, sub));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetOrderIndex(), 10000);
    // The ins in place have indices 0 and 1, so 10000 sorts the copy behind them. Linking then
    // renumbers the list, and the copy ends with index 2.
    sub->RelinkWireless(pasted, -1, "");
    EXPECT_EQ(out->GetIns(), (InList{a, b, pasted}));
    EXPECT_EQ(pasted->GetOrderIndex(), 2);
}

TEST_F(WirelessReadBackTest, OutOfVersion100LinksBySearchAfterTheLoad)
{
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g");
    // Type id 401, byte positions (5, 6), label "g", type Float, flags 1; no link paths yet.
    const std::vector<uint8_t> old = {0x91, 1, 5, 6, 1, 'g', 2, 0, 0, 0, 1};
    s.synth.m_loading = true;
    auto* out = dynamic_cast<CInstWirelessOut*>(ReadRecord(old, 100, s.root));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetX(), 5);
    EXPECT_FALSE(out->HasSavedLinkPaths());
    // Having no saved paths, the out falls back on searching the sub-modules for its label and
    // type.
    s.synth.ResolveWirelessOuts();
    s.synth.m_loading = false;
    EXPECT_EQ(out->GetIns(), (InList{in}));
}

} // namespace
