#pragma once
// A schematic window of a test's own class, offscreen at the screen's origin over a test
// schematic shown from its root, with an undo list, on a manual GUI loop and a test clock.

#include "HandleFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "engine/Synth.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowSystem.h"

#include <cstdint>

#include <gtest/gtest.h>

template <typename Window> class OffscreenSchematicTest : public ::testing::Test
{
protected:
    OffscreenSchematicTest(int32_t width, int32_t height)
    {
        platform::WindowSystem::Get().Reset();
        s.synth.m_currentModule = s.root;
        s.synth.m_undoList = &undo;
        window.AttachEngine(&s.synth);
        EXPECT_TRUE(window.Create("Schematic", platform::kWsVisible, 0, 0, width, height, 0));
    }
    ~OffscreenSchematicTest() override
    {
        window.Destroy();
        s.synth.m_schematicWnd = nullptr;
        s.synth.m_undoList = nullptr;
        platform::WindowSystem::Get().Reset();
        Pump();
    }

    static void Pump()
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    HandleSchematic s;
    CUndoList undo{[] { return true; }};
    Window window;
};
