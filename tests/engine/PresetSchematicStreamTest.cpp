// Presets and their manager saved with their module and read back into another engine, as a
// plug-in loads its schematic: the programs survive, the loaded manager serves its module,
// and chunks move the programs between the two.

#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The engine is declared before the root pointer, so it exists when the root module is built with
// its address. The destructor body deletes the root before the members are destroyed, while the
// engine is still there.
struct Engine
{
    Engine() : root(new CInstCustom(1, nullptr, {0, 0}, &synth)) {}
    ~Engine() { delete root; }
    CSynth synth;
    CInstCustom* root;
};

// Components are made by type id, through the same table that loading uses, and are then added to
// the module's content.
CInst* Add(CInstCustom* module, int typeId)
{
    CInst* component = CreateInstById(typeId, module, {0, 0});
    module->m_content->AddComponent(component);
    return component;
}

// Copies the chunk out of the manager's pointer, so that two chunks can be compared or loaded
// later whatever the manager does with its buffer.
std::vector<uint8_t> Chunk(CInstPresetManager* manager, bool oneProgram)
{
    void* data = nullptr;
    const int32_t size = manager->GetChunk(&data, oneProgram);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

// Builds a module in one engine, stores it, loads it into a second engine and then sends changed
// programs across in a chunk. Equal chunks on both sides are the proof that nothing was lost.
TEST(PresetSchematicStreamTest, ProgramsSurviveTheModuleStreamAndMoveByChunk)
{
    platform::ResetProcessState();
    Engine saved;
    auto* module = new CInstCustom(1, saved.root, {2, 2}, nullptr);
    saved.root->m_content->AddComponent(module);
    auto* count = static_cast<CInstPresetFloat*>(Add(module, CInstPresetFloat::kTypeId));
    auto* manager = static_cast<CInstPresetManager*>(Add(module, CInstPresetManager::kTypeId));
    auto* gain = static_cast<CInstPresetFloat*>(Add(module, CInstPresetFloat::kTypeId));
    auto* text = static_cast<CInstPresetString*>(Add(module, CInstPresetString::kTypeId));
    // The manager has registered with the module that holds it, not with the root above.
    ASSERT_EQ(module->m_presetManager, manager);
    // The count preset is not linked to the manager's Preset output: it only feeds input 0.
    module->AddLink(count->GetOutput(0), manager->GetInput(0));
    module->AddLink(manager->GetOutput(0), gain->GetInput(0));
    module->AddLink(manager->GetOutput(0), text->GetInput(0));
    // The host's 3.0 leaves the count preset through its link and arrives as a program count of 3.
    // The linked presets are resized by it, so their values can be written only after this.
    count->SetFromHost(0, 3.0f);
    EXPECT_EQ(manager->m_programCount, 3);
    ASSERT_EQ(gain->GetProgramCount(), 3);
    gain->m_values = {0.1f, 0.2f, 0.3f};
    text->m_values = {"a", "b", "c"};
    manager->SetProgramName(1, "second");
    manager->SelectProgram(2, true, false);

    platform::MemFile file;
    {
        // The inner scope destroys the archive, and so finishes its writing, before the bytes of
        // the file are taken.
        platform::Archive archive(file, platform::Archive::kStore);
        module->SaveCommon(archive);
    }

    Engine loaded;
    // The engine is marked as loading while the components are read and added. They are updated
    // afterwards, when all the links are in place.
    loaded.synth.m_loading = true;
    platform::MemFile in(file.GetBytes());
    platform::Archive archive(in, platform::Archive::kLoad);
    CInst* copy = CreateInstFromArchive(archive, 170, loaded.root);
    ASSERT_NE(copy, nullptr);
    loaded.root->m_content->AddComponent(copy);
    loaded.synth.m_loading = false;
    // Walks a copy of the list, so an update may change the original without disturbing the loop.
    for (CInst* component : std::vector<CInst*>(loaded.synth.m_afterLoadUpdates))
        component->UpdateOutputs();

    auto* loadedModule = static_cast<CInstCustom*>(copy);
    // Asks the module for its manager instead of searching the components, which shows that a
    // loaded manager registers like a new one.
    CInstPresetManager* loadedManager = loadedModule->FindPresetManager();
    ASSERT_NE(loadedManager, nullptr);
    EXPECT_EQ(loadedManager->m_programCount, 3);
    EXPECT_EQ(loadedManager->GetProgramName(1), "second");
    // Parameter 0 can be read only once the table has given out the indices. The count preset is
    // not linked to the manager and so adds nothing to the number.
    loadedManager->BuildParameterTable();
    EXPECT_EQ(loadedManager->GetParameterCount(), 1)
        << "the float preset; the string is no host parameter";
    // Puts both managers on the same program, as a chunk of one program depends on which is
    // current.
    loadedManager->SelectProgram(2, true, false);
    EXPECT_FLOAT_EQ(loadedManager->GetParameter(0), 0.3f);

    // The chunks of the loaded schematic equal the saved one's, and move changes back.
    for (bool oneProgram : {false, true})
        EXPECT_EQ(Chunk(loadedManager, oneProgram), Chunk(manager, oneProgram)) << oneProgram;
    // Program 2 is current, so the live value is changed along with the stored one to keep the two
    // equal.
    gain->m_values = {0.7f, 0.8f, 0.9f};
    gain->m_value = 0.9f;
    const std::vector<uint8_t> changed = Chunk(manager, false);
    ASSERT_TRUE(
        loadedManager->SetChunk(changed.data(), static_cast<int32_t>(changed.size()), false));
    EXPECT_FLOAT_EQ(loadedManager->GetParameter(0), 0.9f);
    // The chunk made after loading equals the one loaded, so the string preset and the names came
    // through as well.
    EXPECT_EQ(Chunk(loadedManager, false), changed);
}

} // namespace
