/*
 * Tests four colour components: two build one colour from four integers, two split a colour back
 * into integers. Values are pulled from right to left: a test asks a component's output, and the
 * component asks the GuiSource linked to its input. Triggers travel the other way, and a watcher
 * linked behind the component records them. Each table case makes its own component, so no
 * component state passes from one case to the next.
 */
#include "GuiSource.h"
#include "support/ComponentFixture.h"

#include "primitives/gui/InstColorConvert.h"
#include "registry/FactoryTable.h"

namespace colour_conversion_test
{

class ColourConversion : public ComponentFixture
{
protected:
    CInst* Make(int typeId) { return AddById(schematic, typeId); }
    // A builder with an Int source on each of the four inputs.
    CInst* Builder(int typeId, const std::array<int32_t, 4>& channels)
    {
        CInst* component = Make(typeId);
        for (int input = 0; input < 4; ++input)
            LinkSource(schematic, component, input, kCtInt)->intValue = channels[input];
        return component;
    }
    // A splitter asked for each output, its input answering the colour.
    std::array<int32_t, 5> Split(int typeId, std::optional<uint32_t> colour)
    {
        CInst* component = Make(typeId);
        LinkSource(schematic, component, 0, kCtColour)->colour = colour;
        std::array<int32_t, 5> channels{};
        // Index 4 lies past the four channels, and the tables expect 0 for it.
        for (int output = 0; output < 5; ++output)
            channels[output] = component->R2L_GetInt(1, output);
        return channels;
    }
};

struct BuilderCase
{
    int typeId;
    std::array<int32_t, 4> channels;
    uint32_t expected;
};

TEST_F(ColourConversion, BuildersKeepTheLowByteOfEachChannel)
{
    // 300 is 0x12C, so its low byte 0x2C is kept, and -1 gives 0xFF. Hue is the exception: 480
    // answers the same green as 120, which is a wrap at 360 and not a low byte, since 480 & 0xFF
    // would be 224. With saturation 0 the hue of 200 has no effect, and the value 77 (0x4D) fills
    // red, green and blue.
    const BuilderCase cases[] = {
        {CInstColorFromARGB::kTypeId, {128, 255, 0, 0}, 0x80FF0000u},
        {CInstColorFromARGB::kTypeId, {255, 300, 0, 0}, 0xFF2C0000u},
        {CInstColorFromARGB::kTypeId, {-1, 1, 2, 3}, 0xFF010203u},
        {CInstColorFromAHSV::kTypeId, {255, 0, 255, 255}, 0xFFFF0000u},
        {CInstColorFromAHSV::kTypeId, {255, 120, 255, 255}, 0xFF00FF00u},
        {CInstColorFromAHSV::kTypeId, {255, 480, 255, 255}, 0xFF00FF00u},
        {CInstColorFromAHSV::kTypeId, {128, 200, 0, 77}, 0x804D4D4Du},
    };
    for (const BuilderCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.typeId << " " << c.channels[1]);
        platform::Color* colour = Builder(c.typeId, c.channels)->R2L_GetColor(1, 0);
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->GetValue(), c.expected);
    }
}

TEST_F(ColourConversion, UnlinkedBuildersAnswerTransparentBlack)
{
    for (int typeId : {CInstColorFromARGB::kTypeId, CInstColorFromAHSV::kTypeId})
        EXPECT_EQ(Make(typeId)->R2L_GetColor(1, 0)->GetValue(), 0u) << typeId;
}

struct SplitterCase
{
    int typeId;
    std::optional<uint32_t> colour;
    std::array<int32_t, 5> expected; // outputs 0 to 3, then the answer for output 4
};

TEST_F(ColourConversion, SplittersAnswerEachChannel)
{
    // Yellow has hue 60; grey has hue 0 and saturation 0, which leaves 128 as its value. A source
    // without a colour gives 0 on each output, alpha included.
    const SplitterCase cases[] = {
        {CInstColorToARGB::kTypeId, 0x80102030u, {128, 16, 32, 48, 0}},
        {CInstColorToARGB::kTypeId, std::nullopt, {0, 0, 0, 0, 0}},
        {CInstColorToAHSV::kTypeId, 0xFFFFFF00u, {255, 60, 255, 255, 0}},
        {CInstColorToAHSV::kTypeId, 0x40808080u, {64, 0, 0, 128, 0}},
        {CInstColorToAHSV::kTypeId, std::nullopt, {0, 0, 0, 0, 0}},
    };
    for (const SplitterCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.typeId << " " << c.colour.value_or(0));
        EXPECT_EQ(Split(c.typeId, c.colour), c.expected);
    }
}

TEST_F(ColourConversion, SplittersPassATriggerToEveryOutputInOrder)
{
    for (int typeId : {CInstColorToARGB::kTypeId, CInstColorToAHSV::kTypeId})
    {
        CInst* splitter = Make(typeId);
        RecordingInst* watcher = Watch(splitter);
        splitter->L2R_TriggerId(77, 0);
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3})) << typeId;
        for (const RecordingInst::Delivery& delivery : watcher->triggers)
            EXPECT_EQ(delivery.passId, 77);
    }
}

TEST_F(ColourConversion, BuildersPassATriggerOn)
{
    for (int typeId : {CInstColorFromARGB::kTypeId, CInstColorFromAHSV::kTypeId})
    {
        CInst* builder = Make(typeId);
        RecordingInst* watcher = Watch(builder);
        // The trigger enters at input 2 and leaves once, with the pass number it came with.
        builder->L2R_TriggerId(9, 2);
        ASSERT_EQ(watcher->triggers.size(), 1u) << typeId;
        EXPECT_EQ(watcher->triggers[0].passId, 9);
    }
}

TEST_F(ColourConversion, SplittersAskTheirInputAgainForEveryOutput)
{
    // Nothing triggers the splitter when the source's colour changes, so the second answer of 120
    // needs a fresh request; a remembered colour would still give hue 0.
    CInst* splitter = Make(CInstColorToAHSV::kTypeId);
    GuiSource* source = LinkSource(schematic, splitter, 0, kCtColour);
    source->colour = 0xFFFF0000u;
    EXPECT_EQ(splitter->R2L_GetInt(1, 1), 0);
    source->colour = 0xFF00FF00u;
    EXPECT_EQ(splitter->R2L_GetInt(1, 1), 120);
    EXPECT_EQ(source->requests, 2);
}

} // namespace colour_conversion_test
