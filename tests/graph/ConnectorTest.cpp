/*
 * Checks how connectors keep their links, names, types and values, and how an output reads samples
 * back from a sound process. Most tests build a small schematic, fill the value fields of a
 * recording component and compare what its connectors report. Value texts and the triggering of
 * new links run as tables of named cases. The stream tests play the part of the stream code and
 * write into the process's data block by hand, so they depend on its byte layout. The trigger flag
 * and the preferences outlive a test, so the tests that change them set them back.
 */
#include "GraphFixture.h"

#include "editor/schematic/TriggerOnLink.h"
#include "engine/Preferences.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/MonoSoundProcess.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>

namespace
{

// Reads the stored numbers in list order, so one comparison shows both the sorting and the
// numbering, including gaps such as 0, 2.
std::vector<int> InOrders(CConnectorIn* input)
{
    std::vector<int> orders;
    for (CLink* link : input->m_links)
        orders.push_back(link->m_inOrder);
    return orders;
}

// Four loose links and one input to put them on. The links are never connected to a source, so the
// tests see the list handling alone.
struct LinkList : ::testing::Test
{
    LinkList()
    {
        target = schematic.Add(1, 0);
        for (int i = 0; i < 4; ++i)
            links.push_back(new CLink(schematic.root));
    }
    ~LinkList() override
    {
        // The fixture owns the links. Each is taken off the input before it is deleted, because
        // the schematic is destroyed after this body and the input would still point to them.
        // Removing a link that was never added is harmless, which matters as the tests add
        // different numbers of them.
        for (CLink* link : links)
        {
            target->m_inputs[0]->RemoveLink(link);
            delete link;
        }
    }
    TestSchematic schematic;
    RecordingInst* target;
    std::vector<CLink*> links;
};

TEST_F(LinkList, KeepOrderSortsByTheStoredNumbers)
{
    CConnectorIn* input = target->m_inputs[0];
    links[0]->m_inOrder = 2;
    links[1]->m_inOrder = 0;
    // The return value is the link's number. Here the stored 2 is kept although the list has just
    // one entry, and the gap stays after the second link is sorted in front.
    EXPECT_EQ(input->AddLink(links[0], true), 2);
    EXPECT_EQ(input->AddLink(links[1], true), 0);
    EXPECT_EQ(input->m_links, (std::vector<CLink*>{links[1], links[0]}));
    EXPECT_EQ(InOrders(input), (std::vector<int>{0, 2}));
}

TEST_F(LinkList, WithoutKeepOrderNumbersFollowTheAddition)
{
    CConnectorIn* input = target->m_inputs[0];
    links[0]->m_inOrder = 2;
    links[1]->m_inOrder = 0;
    // The stored 2 and 0 are overwritten by the places the links take at the end of the list.
    EXPECT_EQ(input->AddLink(links[0], false), 0);
    EXPECT_EQ(input->AddLink(links[1], false), 1);
    EXPECT_EQ(InOrders(input), (std::vector<int>{0, 1}));
}

TEST_F(LinkList, InsertAtAnOrderBeyondTheEndAppends)
{
    CConnectorIn* input = target->m_inputs[0];
    for (int i = 0; i < 3; ++i)
        input->AddLink(links[i], false);
    // The list holds three links, so 5 is past its end. The link lands at index 3 and its number
    // is corrected from 5 to 3, leaving no gap.
    links[3]->m_inOrder = 5;
    input->InsertLinkAtOrder(links[3]);
    EXPECT_EQ(input->m_links.back(), links[3]);
    EXPECT_EQ(links[3]->m_inOrder, 3);
}

TEST_F(LinkList, InsertAtAnOrderGoesBeforeTheLinkThere)
{
    CConnectorIn* input = target->m_inputs[0];
    for (int i = 0; i < 3; ++i)
        input->AddLink(links[i], false);
    // The link now at 1 and those after it move up by one: 1 becomes 2 and 2 becomes 3.
    links[3]->m_inOrder = 1;
    input->InsertLinkAtOrder(links[3]);
    EXPECT_EQ(input->m_links, (std::vector<CLink*>{links[0], links[3], links[1], links[2]}));
    EXPECT_EQ(InOrders(input), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(LinkList, RemovingRenumbersTheRest)
{
    CConnectorIn* input = target->m_inputs[0];
    for (int i = 0; i < 3; ++i)
        input->AddLink(links[i], false);
    // The remaining links had the numbers 1 and 2 and close the gap to 0 and 1.
    input->RemoveLink(links[0]);
    EXPECT_EQ(input->m_links, (std::vector<CLink*>{links[1], links[2]}));
    EXPECT_EQ(InOrders(input), (std::vector<int>{0, 1}));
    input->RemoveLink(links[3]); // not in the list: only renumbers
    EXPECT_EQ(input->m_links.size(), 2u);
}

// One value and the text expected for it. The setUp function fills the component's field that
// belongs to the type, and a case that leaves it empty checks the default value.
struct ValueTextCase
{
    const char* name;
    int type;
    std::function<void(RecordingInst&)> setUp;
    const char* text;
};

// GoogleTest finds this by its argument type and prints the case's name in messages instead of the
// bytes of the struct.
void PrintTo(const ValueTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class ValueText : public ::testing::TestWithParam<ValueTextCase>
{
};

TEST_P(ValueText, ShowsTheCurrentValue)
{
    const ValueTextCase& c = GetParam();
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, c.type);
    c.setUp(*component);
    // The whole text is compared, so the number format counts as well: 1e10 must read "1e+010",
    // with three digits in the exponent.
    EXPECT_EQ(component->m_outputs[0]->GetValueText(), c.text);
}

// The values 1 to n, the counterpart of the text built by the next function.
std::vector<float> Count(int n)
{
    std::vector<float> values;
    for (int i = 1; i <= n; ++i)
        values.push_back(static_cast<float>(i));
    return values;
}

// The expected text for those values: "[1, 2, 3]" for 3, or "[1, 2, 3,...]" when more elements
// follow. There is no space before the dots.
std::string CountText(int n, bool more)
{
    std::string text = "[";
    for (int i = 1; i <= n; ++i)
        text += (i > 1 ? ", " : "") + std::to_string(i);
    return text + (more ? ",...]" : "]");
}

// The cases hold plain pointers into these strings, so the strings must outlive the whole suite
// and cannot be temporaries. Thirty elements are shown in full, and the thirty-first is replaced
// by the dots.
const std::string kThirty = CountText(30, true);
const std::string kThirtyAll = CountText(30, false);
// One character over the 30 shown of a string inside an array. The expected text below has 30
// letters and then the dots, while "short" stays whole.
const std::string kLongString(31, 's');
const std::string kLongText = "[" + std::string(30, 's') + "..., short]";

INSTANTIATE_TEST_SUITE_P(
    Types, ValueText,
    ::testing::Values(
        ValueTextCase{"String", kCtString, [](RecordingInst& c) { c.stringValue = "hi there"; },
                      "hi there"},
        ValueTextCase{"Float", kCtFloat, [](RecordingInst& c) { c.floatValue = 0.1f; }, "0.1"},
        ValueTextCase{"FloatExponent", kCtFloat, [](RecordingInst& c) { c.floatValue = 1e10f; },
                      "1e+010"},
        ValueTextCase{"Int", kCtInt, [](RecordingInst& c) { c.intValue = -42; }, "-42"},
        ValueTextCase{"True", kCtBoolean, [](RecordingInst& c) { c.boolValue = true; }, "True"},
        ValueTextCase{"False", kCtBoolean, [](RecordingInst&) {}, "False"},
        ValueTextCase{"Point", kCtPoint,
                      [](RecordingInst& c) {
                          c.pointValue = {1.5f, -2};
                      },
                      "(1.5, -2)"},
        ValueTextCase{"EmptyArray", kCtFloatArray, [](RecordingInst&) {}, "[]"},
        ValueTextCase{"NullArray", kCtFloatArray, [](RecordingInst& c) { c.floatArrayNull = true; },
                      "[]"},
        ValueTextCase{"FloatArray", kCtFloatArray,
                      [](RecordingInst& c) {
                          c.floatArray = {0.5f, 2};
                      },
                      "[0.5, 2]"},
        ValueTextCase{"ThirtyElements", kCtFloatArray,
                      [](RecordingInst& c) { c.floatArray = Count(30); }, kThirtyAll.c_str()},
        ValueTextCase{"ThirtyOneElements", kCtFloatArray,
                      [](RecordingInst& c) { c.floatArray = Count(31); }, kThirty.c_str()},
        ValueTextCase{"IntArray", kCtIntArray,
                      [](RecordingInst& c) {
                          c.intArray = {1, -2};
                      },
                      "[1, -2]"},
        ValueTextCase{"PointArray", kCtPointArray,
                      [](RecordingInst& c) {
                          c.pointArray = {{1, 2}, {0.25f, 0}};
                      },
                      "[(1, 2), (0.25, 0)]"},
        ValueTextCase{"StringArray", kCtStringArray,
                      [](RecordingInst& c) {
                          c.stringArray = {kLongString, "short"};
                      },
                      kLongText.c_str()},
        ValueTextCase{"OtherType", kCtTrigger, [](RecordingInst&) {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueTextExactFloats, FloatsAndPointsShowEightSignificantDigits)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtFloat);
    // The nearest float to a third is slightly above it, about 0.333333343, which is why eight
    // digits end in 4 and six digits do not show it.
    component->floatValue = 1.0f / 3.0f;
    CConnectorOut& output = *component->m_outputs[0];
    EXPECT_EQ(output.GetValueText(), "0.333333");
    // The preference is read whenever the text is made, so the existing output changes its answer
    // at once.
    GetPreferences().m_displayExactFloats = true;
    EXPECT_EQ(output.GetValueText(), "0.33333334");
    output.SetType(kCtPoint);
    component->pointValue = {1.0f / 3.0f, 2};
    EXPECT_EQ(output.GetValueText(), "(0.33333334, 2)");
    // The preferences are shared by the whole program, so they go back to their defaults here. The
    // last check also shows that points follow the setting in both directions.
    ResetPreferences();
    EXPECT_EQ(output.GetValueText(), "(0.333333, 2)");
}

TEST(ConnectorNames, LabelFirstThenTheDescription)
{
    // Declared before the component that points to it, so it is destroyed after it.
    CPrimitiveSymbol symbol(901);
    symbol.AddInput(
        std::make_unique<CSymbolConnector>(GetConnectorSymbol(kCtFloat), "Shown", "value", 0, 1));
    CInst component(0, nullptr, {4, 5});
    // The component was made without a descriptor, so the descriptor is attached by hand and its
    // inputs are then created from it.
    component.m_symbol = &symbol;
    symbol.CreateInputs(&component, component.m_inputs);
    CConnectorIn* input = component.m_inputs[0];
    EXPECT_EQ(input->GetName(), "value");
    EXPECT_EQ(input->GetDisplayName(), "Shown");
    // A name given to the connector replaces the descriptor's "value" but not the label, which
    // still wins as the display name.
    input->SetName("mine");
    EXPECT_EQ(input->GetName(), "mine");
    EXPECT_EQ(input->GetDisplayName(), "Shown");
    // The component stands at (4, 5) and the connector at (0, 1) within it, which gives (4, 6).
    // The rectangle reaches 1 unit from there to each side.
    EXPECT_EQ(input->GetPosition(), (platform::PointF{4, 6}));
    EXPECT_EQ(input->GetRect(), (platform::RectF{3, 5, 2, 2}));

    // A connector without a component has no descriptor to ask and no value to show: both texts
    // are empty and its position is just its own offset.
    CConnectorOut loose(nullptr, 3, 1, 1);
    EXPECT_EQ(loose.GetName(), "");
    EXPECT_EQ(loose.GetPosition(), (platform::PointF{1, 1}));
    EXPECT_EQ(loose.GetValueText(), "");
}

TEST(ConnectorTypes, SetTypeRemembersThePreviousOne)
{
    CConnectorIn input(nullptr, 0, 0, 0);
    EXPECT_EQ(input.GetType(), 0);
    // The input started without a type, so the previous type is reported as 0.
    input.SetTypeRecord(GetConnectorSymbol(kCtInt));
    EXPECT_EQ(input.GetPreviousType(), 0);
    input.SetType(kCtFloat);
    EXPECT_EQ(input.GetPreviousType(), kCtInt);
    EXPECT_TRUE(input.IsType(kCtFloat));
    // An unknown code leaves the connector without a record, which reads as type 0, and the float
    // type still moves to the previous place.
    input.SetType(99); // no record
    EXPECT_EQ(input.GetType(), 0);
    EXPECT_EQ(input.GetPreviousType(), kCtFloat);
}

struct TriggerOnLinkCase
{
    const char* name;
    int type;
    bool flag;
    bool triggered;
};

void PrintTo(const TriggerOnLinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class TriggerOnNewLink : public ::testing::TestWithParam<TriggerOnLinkCase>
{
};

TEST_P(TriggerOnNewLink, TriggersPlainValueInputs)
{
    const TriggerOnLinkCase& c = GetParam();
    // The flag is global and must be set before the link is connected, as that is when it is
    // looked at.
    SetTriggerOnLink(c.flag);
    TestSchematic schematic;
    RecordingInst* source = schematic.Add(0, 1, c.type);
    RecordingInst* target = schematic.Add(1, 0, c.type);
    CLink* link = schematic.Link(source, 0, target, 0);
    // The link made by the schematic is taken off and connected again with true. The count of one
    // covers all three steps, so no more than one of them may trigger.
    link->Disconnect(false);
    link->Connect(true);
    EXPECT_EQ(target->triggers.size(), c.triggered ? 1u : 0u);
    EXPECT_EQ(target->m_inputs[0]->GetTriggerCount(), c.triggered ? 1u : 0u);
    // Set back to true for the tests that run after this one. A failed expectation above does not
    // end the test, so this line is still reached.
    SetTriggerOnLink(true);
}

// With the flag on, a stream or template input still gets no trigger, so the type matters as much
// as the flag.
INSTANTIATE_TEST_SUITE_P(Cases, TriggerOnNewLink,
                         ::testing::Values(TriggerOnLinkCase{"Float", kCtFloat, true, true},
                                           TriggerOnLinkCase{"FlagOff", kCtFloat, false, false},
                                           TriggerOnLinkCase{"Stream", kCtMono, true, false},
                                           TriggerOnLinkCase{"Template", kCtTemplate, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StreamProbe, AnswersFalseOnceThenTheCapturedSamples)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtMono);
    // The place in the data block where the component's stream value lies. It is the number the
    // probe request must pass on to the stream code.
    component->offset = 256;
    CMonoSoundProcess process(&schematic.synth, 16384);
    ScopedMainSoundProcess mainProcess(schematic.synth, &process);
    component->m_boundObject = &process;

    std::vector<float> samples(1024), minima(4), maxima(4);
    CConnectorOut* output = component->m_outputs[0];
    // The first call can only place the request, as no samples have been captured yet.
    EXPECT_FALSE(output->GetStreamProbe(samples.data(), minima.data(), maxima.data()));
    unsigned char* area = process.GetData().GetBytes() + kStreamProbeOffset;
    int32_t probed;
    // The request starts with the offset to be probed, in its first four bytes.
    std::memcpy(&probed, area, 4);
    EXPECT_EQ(probed, 256);
    // Still nothing written.
    EXPECT_FALSE(output->GetStreamProbe(samples.data(), nullptr, nullptr));

    // The stream code writes entries 0 and 1 (lane value = entry * 10 + lane).
    for (int entry = 0; entry < 2; ++entry)
        for (int lane = 0; lane < 4; ++lane)
        {
            // Entries start at byte 80 and take 16 bytes, four lanes of one float. Entry 1, lane 2
            // is the value 12 at byte 80 + 16 + 8 = 104.
            float value = static_cast<float>(entry * 10 + lane);
            std::memcpy(area + 80 + entry * 16 + lane * 4, &value, 4);
        }
    // Names the entry written last, so the one after it, entry 2, is the oldest in the ring of
    // 256.
    int32_t writePosition = 1;
    std::memcpy(area + 8, &writePosition, 4);
    float low = -1;
    // The minima start at byte 16, one float for each lane, so 8 bytes further is lane 2.
    std::memcpy(area + 16 + 8, &low, 4);

    ASSERT_TRUE(output->GetStreamProbe(samples.data(), minima.data(), maxima.data()));
    // Oldest first: entry 2 onward, wrapping to 0 and 1 at the end.
    EXPECT_EQ(samples[254], 0.0f);
    // The result holds 256 samples for each lane, one lane after the other. The newest of lane 0
    // is at 255 and comes from entry 1, hence 10. The newest of lane 3 is at 3 * 256 + 255 = 1023,
    // hence 13.
    EXPECT_EQ(samples[255], 10.0f);
    EXPECT_EQ(samples[3 * 256 + 255], 13.0f);
    EXPECT_EQ(minima[2], -1.0f);

    // A double probe of the same offset switches the form and starts again.
    std::vector<double> wide(1024);
    EXPECT_FALSE(output->GetStreamProbeDouble(wide.data(), nullptr, nullptr));
}

TEST(StreamProbe, NotBoundOrOutsideTheBlockGivesNothing)
{
    TestSchematic schematic;
    RecordingInst* component = schematic.Add(0, 1, kCtMono);
    CMonoSoundProcess process(&schematic.synth, 16384);
    ScopedMainSoundProcess mainProcess(schematic.synth, &process);
    std::vector<float> samples(1024);
    // The component is not bound to a process yet, so there is no data block to probe.
    EXPECT_FALSE(component->m_outputs[0]->GetStreamProbe(samples.data(), nullptr, nullptr));
    component->m_boundObject = &process;
    // The block has 16384 bytes, so this offset is the first one past its end.
    component->offset = 16384;
    EXPECT_EQ(component->m_outputs[0]->RequestStreamProbe(&process, false), nullptr);
}

TEST(ValueRecord, RemovingALinkFreesTheRecordAndTheProcessForgetsTheOutput)
{
    TestSchematic schematic;
    RecordingInst* a = schematic.Add(0, 1);
    RecordingInst* b = schematic.Add(1, 0);
    CLink* link = schematic.Link(a, 0, b, 0);
    CConnectorOut* output = a->m_outputs[0];
    {
        // The process lives in this inner block so that it is destroyed while the output still
        // holds a record pointing to it.
        CMonoSoundProcess process(&schematic.synth, 64);
        output->m_valueRecord = std::make_unique<CConnectorOut::ValueRecord>();
        output->m_valueRecord->soundProcess = &process;
        output->m_valueRecord->value = 2.5f;
        output->m_valueRecord->offset = 16;
        // Without this registration the process would not know the output, and could not make it
        // drop its pointer when it is destroyed.
        process.AddRemoveListener(output);
        output->WriteValueTo(process.GetData().GetBytes(), false);
        float lane3;
        // The value is spread over four lanes of 4 bytes from offset 16. Reading the last one, at
        // byte 28, shows that the write went beyond the first lane.
        std::memcpy(&lane3, process.GetData().GetBytes() + 16 + 12, 4);
        EXPECT_EQ(lane3, 2.5f);
    }
    // The end of the process clears the pointer but keeps the record. This has to be certain
    // before the next line reads through it.
    ASSERT_TRUE(output->m_valueRecord);
    EXPECT_EQ(output->m_valueRecord->soundProcess, nullptr);
    // The output loses its last link here, and with it the record.
    link->Delete();
    EXPECT_FALSE(output->m_valueRecord);
}

} // namespace
