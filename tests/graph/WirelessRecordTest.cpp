/*
 * Checks the binary record that a single wireless out or in writes and reads: type and flags, then
 * link paths for an out or an order index for an in. SaveOwnData and LoadOwnData run one
 * component's Save and Load over memory, while OutRecord and literal bytes supply old layouts and
 * broken paths. Loaded paths stay pending until ResolveSavedLinks, or the engine's
 * ResolveWirelessOuts, turns them into links; a path that leads to no wireless in makes the out
 * search instead.
 */
#include "WirelessFixture.h"

#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

std::vector<uint8_t> SaveOwnData(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.Save(archive);
    return file.GetBytes();
}

// Loads the component's own data; returns the bytes left unread.
uint64_t LoadOwnData(CInst& component, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    // The version is passed by hand, not read from the bytes, so a test can have the same data
    // read as an older format.
    component.Load(archive, version);
    return archive.Remaining();
}

// The own data of an out: its type, flags and saved paths (each with its length first).
std::vector<uint8_t> OutRecord(uint32_t type, uint8_t flags,
                               const std::vector<std::vector<int32_t>>& paths)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // Each path is written exactly as given, its first value being the length. The length is not
    // worked out here, which lets a test write 0 or -1 with no positions behind it.
    archive << type << flags << static_cast<int32_t>(paths.size());
    for (const std::vector<int32_t>& path : paths)
        for (int32_t value : path)
            archive << value;
    return file.GetBytes();
}

class WirelessRecordTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The run mode and the recorded message boxes live outside the fixture, so what one test
        // leaves there would reach the next.
        SetRunMode(0);
        platform::TakeRecordedMessageBoxes();
    }
    WirelessSchematic s;
};

TEST_F(WirelessRecordTest, OutRecordHoldsTypeFlagsAndLinkPaths)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g", kCtInt);
    CInstCustom* sub = s.Sub(s.root);
    // Takes position 0 in the sub-module, so the path to the in labelled "g" has to start with 1.
    s.AddIn(sub, "other", kCtInt);
    s.AddIn(sub, "g", kCtInt);
    out->SetInputType(0, kCtInt);
    out->UpdateLinks();
    const std::vector<uint8_t> expected = {
        3, 0, 0, 0, // type Int
        1,          // flags: chosen explicitly
        1, 0, 0, 0, // one in
        2, 0, 0, 0, // its path: two elements, innermost first
        1, 0, 0, 0, // position 1 in the sub-module
        1, 0, 0, 0, // the sub-module at position 1 of the home module
    };
    EXPECT_EQ(SaveOwnData(*out), expected);
}

TEST_F(WirelessRecordTest, SavedPathsResolveBackToTheSameIns)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    CInstCustom* sub = s.Sub(s.root);
    CInstWirelessIn* first = s.AddIn(sub, "g");
    CInstWirelessIn* second = s.AddIn(s.Sub(sub), "g");
    out->UpdateLinks();
    std::vector<uint8_t> bytes = SaveOwnData(*out);

    // Made as a template, so its type has to come from the record. The original out stays linked,
    // which is why second lists both outs at the end.
    CInstWirelessOut* loaded = s.AddOut(s.root, "g", kCtTemplate);
    s.synth.m_loading = true;
    EXPECT_EQ(LoadOwnData(*loaded, bytes, 170), 0u);
    EXPECT_TRUE(loaded->HasSavedLinkPaths());
    loaded->ResolveSavedLinks();
    s.synth.m_loading = false;
    EXPECT_FALSE(loaded->HasSavedLinkPaths());
    EXPECT_EQ(loaded->GetIns(), (InList{first, second}));
    EXPECT_EQ(second->GetOuts(), (OutList{out, loaded}));
}

TEST_F(WirelessRecordTest, PathToAnotherKindOfComponentReportsAndSearchesInstead)
{
    CInstCustom* sub = s.Sub(s.root);
    sub->m_label = "Voice";
    auto* plain = new CInst(170, sub, {0, 0});
    plain->m_label = "Osc";
    sub->m_content->AddComponent(plain);
    CInstWirelessIn* in = s.AddIn(sub, "g");
    // A path to the plain component (position 0 of the sub-module at 0), then one to the in.
    const std::vector<uint8_t> bytes = OutRecord(kCtFloat, 0, {{2, 0, 0}, {2, 1, 0}});
    struct Case
    {
        int runMode;
        size_t messages;
    };
    // The wrong kind of component brings up a message in run mode 0 and none in mode 2, yet both
    // modes end up with the same link.
    for (const Case& c : {Case{0, 1}, Case{2, 0}})
    {
        SetRunMode(c.runMode);
        CInstWirelessOut* out = s.AddOut(s.root, "g");
        LoadOwnData(*out, bytes, 170);
        out->ResolveSavedLinks();
        std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), c.messages);
        if (c.messages == 1)
        {
            EXPECT_EQ(boxes[0].text, "Error: loading wireless - found non wireless in (Type: 170, "
                                     "Path: [noname]\\Voice\\Osc)");
        }
        EXPECT_EQ(out->GetIns(), (InList{in})) << "linked by the search";
        out->m_label = "unused";
        out->UpdateLinks();
    }
}

