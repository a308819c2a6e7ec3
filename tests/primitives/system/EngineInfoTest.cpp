/*
 * Checks the components that show the engine's sample rate and settings to a schematic and the one
 * that describes a plug-in. Each test adds a component to the fixture's schematic, feeds its
 * inputs through linked sources, and then reads its outputs or counts the triggers that a watcher
 * on it records. The sample rate lives in the schematic's synth, which the components share, so a
 * change made through one is seen by the others. A watcher has to be added before the action it
 * should record.
 */
#include "support/ComponentFixture.h"

#include "engine/Helpers.h"
#include "primitives/system/InstSampleRate.h"
#include "primitives/system/InstVstPluginInfo.h"
#include "primitives/system/InstXSettings.h"

namespace engine_info_test
{

// Every test starts at 44100, a rate the constructor sets before any component exists, so no
// watcher counts that change.
class EngineInfo : public ComponentFixture
{
protected:
    EngineInfo() { schematic.synth.SetSampleRate(44100, false); }
};

// Sample rate ------------------------------------------------------------------------------------

TEST_F(EngineInfo, TheSampleRateComponentFiresOnlyOnAChange)
{
    auto* rate = Add<CInstSampleRate>();
    EXPECT_EQ(rate->R2L_GetFloat(1, 0), 44100);
    RecordingInst* watcher = Watch(rate);
    schematic.synth.SetSampleRate(48000, false);
    EXPECT_EQ(rate->R2L_GetFloat(1, 0), 48000);
    EXPECT_EQ(watcher->triggers.size(), 1u);
    // Passing true as the second argument makes no difference: the rate is already 48000, so the
    // count stays at 1.
    schematic.synth.SetSampleRate(48000, true);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(EngineInfo, ADetachedSampleRateComponentStopsListening)
{
    auto* rate = Add<CInstSampleRate>();
    RecordingInst* watcher = Watch(rate);
    // Detaching ends the listening but leaves the watcher linked, so an empty list means that the
    // component itself stayed silent.
    rate->OnDetach();
    schematic.synth.SetSampleRate(96000, false);
    EXPECT_TRUE(watcher->triggers.empty());
    // Attaching again catches up with the rate set in the meantime, and the watcher sees a single
    // trigger for it.
    rate->OnAttach();
    EXPECT_EQ(rate->R2L_GetFloat(1, 0), 96000);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

// One request: the rate asked for, the rate the synth then has, and whether the component fires
// because the request was clamped.
struct SetRateCase
{
    int32_t asked;
    float expectedRate;
    bool reported;
};

// Requests are held to 1000 to 192000. Both ends are tried: 192001 is cut to 192000 and reported,
// while 1000 is taken as it is and stays silent.
TEST_F(EngineInfo, SetSampleRateClampsAndReportsAClamp)
{
    const SetRateCase cases[] = {
        {250000, 192000, true}, {192001, 192000, true}, {500, 1000, true},
        {96000, 96000, false},  {1000, 1000, false},
    };
    for (const SetRateCase& c : cases)
    {
        SCOPED_TRACE(c.asked);
        // Back to 44100 for each row: the row before may have left the synth at 192000, and then a
        // request for 192001 would bring no change of rate.
        schematic.synth.SetSampleRate(44100, false);
        auto* set = Add<CInstSetSampleRate>();
        Source(set, 0, kCtInt)->intValue = c.asked;
        RecordingInst* watcher = Watch(set);
        set->L2R_TriggerId(33, 1);
        EXPECT_EQ(schematic.synth.GetSampleRate(), c.expectedRate);
        ASSERT_EQ(watcher->triggers.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            // The report carries the pass id of the trigger that caused it.
            EXPECT_EQ(watcher->triggers[0].passId, 33);
        }
    }
}

// Input 1 is the trigger and input 0 only holds the value. The first call asks for the rate
// already in force, the second arrives on the value input; neither may fire the component or the
// rate watcher.
TEST_F(EngineInfo, SetSampleRateDoesNothingAtTheCurrentRateOrOnItsValueInput)
{
    schematic.synth.SetSampleRate(48000, false);
    auto* rate = Add<CInstSampleRate>();
    RecordingInst* rateWatcher = Watch(rate);
    auto* set = Add<CInstSetSampleRate>();
    Source(set, 0, kCtInt)->intValue = 48000;
    RecordingInst* watcher = Watch(set);
    set->L2R_TriggerId(1, 1);
    set->L2R_TriggerId(2, 0);
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_TRUE(rateWatcher->triggers.empty());
}

// Settings ---------------------------------------------------------------------------------------

TEST_F(EngineInfo, TheSettingsComponentAnswersEachOption)
{
    auto* settings = Add<CInstXSettings>();
    ASSERT_EQ(settings->Options().size(), 6u);
    EXPECT_EQ(settings->Options()[2], "ASIO Frames Prefered Size");
    EXPECT_EQ(settings->R2L_GetFloat(1, 0), 0); // no choice
    // Pairs of option index and answer. Option 1 follows the synth's rate, here the fixture's
    // 44100; options 2 to 5 answer 0.
    const std::pair<int32_t, float> cases[] = {{0, 8}, {1, 44100}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    for (auto [option, value] : cases)
    {
        settings->MarkSelected(option);
        EXPECT_EQ(settings->R2L_GetFloat(1, 0), value) << option;
        EXPECT_EQ(settings->R2L_GetInt(1, 0), int32_t(value)) << option;
        EXPECT_EQ(settings->R2L_GetFloat(1, 1), 0) << option;
    }
}

TEST_F(EngineInfo, TheSettingsComponentAnswersZeroWithoutAnEngine)
{
    // Built without a schematic, so option 1 has no synth to ask and answers 0. Option 0 still
    // gives 8, which therefore does not come from the engine.
    CInstXSettings settings(nullptr, {0, 0});
    settings.MarkSelected(1);
    EXPECT_EQ(settings.R2L_GetFloat(1, 0), 0);
    settings.MarkSelected(0);
    EXPECT_EQ(settings.R2L_GetFloat(1, 0), 8);
}

TEST_F(EngineInfo, ChoosingASettingFiresItsOutputAndIsStored)
{
    auto* settings = Add<CInstXSettings>();
    RecordingInst* watcher = Watch(settings);
    settings->ToggleOption(1);
    EXPECT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(settings->GetBodyHeight(), 15);
    const std::vector<uint8_t> stored = SaveData(settings);
    auto* reloaded = Add<CInstXSettings>();
    // Loads the stored bytes into a second component; saving that one must give the same bytes, so
    // nothing is lost on the way.
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->GetSelectedIndex(), 1);
    EXPECT_EQ(SaveData(reloaded), stored);
}

// Plug-in description ----------------------------------------------------------------------------

class PluginInfo : public EngineInfo
{
protected:
    // The base class is complete before this initialiser runs, so Add already has a schematic to
    // put the component in.
    PluginInfo() : info(Add<CInstVstPluginInfo>()) {}
    void Text(int input, const std::string& text)
    {
        Source(info, input, kCtString)->stringValue = text;
    }
    CInstVstPluginInfo* info;
};

// The whole text has to match a category, apart from case and outer blanks: "fx|eq" gives 5, but
// "Fx" alone falls back to 0, as does an empty text.
TEST_F(PluginInfo, CategoriesMatchInAnyCaseOrFallBack)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"fx|eq", 5}, {"  Instrument|Synth  ", 24}, {"Keyboard instrument", 19}, {"", 0},
        {"Fx", 0},    {"Something else", 0},
    };
    for (auto [text, index] : cases)
    {
        // A new component per row, so that no source linked for an earlier row remains on its
        // input.
        CInstVstPluginInfo* component = Add<CInstVstPluginInfo>();
        Source(component, 0, kCtString)->stringValue = text;
        EXPECT_EQ(component->GetCategoryIndex(), index) << text;
    }
}

