// The array builder and split: one free connector after the last linked one, spares that come
// back with their old indices, the element type from the links, the builds and triggers per
// pass id, the layout of the body and index labels, and the saved forms old and new.

#include "ArrayBench.h"
#include "editor/support/FakeTextMeasurer.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "primitives/flow/InstGrowingArray.h"
#include "registry/PrimitiveSymbol.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace
{

// A builder or split made through the factory, with sources and sinks linked as the editor
// links them.
struct GrowingBench
{
    // The type id must name a component derived from CInstGrowingArray, since the cast below is
    // unchecked and a wrong id would give a pointer of the wrong type.
    explicit GrowingBench(int typeId)
    {
        component = static_cast<CInstGrowingArray*>(CreateInstById(typeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(component);
    }
    // A source of the value linked to the input.
    CLink* LinkSource(int input, Value value)
    {
        // The value can be changed after linking through the pointer kept in sources, and the
        // change reaches the component only when it next asks its input. The tests use this to
        // tell a stored array from a fresh one.
        auto* source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        sources.push_back(source);
        // The input must already exist. Linking the free input adds the next one, so a test links
        // 0, then 1, then 2, and cannot skip ahead.
        return LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
    }
    // A sink of the type linked to the output.
    CLink* LinkSink(int output, int type)
    {
        RecordingInst* sink = schematic.Add(1, 0, type);
        sinks.push_back(sink);
        return LinkNotified(schematic.root, component->GetOutput(output), sink->GetInput(0));
    }
    // The types come in index order and include the free connector, so a builder with one link
    // gives two entries.
    std::vector<int> InputTypes()
    {
        std::vector<int> types;
        for (CConnectorIn* input : component->m_inputs)
            types.push_back(input->GetType());
        return types;
    }
    std::vector<int> OutputTypes()
    {
        std::vector<int> types;
        for (CConnectorOut* output : component->m_outputs)
            types.push_back(output->GetType());
        return types;
    }

    // The component, sources and sinks below are plain pointers into this schematic, so they must
    // not be used once the bench is gone.
    TestSchematic schematic;
    CInstGrowingArray* component = nullptr;
    std::vector<ValueSource*> sources;
    std::vector<RecordingInst*> sinks;
};

TEST(InstAllArrayBuilder, LinkingTheFreeInputTypesTheBuilderAndAddsAnother)
{
    GrowingBench bench(1059);
    EXPECT_EQ(bench.component->m_inputs.size(), 1u);
    EXPECT_EQ(bench.component->m_outputs.size(), 1u);
    bench.LinkSource(0, F(2.5f));
    EXPECT_EQ(bench.component->GetElementType(), kCtFloat);
    // The one link took the only input, so a second, free one was added. Both carry the float
    // type, not just the linked one.
    EXPECT_EQ(bench.InputTypes(), (std::vector<int>{kCtFloat, kCtFloat}));
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtFloatArray}));
    EXPECT_FALSE(bench.component->IsTypeFixed());
    // The three requests use different pass ids, so neither null result below can come from an
    // array stored for an earlier request.
    CInst::FloatArray* built = bench.component->R2L_GetFloatArray(3, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(*built, (CInst::FloatArray{2.5f})) << "every input but the free one";
    EXPECT_EQ(bench.component->R2L_GetIntArray(4, 0), nullptr) << "not the output's type";
    EXPECT_EQ(bench.component->R2L_GetFloatArray(5, 1), nullptr) << "no such output";
    // Connectors sit two units apart from 3 on, so input i is at 2 * i + 3.
    const CInst::IntArray startY = {3, 5};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(bench.component->m_inputs[i]->GetIndex(), int(i));
        EXPECT_EQ(bench.component->m_inputs[i]->m_yOffset, startY[i]);
    }
}

