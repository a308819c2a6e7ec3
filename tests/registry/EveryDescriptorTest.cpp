// Every component type a schematic can hold: each type id with a descriptor creates its
// component in a running engine, the component reports that id, and what it saves loads back,
// as a schematic load reads it, into a component that saves the same bytes.

#include "registry/FactoryTable.h"

#include "engine/EngineSettings.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "registry/PrimitiveSymbolTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// Code components: the load assembles the text of a component that has no code yet, so the
// copy saves a code object the new component lacked; the copy's own save comes back the same.
constexpr int kCompletedByTheirLoad[] = {22, 154};

std::vector<uint8_t> SaveBytes(CInst& component)
{
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        component.SaveCommon(archive);
    }
    return file.GetBytes();
}

// The component read from the bytes into the module, with the engine's loading flags set as
// a schematic load sets them; every byte must be read.
std::unique_ptr<CInst> LoadBytes(CSynth& synth, CInstCustom& module,
                                 const std::vector<uint8_t>& bytes)
{
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    synth.m_loading = synth.m_settings->m_loading = true;
    std::unique_ptr<CInst> copy(CreateInstFromArchive(archive, 170, &module));
    synth.m_loading = synth.m_settings->m_loading = false;
    EXPECT_EQ(archive.Remaining(), 0u);
    return copy;
}

TEST(EveryDescriptor, CreatesItsComponentThatSavesWhatLoadsBackTheSameBytes)
{
    platform::ResetProcessState();
    // No GUI thread ticks behind the test's back.
    platform::ManualClock clock;
    platform::ManualGuiThreadScope scope(clock);
    CSynth synth;
    CInstCustom module(1, nullptr, {0, 0}, &synth);
    int checked = 0;
    for (int typeId = 1; typeId < kPrimitiveSymbolSlots; ++typeId)
    {
        if (GetPrimitiveSymbol(typeId) == nullptr)
            continue;
        SCOPED_TRACE(typeId);
        ++checked;
        std::unique_ptr<CInst> component(CreateInstById(typeId, &module, {2, 3}));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetTypeId(), typeId);

        std::vector<uint8_t> bytes = SaveBytes(*component);
        std::unique_ptr<CInst> copy = LoadBytes(synth, module, bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTypeId(), typeId);
        if (std::find(std::begin(kCompletedByTheirLoad), std::end(kCompletedByTheirLoad), typeId) !=
            std::end(kCompletedByTheirLoad))
        {
            bytes = SaveBytes(*copy);
            copy = LoadBytes(synth, module, bytes);
            ASSERT_NE(copy, nullptr);
        }
        EXPECT_EQ(SaveBytes(*copy), bytes);

        // Neither leaves anything of its own behind in the module.
        copy.reset();
        component.reset();
        EXPECT_TRUE(module.m_attachList.empty());
        module.m_attachList.clear();
    }
    // The 563 built-in descriptors.
    EXPECT_EQ(checked, 563);
}

} // namespace