TEST_F(PluginInfo, AnInstrumentIsNoEffect)
{
    Text(0, "Keyboard INSTRUMENT");
    EXPECT_FALSE(info->IsEffect());
}

TEST_F(PluginInfo, ClassIdentifiersParseWithOrWithoutBraces)
{
    const std::string braced = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
    platform::Guid expected;
    ASSERT_TRUE(StringToGuid(braced, expected));
    // Besides the braced text: lower case without braces, and blanks both outside and inside the
    // braces. substr(1, 36) takes the identifier without its two braces.
    for (const std::string& text : {braced, std::string("  12345678-9abc-def0-1234-56789abcdef0 "),
                                    std::string(" { ") + braced.substr(1, 36) + " } "})
    {
        CInstVstPluginInfo* component = Add<CInstVstPluginInfo>();
        Source(component, 5, kCtString)->stringValue = text;
        EXPECT_EQ(component->GetClassId(), expected) << text;
    }
    Text(5, "not a guid");
    // A text that does not parse gives the all-zero identifier.
    EXPECT_EQ(info->GetClassId(), platform::Guid{});
}

TEST_F(PluginInfo, TheVersionIsEmptyWithoutALink)
{
    EXPECT_EQ(info->GetInput3Text(), "");
    // Linking a source is what turns the empty text into a number, here 1203 as "1203". In the
    // same way the unlinked input 8 reads false below.
    Source(info, 3, kCtInt)->intValue = 1203;
    EXPECT_EQ(info->GetInput3Text(), "1203");
    Text(1, "Vendor");
    EXPECT_EQ(info->GetInput1Text(), "Vendor");
    Source(info, 9, kCtBoolean)->boolValue = true;
    EXPECT_TRUE(info->GetInput9Bool());
    EXPECT_FALSE(info->GetInput8Bool());
}

} // namespace engine_info_test
