#pragma once
// A schematic window offscreen over the link fixture's boxes, with an undo list, a manual GUI
// loop and a test clock, and input injected into the window layer: presses, moves, releases,
// drags, and the count of steps on the undo list. The window shows the root at zoom 8 from
// origin (0, 0).

#include "LinkFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"

#include <initializer_list>

class GestureTest : public LinkTest
{
protected:
    GestureTest() : m_scope(m_clock)
    {
        platform::WindowSystem::Get().Reset();
        s.synth.m_undoList = &list;
        window.AttachEngine(&s.synth);
        EXPECT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0));
    }
    ~GestureTest() override
    {
        s.synth.m_undoList = nullptr;
        window.Destroy();
        s.synth.m_schematicWnd = nullptr;
        platform::WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    void Move(platform::WindowPoint point) { platform::WindowSystem::Get().InjectMouseMove(point); }
    void Press(platform::WindowPoint point)
    {
        Move(point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, true, point);
    }
    void Release(platform::WindowPoint point)
    {
        Move(point);
        platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, false, point);
    }
    // Press, moves through the points, release at the last.
    void Drag(platform::WindowPoint from, std::initializer_list<platform::WindowPoint> through)
    {
        Press(from);
        for (const platform::WindowPoint point : through)
            Move(point);
        Release(through.size() > 0 ? *(through.end() - 1) : from);
    }
    // The manual clock moves on a millisecond at a time, the GUI loop pumped after each.
    void Advance(uint32_t milliseconds)
    {
        for (uint32_t i = 0; i < milliseconds; ++i)
        {
            m_clock.Advance(1);
            platform::GuiThread::Get().Pump();
        }
    }
    // The steps on the undo list.
    int Steps()
    {
        int steps = 0;
        while (list.Undo())
            ++steps;
        for (int i = 0; i < steps; ++i)
            list.Redo();
        return steps;
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope;
    CUndoList list{[] { return true; }};
    CSchematicWnd window;
};
