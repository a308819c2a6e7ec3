/*
 * Plays the host's part against the plug-in editor: key codes go into CVst2Editor, which turns
 * them into virtual key, character and flags and hands them to the engine's keyboard listeners,
 * where a recorder notes what arrives. Other tests open and close the editor and watch the
 * window's parent, its timers and the engine's pass counter. The fixture keeps the GUI thread in
 * manual mode and resets the window system around each test, so keyboard state and focus come from
 * what the test injects.
 */
#include "ManualEngine.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Vst2Editor.h"
#include "graph/EngineListeners.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "streams/InstVSTEditorOpen.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <thread>

using platform::WindowSystem;
using platform::vst::VstKeyCode;

namespace
{

// Whether some thread holds the GUI lock: in manual mode, only the one that asks can.
bool GuiLockIsHeld()
{
    // The attempt is made from another thread because the asking thread may itself be the holder,
    // and a recursive mutex would let its own thread in again.
    return !OtherThreadTakes(platform::GuiThread::Get().GetGuiMutex());
}

// One listener call as it arrived. KeyRecorder fills it by position, so a change in the order of
// the fields must be made there too.
struct HeardKey
{
    bool up;
    int character;
    uint32_t virtualKey;
    uint32_t repeatCount;
    uint32_t flags;
    // Taken inside the callback, since the lock may be gone once the editor's call returns.
    bool underGuiLock;
};

// Registers itself on construction and notes key downs and key ups in one list, so a test can
// check their order as well as their content.
class KeyRecorder : public IKeyboardListener
{
public:
    explicit KeyRecorder(CSynth* engine) : IKeyboardListener(engine) { Register(); }
    bool OnKeyDown(int character, uint32_t key, uint32_t repeat, uint32_t flags) override
    {
        keys.push_back({false, character, key, repeat, flags, GuiLockIsHeld()});
        return take;
    }
    bool OnKeyUp(int character, uint32_t key, uint32_t repeat, uint32_t flags) override
    {
        keys.push_back({true, character, key, repeat, flags, GuiLockIsHeld()});
        return take;
    }
    std::vector<HeardKey> keys;
    // The answer given to the engine for each key; set to false, it plays a listener that leaves
    // the key to others.
    bool take = true;
};

// The plug-in's run mode for the whole test: the window takes no editor keys.
class PluginRunMode
{
public:
    PluginRunMode() { SetRunMode(2); }
    // The mode is set through a free function and would otherwise carry over into the next test of
    // the process.
    ~PluginRunMode() { SetRunMode(0); }
};

class EditorFrame : public ::testing::Test
{
protected:
    EditorFrame()
    {
        // The members are already built when this body runs, but the window gets its system window
        // only from Create, so the reset has to come first.
        WindowSystem::Get().Reset();
        window.SetEngine(engine.get());
        EXPECT_TRUE(window.Create("Velmorant", 0, 0, 0, 300, 200, 0));
    }
    ~EditorFrame() override
    {
        window.Destroy();
        WindowSystem::Get().Reset();
        // Works off what is still queued for the GUI thread until a pump handles nothing more.
        // This body runs before the members are destroyed, so queued work can still reach the
        // engine and the window.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    // The arguments come in the opposite order to the record's fields: Key(72, 'b') gives
    // character 'b' and key code 72. The modifiers are 0.
    static VstKeyCode Key(uint8_t virt, int32_t character = 0)
    {
        return VstKeyCode{character, virt, 0};
    }

    // The order of these members matters. Run mode and manual GUI thread are in place before the
    // engine is made, and the engine is destroyed after the recorder, window and editor that refer
    // to it.
    PluginRunMode runMode;
    platform::ManualClock clock{0};
    platform::ManualGuiThreadScope scope{clock};
    std::unique_ptr<CSynth> engine = MakeEngine(clock);
    KeyRecorder recorder{engine.get()};
    CSchematicWnd window;
    CVst2Editor editor{nullptr, &window, nullptr};
};

// Several pairs are the ends of runs with a constant distance: 24 and 33 give 96 and 105, 40 and
// 51 give 112 and 123, each 72 higher. Two codes may share a key, as 8 and 16 both give 34. The
// codes 0, 72 and 255 give 0, which means no virtual key.
TEST(EditorKeyTable, HostKeyCodesGiveTheirVirtualKeys)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0, 0},    {1, 8},    {3, 12},   {7, 32},   {8, 34},   {15, 33},  {16, 34},  {17, 41},
        {19, 13},  {23, 47},  {24, 96},  {33, 105}, {34, 106}, {39, 111}, {40, 112}, {51, 123},
        {52, 144}, {53, 145}, {54, 16},  {55, 17},  {56, 18},  {57, 61},  {58, 93},  {59, 179},
        {64, 174}, {65, 124}, {71, 130}, {72, 0},   {255, 0},
    };
    // Printed as int, because a uint8_t would be streamed as a character.
    for (const auto& [vstKey, virtualKey] : cases)
        EXPECT_EQ(VirtualKeyFromVstKey(vstKey), virtualKey) << int(vstKey);
}

