/*
 * Checks the font and pen components, and the components that split a font or pen into attributes,
 * by linking sources to their inputs, triggering them and reading the stored result or the
 * outputs. Linking already triggers a component, before the test has set the source's value, so
 * tests set the values and then trigger again. Save and load are checked on both sides of the
 * first version that stored these values: from it on the data is enough, below it the component is
 * marked as old and UpdateOutputs rebuilds it from its inputs. Tables of cases cover the style
 * texts and the pen inputs.
 */
#include "GuiSource.h"
#include "support/ComponentFixture.h"

#include "engine/AudioEngineLock.h"
#include "engine/FileVersion.h"
#include "graph/Link.h"
#include "platform/AudioThread.h"
#include "platform/draw/Font.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/InstFont.h"

#include <atomic>
#include <thread>

namespace font_pen_components_test
{

class FontPenComponents : public ComponentFixture
{
protected:
    // The cast is unchecked: it relies on the factory making a T for T::kTypeId.
    template <typename T> T* Make() { return static_cast<T*>(AddById(schematic, T::kTypeId)); }
    // The link is made while the source's text is still empty, so the given text counts only from
    // the next trigger. The returned source lets a test change the text later.
    GuiSource* Text(CInst* component, int input, const std::string& text)
    {
        GuiSource* source = LinkSource(schematic, component, input, kCtString);
        source->text = text;
        return source;
    }
    GuiSource* Number(CInst* component, int input, float value)
    {
        GuiSource* source = LinkSource(schematic, component, input, kCtFloat);
        source->floatValue = value;
        return source;
    }
    // Joins the first output to the first input with the same disconnect and connect steps as
    // LinkSource.
    void Connect(CInst* from, CInst* to)
    {
        CLink* link = schematic.root->AddLink(from->GetOutput(0), to->GetInput(0));
        link->Disconnect(false);
        link->Connect(true);
    }
};

struct StyleCase
{
    const char* text;
    int32_t style;
};

class FontStyleTexts : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(FontStyleTexts, GiveStyleBits)
{
    EXPECT_EQ(ParseFontStyleText(GetParam().text), GetParam().style) << GetParam().text;
}

// A leading number wins over words, so "2bold" is 2 and not bold's 1, and blanks and a sign before
// it are accepted. A number of zero gives way to the words: "0 underline" is 4. Words add up
// whatever their case, so "Bold Italic" is 1 + 2 = 3, and unknown words give 0.
INSTANTIATE_TEST_SUITE_P(Font, FontStyleTexts,
                         ::testing::Values(StyleCase{"Bold Italic", 3}, StyleCase{"2", 2},
                                           StyleCase{"2bold", 2}, StyleCase{"strikethrough", 8},
                                           StyleCase{"", 0}, StyleCase{"  -4", -4},
                                           StyleCase{"0 underline", 4}, StyleCase{"heavy", 0}));

class FontStyleNames : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(FontStyleNames, GiveStyleTexts)
{
    EXPECT_EQ(FontStyleText(GetParam().style), GetParam().text) << GetParam().style;
}

// Names are written only for combinations of the four bits 1, 2, 4 and 8, so 5 is bold and
// underline. 17 has a bit beyond them and comes out as a number, without "bold".
INSTANTIATE_TEST_SUITE_P(Font, FontStyleNames,
                         ::testing::Values(StyleCase{"", 0}, StyleCase{"bold, underline", 5},
                                           StyleCase{"16", 16}, StyleCase{"17", 17},
                                           StyleCase{"bold, italic, underline, strike", 15}));

TEST_F(FontPenComponents, AFontIsBuiltFromItsInputs)
{
    auto* font = Make<CInstFont>();
    Text(font, 0, "Times New Roman");
    Number(font, 1, 1.25f);
    Text(font, 2, "Italic");
    // Attached after the inputs are linked, so the triggers that linking causes are not among
    // those counted below.
    RecordingInst* watcher = Watch(font);
    font->L2R_TriggerId(1, 0);
    EXPECT_EQ(font->m_font, CFontInfo("Times New Roman", 1.25f, 2));
    EXPECT_EQ(watcher->triggers.size(), 1u);
    // Size 1.25 at zoom 8 is a 10-pixel font.
    platform::Font* made = font->R2L_GetFont(2, 8, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->GetSize(), 10);
}

TEST_F(FontPenComponents, TwoThreadsUseTheFontsTheyWereGivenWhileAnotherTriggerChangesIt)
{
    // The audio thread reads the font through its blocks while another thread (a timer, a
    // script) changes the size and asks for the font too.
    auto* font = Make<CInstFont>();
    Text(font, 0, "Arial");
    GuiSource* size = Number(font, 1, 1);
    font->L2R_TriggerId(1, 0);
    constexpr int kRounds = 300;
    std::atomic<bool> changesDone{false};
    std::atomic<int> wrong{0};
    // At zoom 8 the sizes 1 and 2 make fonts of 8 and 16 pixels. Both are exact as floats, so ==
    // is enough, and any other size means a thread got a font that was never asked for.
    const auto sized = [](const platform::Font* made)
    { return made != nullptr && (made->GetSize() == 8 || made->GetSize() == 16); };
    std::thread audio(
        [&]
        {
            // At least kRounds blocks, and more until the other thread has finished, so reads go
            // on during all the changes.
            for (int32_t block = 1; block <= kRounds || !changesDone; ++block)
            {
                platform::AudioThreadScope scope;
                AudioEngineGuard lock;
                wrong += sized(font->R2L_GetFont(block, 8, 0)) ? 0 : 1;
            }
        });
    int wrongHere = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        size->floatValue = round % 2 == 0 ? 2.0f : 1.0f;
        // Triggers count from 100000 and requests from 200000, so on this thread the two never
        // share a pass id.
        font->L2R_TriggerId(100000 + round, 0);
        wrongHere += sized(font->R2L_GetFont(200000 + round, 8, 0)) ? 0 : 1;
    }
    changesDone = true;
    audio.join();
    // Both counts are read after the join, when the audio thread can no longer add to them.
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongHere, 0);
}

