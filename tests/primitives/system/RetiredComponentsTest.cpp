// Retired component ids: each loads as a module that reads the retired kind's saved data,
// with the replacement content where there is one and an empty module labelled with its id
// elsewhere; the data after it stays readable.

#include "graph/ConnectorIn.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/gui/InstMouseDrag.h"
#include "primitives/system/InstDeprecated.h"
#include "registry/PrimitiveSymbol.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Ends the records these tests write, so a check can tell that the loader stopped at the right
// byte. Record writes position, label, data and this value, Make creates the component by its
// retired id, and LoadRecord loads the bytes into it and looks for the value. The tests then
// examine what the component became: its label, the component inside that carries the data, and
// the drag point computed from the loaded value and the linked inputs.
constexpr uint32_t kMarker = 0x5A5AA5A5;

// The retired component's record (position, label, its data) followed by a marker. Streams
// up to version 120 hold the position in bytes.
std::vector<uint8_t> Record(const std::string& label,
                            const std::function<void(platform::Archive&)>& data, int version = 170)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The record does not hold its version, so the caller must give LoadRecord the same one. With
    // a mismatch the position would take two bytes instead of four, or the reverse, and shift
    // everything after it.
    if (version <= 120)
        archive << uint8_t{12} << uint8_t{34};
    else
        archive << uint16_t{12} << uint16_t{34};
    archive.WriteString(label);
    data(archive);
    archive << kMarker;
    return file.Detach();
}

// Loads the record into a new component of the retired id; true when the marker follows.
bool LoadRecord(CInstDeprecated& component, const std::vector<uint8_t>& bytes, int version = 170)
{
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    component.LoadCommon(archive, version);
    // Exactly the marker's four bytes must be left. A loader that read one byte too many leaves
    // three, one that read too few leaves more, and in both cases the && ends before Get reads
    // anything.
    return archive.Remaining() == 4 && archive.Get<uint32_t>() == kMarker;
}

// Creates the component through the registry and puts it into the root module's content. The cast
// gives null when the id yields another class. The position {3, 4} differs from the {12, 34} in
// the records, so a test can see that loading replaced it.
CInstDeprecated* Make(TestSchematic& schematic, int typeId)
{
    auto* component = dynamic_cast<CInstDeprecated*>(
        CreateInstById(static_cast<int16_t>(typeId), schematic.root, {3, 4}));
    schematic.root->m_content->AddComponent(component);
    return component;
}

struct DataCase
{
    int typeId;
    int version;
    std::function<void(platform::Archive&)> data;
};

TEST(RetiredComponents, ReadTheirSavedDataAndLeaveWhatFollows)
{
    auto bytes = [](int count)
    {
        // Captures count by value, because the returned function runs after this call has ended.
        return [count](platform::Archive& a)
        {
            for (int i = 0; i < count; ++i)
                a << uint8_t(0xEE);
        };
    };
    // Id 526 has one byte at versions 115 and 170 and none at 114, which pins the border. Id 120
    // stores two lists, each a count followed by its ints: 2, then 1 and 2; 1, then 3. Id 156
    // stores a count of 2 and two doubles. The last two ids have no data, so the marker must
    // follow the label directly.
    const DataCase cases[] = {
        {26, 170, bytes(8)},
        {48, 170, bytes(8)},
        {51, 170, bytes(8)},
        {50, 170, bytes(24)},
        {71, 170, bytes(12)},
        {538, 170, bytes(4)},
        {526, 170, bytes(1)},
        {526, 115, bytes(1)},
        {526, 114, bytes(0)},
        {120, 170, [](platform::Archive& a) { a << uint32_t{2} << 1 << 2 << uint32_t{1} << 3; }},
        {156, 170, [](platform::Archive& a) { a << uint32_t{2} << 1.0 << 2.0; }},
        {108, 170, [](platform::Archive& a) { a << 0.25f; }},
        {110, 170, [](platform::Archive& a) { a << 0.5f; }},
        {111, 170, [](platform::Archive& a) { a << 0.5f << 0.75f; }},
        {7, 170, bytes(0)},
        {1190, 170, bytes(0)},
    };
    for (const DataCase& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        TestSchematic schematic;
        CInstDeprecated* retired = Make(schematic, c.typeId);
        ASSERT_NE(retired, nullptr);
        EXPECT_EQ(retired->GetRetiredTypeId(), c.typeId);
        EXPECT_TRUE(LoadRecord(*retired, Record("kept", c.data, c.version), c.version));
        EXPECT_EQ(retired->m_label, "kept");
        EXPECT_EQ(retired->GetX(), 12);
        EXPECT_EQ(retired->GetY(), 34);
    }
}

