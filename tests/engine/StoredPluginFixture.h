#pragma once
// A plug-in instance made in the test process from a stored schematic, with its editor open when
// the test asks, the GUI thread's passes run by the test on its own clock, and the instance and
// the application closed and reset after the test.

#include "PluginDispatch.h"
#include "ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2Plugin.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class StoredPluginTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_effect != nullptr)
            Dispatch(m_effect, platform::vst::effEditClose);
        CloseInstanceAndApplication(m_effect);
    }

    void Open(std::vector<uint8_t> schematic, bool editor)
    {
        CVst2App::Get().StartFromSchematic(std::move(schematic), "/plugins/Stored.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, platform::vst::effOpen);
        if (editor)
        {
            ASSERT_EQ(Dispatch(m_effect, platform::vst::effEditOpen, 0, 0,
                               reinterpret_cast<void*>(intptr_t(0x5151))),
                      1);
        }
        m_plugin = static_cast<CVst2Plugin*>(m_effect->object);
    }

    // The root module's first component of the type.
    template <typename T> T* Find() const
    {
        for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
            if (component->GetTypeId() == T::kTypeId)
                return static_cast<T*>(component);
        return nullptr;
    }

    CSynth& Engine() { return *m_plugin->GetSynth(); }

    // The GUI thread's passes after the engine's GUI timer period.
    void NextTick()
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    platform::vst::AEffect* m_effect = nullptr;
    CVst2Plugin* m_plugin = nullptr;
};
