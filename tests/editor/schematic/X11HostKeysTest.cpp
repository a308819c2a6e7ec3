// The plug-in's window inside a host's top-level window on a virtual X server: keys that no
// component takes reach the host's window as the same key events, keys a component takes stay.

#include "engine/Vst2Editor.h"
#include "platform/ProcessState.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/gui/GuiSource.h"
#include "primitives/gui/InstKeys.h"

// The fixture brings Xlib, whose macros come after every other header of ours.
#include "X11SchematicFixture.h"

#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

struct HostKey
{
    int type;
    unsigned int keycode;
    unsigned int state;
    bool operator==(const HostKey&) const = default;
};

class X11HostKeysTest : public X11SchematicTest
{
protected:
    void SetUp() override
    {
        X11SchematicTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_runMode = GetRunMode();
        // A top-level window of the host's holding the editor, as a host hands it over.
        m_host =
            XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 0, 0, 400, 300, 0, 0, 0);
        XSelectInput(m_client, m_host, KeyPressMask | KeyReleaseMask);
        XMapWindow(m_client, m_host);
        XSync(m_client, False);
        editor = std::make_unique<CVstEditorBase>(window.get(), nullptr);
        ASSERT_TRUE(editor->Open(reinterpret_cast<void*>(m_host)));
        Settle();
        // A shortcut of the panel: key-down and key-up components that take A.
        for (int type : {CInstKeyDown::kTypeId, CInstKeyUp::kTypeId})
        {
            CInst* keys = AddById(s, type);
            Feed(keys, 0, B(true));
            Feed(keys, 1, IA({'A'}));
            keys->UpdateOutputs();
        }
        // The focus stays in the plug-in's window, as after a drag on a dial.
        Move(200, 150);
        window->SetFocus();
        Settle();
        HostKeys();
    }
    void TearDown() override
    {
        if (editor)
            editor->Close();
        SetRunMode(m_runMode);
        X11SchematicTest::TearDown();
        if (m_host != 0 && m_client != nullptr)
            XDestroyWindow(m_client, m_host);
    }

    void Feed(CInst* component, int input, Value value)
    {
        auto* source = new ValueSource(s.root, std::move(value));
        s.root->m_content->AddComponent(source);
        LinkNotified(s.root, source->GetOutput(0), component->GetInput(input));
    }
    void Key(KeySym key, bool down)
    {
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), down ? True : False,
                          CurrentTime);
        Settle();
    }
    // The key events the host's window received since the last call.
    std::vector<HostKey> HostKeys()
    {
        Settle();
        XSync(m_client, False);
        std::vector<HostKey> keys;
        XEvent event;
        while (XCheckWindowEvent(m_client, m_host, KeyPressMask | KeyReleaseMask, &event))
            keys.push_back({event.type, event.xkey.keycode, event.xkey.state});
        return keys;
    }
    unsigned int Code(KeySym key) { return XKeysymToKeycode(m_client, key); }

    std::unique_ptr<CVstEditorBase> editor;
    ::Window m_host = 0;
    int m_runMode = 0;
};

TEST_F(X11HostKeysTest, InThePluginAKeyNoComponentTakesReachesTheHostOnceWithItsModifiers)
{
    for (int runMode : {2, 3})
    {
        SCOPED_TRACE(runMode);
        SetRunMode(runMode);
        Key(XK_Shift_L, true);
        Key(XK_b, true);
        Key(XK_b, false);
        Key(XK_Shift_L, false);
        const std::vector<HostKey> expected = {
            {KeyPress, Code(XK_Shift_L), 0},
            {KeyPress, Code(XK_b), ShiftMask},
            {KeyRelease, Code(XK_b), ShiftMask},
            {KeyRelease, Code(XK_Shift_L), ShiftMask},
        };
        EXPECT_EQ(HostKeys(), expected);
    }
}

TEST_F(X11HostKeysTest, AKeyAComponentTakesStaysWithThePlugin)
{
    SetRunMode(2);
    Key(XK_a, true);
    Key(XK_a, false);
    EXPECT_TRUE(HostKeys().empty());
    // The next key nothing takes goes on.
    Key(XK_Escape, true);
    Key(XK_Escape, false);
    const std::vector<HostKey> expected = {{KeyPress, Code(XK_Escape), 0},
                                           {KeyRelease, Code(XK_Escape), 0}};
    EXPECT_EQ(HostKeys(), expected);
}

TEST_F(X11HostKeysTest, OutsideThePluginNoKeyGoesToTheWindowAbove)
{
    SetRunMode(1);
    Key(XK_b, true);
    Key(XK_b, false);
    EXPECT_TRUE(HostKeys().empty());
}

} // namespace