TEST_F(EditorFrame, KeysOutsideTheTableAreFoundFromTheirCharacter)
{
    VstKeyCode letter = Key(72, 'b');
    EXPECT_TRUE(editor.onKeyDown(letter));
    // A character that needs Shift is handed on as its own code.
    VstKeyCode shifted = Key(0, '!');
    EXPECT_TRUE(editor.onKeyDown(shifted));
    // This code is in the table and carries no character, so its key 34 comes from the table
    // alone.
    VstKeyCode pageDown = Key(16);
    EXPECT_TRUE(editor.onKeyDown(pageDown));
    // No key types it: the character code, never a negative key.
    VstKeyCode accented = Key(0, 0xE9);
    EXPECT_TRUE(editor.onKeyDown(accented));
    ASSERT_EQ(recorder.keys.size(), 4u);
    EXPECT_EQ(recorder.keys[3].virtualKey, 0xE9u);
    EXPECT_EQ(recorder.keys[0].virtualKey, uint32_t('B'));
    EXPECT_EQ(recorder.keys[0].character, 'b');
    // The flags of a first press are the virtual key alone, here 66 for 'B'; a repeat adds 0x4000.
    EXPECT_EQ(recorder.keys[0].flags, uint32_t('B'));
    EXPECT_EQ(recorder.keys[0].repeatCount, 1u);
    EXPECT_EQ(recorder.keys[1].virtualKey, uint32_t('!'));
    EXPECT_EQ(recorder.keys[2].virtualKey, 34u);
}

TEST_F(EditorFrame, HostKeysTypeWithTheModifiersTheirCallCarries)
{
    using platform::vst::kVstModifierControl;
    using platform::vst::kVstModifierShift;
    struct Case
    {
        int32_t character;
        uint8_t modifier;
        uint32_t virtualKey;
        int typed;
    };
    // With Shift a host may send the plain or the shifted character: '1' and '!' both have to
    // arrive as key '1' typing '!'. Control turns 'a' into the control code 1.
    const Case cases[] = {
        {'a', kVstModifierShift, 'A', 'A'},  {'A', kVstModifierShift, 'A', 'A'},
        {'1', kVstModifierShift, '1', '!'},  {'!', kVstModifierShift, '1', '!'},
        {'/', kVstModifierShift, 0xBF, '?'}, {'a', 0, 'A', 'a'},
        {'a', kVstModifierControl, 'A', 1},  {'1', 0, '1', '1'},
    };
    // Shift held on a window of ours says nothing about the host's keys.
    WindowSystem::Get().InjectKey(platform::kVkShift, true);
    for (const Case& c : cases)
    {
        // Emptied for each case, so that the two entries are this case's key down and key up.
        recorder.keys.clear();
        VstKeyCode key{c.character, 0, c.modifier};
        EXPECT_TRUE(editor.onKeyDown(key));
        EXPECT_TRUE(editor.onKeyUp(key));
        ASSERT_EQ(recorder.keys.size(), 2u) << char(c.character);
        for (const HeardKey& heard : recorder.keys)
        {
            EXPECT_EQ(heard.virtualKey, c.virtualKey) << char(c.character) << int(c.modifier);
            EXPECT_EQ(heard.character, c.typed) << char(c.character) << int(c.modifier);
        }
    }
}

TEST_F(EditorFrame, ShiftTheHostHandsDownAsAKeyShiftsTheKeysAfterIt)
{
    VstKeyCode shift = Key(54);
    // The letter's own modifiers are 0, so the capital can only come from the editor remembering
    // the Shift key it was handed before.
    VstKeyCode letter = Key(0, 'q');
    editor.onKeyDown(shift);
    editor.onKeyDown(letter);
    editor.onKeyUp(shift);
    editor.onKeyDown(letter);
    // Shift down, letter, Shift up, letter: the letters are entries 1 and 3.
    ASSERT_EQ(recorder.keys.size(), 4u);
    EXPECT_EQ(recorder.keys[1].character, 'Q');
    EXPECT_EQ(recorder.keys[3].character, 'q');
}

