/*
 * Checks the components that report key presses and releases, and the one that answers whether a
 * key is down. Keys go in through the synth's dispatch calls, whose result says whether a
 * component reported the key; a watcher on the outputs records the triggers. The reporting
 * components keep their settings between keys and reread them on a trigger or an unlink, so a test
 * has to update a component after feeding it and before dispatching. The key state component holds
 * nothing and asks the window system on each read.
 */
#include "FrontPanelBench.h"

#include "platform/ui/WindowMessages.h"
#include "primitives/gui/InstKeys.h"

namespace key_components_test
{

// Works on key components in a bench schematic, with windows and key state under the test's
// control.
class KeyComponents : protected ManualWindowLayer, public FrontPanelBench
{
protected:
    // Without a list, input 1 stays unlinked, which is a different case from a linked empty list.
    CInstKeyBase* MakeKeys(int typeId, bool enabled, std::optional<CInst::IntArray> keys)
    {
        auto* component = static_cast<CInstKeyBase*>(Make(typeId));
        Feed(component, 0, B(enabled));
        if (keys)
            Feed(component, 1, IA(*keys));
        // Makes the component read its inputs now; otherwise the keys dispatched next would meet
        // the settings it was created with.
        component->UpdateOutputs();
        return component;
    }
};

// Both an empty list and no list let every key through; a filled list lets through only its own
// codes. Disabled wins over the list.
TEST_F(KeyComponents, KeyListsChooseTheKeysReported)
{
    struct Case
    {
        const char* name;
        bool enabled;
        std::optional<CInst::IntArray> keys;
        uint32_t key;
        bool reported;
    };
    const Case cases[] = {
        {"empty list, A", true, CInst::IntArray{}, 'A', true},
        {"unlinked list, Z", true, std::nullopt, 'Z', true},
        {"listed A", true, CInst::IntArray{65, 66}, 'A', true},
        {"listed B", true, CInst::IntArray{65, 66}, 'B', true},
        {"not listed C", true, CInst::IntArray{65, 66}, 'C', false},
        {"disabled", false, CInst::IntArray{}, 'A', false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInstKeyBase* down = MakeKeys(CInstKeyDown::kTypeId, c.enabled, c.keys);
        RecordingInst* watcher = Watch(down);
        EXPECT_EQ(schematic.synth.DispatchKeyDown(c.key, 1, 0), c.reported);
        const std::vector<int> expected =
            c.reported ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{};
        // A reported key fires all four outputs in order; a refused one fires none.
        EXPECT_EQ(TriggeredInputs(watcher), expected);
        if (c.reported)
        {
            EXPECT_EQ(down->R2L_GetInt(0, 0), int32_t(c.key));
            // The text output gives the lower-case letter, as Shift is not held, while output 0
            // keeps the upper-case key code.
            EXPECT_EQ(down->R2L_GetString(0, 3), std::string(1, char(c.key + 'a' - 'A')));
        }
        // Components of earlier rows would still hear the next key, and one of them would report
        // the C that this row's list refuses.
        down->Detach();
    }
}

// Each component must stay silent for the other's notification, so both watchers are checked after
// each dispatch.
TEST_F(KeyComponents, KeyDownAndKeyUpHearTheirOwnNotification)
{
    CInstKeyBase* down = MakeKeys(CInstKeyDown::kTypeId, true, std::nullopt);
    CInstKeyBase* up = MakeKeys(CInstKeyUp::kTypeId, true, std::nullopt);
    RecordingInst* downWatcher = Watch(down);
    RecordingInst* upWatcher = Watch(up);
    schematic.synth.DispatchKeyDown('Q', 1, 0);
    EXPECT_EQ(downWatcher->triggers.size(), 4u);
    EXPECT_TRUE(upWatcher->triggers.empty());
    schematic.synth.DispatchKeyUp('Q', 1, 0xC000);
    EXPECT_EQ(downWatcher->triggers.size(), 4u);
    EXPECT_EQ(upWatcher->triggers.size(), 4u);
    // Bit 15 cleared; bit 14 says the key was down before.
    EXPECT_EQ(up->R2L_GetInt(0, 2), 0x4000);
    // All four outputs fire with one pass id.
    EXPECT_EQ(upWatcher->triggers.front().passId, upWatcher->triggers.back().passId);
}

// A key held down is reported again for every repeat, and only bit 14 of output 2 tells a repeat
// from the first press. Output 1 passes on the count given to the dispatch.
TEST_F(KeyComponents, HeldKeysRepeatWithThePreviousStateBit)
{
    CInstKeyBase* down = MakeKeys(CInstKeyDown::kTypeId, true, std::nullopt);
    schematic.synth.DispatchKeyDown('A', 1, 0x001E);
    EXPECT_EQ(down->R2L_GetInt(0, 2) & 0x4000, 0);
    schematic.synth.DispatchKeyDown('A', 1, 0x401E);
    EXPECT_EQ(down->R2L_GetInt(0, 2), 0x401E);
    EXPECT_EQ(down->R2L_GetInt(0, 1), 1);
}

TEST_F(KeyComponents, DetachedComponentsHearNothingUntilAttachedAgain)
{
    CInstKeyBase* down = MakeKeys(CInstKeyDown::kTypeId, true, std::nullopt);
    RecordingInst* watcher = Watch(down);
    down->OnDetach();
    EXPECT_FALSE(schematic.synth.DispatchKeyDown('A', 1, 0));
    // Attaching again restores hearing with the settings kept. Four triggers, not eight, show that
    // the component is registered only once.
    down->OnAttach();
    EXPECT_TRUE(schematic.synth.DispatchKeyDown('A', 1, 0));
    EXPECT_EQ(watcher->triggers.size(), 4u);
}

// A changed source value is not noticed by itself. The trigger on input 0 picks up false, and
// unlinking input 1 rereads the other inputs too, so input 0 turns true again.
TEST_F(KeyComponents, SettingsAreReadAtTriggersAndUnlinks)
{
    auto* down = static_cast<CInstKeyBase*>(Make(CInstKeyDown::kTypeId));
    ValueSource* enabled = Feed(down, 0, B(true));
    enabled->value.b = false;
    down->L2R_TriggerId(down->NewPassId(), 0);
    EXPECT_FALSE(down->m_enabled);
    enabled->value.b = true;
    down->OnInputUnlinked(1);
    EXPECT_TRUE(down->m_enabled);
}

// A text starting with digits is taken as a key code, so "1" is code 1 and not the key labelled 1,
// and "65abc" gives 65. Names ignore case, and a single letter gives its upper-case code.
TEST_F(KeyComponents, KeyNamesAndTheirVirtualKeys)
{
    struct Case
    {
        const char* text;
        int32_t key;
    };
    const Case cases[] = {
        {"17", 17},  {"ctrl", 17}, {"LeftCtrl", 17}, {"Control", 17}, {"shift", 16},
        {"alt", 18}, {"a", 'A'},   {"Q", 'Q'},       {".", 0},        {"0", 0},
        {"", 0},     {"-5", 0},    {"65abc", 65},    {"1", 1},
    };
    // Negative results are folded to 0, so either counts as no key.
    for (const Case& c : cases)
        EXPECT_EQ(std::max(VirtualKeyOfName(c.text), 0), c.key) << '"' << c.text << '"';
}

// No trigger is sent between the reads, and each has a new pass id, so a changed answer can only
// come from asking the key state again.
TEST_F(KeyComponents, IsKeyPressedAsksTheKeyStateAtEveryRead)
{
    CInst* pressed = Make(CInstIsKeyPressed::kTypeId);
    ValueSource* name = Feed(pressed, 0, S("a"));
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    EXPECT_FALSE(pressed->R2L_GetBoolean(pressed->NewPassId(), 0));
    windows.InjectKey('A', true);
    EXPECT_TRUE(pressed->R2L_GetBoolean(pressed->NewPassId(), 0));
    name->value.s = ".";
    // A name without a key answers false even though A is still held.
    EXPECT_FALSE(pressed->R2L_GetBoolean(pressed->NewPassId(), 0));
    windows.InjectKey(platform::kVkControl, true);
    name->value.s = "LeftCtrl";
    EXPECT_TRUE(pressed->R2L_GetBoolean(pressed->NewPassId(), 0));
    windows.InjectKey(platform::kVkControl, false);
    EXPECT_FALSE(pressed->R2L_GetBoolean(pressed->NewPassId(), 0));
    windows.InjectKey('A', false);

    RecordingInst* watcher = Watch(pressed);
    // A trigger on the input is passed on once with its own pass id.
    pressed->L2R_TriggerId(33, 1);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 33);
}

} // namespace key_components_test