TEST_F(FontPenComponents, FamiliesFallBack)
{
    auto* font = Make<CInstFont>();
    GuiSource* family = Text(font, 0, "No Such Family");
    // The list is split at commas and tried in order: the first name is missing too, so the second
    // is taken.
    GuiSource* fallbacks = Text(font, 3, "Another Missing One, Liberation Serif");
    font->L2R_TriggerId(1, 0);
    EXPECT_EQ(font->m_font.m_familyName, "Liberation Serif");
    fallbacks->text = "Missing, Arial";
    family->text = "Still Missing";
    font->L2R_TriggerId(2, 0);
    EXPECT_EQ(font->m_font.m_familyName, "Arial");
    // With an unknown family and no fallbacks the name still does not become empty.
    fallbacks->text = "";
    family->text = "Gone Too";
    font->L2R_TriggerId(3, 0);
    EXPECT_EQ(font->m_font.m_familyName, "Arial");
}

TEST_F(FontPenComponents, FamiliesAreTakenOnlyAsTheInstalledListSpellsThem)
{
    struct Case
    {
        const char* family;
        const char* fallbacks;
        const char* resolved;
    };
    // Case and blanks must match exactly. In "liberation mono, courier new, Courier New" the first
    // two are passed over for their case and the third is taken. When nothing matches, a new
    // component ends with Arial.
    const Case cases[] = {
        {"Liberation Serif", "", "Liberation Serif"},
        {"liberation serif", "", "Arial"},
        {"LiberationSerif", "", "Arial"},
        // Windows families that the shipped font mapping places on installed ones.
        {"Times New Roman", "", "Times New Roman"},
        {"times new roman", "", "Arial"},
        {"TimesNewRoman", "", "Arial"},
        // Fallbacks are looked up the same way.
        {"Missing", "liberation mono, courier new, Courier New", "Courier New"},
        {"Missing", "LIBERATION MONO, Liberation Mono", "Liberation Mono"},
    };
    for (const Case& c : cases)
    {
        // A new component for each case, because the family a component already holds could affect
        // the result.
        auto* font = Make<CInstFont>();
        Text(font, 0, c.family);
        Text(font, 3, c.fallbacks);
        font->L2R_TriggerId(1, 0);
        EXPECT_EQ(font->m_font.m_familyName, c.resolved) << c.family << " / " << c.fallbacks;
        // The family is stored as resolved.
        auto* loaded = Make<CInstFont>();
        LoadData(loaded, SaveData(font), kFirstStoredFontPenVersion);
        EXPECT_EQ(loaded->m_font.m_familyName, c.resolved) << c.family;
    }
}