TEST(InstAllArrayBuilder, TrimsUnusedTrailingInputsAndBringsSparesBackWithTheirLinks)
{
    GrowingBench bench(1059);
    bench.LinkSource(0, I(1));
    CLink* middle = bench.LinkSource(1, I(2));
    CLink* last = bench.LinkSource(2, I(3));
    ASSERT_EQ(bench.component->m_inputs.size(), 4u);
    // The pointers are kept to show later that the same connector objects return, not new ones at
    // equal indices.
    const std::vector<CConnectorIn*> inputs = bench.component->m_inputs;

    // Input 2 is still linked, so the free input after it is input 3 and nothing can be trimmed.
    // Removing input 1 here would shift the index of the later link.
    UnlinkNotified(middle);
    EXPECT_EQ(bench.component->m_inputs.size(), 4u) << "a middle gap keeps every input";
    // Now input 0 is the last linked one. Inputs 0 and 1 stay, and 2 and 3 become spares. The link
    // object itself is kept, as it is connected again below.
    last->Disconnect(true);
    EXPECT_EQ(bench.component->m_inputs.size(), 2u) << "one free input after the last linked";
    EXPECT_EQ(bench.component->GetSpareCount(), 2u);

    // Undoing the removal puts the link back on its old connector, now a spare.
    last->Connect(true);
    // The link still ends at old input 2, so that connector must come back at index 2, followed by
    // input 3 as the free one.
    ASSERT_EQ(bench.component->m_inputs.size(), 4u);
    EXPECT_EQ(bench.component->m_inputs, inputs) << "the same connectors at their old indices";
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(inputs[i]->GetIndex(), int(i));
    EXPECT_EQ(bench.component->GetSpareCount(), 0u);
    // Input 1 has no link but lies before the last linked input, so it still takes a place in the
    // array, with the value 0.
    EXPECT_EQ(*bench.component->R2L_GetIntArray(9, 0), (CInst::IntArray{1, 0, 3}));

    UnlinkNotified(last);
    EXPECT_EQ(bench.component->m_inputs.size(), 2u);
    // Only inputs 0 and 1 are left at this point, with 2 and 3 as spares. Linking input 1 calls
    // for one more free input, and it must be old input 2 rather than 3 for the old order to hold.
    bench.LinkSource(1, I(4));
    EXPECT_EQ(bench.component->m_inputs.size(), 3u);
    EXPECT_EQ(bench.component->m_inputs[2], inputs[2]) << "a new free input is the last spare";
}

TEST(InstAllArrayBuilder, BuildsOncePerPassIdByTheRequestedType)
{
    GrowingBench bench(1059);
    bench.LinkSource(0, S("a"));
    bench.LinkSource(1, S("b"));
    CInst::StringArray* first = bench.component->R2L_GetStringArray(11, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (CInst::StringArray{"a", "b"}));
    // The source is changed without any notice to the builder, so the pass id alone decides
    // whether the next request builds again.
    bench.sources[0]->value.s = "c";
    EXPECT_EQ(*bench.component->R2L_GetStringArray(11, 0), (CInst::StringArray{"a", "b"}))
        << "the same pass id gives the array built";
    EXPECT_EQ(*bench.component->R2L_GetStringArray(12, 0), (CInst::StringArray{"c", "b"}));
}

// The built array of output 0 as text, an element a line; "none" without one.
std::string BuiltText(CInst& builder, int32_t passId)
{
    // The lambda is generic so that one body serves the three array types the switch below passes
    // to it.
    const auto text = [](const auto* array)
    {
        // A null array gives "none" while an empty one gives an empty string, so the two cannot be
        // mistaken for each other.
        if (array == nullptr)
            return std::string("none");
        std::string lines;
        for (const auto& element : *array)
        {
            // The choice has to be made at compile time, because std::to_string has no overload
            // for a string. Floats come out with six decimals, so 1 becomes "1.000000".
            if constexpr (std::is_same_v<std::decay_t<decltype(element)>, std::string>)
                lines += element + "\n";
            else
                lines += std::to_string(element) + "\n";
        }
        return lines;
    };
    // The request has to match the output's type, as a builder answers null to another one. Types
    // other than int and float arrays are asked for as strings, so this helper suits only those
    // three.
    switch (builder.GetOutput(0)->GetType())
    {
    case kCtIntArray:
        return text(builder.R2L_GetIntArray(passId, 0));
    case kCtFloatArray:
        return text(builder.R2L_GetFloatArray(passId, 0));
    default:
        return text(builder.R2L_GetStringArray(passId, 0));
    }
}

