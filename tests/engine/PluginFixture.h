#pragma once
// A test that makes plug-in instances in the test process: the application starts from the
// test's schematic, the instances talk to a test host and to a test graph seam, and all of it
// is closed and reset after the test.

#include "PluginTestSupport.h"
#include "ScopedUserFolders.h"

#include "engine/Paths.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace plugin_test
{

class PluginFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::TakeRecordedMessageBoxes();
        TestHost::Current() = &m_host;
        std::filesystem::create_directories(m_folders.Root() + "/temp");
    }

    void TearDown() override
    {
        for (platform::vst::AEffect* effect : m_effects)
            effect->dispatcher(effect, platform::vst::effClose, 0, 0, nullptr, 0.0f);
        m_effects.clear();
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        TestHost::Current() = nullptr;
        SetDllPath("");
        platform::ResetProcessState();
    }

    // Starts the application with the schematic and asks the entry for an instance.
    platform::vst::AEffect* Make(const SchematicSpec& spec)
    {
        if (!CVst2App::Get().IsStarted())
            CVst2App::Get().StartFromSchematic(spec.Build(), "/plugins/Test.so");
        platform::vst::AEffect* effect = CreateVst2Effect(&TestHost::Callback);
        if (effect)
            m_effects.push_back(effect);
        return effect;
    }

    // Resumed, as a host does before it renders: the scheduler's idle timer then keeps off the
    // audio mutex, so that every block renders.
    static void Resume(platform::vst::AEffect* effect)
    {
        effect->dispatcher(effect, platform::vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    }

    ScopedUserFolders m_folders;
    TestPluginSeam m_seam;
    TestHost m_host;
    std::vector<platform::vst::AEffect*> m_effects;
};

} // namespace plugin_test
