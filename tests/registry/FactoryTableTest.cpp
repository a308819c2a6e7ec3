/*
 * Follows a numeric type id through the process-wide factory table to a live component, and then
 * the two routes that build on it: reading a component from an archive and cloning one. The local
 * helper wraps creation by id, so a component made without being added to a module is freed at the
 * end of its test. Ids with no factory give null, while a failing constructor or a bad archive
 * ends in an exception. One test swaps an entry in the shared table and puts it back, because the
 * other tests read the same table.
 */
#include "registry/FactoryTable.h"

#include "engine/InstPresetFloat.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/Synth.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "primitives/system/InstDeprecated.h"
#include "primitives/system/InstPresetBypass.h"
#include "primitives/system/sdk/InstSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace
{

// Gives the caller ownership. The position (3, 4) is fixed, so a test that sees other coordinates
// knows they came from elsewhere.
std::unique_ptr<CInst> Create(int typeId, CInstCustom* parent = nullptr)
{
    return std::unique_ptr<CInst>(CreateInstById(typeId, parent, {3, 4}));
}

TEST(FactoryTable, IdsWithoutFactoryCreateNothing)
{
    // The list mixes gaps inside the table with zero, negative ids and ids past 16 bits, such as
    // 70000. An id cut to 16 bits would turn 70000 into 4464, so the lookup has to deal with the
    // full int.
    for (int typeId : {0, 14, 21, 150, 1018, 1200, -1, -2, 65535, 70000})
        EXPECT_EQ(Create(typeId), nullptr) << typeId;
}

TEST(FactoryTable, OutsideIdsHaveNoSlot)
{
    const CFactoryTable& table = GetFactoryTable();
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
    // kFactorySlots is one past the last usable id, so this checks the upper bound exactly.
    EXPECT_EQ(table.Get(kFactorySlots), nullptr);
}

// One expected result of creating by id. The component's own id can differ from the requested one:
// 542 and 543 both make a module that reports 1.
struct ClassCase
{
    int typeId;
    // A reference is enough here because type_info objects live until the program ends.
    const std::type_info& type;
    int16_t componentTypeId;
};

TEST(FactoryTable, IdsCreateTheirClasses)
{
    const ClassCase cases[] = {
        {1, typeid(CInstCustom), 1},
        {542, typeid(CInstCustom), 1},
        {543, typeid(CInstCustom), 1},
        {189, typeid(CInstPresetFloat), 189},
        {462, typeid(CInstPresetBool), 462},
        {409, typeid(CInstPresetFloatArray), 409},
        {536, typeid(CInstPresetString), 536},
        {7, typeid(CInstDeprecated), 1},
        {190, typeid(CInstPresetManager), 190},
        {463, typeid(CInstPresetBypass), 463},
        {1190, typeid(CInstDeprecated), 1},
        {700, typeid(CInstSdk), 700},
    };
    for (const ClassCase& c : cases)
    {
        std::unique_ptr<CInst> component = Create(c.typeId);
        ASSERT_NE(component, nullptr) << c.typeId;
        // typeid gives the dynamic class only for an expression of polymorphic class type, hence
        // the reference to the object; applied to a pointer it would give the static pointer type.
        CInst& object = *component;
        EXPECT_EQ(typeid(object), c.type) << c.typeId;
        EXPECT_EQ(component->GetTypeId(), c.componentTypeId) << c.typeId;
    }
}

TEST(FactoryTable, RetiredIdIsRecorded)
{
    std::unique_ptr<CInst> component = Create(7);
    auto* retired = dynamic_cast<CInstDeprecated*>(component.get());
    ASSERT_NE(retired, nullptr);
    // The requested id is kept apart from the reported one: GetTypeId gives 1 for this component,
    // so this getter is how 7 can still be told.
    EXPECT_EQ(retired->GetRetiredTypeId(), 7);
}

TEST(FactoryTable, FactoryPassesParentAndPosition)
{
    // The engine is declared before the module and the component, so it is destroyed after both.
    CSynth synth;
    CInstCustom root(1, nullptr, {0, 0}, &synth);
    std::unique_ptr<CInst> component = Create(189, &root);
    EXPECT_EQ(component->GetParent(), &root);
    EXPECT_EQ(component->m_x, 3);
    EXPECT_EQ(component->m_y, 4);
    EXPECT_EQ(component->GetSynth(), &synth);
    // The factory records the parent but doesn't add the component to the module's list. That is a
    // separate step, AddComponent, and until then the caller owns the component.
    EXPECT_FALSE(root.m_content->Contains(component.get()));
}

TEST(FactoryTable, TwoCallsGiveDistinctComponents)
{
    // Both components stay alive until the comparison; had the first been freed, the second could
    // have received the same address.
    std::unique_ptr<CInst> a = Create(1);
    std::unique_ptr<CInst> b = Create(1);
    EXPECT_NE(a.get(), b.get());
}

TEST(FactoryTable, EveryRegisteredIdSavesAnIdThatCreatesAComponent)
{
    // A component that cannot say its id could not be read back.
    // The host audio input and output (207, 332) have no descriptor: the engine makes them for
    // the root module's pins at each load, and they are never saved.
    const CFactoryTable& table = GetFactoryTable();
    for (int typeId = 1; typeId < kFactorySlots; ++typeId)
    {
        if (table.Get(typeId) == nullptr || typeId == 207 || typeId == 332)
            continue;
        std::unique_ptr<CInst> component = Create(typeId);
        ASSERT_NE(component, nullptr) << typeId;
        // The lookup uses the reported id, not the loop's id, since that is what a saved record
        // would carry. For 542 it checks slot 1.
        EXPECT_NE(GetFactoryTable().Get(component->GetTypeId()), nullptr) << typeId;
    }
}

TEST(FactoryTable, RegistrationFunctionsFillTheProcessTable)
{
    CFactoryTable table;
    EXPECT_EQ(table.CountRegistered(), 0);
    // A fresh table filled by the same function must match the shared one slot by slot, so the
    // comparison covers empty slots as well as factories.
    FillFactoryTable(table);
    for (int typeId = 0; typeId < kFactorySlots; ++typeId)
        EXPECT_EQ(table.Get(typeId), GetFactoryTable().Get(typeId)) << typeId;
    // The 117 retired ids, the module's three ids and the four presets.
    EXPECT_GE(table.CountRegistered(), 117 + 3 + 4);
}

TEST(FactoryTable, RegisterIgnoresIdsOutsideTheTable)
{
    CFactoryTable table;
    // One id below the range, one negative and one just past the end; they are skipped silently,
    // without an exception or a count.
    table.Register<CInstDeprecated>({0, -5, kFactorySlots});
    EXPECT_EQ(table.CountRegistered(), 0);
}

// Has the signature of a table entry and stands in for a component whose constructor fails.
CInst* ThrowingFactory(int, CInstCustom*, platform::PointF)
{
    throw std::runtime_error("constructor failed");
}

TEST(FactoryTable, ConstructorExceptionReachesCaller)
{
    // The swap changes the shared table, so the old entry must go back before the test ends.
    // EXPECT_THROW, unlike an ASSERT, lets the test continue to that step even when it fails.
    InstFactory old = ReplaceFactoryForTests(1100, &ThrowingFactory);
    EXPECT_THROW(Create(1100), std::runtime_error);
    ReplaceFactoryForTests(1100, old);
    // Id 1100 has no factory of its own, so null shows that the empty entry is back.
    EXPECT_EQ(Create(1100), nullptr);
}

TEST(CreateInstFromArchive, EmptySlotWordReadsTwoBytesAndCreatesNothing)
{
    // The first two bytes form the empty-slot word. The other two must stay unread, so the
    // position ends at 2 of 4.
    const uint8_t bytes[] = {0xFF, 0xFF, 0x12, 0x34};
    platform::MemFile file(bytes, sizeof bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    EXPECT_EQ(CreateInstFromArchive(archive, 170, nullptr), nullptr);
    EXPECT_EQ(file.GetPosition(), 2u);
}

TEST(CreateInstFromArchive, ReadsTheCommonRecord)
{
    // Preset float: id 189, position (5, 6), label "gain", then its own data.
    platform::MemFile file;
    {
        // The inner scope ends the storing archive before the file is rewound and read.
        platform::Archive storing(file, platform::Archive::kStore);
        std::unique_ptr<CInst> original = Create(189);
        // Differs from the (3, 4) given at creation, so the loaded position can be told from the
        // helper's default.
        original->m_x = 5;
        original->m_y = 6;
        original->SetLabel("gain");
        original->SaveCommon(storing);
    }
    file.SeekToBegin();
    platform::Archive archive(file, platform::Archive::kLoad);
    std::unique_ptr<CInst> component(CreateInstFromArchive(archive, 170, nullptr));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetTypeId(), 189);
    EXPECT_EQ(component->m_x, 5);
    EXPECT_EQ(component->m_y, 6);
    EXPECT_EQ(component->GetLabel(), "gain");
    EXPECT_EQ(file.Remaining(), 0u);
}

TEST(CreateInstFromArchive, StoringArchiveIsRefused)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    EXPECT_THROW(CreateInstFromArchive(archive, 170, nullptr), platform::ArchiveException);
}