// A panel's paint asks a builder while a block holds the audio mutex: it gathers what its inputs
// answer a paint, without waiting for the mutex (which comes before the drawing mutex) and
// without changing the array the other requests of the pass share.
TEST(InstAllArrayBuilder, APaintGathersWithoutTheAudioMutex)
{
    // The text in built is expected before the first source changes from first to changed, and the
    // text in painted after it.
    struct Case
    {
        int typeId;
        Value first, second, changed;
        std::string built, painted;
    };
    const Case cases[] = {
        {1007, S("a"), S("b"), S("c"), "a\nb\n", "c\nb\n"},
        {1008, I(1), I(2), I(8), "1\n2\n", "8\n2\n"},
        {1009, F(1), F(2), F(8), "1.000000\n2.000000\n", "8.000000\n2.000000\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        GrowingBench bench(c.typeId);
        bench.LinkSource(0, c.first);
        bench.LinkSource(1, c.second);
        // This stores the array of pass 50 before the source changes, which gives the paint
        // something it could wrongly hand back or overwrite.
        EXPECT_EQ(BuiltText(*bench.component, 50), c.built);
        bench.sources[0]->value = c.changed;
        std::string painted;
        // The request must finish while the audio mutex is held elsewhere. The lambda takes only
        // the drawing mutex, as taking the audio mutex after it would reverse the lock order.
        EXPECT_TRUE(FinishesWhileHeld(GetAudioEngineMutex(),
                                      [&]
                                      {
                                          std::lock_guard paint(
                                              bench.schematic.synth.m_redrawMutex);
                                          painted = BuiltText(*bench.component, 60);
                                      }))
            << "the paint waited for the audio mutex";
        EXPECT_EQ(painted, c.painted);
        // Had the paint stored its result under pass 60, this request for pass 50 would find
        // another id, build again and show the changed value.
        EXPECT_EQ(BuiltText(*bench.component, 50), c.built) << "the pass's array stays";
        EXPECT_EQ(BuiltText(*bench.component, 51), c.painted);
    }
}

TEST(InstAllArrayBuilder, TriggersOutputZeroOncePerPassId)
{
    GrowingBench bench(1059);
    bench.LinkSource(0, I(1));
    bench.LinkSink(0, kCtIntArray);
    // Whatever was recorded during linking is dropped, so the counts below cover only the three
    // triggers of the loop.
    bench.sinks[0]->triggers.clear();
    // The repeated 20 is swallowed and 21 goes through, which leaves two triggers at the sink from
    // three calls.
    for (int32_t passId : {20, 20, 21})
        bench.component->L2R_TriggerId(passId, 0);
    ASSERT_EQ(bench.sinks[0]->triggers.size(), 2u);
    EXPECT_EQ(bench.sinks[0]->triggers[0].passId, 20);
    EXPECT_EQ(bench.sinks[0]->triggers[1].passId, 21);
}

TEST(InstAllArrayBuilder, ConflictingTypesChangeNothingAndAFixedTypeIgnoresLinks)
{
    GrowingBench bench(1059);
    bench.LinkSource(0, I(1));
    CInst::IntArray* built = bench.component->R2L_GetIntArray(30, 0);
    ASSERT_NE(built, nullptr);
    // The float link disagrees with the int one. The element type stays int, yet the link still
    // takes input 1, so a third input is added.
    bench.LinkSource(1, F(2));
    EXPECT_EQ(bench.component->GetElementType(), kCtInt);
    EXPECT_EQ(bench.InputTypes(), (std::vector<int>{kCtInt, kCtInt, kCtInt}));
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtIntArray}));
    // The pass id is the same as before and the pointers are compared, so this fails if the
    // conflicting link makes the builder drop or rebuild its array.
    EXPECT_EQ(bench.component->R2L_GetIntArray(30, 0), built) << "the stored array stays";

    GrowingBench fixed(1009);
    EXPECT_TRUE(fixed.component->IsTypeFixed());
    EXPECT_EQ(fixed.component->GetElementType(), kCtFloat);
    // An int link to a fixed float builder leaves the type alone but still makes the inputs grow
    // from one to two.
    fixed.LinkSource(0, I(1));
    EXPECT_EQ(fixed.InputTypes(), (std::vector<int>{kCtFloat, kCtFloat}));
    EXPECT_EQ(fixed.OutputTypes(), (std::vector<int>{kCtFloatArray}));
}