TEST_F(EditorFrame, KeyDownTwiceWithoutKeyUpSetsTheRepeatFlag)
{
    // The key is held on the keyboard while the host hands it over twice.
    WindowSystem::Get().InjectKey('A', true);
    VstKeyCode key = Key(0, 'a');
    editor.onKeyDown(key);
    editor.onKeyDown(key);
    editor.onKeyUp(key);
    ASSERT_EQ(recorder.keys.size(), 3u);
    EXPECT_EQ(recorder.keys[0].flags, uint32_t('A'));
    // 'A' is 0x41, so the second press carries 0x4041. The key up below still has the bit, as it
    // ends a press that had repeated.
    EXPECT_EQ(recorder.keys[1].flags, uint32_t('A') | 0x4000u);
    EXPECT_TRUE(recorder.keys[2].up);
    EXPECT_EQ(recorder.keys[2].flags, uint32_t('A') | 0x4000u);
}

TEST_F(EditorFrame, HostKeyHeldDownCarriesTheRepeatFlagUntilItsKeyUp)
{
    // The host's keys reach only its own window: our keyboard state never shows them.
    VstKeyCode key = Key(0, 'a');
    VstKeyCode space = Key(7);
    editor.onKeyDown(key);
    editor.onKeyDown(space);
    editor.onKeyDown(key);
    editor.onKeyUp(key);
    editor.onKeyDown(key);
    std::vector<uint32_t> flags;
    for (const HeardKey& heard : recorder.keys)
        flags.push_back(heard.flags);
    // The hold is kept per key: space going down in between does not end that of 'A', whose second
    // press and key up carry 0x4000. After the key up the next press starts fresh with 'A' alone.
    EXPECT_EQ(flags, (std::vector<uint32_t>{'A', 32, 'A' | 0x4000u, 'A' | 0x4000u, 'A'}));
}

TEST_F(EditorFrame, HostKeysAndEditorOpeningReachTheComponentsUnderTheGuiLock)
{
    auto* root = new CInstCustom(1, nullptr, {0, 0}, engine.get());
    auto* editorOpen = new CInstVSTEditorOpen(root, {0, 0});
    root->m_content->AddComponent(editorOpen);
    auto* watcher = new RecordingInst(root, 1, 0, kCtTrigger);
    root->m_content->AddComponent(watcher);
    root->AddLink(editorOpen->GetOutput(0), watcher->GetInput(0));
    std::vector<bool> firedUnderLock;
    watcher->onTrigger = [&](int32_t, int) { firedUnderLock.push_back(GuiLockIsHeld()); };

    // A new engine counts its editor as open, so this close is already a change and fires the
    // first trigger; the open below fires the second.
    editor.close();
    EXPECT_TRUE(editor.open(reinterpret_cast<void*>(0x4242)));
    VstKeyCode key = Key(7);
    editor.onKeyDown(key);
    editor.onKeyUp(key);
    EXPECT_EQ(firedUnderLock, (std::vector<bool>{true, true}));
    ASSERT_EQ(recorder.keys.size(), 2u);
    EXPECT_TRUE(recorder.keys[0].underGuiLock);
    EXPECT_TRUE(recorder.keys[1].underGuiLock);
    // Closed while the components still exist, since the change may trigger the watcher once more.
    editor.close();
    delete root;
}

// With neither key code nor character the editor falls back on the keyboard state. No change there
// means false and no listener call; once 0x70 has gone down, that key is passed on.
TEST_F(EditorFrame, KeyWithoutVirtualKeyTakesTheKeyThatChanged)
{
    VstKeyCode none = Key(0, 0);
    EXPECT_FALSE(editor.onKeyDown(none));
    EXPECT_TRUE(recorder.keys.empty());
    WindowSystem::Get().InjectKey(0x70, true);
    EXPECT_TRUE(editor.onKeyDown(none));
    ASSERT_EQ(recorder.keys.size(), 1u);
    EXPECT_EQ(recorder.keys[0].virtualKey, 0x70u);
}

TEST_F(EditorFrame, AnswerIsWhetherAListenerTookTheKey)
{
    recorder.take = false;
    VstKeyCode key = Key(7);
    EXPECT_FALSE(editor.onKeyDown(key));
    // The listener was asked all the same: false means refused, not undelivered.
    EXPECT_EQ(recorder.keys.size(), 1u);
}