TEST_F(FontPenComponents, TheCurrentFamilyIsKeptWithoutLookingItUp)
{
    auto* font = Make<CInstFont>();
    // Set directly, past the lookup. The input then names the same family, so the trigger keeps
    // it, although an unknown name would otherwise be replaced.
    font->m_font.m_familyName = "Not Installed Anywhere";
    Text(font, 0, "Not Installed Anywhere");
    font->L2R_TriggerId(1, 0);
    EXPECT_EQ(font->m_font.m_familyName, "Not Installed Anywhere");
}

TEST_F(FontPenComponents, ANonPositiveSizeIsOne)
{
    auto* font = Make<CInstFont>();
    // A size of zero or less is replaced by 1; it is not refused and its sign is not dropped,
    // which would give 2.
    Number(font, 1, -2);
    font->L2R_TriggerId(1, 0);
    EXPECT_FLOAT_EQ(font->m_font.m_size, 1.0f);
}

TEST_F(FontPenComponents, FontsLoadFromAndBelowTheStoredVersion)
{
    auto* font = Make<CInstFont>();
    Text(font, 0, "Liberation Mono");
    Number(font, 1, 3);
    Text(font, 2, "bold");
    font->L2R_TriggerId(1, 0);
    const std::vector<uint8_t> bytes = SaveData(font);

    // This component has no sources linked, so all it holds after the load comes from the bytes.
    auto* loaded = Make<CInstFont>();
    LoadData(loaded, bytes, kFirstStoredFontPenVersion);
    EXPECT_EQ(loaded->m_font, CFontInfo("Liberation Mono", 3, 1));
    EXPECT_FALSE(loaded->m_oldFormat);

    // An older schematic carries no value: it is rebuilt from the inputs after the load.
    // (Linking triggers the component: the inputs change after that.)
    auto* old = Make<CInstFont>();
    GuiSource* family = Text(old, 0, "");
    GuiSource* style = Text(old, 2, "");
    family->text = "Liberation Serif";
    style->text = "italic";
    // One version below the first that stored a value, with no bytes to read: the load only marks
    // the component as old.
    LoadData(old, {}, kFirstStoredFontPenVersion - 1);
    EXPECT_TRUE(old->m_oldFormat);
    old->UpdateOutputs();
    // Nothing is linked to the size input, so the size is 1; "italic" gives style 2.
    EXPECT_EQ(old->m_font, CFontInfo("Liberation Serif", 1, 2));
}

TEST_F(FontPenComponents, FontAttributesSplitTheFont)
{
    auto* font = Make<CInstFont>();
    Text(font, 0, "Liberation Sans");
    Number(font, 1, 2.5f);
    Text(font, 2, "bold underline");
    font->L2R_TriggerId(1, 0);
    auto* attributes = Make<CInstFontAttributes>();
    Connect(font, attributes);
    // Read lazily before any trigger.
    EXPECT_FLOAT_EQ(attributes->R2L_GetFloat(2, 1), 2.5f);
    // The text is written anew from the style bits: "bold underline" was parsed to 5, which reads
    // back with a comma.
    EXPECT_EQ(attributes->R2L_GetString(2, 2), "bold, underline");
    EXPECT_FALSE(attributes->R2L_GetString(2, 0).empty());
}

TEST_F(FontPenComponents, FontAttributesWithoutAFontAnswerTheDefaults)
{
    auto* attributes = Make<CInstFontAttributes>();
    RecordingInst* watcher = Watch(attributes);
    attributes->L2R_TriggerId(1, 0);
    EXPECT_EQ(attributes->R2L_GetString(1, 0), "Arial");
    EXPECT_FLOAT_EQ(attributes->R2L_GetFloat(1, 1), 1);
    EXPECT_EQ(attributes->R2L_GetString(1, 2), "");
    // One trigger fires all three outputs in order, even with no font linked.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
}

struct PenCase
{
    float width;
    const char* dash;
    float expectedWidth;
    const char* expectedDash;
};