TEST(InstAllArrayBuilder, TypeChoicesFixOrReleaseTheType)
{
    GrowingBench bench(1059);
    bench.LinkSource(0, I(1));
    std::vector<int> types;
    // The builder has two inputs here, so index 5 names none of them: the choices do not depend on
    // the index. The list passed in is replaced, not added to, as the next call reuses it.
    bench.component->GetInputTypes(types, 5);
    EXPECT_EQ(types, ElementTypeList());
    bench.component->GetOutputTypes(types, 0);
    EXPECT_EQ(types, ArrayTypeList());
    EXPECT_TRUE(bench.component->CanChangeInputType(7));

    // Two calls that must have no effect: the first names an input that does not exist, the second
    // gives an array type where an element type is needed.
    bench.component->SetInputType(5, kCtFloat);
    bench.component->SetInputType(0, kCtFloatArray);
    EXPECT_EQ(bench.component->GetElementType(), kCtInt) << "ignored";
    // Choosing an array type at the output sets the matching element type, here string, and fixes
    // it even though the linked source is an int.
    bench.component->SetOutputType(0, kCtStringArray);
    EXPECT_TRUE(bench.component->IsTypeFixed());
    EXPECT_EQ(bench.InputTypes(), (std::vector<int>{kCtString, kCtString}));
    // Choosing kCtTemplate is how a fixed type is released. The type then comes from the links
    // once more, and the int source makes it int.
    bench.component->SetInputType(1, kCtTemplate);
    EXPECT_FALSE(bench.component->IsTypeFixed());
    EXPECT_EQ(bench.component->GetElementType(), kCtInt) << "derived from the links again";
}

TEST(InstAllArraySplit, GrowsOutputsAndTriggersEveryOutputButTheFreeOne)
{
    GrowingBench bench(1063);
    bench.LinkSource(0, IA({4, 5, 6}));
    EXPECT_EQ(bench.component->GetElementType(), kCtInt);
    // A link to the split's input sets the type but adds no output, since it is the outputs that
    // grow here.
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtInt}));
    bench.LinkSink(0, kCtInt);
    bench.LinkSink(1, kCtInt);
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtInt, kCtInt, kCtInt}));
    EXPECT_EQ(bench.component->m_outputs[2]->m_xOffset, 6);
    // The third output has index 2, so its offset is 2 * 2 + 3 = 7, by the same rule as the
    // builder's inputs.
    EXPECT_EQ(bench.component->m_outputs[2]->m_yOffset, 7);

    for (RecordingInst* sink : bench.sinks)
        sink->triggers.clear();
    // Each linked output is triggered once for 40 and once for 41, so both sinks end with two
    // triggers, in that order.
    for (int32_t passId : {40, 40, 41})
        bench.component->L2R_TriggerId(passId, 0);
    for (RecordingInst* sink : bench.sinks)
    {
        ASSERT_EQ(sink->triggers.size(), 2u);
        EXPECT_EQ(sink->triggers[0].passId, 40);
        EXPECT_EQ(sink->triggers[1].passId, 41);
    }

    EXPECT_EQ(bench.component->R2L_GetInt(1, 1), 5);
    EXPECT_EQ(bench.component->R2L_GetInt(1, 5), 0) << "past the end";
    EXPECT_EQ(bench.component->R2L_GetFloat(1, 1), 0.0f) << "another element type";
    // The pass id stays 1 throughout. Unlike the builder, the split keeps no array for a pass, so
    // the new 8 is seen at once.
    bench.sources[0]->value.ia = {7, 8};
    EXPECT_EQ(bench.component->R2L_GetInt(1, 1), 8) << "read afresh on every request";
    // Output 2 still exists but the array now has only two elements, so the answer is the zero of
    // the type, as for a missing output.
    EXPECT_EQ(bench.component->R2L_GetInt(1, 2), 0);
}

TEST(InstAllArraySplit, OutputLinksTypeTheSplitAndConflictsChangeNothing)
{
    GrowingBench bench(1063);
    bench.LinkSink(0, kCtString);
    EXPECT_EQ(bench.component->GetElementType(), kCtString);
    EXPECT_EQ(bench.InputTypes(), (std::vector<int>{kCtStringArray}));
    // The string link came first and holds the type. The float link is left without effect on it,
    // but output 1 is now taken, so a third output follows.
    bench.LinkSink(1, kCtFloat);
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtString, kCtString, kCtString}));

    // A choice by hand wins over the links: the outputs turn to points although a string sink is
    // linked to the first.
    bench.component->SetInputType(0, kCtPointArray);
    EXPECT_TRUE(bench.component->IsTypeFixed());
    EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtPoint, kCtPoint, kCtPoint}));
    bench.component->SetOutputType(2, kCtTemplate);
    EXPECT_FALSE(bench.component->IsTypeFixed());
}

