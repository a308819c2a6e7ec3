// The string format components: texts become format numbers and formats become words, the
// format component builds, saves and loads its format, and the attributes component describes
// what reaches it.

#include "platform/draw/StringFormat.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstStringFormat.h"

#include <gtest/gtest.h>

namespace
{

// One text goes through all three readers, so a row also shows which words a reader ignores:
// "nowrap" sets a flag but leaves both alignments at 0.
struct TextCase
{
    const char* text;
    int32_t flags;
    int32_t alignment;
    int32_t lineAlignment;
};

TEST(StringFormatTexts, BecomeFormatNumbers)
{
    // A text that begins with digits is taken as that number by all three readers, so "5abc" is 5
    // each time. Otherwise words are looked for within the text, whatever their case, and flags
    // add up: "vertical nowrap" is 2 + 4096 = 4098. "RightToLeft" aligns to 2 because "right"
    // counts before the "left" it also contains.
    const TextCase cases[] = {
        {"", 0, 0, 0},
        {"4096", 4096, 4096, 4096},
        {"5abc", 5, 5, 5},
        {"righttoleft, vertical", 3, 2, 0},
        {"right to left, vertical", 2, 2, 0}, // the word is RIGHTTO, without blanks
        {"RightToLeft", 1, 2, 0},
        {"nowrap", 4096, 0, 0},
        {"vertical nowrap", 4098, 0, 0},
        {"centre", 0, 1, 1},
        {"Center", 0, 1, 1},
        {"far", 0, 2, 2},
        {"left", 0, 0, 0},
        {"bottom", 0, 0, 2},
        {"down", 0, 0, 2},
        {"top", 0, 0, 0},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringFormatFlagsFromText(c.text), c.flags);
        EXPECT_EQ(AlignmentFromText(c.text), c.alignment);
        EXPECT_EQ(LineAlignmentFromText(c.text), c.lineAlignment);
    }
}

TEST(StringFormatTexts, FormatsBecomeWords)
{
    // Words are used only if they cover the whole value. 0x1021 is 4096 + 32 + 1, and as 32 has no
    // word the number is written in decimal, although the other two bits have one.
    const std::pair<int32_t, const char*> flags[] = {
        {0, ""},
        {1, "righttoleft"},
        {3, "righttoleft, vertical"},
        {4096, "nowrap"},
        {4099, "righttoleft, vertical, nowrap"},
        {0x20, "32"},
        {0x1021, "4129"},
    };
    for (auto [value, text] : flags)
        EXPECT_EQ(StringFormatFlagsText(value), text) << value;
    EXPECT_EQ(AlignmentText(0), "left");
    EXPECT_EQ(AlignmentText(1), "center");
    EXPECT_EQ(AlignmentText(2), "right");
    // A number outside 0 to 2 reads like 0, here and for the line alignment below.
    EXPECT_EQ(AlignmentText(7), "left");
    EXPECT_EQ(LineAlignmentText(0), "top");
    EXPECT_EQ(LineAlignmentText(1), "center");
    EXPECT_EQ(LineAlignmentText(2), "bottom");
    EXPECT_EQ(LineAlignmentText(-1), "top");
}

// A format component with its three text inputs answered by sources, and an attributes
// component behind it.
struct FormatBench
{
    FormatBench()
    {
        format = AddComponent<CInstStringFormat>(schematic);
        attributes = AddComponent<CInstStringFormatAttributes>(schematic);
        for (int index = 0; index < 3; ++index)
        {
            // A recording component with no input and one text output; its stringValue is what the
            // format component reads.
            texts[index] = schematic.Add(0, 1, kCtString);
            schematic.Link(texts[index], 0, format, index);
        }
        schematic.Link(format, 0, attributes, 0);
        for (int index = 0; index < 3; ++index)
        {
            sinks[index] = schematic.Add(1, 0, kCtString);
            schematic.Link(attributes, index, sinks[index], 0);
        }
    }

    // Only changes what the sources will answer. The format stays as it was until a trigger
    // reaches the format component.
    void SetTexts(const char* flags, const char* alignment, const char* lineAlignment)
    {
        texts[0]->stringValue = flags;
        texts[1]->stringValue = alignment;
        texts[2]->stringValue = lineAlignment;
    }

    // Asks for the flags, the alignment and the line alignment, in the order of the outputs.
    // Callers give a new pass id each time, so an answer kept for an earlier pass cannot stand in
    // for a new one.
    std::vector<std::string> Words(int32_t passId)
    {
        return {attributes->R2L_GetString(passId, 0), attributes->R2L_GetString(passId, 1),
                attributes->R2L_GetString(passId, 2)};
    }

    // The components are added to this schematic, and the bench deletes none of the pointers
    // below.
    TestSchematic schematic;
    CInstStringFormat* format = nullptr;
    CInstStringFormatAttributes* attributes = nullptr;
    RecordingInst* texts[3] = {};
    RecordingInst* sinks[3] = {};
};

TEST(StringFormatComponent, BuildsItsFormatOnATriggerAndPassesItOn)
{
    FormatBench bench;
    EXPECT_EQ(bench.format->R2L_GetStringFormat(1, 0), nullptr) << "no format before a build";
    bench.SetTexts("vertical", "center", "bottom");
    // A trigger on the last input alone builds the format from all three texts.
    bench.format->L2R_TriggerId(20, 2);
    platform::StringFormat* built = bench.format->R2L_GetStringFormat(20, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetFormatFlags(), 2);
    EXPECT_EQ(built->GetAlignment(), platform::StringAlignment::Center);
    EXPECT_EQ(built->GetLineAlignment(), platform::StringAlignment::Far);
    // The trigger runs on through the attributes component, so each of its outputs fires once,
    // still under pass 20.
    for (RecordingInst* sink : bench.sinks)
    {
        ASSERT_EQ(sink->triggers.size(), 1u);
        EXPECT_EQ(sink->triggers[0].passId, 20);
    }
    EXPECT_EQ(bench.Words(21), (std::vector<std::string>{"vertical", "center", "bottom"}));

    // A change upstream without a trigger is not seen by the attributes component.
    bench.SetTexts("32", "far", "");
    EXPECT_EQ(bench.Words(22), (std::vector<std::string>{"vertical", "center", "bottom"}));
}