TEST_F(WirelessRecordTest, PathThatLeadsNowhereSearchesWithoutMessage)
{
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g");
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    const std::vector<uint8_t> bytes = OutRecord(kCtFloat, 0, {{1, 9}});
    // The root holds two components, so position 9 does not exist. Finding nothing is handled more
    // quietly than finding the wrong kind: the search runs without a message.
    LoadOwnData(*out, bytes, 170);
    out->ResolveSavedLinks();
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    EXPECT_EQ(out->GetIns(), (InList{in}));
}

TEST_F(WirelessRecordTest, OlderVersionsReadLess)
{
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g", kCtInt);
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        uint8_t flags;
        bool savedPaths;
    };
    const Case cases[] = {
        // Before version 60 any flags value is a yes; before 101 there are no paths.
        {59, {3, 0, 0, 0, 6}, 1, false},
        {100, {3, 0, 0, 0, 6}, 6, false},
        {101, {3, 0, 0, 0, 6, 0, 0, 0, 0}, 6, true},
    };
    // The type takes four bytes and the flags one; version 101 adds a four-byte count. A count of
    // 0 still makes HasSavedLinkPaths true, so an empty list differs from no list.
    for (const Case& c : cases)
    {
        CInstWirelessOut* out = s.AddOut(s.root, "g", kCtTemplate);
        EXPECT_EQ(LoadOwnData(*out, c.bytes, c.version), 0u) << c.version;
        EXPECT_EQ(out->GetInputType(), kCtInt);
        EXPECT_EQ(out->GetFlags(), c.flags) << c.version;
        EXPECT_EQ(out->HasSavedLinkPaths(), c.savedPaths) << c.version;
        out->ResolveSavedLinks();
        // Without paths the out searches; an empty saved list links nothing.
        EXPECT_EQ(out->GetIns().size(), c.savedPaths ? 0u : 1u) << c.version;
        out->m_label = "done";
        out->UpdateLinks();
    }
    EXPECT_TRUE(in->GetOuts().empty());
}

TEST_F(WirelessRecordTest, OldTypeCodesAreMappedOnLoad)
{
    struct Case
    {
        uint8_t stored;
        int expected;
    };
    // Code 3 is already kCtInt and has to pass unchanged. An out stores its type in four bytes and
    // an in in one, so each code is tried in both layouts.
    const Case cases[] = {{19, kCtNone}, {10, kCtFloatArray}, {26, kCtPoly}, {3, kCtInt}};
    for (const Case& c : cases)
    {
        CInstWirelessOut* out = s.AddOut(s.root, "o", kCtTemplate);
        LoadOwnData(*out, {c.stored, 0, 0, 0, 0}, 100);
        EXPECT_EQ(out->GetInputType(), c.expected) << int(c.stored);
        CInstWirelessIn* in = s.AddIn(s.root, "i", kCtTemplate);
        LoadOwnData(*in, {c.stored, 0, 1, 0}, 170);
        EXPECT_EQ(in->GetOutputType(), c.expected) << int(c.stored);
    }
}

TEST_F(WirelessRecordTest, OlderViewAndPresetIdsReadNothingAndSaveAsTheCurrentOut)
{
    struct Case
    {
        int16_t outId;
        int16_t inId;
        int type;
    };
    for (const Case& c : {Case{kTypeIdWirelessOutView, kTypeIdWirelessInView, kCtView},
                          Case{kTypeIdWirelessOutPreset, kTypeIdWirelessInPreset, kCtPreset}})
    {
        CInstWirelessOut out(c.outId, s.root, {0, 0});
        EXPECT_EQ(out.GetTypeId(), kTypeIdWirelessOut);
        EXPECT_EQ(LoadOwnData(out, {1, 2, 3}, 170), 3u) << "no bytes read";
        EXPECT_EQ(out.GetInputType(), c.type);
        EXPECT_EQ(out.GetFlags(), 0);
        EXPECT_EQ(SaveOwnData(out),
                  (std::vector<uint8_t>{static_cast<uint8_t>(c.type), 0, 0, 0, 0, 0, 0, 0, 0}));
        CInstWirelessIn in(c.inId, s.root, {0, 0});
        EXPECT_EQ(in.GetTypeId(), kTypeIdWirelessIn);
        EXPECT_EQ(LoadOwnData(in, {1, 2, 3}, 170), 3u);
        EXPECT_EQ(in.GetOutputType(), c.type);
    }
}

