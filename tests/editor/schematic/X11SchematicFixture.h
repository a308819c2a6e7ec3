#pragma once
// A schematic window at the screen's origin on a virtual X server, over a test schematic with
// an undo list, and pointer and keys driven through the server (XTest). The window shows the
// root unless a test's fixture picks another module before SetUp; each step settles both
// connections. TearDown releases the left button, so that a test that failed mid-gesture does
// not leave it held for the next one, and destroys the window.
//
// Xlib's macros come after every header of ours: files that include this one are compiled on
// their own.

#include "HandleFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/UndoList.h"
#include "engine/Synth.h"
#include "platform/ui/X11TestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

class X11SchematicTest : public testsupport::X11BackendTest
{
protected:
    explicit X11SchematicTest(int32_t width = 400, int32_t height = 300)
        : m_width(width), m_height(height)
    {
        s.synth.m_currentModule = s.root;
    }

    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        s.synth.m_undoList = &list;
        window = std::make_unique<CSchematicWnd>();
        window->AttachEngine(&s.synth);
        ASSERT_TRUE(window->Create("schematic", platform::kWsPopup | platform::kWsVisible, 0, 0,
                                   m_width, m_height, 0));
        Settle();
    }
    void TearDown() override
    {
        if (window)
        {
            Button(false);
            window->Destroy();
            window.reset();
        }
        s.synth.m_schematicWnd = nullptr;
        s.synth.m_undoList = nullptr;
        X11BackendTest::TearDown();
    }

    void Move(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, x, y, CurrentTime);
        Settle();
    }
    void Button(bool down, unsigned button = 1)
    {
        XTestFakeButtonEvent(m_client, button, down ? True : False, CurrentTime);
        Settle();
    }
    void Click(int x, int y, unsigned button = 1)
    {
        Move(x, y);
        Button(true, button);
        Button(false, button);
    }
    // Presses and releases each key in turn, then settles.
    void Type(std::initializer_list<KeySym> keys)
    {
        for (const KeySym key : keys)
        {
            XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), True, CurrentTime);
            XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), False, CurrentTime);
        }
        Settle();
    }
    // The steps on the undo list, which stays as it was.
    int Steps()
    {
        int steps = 0;
        while (list.Undo())
            ++steps;
        for (int i = 0; i < steps; ++i)
            list.Redo();
        return steps;
    }

    HandleSchematic s;
    CUndoList list{[] { return true; }};
    std::unique_ptr<CSchematicWnd> window;

private:
    int32_t m_width;
    int32_t m_height;
};