TEST(StringFormatAttributes, DescribeNoFormatAsLeftAndTop)
{
    TestSchematic schematic;
    auto* attributes = AddComponent<CInstStringFormatAttributes>(schematic);
    EXPECT_EQ(attributes->R2L_GetString(1, 0), "");
    EXPECT_EQ(attributes->R2L_GetString(1, 1), "left");
    EXPECT_EQ(attributes->R2L_GetString(1, 2), "top");
    // There are only three outputs, and an index past them answers an empty text.
    EXPECT_EQ(attributes->R2L_GetString(1, 3), "");
}

TEST(StringFormatAttributes, DescribeUnknownFlagsInDecimal)
{
    FormatBench bench;
    // Alignments given as digits come back as words, while the flag 32 has no word and stays a
    // number.
    bench.SetTexts("32", "2", "1");
    bench.format->L2R_TriggerId(5, 0);
    EXPECT_EQ(bench.Words(6), (std::vector<std::string>{"32", "right", "center"}));
}

TEST(StringFormatComponent, SavesAndLoadsItsNumbers)
{
    FormatBench bench;
    // Two leading bytes come first, then the flags, the alignment and the line alignment as 32-bit
    // numbers with the low byte first. The 0x00, 0x10 expected further down is therefore 4096.
    EXPECT_EQ(SaveOwnData(bench.format),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "three zeros without a format";
    bench.SetTexts("nowrap", "right", "center");
    bench.format->L2R_TriggerId(3, 0);
    std::vector<uint8_t> bytes = SaveOwnData(bench.format);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0x00, 0x10, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));

    // This component has no linked inputs and gets no trigger, so its format can come only from
    // the stream.
    auto* loaded = AddComponent<CInstStringFormat>(bench.schematic);
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    loaded->Load(archive, 170);
    platform::StringFormat* format = loaded->R2L_GetStringFormat(1, 0);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetFormatFlags(), 4096);
    EXPECT_EQ(format->GetAlignment(), platform::StringAlignment::Far);
    EXPECT_EQ(format->GetLineAlignment(), platform::StringAlignment::Center);
    EXPECT_FALSE(loaded->m_computeAfterLoad);
}

TEST(StringFormatComponent, AVersion158StreamComputesItsFormatAfterLoading)
{
    FormatBench bench;
    bench.SetTexts("RightToLeft", "centre", "down");
    // Set around Load alone, as it is while a schematic is being read, and cleared before the
    // updates that follow loading.
    bench.schematic.synth.m_loading = true;
    platform::MemFile file;
    // The file is empty, which fits a version 158 stream: the component has no numbers to read and
    // marks itself to compute them later.
    platform::Archive archive(file, platform::Archive::kLoad);
    bench.format->Load(archive, 158); // reads nothing
    bench.schematic.synth.m_loading = false;
    EXPECT_TRUE(bench.format->m_computeAfterLoad);
    EXPECT_EQ(bench.format->R2L_GetStringFormat(1, 0), nullptr);

    // The sources are already linked, so the postponed build can read its texts now; before this
    // call the format is null.
    bench.schematic.synth.RunAfterLoadUpdates();
    platform::StringFormat* format = bench.format->R2L_GetStringFormat(1, 0);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetFormatFlags(), 1);
    EXPECT_EQ(format->GetAlignment(), platform::StringAlignment::Center);
    EXPECT_EQ(format->GetLineAlignment(), platform::StringAlignment::Far);
}

TEST(StringFormatComponent, HostsItsControlModuleFromTheResource)
{
    FormatBench bench;
    bench.format->CreatePropertyControl(); // no host yet: nothing
    // The item is the host the control needs, so the same call that did nothing above now creates
    // the module.
    CEmbeddedModule* item = bench.format->CreatePropertyItem();
    bench.format->CreatePropertyControl();
    CInstCustom* control = item->GetModule();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "stringformatcontrol");
    // A second call must not replace the module, or pointers to the first one, such as control,
    // would be left behind.
    bench.format->CreatePropertyControl();
    EXPECT_EQ(item->GetModule(), control) << "a hosted control stays";
}

TEST(StringFormatComponent, AControlThatAnswersNoFormatLeavesTheComponentsOwn)
{
    FormatBench bench;
    CEmbeddedModule* item = bench.format->CreatePropertyItem();
    // A bare module put in by hand takes the place of the control from the resource, and
    // CreatePropertyControl leaves it there.
    item->SetModule(new CInstCustom(1, nullptr, {0, 0}, &bench.schematic.synth));
    bench.format->CreatePropertyControl();

    // The component keeps its own format and still triggers.
    bench.SetTexts("2", "", "");
    bench.format->L2R_TriggerId(8, 0);
    // The control reports a change in pass 9 but offers no format, so the one built in pass 8 from
    // "2" must survive.
    bench.format->OnPropertyValue(9, 0);
    ASSERT_NE(bench.format->R2L_GetStringFormat(9, 0), nullptr);
    EXPECT_EQ(bench.format->R2L_GetStringFormat(9, 0)->GetFormatFlags(), 2);
    // The last trigger is checked because the sink already holds the one from pass 8.
    EXPECT_EQ(bench.sinks[0]->triggers.back().passId, 9);
}

} // namespace