// Adds only the parameter interface to the fixture. TestWithParam would bring in ::testing::Test a
// second time.
class PenInputs : public FontPenComponents, public ::testing::WithParamInterface<PenCase>
{
};

TEST_P(PenInputs, BuildThePen)
{
    auto* pen = Make<CInstPen>();
    // The colour is set after linking, so the pen takes it at the trigger below.
    LinkSource(schematic, pen, 0, kCtColour)->colour = 0xFF336699u;
    Number(pen, 1, GetParam().width);
    Text(pen, 2, GetParam().dash);
    pen->L2R_TriggerId(7, 0);
    auto* attributes = Make<CInstPenAttributes>();
    Connect(pen, attributes);
    attributes->L2R_TriggerId(8, 0);
    // Stops the test here on null, since the next line dereferences the pointer.
    ASSERT_NE(attributes->R2L_GetColor(8, 0), nullptr);
    EXPECT_EQ(attributes->R2L_GetColor(8, 0)->GetValue(), 0xFF336699u);
    EXPECT_FLOAT_EQ(attributes->R2L_GetFloat(8, 1), GetParam().expectedWidth);
    EXPECT_EQ(attributes->R2L_GetString(8, 2), GetParam().expectedDash);
}

// Widths of zero or less become 0.2. Dash names match in any case, so "DashDot" reads back as
// "dashdot"; a number is taken as the style itself, so "4" is "dashdotdot"; an unknown name such
// as "dotted" gives a solid line.
INSTANTIATE_TEST_SUITE_P(Pen, PenInputs,
                         ::testing::Values(PenCase{-3, "", 0.2f, "solid"},
                                           PenCase{0, "dash", 0.2f, "dash"},
                                           PenCase{1.5f, "DashDot", 1.5f, "dashdot"},
                                           PenCase{2, "4", 2, "dashdotdot"},
                                           PenCase{2, "dotted", 2, "solid"}));

TEST_F(FontPenComponents, APenWithoutAColourIsOpaqueBlackAndFiresWithThePassId)
{
    auto* pen = Make<CInstPen>();
    RecordingInst* watcher = Watch(pen);
    // Triggered at the width input with nothing linked anywhere: the pen is still built, and the
    // trigger's pass id is handed on to the watcher.
    pen->L2R_TriggerId(42, 1);
    ASSERT_NE(pen->m_paintTool.Read()->GetPen(), nullptr);
    EXPECT_EQ(pen->m_paintTool.Read()->GetPen()->GetColor().GetValue(), 0xFF000000u);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 42);
}

TEST_F(FontPenComponents, PensLoadFromAndBelowTheStoredVersion)
{
    auto* pen = Make<CInstPen>();
    Number(pen, 1, 3);
    pen->L2R_TriggerId(1, 0);
    const std::vector<uint8_t> bytes = SaveData(pen);
    auto* loaded = Make<CInstPen>();
    LoadData(loaded, bytes, kCurrentFileVersion);
    ASSERT_NE(loaded->m_paintTool.Read()->GetPen(), nullptr);
    EXPECT_FLOAT_EQ(loaded->m_paintTool.Read()->GetPen()->GetWidth(), 3);

    auto* old = Make<CInstPen>();
    // The 4 arrives without a trigger, so the pen can get it only from UpdateOutputs.
    Number(old, 1, 1)->floatValue = 4;
    LoadData(old, {}, kFirstStoredFontPenVersion - 1);
    EXPECT_TRUE(old->m_oldFormat);
    old->UpdateOutputs();
    ASSERT_NE(old->m_paintTool.Read()->GetPen(), nullptr);
    EXPECT_FLOAT_EQ(old->m_paintTool.Read()->GetPen()->GetWidth(), 4);
}

TEST_F(FontPenComponents, PenAttributesWithoutAPenAnswerNothing)
{
    auto* attributes = Make<CInstPenAttributes>();
    attributes->L2R_TriggerId(1, 0);
    // Unlike the font attributes there are no defaults here: the colour is null, and the width is
    // 0, not the 0.2 that a pen has at least.
    EXPECT_EQ(attributes->R2L_GetColor(1, 0), nullptr);
    EXPECT_FLOAT_EQ(attributes->R2L_GetFloat(1, 1), 0);
    EXPECT_EQ(attributes->R2L_GetString(1, 2), "");
}

} // namespace font_pen_components_test