TEST(CreateInstFromArchive, TruncatedRecordThrowsAndFreesTheComponent)
{
    // 189 is stored low byte first, so a valid id is followed by just two bytes and the record
    // ends early.
    const uint8_t bytes[] = {189, 0, 5, 0};
    platform::MemFile file(bytes, sizeof bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    EXPECT_THROW(CreateInstFromArchive(archive, 170, nullptr), platform::ArchiveException);
}

TEST(CloneInst, NullGivesNull)
{
    EXPECT_EQ(CloneInst(nullptr, nullptr), nullptr);
}

TEST(CloneInst, CopyWithParentBecomesItsLastComponent)
{
    CSynth synth;
    CInstCustom root(1, nullptr, {0, 0}, &synth);
    // Two components take indexes 0 and 1. Cloning the first one then shows that the copy goes to
    // the end, at index 2, and not next to its original.
    for (int i = 0; i < 2; ++i)
        root.m_content->AddComponent(CreateInstById(536, &root, {0, 0}));
    CInst* original = root.m_content->m_components[0];
    original->SetLabel("name");
    original->m_x = 9;
    // With a parent the copy joins the module's list, so it is held as a plain pointer here;
    // without one, as in the next test, the caller has to own it.
    CInst* copy = CloneInst(original, &root);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->GetIndex(), 2);
    EXPECT_EQ(root.m_content->m_components.back(), copy);
    EXPECT_EQ(copy->GetLabel(), "name");
    EXPECT_EQ(copy->m_x, 9);
    EXPECT_EQ(copy->GetTypeId(), 536);
}

TEST(CloneInst, CopyWithoutParentIsInNoList)
{
    std::unique_ptr<CInst> original = Create(409);
    std::unique_ptr<CInst> copy(CloneInst(original.get(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    // -1 is the index of a component that is in no module's list.
    EXPECT_EQ(copy->GetIndex(), -1);
}

} // namespace