// Every character two grid units wide, so indexes of two digits reach the width cap.
class WideTextMeasurer : public FakeTextMeasurer
{
public:
    // The graphics pointer is ignored, which is why the labels can be made below with a null one.
    float MeasureTextWidth(platform::Graphics*, const std::string& text, Font) override
    {
        return 2.0f * static_cast<float>(text.size());
    }
};

struct LabelRow
{
    std::string text;
    platform::RectF rect;
};

std::vector<LabelRow> Labels(CInstGrowingArray* component)
{
    std::vector<LabelRow> rows;
    // Text and rectangle are copied into the rows, because the labels themselves last only as long
    // as this loop.
    for (const auto& label : component->MakeIndexLabels(nullptr))
        rows.push_back({label->GetText(), label->GetRect()});
    return rows;
}

// The saved form of the current version: fixed flag, element type, count less one.
std::vector<uint8_t> SavedForm(bool fixed, int32_t type, int32_t count)
{
    // The count is written as given, so callers pass one less than the connectors they expect: 3
    // loads as four, the last being the free one.
    return StreamWriter().Byte(fixed ? 1 : 0).Int(type).Int(count).Bytes();
}

TEST(InstAllArrayBuilder, BodyAndIndexLabelsFollowTheConnectorCount)
{
    // The measurer is declared before the scope that installs it, so it is still alive when the
    // scope ends.
    WideTextMeasurer measurer;
    ScopedTextMeasurer scope(&measurer);
    for (int typeId : {1059, 1063})
    {
        const bool split = typeId == 1063;
        // Twelve connectors give the labels 0 to 10, so the last has two digits. One connector is
        // only the free one and gives no label.
        for (int count : {1, 2, 4, 12})
        {
            SCOPED_TRACE(testing::Message() << typeId << " with " << count << " connectors");
            GrowingBench bench(typeId);
            LoadOwnData(bench.component, SavedForm(false, kCtTemplate, count - 1),
                        kCurrentFileVersion);
            ASSERT_EQ(split ? bench.component->m_outputs.size() : bench.component->m_inputs.size(),
                      size_t(count));
            bench.component->m_x = 10;
            bench.component->m_y = 4;
            const platform::RectF body = bench.component->GetRect(2);
            const float width = bench.component->GetSymbol()->GetWidth();
            // At scale 2, one connector gives 2 rows and a height of (2 * 2 + 1) * 2 = 10, and
            // twelve give 13 rows and a height of 54.
            const float rows = float(std::max(count + 1, 2));
            EXPECT_EQ(body.X, 18.0f);
            EXPECT_EQ(body.Y, 8.0f);
            EXPECT_EQ(body.Width, 2 * width);
            EXPECT_EQ(body.Height, (2 * rows + 1) * 2);

            const std::vector<LabelRow> labels = Labels(bench.component);
            ASSERT_EQ(labels.size(), size_t(count - 1));
            for (int i = 0; i + 1 < count; ++i)
            {
                const std::string text = std::to_string(i);
                // The label takes the measured text and its margin, but never more than the
                // symbol's width less 3.
                const float labelWidth =
                    std::min(2.0f * float(text.size()) + CGOStdPrimitiveLabel::kMargin, width - 3);
                EXPECT_EQ(labels[size_t(i)].text, text);
                // A builder's labels start at the left edge, by its inputs. A split's end 2 units
                // short of the right edge, so a wider label starts further left.
                EXPECT_EQ(labels[size_t(i)].rect.X, split ? width - labelWidth - 2 : 0.0f) << i;
                // The label is centred on its connector: for index 1 it runs from 4.2 to 5.8, and
                // the middle, 5, is that connector's offset.
                EXPECT_FLOAT_EQ(labels[size_t(i)].rect.Y, 2.0f * i + 2.2f) << i;
                EXPECT_EQ(labels[size_t(i)].rect.Width, labelWidth) << i;
                EXPECT_FLOAT_EQ(labels[size_t(i)].rect.Height, 1.6f) << i;
            }
        }
    }
    GrowingBench bench(1059);
    const platform::RectF label = bench.component->GetLabelRect({3, 4});
    EXPECT_EQ(label.X, 3.0f);
    EXPECT_EQ(label.Y, 2.5f);
    EXPECT_EQ(label.Width, 8.0f);
    EXPECT_EQ(label.Height, 2.0f);
}

