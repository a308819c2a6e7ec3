// The value edit: how each value type reads and shows its text, what a String edit answers as
// a constant of the drawing types, MIDI texts, drag steps, the pull and trigger pass-id rules,
// and its stored form.

#include "../flow/MathsBench.h"

#include "TextAnswersAcrossThreads.h"
#include "editor/schematic/MouseEventInfo.h"
#include "engine/MidiMessage.h"
#include "engine/Preferences.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/WindowTypes.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "registry/PrimitiveSymbol.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// One value edit of the given type id with a watcher on its output. The watcher is linked before
// any text is set, so the first SetDisplayText already counts as a trigger.
struct EditBench
{
    explicit EditBench(int typeId)
    {
        edit = static_cast<CInstAllEdit*>(CreateInstById(typeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(edit);
        watcher = schematic.Add(1, 0, kCtString);
        schematic.Link(edit, 0, watcher, 0);
    }

    TestSchematic schematic;
    CInstAllEdit* edit = nullptr;
    RecordingInst* watcher = nullptr;
};

// One row of the text table: the text set, the text shown afterwards and the value read.
struct TextCase
{
    int typeId;
    const char* text;
    // Chooses the longer float form: 1/3 shows as 0.33333334 instead of 0.333333.
    bool exactFloats;
    const char* shown;
    // Converted to the edit's own type before comparing; Boolean rows use nonzero for true and
    // String rows ignore it.
    double value;
};

// Integers from decimal texts and expressions, floats in both display forms, boolean words and
// plain strings.
const TextCase kTextCases[] = {
    {29, "7.9", false, "7", 7},
    {29, "-7.9", false, "-7", -7},
    {29, "2*3", false, "6", 6},
    {29, "", false, "0", 0},
    {29, "not an expression", false, "0", 0},
    {29, "1e12", false, "2147483647", 2147483647},
    {11, "1/3", false, "0.333333", 1.0f / 3},
    {11, "1/3", true, "0.33333334", 1.0f / 3},
    {11, "2^3+0.5", false, "8.5", 8.5},
    {11, "(1", false, "0", 0},
    {406, "True", false, "True", 1},
    {406, "true", false, "False", 0},
    {406, "1", false, "False", 0},
    {88, "  any text, kept ", false, "  any text, kept ", 0},
};

class EditText : public ::testing::TestWithParam<TextCase>
{
protected:
    // The preferences are global, so the flag is cleared after each row or it would change how
    // floats show in later tests.
    ~EditText() override { GetPreferences().m_displayExactFloats = false; }
};

// Int values are cut towards zero, so 7.9 gives 7 and -7.9 gives -7, and stop at the 32-bit limit:
// 1e12 gives 2147483647. A text that is no valid expression, such as "(1", gives 0. For Boolean
// only the exact word "True" among the rows is true; "true" and "1" are not.
TEST_P(EditText, ReadsAndShowsTheValue)
{
    const TextCase& c = GetParam();
    GetPreferences().m_displayExactFloats = c.exactFloats;
    EditBench bench(c.typeId);
    bench.edit->SetDisplayText(c.text);
    EXPECT_EQ(bench.edit->GetDisplayText(), c.shown);
    // Branches on the type the edit reports, not on the id it was created with.
    switch (bench.edit->GetValueType())
    {
    case kCtInt:
        EXPECT_EQ(bench.edit->GetIntValue(), int32_t(c.value));
        break;
    case kCtFloat:
        EXPECT_EQ(bench.edit->GetFloatValue(), float(c.value));
        break;
    case kCtBoolean:
        EXPECT_EQ(bench.edit->GetBoolValue(), c.value != 0);
        break;
    default:
        // A String edit keeps its text unchanged, leading and trailing spaces included.
        EXPECT_EQ(bench.edit->GetStringValue(), c.text);
    }
    // Every change of the text triggers the output once.
    EXPECT_EQ(bench.watcher->triggers.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ValueEdit, EditText, ::testing::ValuesIn(kTextCases));

// Ids 117 to 119 also create String edits but report 88 as their own id, so four ids end up as one
// type.
TEST(ValueEdit, TypeIdsChooseTheValueTypeAndDescriptor)
{
    struct Case
    {
        int typeId;
        int valueType;
        int savedId;
        float bodyWidth;
    } cases[] = {{11, kCtFloat, 11, 10},  {29, kCtInt, 29, 10},     {406, kCtBoolean, 406, 6},
                 {88, kCtString, 88, 10}, {117, kCtString, 88, 10}, {118, kCtString, 88, 10},
                 {119, kCtString, 88, 10}};
    for (const Case& c : cases)
    {
        EditBench bench(c.typeId);
        EXPECT_EQ(bench.edit->GetValueType(), c.valueType) << c.typeId;
        EXPECT_EQ(bench.edit->GetTypeId(), c.savedId) << c.typeId;
        EXPECT_EQ(bench.edit->GetBodyWidth(), c.bodyWidth) << c.typeId;
        // Asserted rather than expected, because the lines below index the first connector.
        ASSERT_EQ(bench.edit->m_inputs.size(), 1u) << c.typeId;
        ASSERT_EQ(bench.edit->m_outputs.size(), 1u) << c.typeId;
        EXPECT_EQ(bench.edit->m_inputs[0]->GetType(), c.valueType);
        EXPECT_EQ(bench.edit->m_outputs[0]->GetType(), c.valueType);
    }
}

// Changing the type rereads the current text under the new type and then shows that value: "12.75"
// becomes the Int 12, and the fraction is gone from the text as well. The input takes the new type
// together with the output.
TEST(ValueEdit, TypeChangeKeepsTheTextWithoutTriggering)
{
    EditBench bench(88);
    bench.edit->SetDisplayText("12.75");
    // Setting the text has triggered once; clearing the list leaves only what the type change
    // itself causes.
    bench.watcher->triggers.clear();
    bench.edit->SetOutputType(0, kCtInt);
    EXPECT_EQ(bench.edit->GetTypeId(), 29);
    EXPECT_EQ(bench.edit->GetIntValue(), 12);
    EXPECT_EQ(bench.edit->GetDisplayText(), "12");
    EXPECT_EQ(bench.edit->GetStringValue(), "12");
    EXPECT_EQ(bench.edit->m_inputs[0]->GetType(), kCtInt);
    EXPECT_TRUE(bench.watcher->triggers.empty());
    std::vector<int> types;
    bench.edit->GetInputTypes(types, 0);
    EXPECT_EQ(types, (std::vector<int>{kCtFloat, kCtInt, kCtString, kCtBoolean}));
    // Emptied first, so the empty result shows that index 1 offers no types at all.
    types.clear();
    bench.edit->GetInputTypes(types, 1);
    EXPECT_TRUE(types.empty());
}

TEST(ValueEdit, TwoThreadsWalkTheAnswersTheyWereGivenWhileTheTextChanges)
{
    EditBench bench(88);
    // The helper changes the text through this callback while the answers are in use, so the bench
    // has to stay alive until it returns.
    text_answers::ExpectWholeAnswersWhileTheTextChanges(*bench.edit, [&](const std::string& text)
                                                        { bench.edit->SetDisplayText(text); });
}

// The same text is read differently depending on which question is asked: four numbers for an
// area, two for a point, and face, size and style for a font.
TEST(ValueEdit, StringEditAnswersAreasPointsAndFonts)
{
    EditBench bench(88);
    // The R2L questions are asked through the base class, as a linked component would ask them.
    CInst* edit = bench.edit;
    bench.edit->SetDisplayText("10, 20");
    platform::RectF* area = edit->R2L_GetArea(100, 0);
    ASSERT_NE(area, nullptr);
    // The text gives only two of the four numbers; width and height fall back to 0.
    EXPECT_EQ(*area, (platform::RectF{10, 20, 0, 0}));
    EXPECT_EQ(edit->R2L_GetPoint(101, 0), (platform::PointF{10, 20}));

    bench.edit->SetDisplayText("Verdana,12,bold italic");
    platform::Font* font = edit->R2L_GetFont(102, 2.0f, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFamily().GetFamilyName(), "Verdana");
    // The second argument scales the size: 12 times 2 gives 24 pixels.
    EXPECT_FLOAT_EQ(font->GetSize(), 24.0f);
    // Style words add up as bits: bold 1 and italic 2 give 3.
    EXPECT_EQ(font->GetStyle(), 3);
    EXPECT_EQ(font->GetUnit(), platform::Unit::Pixel);

    // Missing parts have defaults: no text gives Arial, and a missing size gives 1. The style may
    // be words or a number: underline 4 and strike 8 give 12, while 5 stands for bold and
    // underline.
    struct FontCase
    {
        const char* text;
        const char* face;
        float size;
        int style;
    } fonts[] = {{"", "Arial", 1, 0},
                 {"Verdana", "Verdana", 1, 0},
                 {"Courier New, 9, 5", "Courier New", 9, 5},
                 {"Arial,10,underline strike", "Arial", 10, 12}};
    for (const FontCase& c : fonts)
    {
        bench.edit->SetDisplayText(c.text);
        // The pass id is 103 in every round, so the answer has to follow the text and not be kept
        // for the pass.
        font = edit->R2L_GetFont(103, 1.0f, 0);
        EXPECT_EQ(font->GetFamily().GetFamilyName(), c.face) << c.text;
        EXPECT_FLOAT_EQ(font->GetSize(), c.size) << c.text;
        EXPECT_EQ(font->GetStyle(), c.style) << c.text;
    }
}

// The text holds flags, alignment and line alignment, in that order. Flags may be several words in
// one field, as "nowrap vert" gives 4096 + 2 = 4098, or a plain number. Alignments are 0 near, 1
// centre and 2 far, where right, bottom and down all mean far.
TEST(ValueEdit, StringEditAnswersStringFormatsAndColours)
{
    struct Case
    {
        const char* text;
        int32_t flags;
        int alignment;
        int lineAlignment;
    } cases[] = {{"", 0, 0, 0},
                 {"nowrap vert, center, bottom", 4098, 1, 2},
                 {"RightToLeft, far, down", 1, 2, 2},
                 {"4096, 2, 1", 4096, 2, 1},
                 {"0, right, centre", 0, 2, 1}};
    EditBench bench(88);
    CInst* edit = bench.edit;
    for (const Case& c : cases)
    {
        bench.edit->SetDisplayText(c.text);
        platform::StringFormat* format = edit->R2L_GetStringFormat(200, 0);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->GetFormatFlags(), c.flags) << c.text;
        EXPECT_EQ(int(format->GetAlignment()), c.alignment) << c.text;
        EXPECT_EQ(int(format->GetLineAlignment()), c.lineAlignment) << c.text;
    }
    bench.edit->SetDisplayText("#FF0000");
    platform::Color* colour = edit->R2L_GetColor(201, 0);
    ASSERT_NE(colour, nullptr);
    // Six hex digits carry no alpha, so the colour comes out fully opaque.
    EXPECT_EQ(colour->GetValue(), 0xFFFF0000u);
    EXPECT_NE(edit->R2L_GetPaintTool(202, 0), nullptr);
}

// An edit without text answers null and not an empty array, so callers have to test the pointer.
TEST(ValueEdit, StringEditCachesArraysUntilTheTextChanges)
{
    EditBench bench(88);
    CInst* edit = bench.edit;
    EXPECT_EQ(edit->R2L_GetFloatArray(1, 0), nullptr);
    EXPECT_EQ(edit->R2L_GetPointArray(1, 0), nullptr);
    bench.edit->SetDisplayText("1.5, 2, x");
    CInst::FloatArray* floats = edit->R2L_GetFloatArray(2, 0);
    ASSERT_NE(floats, nullptr);
    // An element that is no number reads as 0 and keeps its place, so positions in the array still
    // match the text.
    EXPECT_EQ(*floats, (CInst::FloatArray{1.5f, 2, 0}));
    // The same pointer for a new pass id: the array is kept as long as the text stays.
    EXPECT_EQ(edit->R2L_GetFloatArray(3, 0), floats);
    // Ints are cut from the same elements, 1.5 to 1, while the string array keeps each element as
    // text without the spaces around it.
    EXPECT_EQ(*edit->R2L_GetIntArray(3, 0), (CInst::IntArray{1, 2, 0}));
    EXPECT_EQ(*edit->R2L_GetStringArray(3, 0), (CInst::StringArray{"1.5", "2", "x"}));
    // Semicolons separate points and commas separate numbers.
    bench.edit->SetDisplayText("1,2;3,4");
    EXPECT_EQ(*edit->R2L_GetPointArray(4, 0), (CInst::PointArray{{1, 2}, {3, 4}}));
    // Read as floats the text is split at commas only, into "1", "2;3" and "4"; the middle element
    // is read up to the semicolon and gives 2.
    EXPECT_EQ(*edit->R2L_GetFloatArray(4, 0), (CInst::FloatArray{1, 2, 4}));
    bench.edit->SetDisplayText("");
    // The arrays kept for the former text must be dropped here, or the old numbers would still be
    // answered.
    EXPECT_EQ(edit->R2L_GetFloatArray(5, 0), nullptr);
}

TEST(ValueEdit, StringEditReadsFloatArraysWithThePointWhateverTheProcessLocale)
{
    EditBench bench(88);
    bench.edit->SetDisplayText("1.5, -0.25");
    // Copied inside the scope and compared after it, so the comma locale covers the request for
    // the array but not the comparison.
    CInst::FloatArray values;
    {
        ScopedCommaLocale comma;
        // Without this check a machine lacking such a locale would pass while testing nothing.
        ASSERT_TRUE(ScopedCommaLocale::Active());
        values = *bench.edit->R2L_GetFloatArray(2, 0);
    }
    EXPECT_EQ(values, (CInst::FloatArray{1.5f, -0.25f}));
}

// After a round trip through another value type, the arrays are read from the text shown.
TEST(ValueEdit, ArraysFollowTheTextAfterATypeRoundTrip)
{
    EditBench bench(88);
    bench.edit->SetDisplayText("1, 2, 3");
    // Fills the array cache before the type changes; a cache surviving the round trip would still
    // hold these three numbers.
    EXPECT_EQ(*bench.edit->R2L_GetFloatArray(1, 0), (CInst::FloatArray{1, 2, 3}));
    // As a Float the edit replaces the text by its own form of the value, so the text that comes
    // back as a String need not be the original list.
    bench.edit->SetOutputType(0, kCtFloat);
    bench.edit->SetOutputType(0, kCtString);
    CInst::FloatArray* floats = bench.edit->R2L_GetFloatArray(2, 0);
    // A fresh edit showing the same text answers what this one must.
    EditBench fresh(88);
    fresh.edit->SetDisplayText(bench.edit->GetDisplayText());
    CInst::FloatArray* expected = fresh.edit->R2L_GetFloatArray(2, 0);
    // Both must be null or both must not be; only then are the contents compared, which avoids
    // dereferencing null.
    ASSERT_EQ(floats == nullptr, expected == nullptr) << bench.edit->GetDisplayText();
    if (floats != nullptr)
    {
        EXPECT_EQ(*floats, *expected) << bench.edit->GetDisplayText();
    }
}

// The channel is the low four bits of the status plus one, so 0x93 shows as channel 4. A pitch
// bend shows just its second data byte, 0x40 as 64. Kinds without a text form, here 0xA0 and 0xF8,
// leave the edit alone.
TEST(ValueEdit, StringEditShowsMidiMessages)
{
    struct Case
    {
        int status;
        int data1;
        int data2;
        const char* text;
    } cases[] = {{0x80, 60, 0, "NOTEOFF note=60 vel=0 ch=1"},
                 {0x93, 64, 100, "NOTEON note=64 vel=100 ch=4"},
                 {0xB0, 7, 127, "CC data1=7 data2=127 ch=1"},
                 {0xCF, 5, 0, "PROGCHG data1=5 data2=0 ch=16"},
                 {0xD1, 33, 0, "ATOUCH data1=33 data2=0 ch=2"},
                 {0xE0, 0x00, 0x40, "PBEND bend=64 ch=1"},
                 {0xA0, 60, 10, "before"},
                 {0xF8, 0, 0, "before"}};
    for (const Case& c : cases)
    {
        EditBench bench(88);
        // Known text to start from, so a message that is ignored shows as "before".
        bench.edit->SetDisplayText("before");
        bench.edit->L2R_MidiEvent(1, CMidiMessage::FromShortMessage(c.status, c.data1, c.data2), 0);
        EXPECT_EQ(bench.edit->GetDisplayText(), c.text);
        EXPECT_EQ(bench.edit->GetStringValue(), c.text);
    }
    // MIDI reaches the text of String edits only; an Int edit keeps its value.
    EditBench ints(29);
    ints.edit->SetDisplayText("5");
    ints.edit->L2R_MidiEvent(1, CMidiMessage::FromShortMessage(0x90, 1, 2), 0);
    EXPECT_EQ(ints.edit->GetDisplayText(), "5");
}

// Pulls re-read the input only inside a trigger propagation, once per pass id, and never with
// the pass id of the trigger the edit took.
TEST(ValueEdit, PullsReadTheInputOnlyInsideATrigger)
{
    EditBench bench(29);
    RecordingInst* source = bench.schematic.Add(0, 1, kCtInt);
    bench.schematic.Link(source, 0, bench.edit, 0);
    source->intValue = 42;
    CInst* edit = bench.edit;
    // No trigger is running, so the stored 0 is answered although the source already holds 42.
    EXPECT_EQ(edit->R2L_GetInt(10, 0), 0);
    // Set by hand to stand for a running propagation; it is put back to 0 at the end.
    bench.schematic.synth.m_triggerNesting = 1;
    EXPECT_EQ(edit->R2L_GetInt(10, 0), 0) << "the same pull pass id answers the stored value";
    EXPECT_EQ(edit->R2L_GetInt(11, 0), 42);
    EXPECT_EQ(bench.edit->GetDisplayText(), "42");
    // The trigger rereads the input, still 42, and remembers 12 as its own pass id. The source
    // changes to 7 only afterwards, which is how the next two reads can tell a stored value from a
    // fresh one.
    edit->L2R_TriggerId(12, 0);
    source->intValue = 7;
    EXPECT_EQ(edit->R2L_GetInt(12, 0), 42) << "the trigger's own pass id";
    EXPECT_EQ(edit->R2L_GetInt(13, 0), 7);
    bench.schematic.synth.m_triggerNesting = 0;
}

// A trigger reads the input even though the nesting count was not raised, unlike a pull.
TEST(ValueEdit, TriggerReadsTheInputAndPassesTheSamePassIdOn)
{
    EditBench bench(11);
    RecordingInst* source = bench.schematic.Add(0, 1, kCtFloat);
    bench.schematic.Link(source, 0, bench.edit, 0);
    source->floatValue = 2.5f;
    bench.edit->L2R_TriggerId(77, 0);
    EXPECT_EQ(bench.edit->GetFloatValue(), 2.5f);
    EXPECT_EQ(bench.edit->GetDisplayText(), "2.5");
    ASSERT_EQ(bench.watcher->triggers.size(), 1u);
    // The id is handed on unchanged, so components further on can tell that both triggers belong
    // to one pass.
    EXPECT_EQ(bench.watcher->triggers[0].passId, 77);
}

// The move between the two presses must neither invert the value nor trigger, which leaves two
// triggers in all.
TEST(ValueEdit, BooleanClickInvertsAndTriggers)
{
    EditBench bench(406);
    CMouseEventInfo press(kMouseLeftDown, {2, 1}, 8);
    bench.edit->OnMouse(press);
    EXPECT_TRUE(bench.edit->GetBoolValue());
    EXPECT_EQ(bench.edit->GetDisplayText(), "True");
    CMouseEventInfo move(kMouseMove, {2, 1}, 8);
    bench.edit->OnMouse(move);
    bench.edit->OnMouse(press);
    EXPECT_EQ(bench.edit->GetDisplayText(), "False");
    EXPECT_EQ(bench.watcher->triggers.size(), 2u);
}

// One drag from the value edit's handle: the type, whether Control is held, the start value, the
// offset of the release and the value expected.
struct DragCase
{
    int typeId;
    bool control;
    float start;
    // The end point's offset in scaled units (the zoom is 8, so grid units are these).
    float dx;
    // Negative is upwards, which raises the value.
    float dy;
    double value;
};

// For Int, an offset of 0 steps by 1 and 8 to the right by 100, so 2 up adds 200 with or without
// Control. Going down, 1 unit changes nothing and 3 units take off 2. A Float without Control
// steps by the offset itself: 2 right and 3 up adds 6, and an offset of 0 adds nothing. With
// Control it steps by 1 at offset 0, by 10 at 4 right and by 0.1 at 4 left.
const DragCase kDragCases[] = {
    {29, false, 10, 0, -3, 13}, {29, false, 10, 0, 3, 8},   {29, false, 10, 8, -2, 210},
    {29, false, 10, 0, 1, 10},  {29, true, 10, 8, -2, 210}, {29, true, 10, -8, -2, 12},
    {11, false, 1, 2, -3, 7},   {11, false, 1, 0, -3, 1},   {11, false, 1, -10, -2, 1.2},
    {11, true, 1, 0, -3, 4},    {11, true, 1, 4, -2, 21},   {11, true, 1, -4, -2, 1.2},
};

class EditDrag : public ::testing::TestWithParam<DragCase>
{
protected:
    // Releases the injected Control key, which would otherwise stay down for later tests.
    ~EditDrag() override { platform::WindowSystem::Get().Reset(); }
};

TEST_P(EditDrag, StepsByTheHorizontalOffset)
{
    const DragCase& c = GetParam();
    EditBench bench(c.typeId);
    bench.schematic.root->m_zoom = 8;
    // Gives "10.000000" for 10, which an Int edit reads as 10.
    bench.edit->SetDisplayText(std::to_string(c.start));
    // Clears any key state left from before, so Control is down only in the rows that ask for it.
    platform::WindowSystem::Get().Reset();
    if (c.control)
        platform::WindowSystem::Get().InjectKey(platform::kVkControl, true);
    const platform::RectF drag = bench.edit->GetDragAreaRect();
    ASSERT_GT(drag.Width, 0) << "the descriptor has a drag area";
    // Half a unit inside the corner, so the press does not depend on how the edge of the area is
    // treated.
    const platform::PointF start{drag.X + 0.5f, drag.Y + 0.5f};
    CMouseEventInfo press(kMouseLeftDown, start, 8);
    bench.edit->OnMouse(press);
    ASSERT_TRUE(bench.edit->IsDragging());
    // No move is sent in between, so the release alone has to apply the full offset.
    CMouseEventInfo release(kMouseCaptureEnded, {start.X + c.dx, start.Y + c.dy}, 8);
    bench.edit->OnMouse(release);
    EXPECT_FALSE(bench.edit->IsDragging());
    // Ints are compared exactly; float steps such as 0.1 have no exact binary form and need a
    // tolerance.
    if (c.typeId == 29)
        EXPECT_EQ(bench.edit->GetIntValue(), int32_t(c.value));
    else
        EXPECT_NEAR(bench.edit->GetFloatValue(), c.value, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(ValueEdit, EditDrag, ::testing::ValuesIn(kDragCases));

// Bytes spelled out with the archive's own operators.
template <typename... V> std::vector<uint8_t> Bytes(V... values)
{
    // The fold writes the values from left to right, and the type of each argument decides how
    // many bytes it takes. The casts at the callers are therefore part of the record layout.
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    (archive << ... << values);
    return file.Detach();
}

// A record is the body width as a float, two single bytes, then the value in the edit's own type:
// float, 32-bit integer, one byte for Boolean, or a string. The Int row sets the first of the two
// bytes to 1, so a loader that dropped it would fail the comparison.
TEST(ValueEdit, RecordsLoadAndSaveBackByteForByte)
{
    struct Case
    {
        int typeId;
        std::vector<uint8_t> bytes;
        const char* shown;
        float bodyWidth;
    } cases[] = {
        {11, Bytes(10.0f, uint8_t(0), uint8_t(0), 0.25f), "0.25", 10},
        {29, Bytes(16.0f, uint8_t(1), uint8_t(0), int32_t(-12)), "-12", 16},
        {406, Bytes(6.0f, uint8_t(0), uint8_t(0), uint8_t(1)), "True", 6},
        {88, Bytes(10.0f, uint8_t(0), uint8_t(0), std::string("10, 20, 30")), "10, 20, 30", 10},
    };
    // Both versions use the same layout, so one set of bytes serves for loading and saving.
    for (int version : {140, 170})
        for (const Case& c : cases)
        {
            EditBench bench(c.typeId);
            {
                platform::MemFile file(c.bytes);
                platform::Archive archive(file, platform::Archive::kLoad);
                bench.edit->Load(archive, version);
            }
            EXPECT_EQ(bench.edit->GetDisplayText(), c.shown);
            EXPECT_EQ(bench.edit->GetBodyWidth(), c.bodyWidth);
            // Loading also has to move the output to the new right edge, the body width plus 2: 18
            // for the Int row's width of 16.
            EXPECT_EQ(bench.edit->m_outputs[0]->m_xOffset, int16_t(c.bodyWidth + 2));
            EXPECT_EQ(SaveOwnData(bench.edit), c.bytes) << c.typeId << " at " << version;
        }
}

// The body is the requested width cut to whole units less 4, and never below 1. So 20.4 gives 16,
// asking for 20 afterwards changes nothing and returns false, and 2 would give -2 but ends at 1.
TEST(ValueEdit, ResizeKeepsTheBoxAtLeastOneUnit)
{
    EditBench bench(88);
    EXPECT_TRUE(bench.edit->Resize({20.4f, 4}));
    EXPECT_EQ(bench.edit->GetBodyWidth(), 16);
    EXPECT_FALSE(bench.edit->Resize({20, 4}));
    bench.edit->Resize({2, 4});
    EXPECT_EQ(bench.edit->GetBodyWidth(), 1);
    // The argument widens the rectangle, which therefore starts at -2, -2.
    EXPECT_EQ(bench.edit->GetRect(2), (platform::RectF{-2, -2, 10, 8}));
}

// A state is a snapshot: setting "9" afterwards does not reach it, and SetData brings back both
// text and value. GetData and Clone hand ownership to the caller, hence the unique pointers.
TEST(ValueEdit, StateDataCarriesTheDisplayText)
{
    EditBench bench(29);
    bench.edit->SetDisplayText("4");
    std::unique_ptr<CStateData> state(bench.edit->GetData());
    bench.edit->SetDisplayText("9");
    bench.edit->SetData(state.get());
    EXPECT_EQ(bench.edit->GetIntValue(), 4);
    std::unique_ptr<CStateData> copy(state->Clone());
    EXPECT_EQ(static_cast<CEditStateData*>(copy.get())->m_text, "4");
}

} // namespace