TEST_F(EditorFrame, FocusedWindowThatTookItsOwnKeysGetsKeysDirectly)
{
    window.SetFocus();
    VstKeyCode key = Key(7);
    // Still marked: the host's key goes to the listeners.
    EXPECT_TRUE(editor.onKeyDown(key));
    EXPECT_EQ(recorder.keys.size(), 1u);

    // The window's own key message clears the mark and reaches the listeners itself.
    WindowSystem::Get().InjectKey(platform::kVkSpace, true);
    EXPECT_FALSE(window.m_keyMark);
    EXPECT_EQ(recorder.keys.size(), 2u);
    // The window now hears keys itself, so passing on the host's copy as well would give the
    // listeners the same key twice. The editor refuses it and the count stays at 2.
    EXPECT_FALSE(editor.onKeyDown(key));
    EXPECT_EQ(recorder.keys.size(), 2u);

    // Without the focus the host's keys count again.
    WindowSystem::Get().SetFocus(0);
    EXPECT_TRUE(editor.onKeyDown(key));
    EXPECT_EQ(recorder.keys.size(), 3u);
}

TEST_F(EditorFrame, NoEngineTakesNoKey)
{
    window.SetEngine(nullptr);
    VstKeyCode key = Key(7);
    EXPECT_FALSE(editor.onKeyDown(key));
    // An editor without a window takes no key either, yet it still has to open and close without
    // one.
    CVst2Editor windowless{nullptr, nullptr, nullptr};
    EXPECT_FALSE(windowless.onKeyDown(key));
    EXPECT_TRUE(windowless.open(reinterpret_cast<void*>(0x4242)));
    windowless.close();
}

TEST_F(EditorFrame, OpenAndCloseMoveTheWindowAndTellTheEngineOnce)
{
    const platform::WindowHandle host = 0x4242;
    EXPECT_EQ(window.GetParent(), WindowSystem::GetDesktopWindow());
    EXPECT_FALSE(window.IsVisible());
    // A new engine counts its editor as open; closing is the first change it hears.
    ASSERT_TRUE(engine->m_editorOpen);
    // The second round starts with the editor open, as the first did, and shows that reopening
    // leaves no extra timer or pass behind.
    for (int round = 0; round < 2; ++round)
    {
        // Each change costs exactly one pass: from 10, the close gives 11 and the open 12.
        int32_t passId = engine->m_passId;
        editor.close();
        EXPECT_FALSE(engine->m_editorOpen);
        EXPECT_EQ(engine->m_passId, passId + 1);
        EXPECT_FALSE(window.IsVisible());
        EXPECT_EQ(window.GetParent(), WindowSystem::GetDesktopWindow());
        EXPECT_EQ(window.m_parentHandle, WindowSystem::GetDesktopWindow());
        EXPECT_TRUE(window.m_fullRepaint);
        EXPECT_EQ(window.GetTimerCount(), 2u);

        // Cleared by hand, so that the flag found set after the open was set by the open and not
        // left over from the close.
        window.m_fullRepaint = false;
        EXPECT_TRUE(editor.open(reinterpret_cast<void*>(host)));
        EXPECT_TRUE(editor.isOpen());
        EXPECT_TRUE(engine->m_editorOpen);
        EXPECT_EQ(engine->m_passId, passId + 2);
        EXPECT_TRUE(window.IsVisible());
        EXPECT_EQ(window.GetParent(), host);
        EXPECT_EQ(window.m_parentHandle, host);
        EXPECT_TRUE(window.m_fullRepaint);
        EXPECT_TRUE(window.NeedsPaint());
        EXPECT_TRUE(window.HasTimer(CSchematicWnd::kGuiTimerId));
        EXPECT_EQ(window.GetTimerCount(), 2u);
    }
    editor.close();
    EXPECT_FALSE(editor.isOpen());
    // Counted at the GUI thread as well, where a timer left behind by an earlier open or close
    // would show.
    EXPECT_EQ(platform::GuiThread::Get().GetTimerCount(), 2u);
}

TEST_F(EditorFrame, TimerKeepsServingTheEngineWhileTheEditorIsClosed)
{
    editor.close();
    EXPECT_TRUE(window.IsGuiTimerRunning());
    // Starting a timer that already runs must not add a second one, so the count stays at 2.
    window.StartGuiTimer();
    EXPECT_EQ(platform::GuiThread::Get().GetTimerCount(), 2u);
    window.StopGuiTimer();
    EXPECT_FALSE(window.IsGuiTimerRunning());
}

} // namespace