TEST_F(WirelessRecordTest, InRecordRoundTripsAndPastedIndexMovesBehind)
{
    CInstWirelessIn* in = s.AddIn(s.root, "v", kCtView);
    EXPECT_EQ(in->GetOrderIndex(), 20000);
    in->SetOrderIndex(1);
    in->m_flags = 1;
    const std::vector<uint8_t> bytes = SaveOwnData(*in);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 1, 1, 0}));

    struct Case
    {
        bool engineLoading;
        int version;
        int16_t expected;
    };
    const Case cases[] = {
        {true, 170, 1},
        {false, 170, 10001},
        // Before version 58 there is no index: the new in's 20000 moves behind as well.
        {false, 57, 30000},
    };
    for (const Case& c : cases)
    {
        // This flag decides between restoring and pasting: saved index 1 stays 1 during a load and
        // becomes 10001 outside one.
        s.synth.m_loading = c.engineLoading;
        CInstWirelessIn* loaded = s.AddIn(s.root, "v", kCtTemplate);
        LoadOwnData(*loaded, bytes, c.version);
        EXPECT_EQ(loaded->GetOrderIndex(), c.expected) << c.version;
        EXPECT_EQ(loaded->GetOutputType(), kCtView);
    }
    s.synth.m_loading = false;
}

TEST_F(WirelessRecordTest, PastedIndexStaysWithinItsField)
{
    CInstWirelessIn* loaded = s.AddIn(s.root, "v", kCtTemplate);
    // Saved index 30000 (0x7530), pasted into a running schematic.
    LoadOwnData(*loaded, {7, 0, 0x30, 0x75}, 170);
    // 30000 + 10000 would be 40000, beyond the 32767 a signed 16-bit field can hold, so the index
    // stops at that limit instead of wrapping to a negative number.
    EXPECT_EQ(loaded->GetOrderIndex(), 32767);
}

TEST_F(WirelessRecordTest, AbsurdLinkCountFailsTheLoad)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    // The first record claims 0x40000000 paths, the second one path with 0x0fffffff elements, and
    // neither has the bytes to back its claim.
    for (const std::vector<uint8_t>& bytes : {
             std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0x40},
             std::vector<uint8_t>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x0f},
         })
    {
        EXPECT_THROW(LoadOwnData(*out, bytes, 170), platform::ArchiveException);
    }
}

TEST_F(WirelessRecordTest, EmptyAndNegativePathLengthsAreSkipped)
{
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g");
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    // Root: the sub-module at 0, the out at 1; the in at 0 of the sub-module.
    const std::vector<uint8_t> bytes = OutRecord(kCtFloat, 0, {{0}, {-1}, {2, 0, 0}});
    // A length of 0 or -1 takes up its own four bytes and nothing more, so the third path is still
    // read from the right place and no bytes are left over.
    EXPECT_EQ(LoadOwnData(*out, bytes, 170), 0u);
    out->ResolveSavedLinks();
    EXPECT_EQ(out->GetIns(), (InList{in}));
}

TEST_F(WirelessRecordTest, InUnreachableFromTheHomeIsSavedWithAnEmptyPath)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g");
    out->UpdateLinks();
    // Moved out of the tree below the home module, but still listed.
    CInstCustom* elsewhere = new CInstCustom(1, nullptr, {0, 0}, nullptr);
    CInstCustom* oldParent = in->m_parent;
    // Only the parent pointer changes: the way up from the in now ends at elsewhere and does not
    // meet the root. The out still counts one in, but writes its path with length 0.
    in->m_parent = elsewhere;
    EXPECT_EQ(SaveOwnData(*out), (std::vector<uint8_t>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Has to come before the delete, or the in would point to a freed parent.
    in->m_parent = oldParent;
    delete elsewhere;
}

TEST_F(WirelessRecordTest, PinnedStreamOutRegistersForTheAfterLoadUpdate)
{
    s.synth.m_loading = true;
    CInstWirelessOut* pinned = s.AddOut(s.root, "p", kCtTemplate);
    // The two records differ only in the flags byte, 1 here and 0 for open; the checks below want
    // pinned listed exactly once and open not at all.
    LoadOwnData(*pinned, {6, 0, 0, 0, 1, 0, 0, 0, 0}, 170);
    CInstWirelessOut* open = s.AddOut(s.root, "q", kCtTemplate);
    LoadOwnData(*open, {6, 0, 0, 0, 0, 0, 0, 0, 0}, 170);
    s.synth.m_loading = false;
    EXPECT_EQ(std::count(s.synth.m_afterLoadUpdates.begin(), s.synth.m_afterLoadUpdates.end(),
                         static_cast<CInst*>(pinned)),
              1);
    EXPECT_EQ(std::count(s.synth.m_afterLoadUpdates.begin(), s.synth.m_afterLoadUpdates.end(),
                         static_cast<CInst*>(open)),
              0);
}

TEST_F(WirelessRecordTest, EngineResolvesEveryRegisteredOut)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "g");
    // The out was added first and sits at 0 in the root, so the path reads: two elements, the in
    // at 0 of the sub-module, the sub-module at 1.
    LoadOwnData(*out, OutRecord(kCtFloat, 0, {{2, 0, 1}}), 170);
    s.synth.ResolveWirelessOuts();
    EXPECT_EQ(out->GetIns(), (InList{in}));
    EXPECT_FALSE(out->HasSavedLinkPaths());
}

} // namespace