// The count asks for 0x40000000 entries, about a billion, while only the marker's four bytes
// follow it. The load has to end in an ArchiveException; another exception, such as std::bad_alloc
// from a huge allocation, would fail the test.
TEST(RetiredComponents, ACountBeyondTheStreamIsCorruptNotAnAllocation)
{
    TestSchematic schematic;
    CInstDeprecated* retired = Make(schematic, 120);
    EXPECT_THROW(
        LoadRecord(*retired, Record("", [](platform::Archive& a) { a << uint32_t{0x40000000}; })),
        platform::ArchiveException);
}

// Id 13 has no replacement, so its module is empty and named after its id. An empty label in the
// record must not wipe that name, while a label with text, as in the first test, does replace it.
TEST(RetiredComponents, AnEmptyLabelKeepsTheModulesLabel)
{
    TestSchematic schematic;
    CInstDeprecated* placeholder = Make(schematic, 13);
    EXPECT_FALSE(CInstDeprecated::HasReplacement(13));
    EXPECT_EQ(placeholder->m_label, "Retired 13");
    EXPECT_TRUE(placeholder->m_content->m_components.empty());
    EXPECT_TRUE(LoadRecord(*placeholder, Record("", [](platform::Archive&) {})));
    EXPECT_EQ(placeholder->m_label, "Retired 13");
    EXPECT_TRUE(placeholder->IsCustom());
}

// The loaded value 5 lies between input 1, the low end 0, and input 2, the high end 10, so X
// becomes (5 - 0) / (10 - 0) = 0.5. Y stays 0.
TEST(RetiredComponents, TheHorizontalSliderSetsItsDragAccumulatorFromItsRange)
{
    TestSchematic schematic;
    CInstDeprecated* slider = Make(schematic, 110);
    ASSERT_TRUE(CInstDeprecated::HasReplacement(110));
    ASSERT_GE(slider->m_inputs.size(), 3u);
    EXPECT_TRUE(LoadRecord(*slider, Record("", [](platform::Archive& a) { a << 5.0f; })));
    for (auto [input, value] : {std::pair{1, 0.0f}, std::pair{2, 10.0f}})
    {
        RecordingInst* source = schematic.Add(0, 1, kCtFloat);
        source->floatValue = value;
        schematic.Link(source, 0, slider, input);
    }
    slider->UpdateOutputs();
    auto* drag =
        static_cast<CInstMouseDragAccu*>(slider->FindComponentByType(CInstMouseDragAccu::kTypeId));
    ASSERT_NE(drag, nullptr);
    EXPECT_FLOAT_EQ(drag->m_value.X, 0.5f);
    EXPECT_FLOAT_EQ(drag->m_value.Y, 0.0f);
}

// After the drag point is set, every trigger switch inside takes its value again and passes
// it on once.
TEST(RetiredComponents, SettingTheDragPointReevaluatesEveryTriggerSwitchInside)
{
    TestSchematic schematic;
    CInstDeprecated* slider = Make(schematic, 110);
    std::vector<RecordingInst*> watchers;
    for (float value : {0.25f, 0.75f})
    {
        auto* held = new CInstAllTSwitch(CInstAllTSwitch::kTypeId, slider, {0, 0});
        slider->m_content->AddComponent(held);
        RecordingInst* source = schematic.Add(0, 1, kCtFloat, slider);
        source->floatValue = value;
        LinkNotified(slider, source->GetOutput(0), held->GetInput(0));
        RecordingInst* watcher = schematic.Add(1, 0, kCtFloat, slider);
        schematic.Link(held, 0, watcher, 0);
        // Drops what the linking may have recorded, so the counts below cover UpdateOutputs alone.
        watcher->triggers.clear();
        watchers.push_back(watcher);
    }
    slider->UpdateOutputs();
    ASSERT_EQ(watchers[0]->triggers.size(), 1u);
    ASSERT_EQ(watchers[1]->triggers.size(), 1u);
    EXPECT_FLOAT_EQ(watchers[0]->m_inputs[0]->GetFloat(slider->NewPassId()), 0.25f);
    EXPECT_FLOAT_EQ(watchers[1]->m_inputs[0]->GetFloat(slider->NewPassId()), 0.75f);
}