TEST(InstAllArrayBuilder, CurrentSavedFormRoundTripsByteForByte)
{
    for (int typeId : {1059, 1063})
    {
        SCOPED_TRACE(typeId);
        GrowingBench bench(typeId);
        const std::vector<uint8_t> saved = SavedForm(true, kCtPoint, 3);
        LoadOwnData(bench.component, saved, kCurrentFileVersion);
        // Saving must give back the 3 that was loaded, not the four connectors now present, or the
        // component would gain one at each save and load.
        EXPECT_EQ(SaveOwnData(bench.component), saved);
        EXPECT_TRUE(bench.component->IsTypeFixed());
        if (typeId == 1059)
        {
            EXPECT_EQ(bench.InputTypes(), std::vector<int>(4, kCtPoint));
            EXPECT_EQ(bench.OutputTypes(), (std::vector<int>{kCtPointArray}));
        }
        else
        {
            EXPECT_EQ(bench.OutputTypes(), std::vector<int>(4, kCtPoint));
            EXPECT_EQ(bench.InputTypes(), (std::vector<int>{kCtPointArray}));
        }
        // A fresh component is used, so the failed load cannot disturb the one checked above. The
        // rejected value is the type, 7; the flag and the count are valid.
        EXPECT_THROW(LoadOwnData(GrowingBench(typeId).component, SavedForm(false, 7, 0),
                                 kCurrentFileVersion),
                     std::exception)
            << "no element type";
    }
}

struct OldLayoutCase
{
    int typeId;
    int version;
    std::vector<uint8_t> bytes;
    bool fixed;
};

TEST(InstAllArrayBuilder, OlderLayoutsLoadToTheSameConnectors)
{
    // The fields differ in order and number by version and by component, yet each row must load to
    // three connectors of kCtInt. A 99 taken for the count or the type would fail that check.
    const OldLayoutCase cases[] = {
        {1059, 148, SavedForm(false, kCtInt, 2), false},
        {1059, 130, StreamWriter().Byte(0).Int(kCtInt).Int(2).Int(99).Bytes(), false},
        {1059, 127, StreamWriter().Int(1).Int(99).Int(kCtInt).Bytes(), true},
        {1063, 148, SavedForm(false, kCtInt, 2), false},
        {1063, 130, StreamWriter().Byte(1).Int(99).Int(2).Int(kCtInt).Bytes(), true},
        {1063, 127, StreamWriter().Int(2).Int(kCtInt).Bytes(), false},
    };
    for (const OldLayoutCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.typeId << " at version " << c.version);
        GrowingBench bench(c.typeId);
        LoadOwnData(bench.component, c.bytes, c.version);
        const bool split = c.typeId == 1063;
        EXPECT_EQ(split ? bench.OutputTypes() : bench.InputTypes(), std::vector<int>(3, kCtInt));
        EXPECT_EQ(split ? bench.InputTypes() : bench.OutputTypes(),
                  (std::vector<int>{kCtIntArray}));
        EXPECT_EQ(bench.component->IsTypeFixed(), c.fixed);
        // Inputs and outputs are vectors of different pointer types, so they are copied to vectors
        // of the base pointer for one loop to check either. The reference keeps the temporary
        // vector alive.
        const auto& growing = split
                                  ? std::vector<CConnectorBase*>(bench.component->m_outputs.begin(),
                                                                 bench.component->m_outputs.end())
                                  : std::vector<CConnectorBase*>(bench.component->m_inputs.begin(),
                                                                 bench.component->m_inputs.end());
        for (size_t i = 1; i < growing.size(); ++i)
            EXPECT_EQ(growing[i]->m_yOffset, int16_t(2 * i + 3));
    }
    // The count comes from the file, so it is limited before connectors are made. One more than
    // the limit is expected because the free input is added to the loaded count.
    GrowingBench huge(1059);
    LoadOwnData(huge.component, SavedForm(false, kCtInt, 1 << 30), kCurrentFileVersion);
    EXPECT_EQ(huge.component->m_inputs.size(), size_t(CInstGrowingArray::kMaxLoadedCount + 1))
        << "a damaged count is cut";
}

} // namespace
