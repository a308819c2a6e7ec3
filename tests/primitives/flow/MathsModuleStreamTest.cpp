// Linked maths components in a module keep their types, fixed lists and results through the
// module's stream.

#include "MathsBench.h"

#include "graph/SchematicHeader.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Bytes = std::vector<uint8_t>;

// The record starts with the type id and is the same form that CreateInstFromArchive reads back in
// the test.
Bytes SaveRecord(CInst* component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->SaveCommon(archive);
    return file.GetBytes();
}

CInst* Add(CInstCustom* module, int typeId)
{
    // The id may be an older one: 411 gives a component that reports 652 and has its input fixed
    // to Float.
    CInst* component = CreateInstById(typeId, module, {0, 0});
    module->m_content->AddComponent(component);
    return component;
}

} // namespace

TEST(MathsModuleStream, LinkedMembersKeepTheirTypesFixedListsAndResults)
{
    TestSchematic schematic;
    auto* module = new CInstCustom(1, schematic.root, {4, 4}, nullptr);
    schematic.root->m_content->AddComponent(module);
    // cos(0) = 1 from an unlinked fixed Float input; 1 + 1 = 2; 2 to the power 2 = 4; and an
    // unlinked shift whose types the user chose.
    CInst* cosine = Add(module, 411);
    CInst* sum = Add(module, 1042);
    CInst* power = Add(module, 675);
    CInst* shift = Add(module, 679);
    LinkNotified(module, cosine->GetOutput(0), sum->GetInput(0));
    LinkNotified(module, cosine->GetOutput(0), sum->GetInput(1));
    LinkNotified(module, sum->GetOutput(0), power->GetInput(0));
    LinkNotified(module, sum->GetOutput(0), power->GetInput(1));
    // The links have already made this input Float. Choosing the type also puts it on the fixed
    // list, so the expected list holds 1 and not 0.
    power->SetInputType(1, kCtFloat);
    shift->SetInputType(0, kCtIntArray);
    shift->SetInputType(1, kCtInt);
    // The second input is raised to the power of the first, here 2 to the 2.
    ASSERT_EQ(power->R2L_GetFloat(1, 0), 4.0f);

    const Bytes saved = SaveRecord(module);
    platform::MemFile file(saved.data(), saved.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    std::unique_ptr<CInst> loaded(
        CreateInstFromArchive(archive, CSchematicHeader::kFormatVersion, schematic.root));
    ASSERT_NE(loaded, nullptr);
    // Bytes left over would mean the load read less than the save wrote, and a record that
    // followed would then be read from the wrong place.
    EXPECT_EQ(file.Remaining(), 0u);
    EXPECT_EQ(SaveRecord(loaded.get()), saved);

    auto& components = static_cast<CInstCustom*>(loaded.get())->m_content->m_components;
    ASSERT_EQ(components.size(), 4u);
    struct Expected
    {
        int typeId;
        std::vector<int> types;
        std::vector<int32_t> fixed;
    };
    // Listed in the order of adding. The cosine was made as 411 but comes back as 652 with input 0
    // still fixed; the sum took its types from links alone, so none of its inputs is fixed.
    const Expected expected[] = {
        {652, {kCtFloat, kCtFloat}, {0}},
        {1042, {kCtFloat, kCtFloat, kCtFloat}, {}},
        {675, {kCtFloat, kCtFloat, kCtFloat}, {1}},
        {679, {kCtIntArray, kCtInt, kCtIntArray}, {0, 1}},
    };
    for (size_t k = 0; k < components.size(); ++k)
    {
        auto* maths = static_cast<CInstAllBase*>(components[k]);
        EXPECT_EQ(maths->GetTypeId(), expected[k].typeId);
        std::vector<int> types;
        for (CConnectorIn* input : maths->m_inputs)
            types.push_back(input->GetType());
        types.push_back(maths->m_outputs[0]->GetType());
        EXPECT_EQ(types, expected[k].types) << k;
        EXPECT_EQ(maths->m_fixedInputs, expected[k].fixed) << k;
    }
    // The pull runs through the links restored inside the loaded module: cosine 1, sum 2, power 4.
    EXPECT_EQ(components[2]->R2L_GetFloat(7, 0), 4.0f);
    // An unlinked IntArray input leads to an empty array here, not to null.
    CInst::IntArray* shifted = components[3]->R2L_GetIntArray(7, 0);
    ASSERT_NE(shifted, nullptr);
    EXPECT_TRUE(shifted->empty());
}