// X is (3 - 2) / (4 - 2) = 0.5 from inputs 1 and 2. For Y, inputs 5 and 6 are both 20, so the
// range is zero and the result has to be 0 rather than the quotient 0 / 0.
TEST(RetiredComponents, ThePadScalesBothCoordinatesAndAZeroRangeGivesZero)
{
    TestSchematic schematic;
    CInstDeprecated* pad = Make(schematic, 111);
    ASSERT_GE(pad->m_inputs.size(), 7u);
    EXPECT_TRUE(LoadRecord(*pad, Record("", [](platform::Archive& a) { a << 3.0f << 20.0f; })));
    for (auto [input, value] :
         {std::pair{1, 2.0f}, std::pair{2, 4.0f}, std::pair{5, 20.0f}, std::pair{6, 20.0f}})
    {
        RecordingInst* source = schematic.Add(0, 1, kCtFloat);
        source->floatValue = value;
        schematic.Link(source, 0, pad, input);
    }
    pad->UpdateOutputs();
    auto* drag =
        static_cast<CInstMouseDragAccu*>(pad->FindComponentByType(CInstMouseDragAccu::kTypeId));
    ASSERT_NE(drag, nullptr);
    EXPECT_FLOAT_EQ(drag->m_value.X, 0.5f);
    EXPECT_FLOAT_EQ(drag->m_value.Y, 0.0f);
}

// Saves the untouched inner component of type 391 and uses those bytes as the retired record's
// data. The load succeeds only if as many bytes are read back as were written.
TEST(RetiredComponents, ArraysKeepTheirDataInTheComponentInside)
{
    TestSchematic schematic;
    CInstDeprecated* retired = Make(schematic, 87);
    CInst* array = retired->FindComponentByType(391);
    ASSERT_NE(array, nullptr);
    platform::MemFile data;
    platform::Archive store(data, platform::Archive::kStore);
    array->Save(store);
    const std::vector<uint8_t> saved = data.GetBytes();
    EXPECT_TRUE(LoadRecord(
        *retired, Record("", [&](platform::Archive& a) { a.Write(saved.data(), saved.size()); })));
}

TEST(RetiredComponents, AModulesContentWithRetiredIdsLoadsWhole)
{
    // Three slots: a placeholder with 8 bytes of its own, a slider with its value, and a text
    // converter after them; no links.
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The number of slots in one byte. Each slot is then type id, x, y, label and its own data,
    // with no length in between, so a loader that misreads one slot's data would take the next
    // slot's id from the wrong place.
    archive << uint8_t{3};
    archive << uint16_t{26} << uint16_t{1} << uint16_t{2};
    archive.WriteString("old");
    archive << uint64_t{0xFFFFFFFFFFFFFFFF};
    archive << uint16_t{110} << uint16_t{3} << uint16_t{4};
    archive.WriteString("");
    archive << 5.0f;
    archive << uint16_t{431} << uint16_t{5} << uint16_t{6};
    archive.WriteString("after");
    archive << uint16_t{0};
    archive << kMarker;

    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    file.SeekToBegin();
    platform::Archive load(file, platform::Archive::kLoad);
    module->m_content->Load(load, 170);
    EXPECT_EQ(load.Get<uint32_t>(), kMarker);
    const auto& components = module->m_content->m_components;
    ASSERT_EQ(components.size(), 3u);
    auto* placeholder = dynamic_cast<CInstDeprecated*>(components[0]);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->m_label, "old");
    auto* slider = dynamic_cast<CInstDeprecated*>(components[1]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->m_label, "Retired 110");
    EXPECT_FLOAT_EQ(slider->m_xValue, 5);
    EXPECT_EQ(components[2]->GetSymbol()->GetId(), 431);
    EXPECT_EQ(components[2]->m_label, "after");
    EXPECT_EQ(components[2]->GetX(), 5);
}

TEST(RetiredComponents, EachReplacementHoldsTheComponentThatCarriesItsData)
{
    // Pairs of a retired id and the type id of the component that must be found inside its
    // replacement. Several ids share one inner type: 87 and 182 both use 391, and 108, 110 and 111
    // use 397.
    const std::pair<int, int> inner[] = {{87, 391},   {182, 391},  {146, 1191}, {178, 1195},
                                         {479, 1195}, {480, 1196}, {503, 1197}, {504, 1198},
                                         {108, 397},  {110, 397},  {111, 397}};
    for (auto [retired, typeId] : inner)
    {
        SCOPED_TRACE(retired);
        TestSchematic schematic;
        CInstDeprecated* module = Make(schematic, retired);
        EXPECT_TRUE(CInstDeprecated::HasReplacement(retired));
        EXPECT_NE(module->FindComponentByType(static_cast<int16_t>(typeId)), nullptr);
        EXPECT_FALSE(module->m_inputs.empty());
        // Saved and loaded again as the module it became.
        platform::MemFile file;
        platform::Archive store(file, platform::Archive::kStore);
        // The first two bytes hold the type code 1 and not the retired id, so a component saved
        // again no longer carries its retired id there.
        module->SaveCommon(store);
        file.SeekToBegin();
        platform::Archive load(file, platform::Archive::kLoad);
        EXPECT_EQ(load.Get<uint16_t>(), 1) << "the module's type code";
    }
}

} // namespace
