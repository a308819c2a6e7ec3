/*
 * Exercises the pins that stand for a module's inputs and outputs on its inner side, from creation
 * and stream typing to labels, records, detaching and property pins. Each such pin is tied to a
 * connector on the module's outer edge, so many tests act on the pin and check the module's
 * connector or the component linked to it. Graph tests put pins into a module with AddTo and wire
 * them with schematic.Link or Connect, and recording components at the far ends keep what reaches
 * them. Pass ids carry meaning: a pin may ignore a second call with an id it has already handled,
 * so a call that must get through needs a fresh one.
 */
#include "GraphFixture.h"

#include "graph/EmbeddedModule.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllInProp.h"
#include "graph/InstAllOutProp.h"
#include "graph/InstAllOut.h"
#include "graph/ModulePinRules.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

namespace
{

// A component that records the stream types asked of it from downstream and how often a
// stream activity question reaches it.
class TypeRecordingInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Only records and does not call the base class, so the component's own connector keeps its
    // type and the request travels no further upstream.
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override
    {
        requests.push_back({passId, type, index});
    }
    // Answers true without asking further downstream, so the counter holds exactly the questions
    // that a pin let through.
    bool L2R_StreamIsActive(int32_t, int) override
    {
        ++activityQuestions;
        return true;
    }
    // The members are filled by position from the braces in R2L_SetInOutType, so their order must
    // match that call.
    struct Request
    {
        int32_t passId;
        int32_t type;
        int index;
    };
    std::vector<Request> requests;
    int activityQuestions = 0;
};

// Hands back the pointer with its concrete type, so a test can create a pin, add it and reach its
// own members in one expression. A test that deletes a component must first take it out of the
// content, as the detached pin test does.
template <typename Inst> Inst* AddTo(CInstCustom* module, Inst* component)
{
    module->m_content->AddComponent(component);
    return component;
}

// Links an output to an input inside the module that holds both, telling both ends.
CLink* Connect(CInstCustom* module, CConnectorOut* from, CConnectorIn* to)
{
    // Both ends are set before either side's OnLinksChanged runs, so a handler that looks at its
    // links finds a complete one.
    auto* link = new CLink(module);
    link->SetOutConnector(from);
    link->SetInConnector(to);
    module->m_content->AddLink(link);
    from->OnLinksChanged();
    to->OnLinksChanged();
    return link;
}

// Calls no OnLinksChanged itself, unlike Connect. The test for the last inner link relies on the
// disconnect alone to tell the pin that its link has gone.
void Unlink(CLink* link)
{
    link->Disconnect(true);
    link->Delete();
}

// The result starts with the two bytes of the type id, which LoadCommon does not read. A test that
// loads these bytes again has to skip them.
std::vector<uint8_t> SavePin(CInst& pin)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    pin.SaveCommon(archive);
    return file.GetBytes();
}

class ModulePinTest : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared, so schematic must stay declared
    // above module: the initialiser calls AddModule on it.
    ModulePinTest() : module(schematic.AddModule()) {}
    TestSchematic schematic;
    CInstCustom* module;
};

// Creation by type id ---------------------------------------------------------------------------

struct CreationCase
{
    int16_t typeId;
    bool input;
    int type;
    // Expected pin flags: 1 once a type is set, 0 while the pin still has the template type.
    uint8_t flags;
};

class PinCreation : public ::testing::TestWithParam<CreationCase>
{
};

// Both branches check the same chain: the descriptor id, the type on the pin's own connector, its
// index, and then the outer connector that the module keeps at that index.
TEST_P(PinCreation, GivesTheTypeFlagsAndModuleConnectorOfTheTypeId)
{
    const CreationCase& c = GetParam();
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    // A first pin, so that the pin under test takes index 1.
    CInst* first = c.input ? static_cast<CInst*>(CreateModuleInputPin(138, module, {0, 0}))
                           : static_cast<CInst*>(CreateModuleOutputPin(139, module, {0, 0}));
    module->m_content->AddComponent(first);
    if (c.input)
    {
        CInstAllIn* pin = AddTo(module, CreateModuleInputPin(c.typeId, module, {3, 6}));
        // All input pins report one descriptor id, whichever id created them. The creating id
        // survives only in m_createdTypeId, so the two are checked separately.
        EXPECT_EQ(pin->GetTypeId(), kInputPinTypeId);
        EXPECT_EQ(pin->m_createdTypeId, c.typeId);
        EXPECT_EQ(pin->GetPinConnector()->GetType(), c.type);
        EXPECT_EQ(pin->m_pinFlags, c.flags);
        EXPECT_EQ(pin->m_inIndex, 1);
        // Must be an ASSERT: with fewer than two connectors the test has to stop here, before
        // element 1 is read.
        ASSERT_EQ(module->m_inputs.size(), 2u);
        CConnectorIn* outer = module->m_inputs[1];
        EXPECT_EQ(outer->GetOwner(), module);
        EXPECT_EQ(outer->GetIndex(), 1);
        EXPECT_EQ(outer->m_xOffset, -1);
        // The vertical offset follows the index as 2 * index + 2, so index 1 gives 4. The detach
        // test below checks the same rule for three inputs.
        EXPECT_EQ(outer->m_yOffset, 4);
        EXPECT_EQ(outer->GetType(), c.type);
        EXPECT_EQ(module->m_inputPins[1], pin);
    }
    else
    {
        CInstAllOut* pin = AddTo(module, CreateModuleOutputPin(c.typeId, module, {3, 6}));
        EXPECT_EQ(pin->GetTypeId(), kOutputPinTypeId);
        EXPECT_EQ(pin->m_createdTypeId, c.typeId);
        EXPECT_EQ(pin->GetPinConnector()->GetType(), c.type);
        EXPECT_EQ(pin->m_pinFlags, c.flags);
        EXPECT_EQ(pin->m_outIndex, 1);
        ASSERT_EQ(module->m_outputs.size(), 2u);
        CConnectorOut* outer = module->m_outputs[1];
        EXPECT_EQ(outer->GetOwner(), module);
        EXPECT_EQ(outer->GetIndex(), 1);
        EXPECT_EQ(outer->m_xOffset, 5);
        EXPECT_EQ(outer->m_yOffset, 4);
        EXPECT_EQ(outer->GetType(), c.type);
        EXPECT_EQ(module->m_outputPins[1], pin);
    }
}

// Output ids 9, 10 and 76 all give kCtMono, so the type alone does not tell which id made a pin.
// Ids 122 and 123 give kCtNone with flags 1, which means that kCtNone counts as a set type. Only
// 138 and 139 start as kCtTemplate with flags 0.
INSTANTIATE_TEST_SUITE_P(
    TypeIds, PinCreation,
    ::testing::Values(CreationCase{2, true, kCtString, 1}, CreationCase{3, true, kCtFloat, 1},
                      CreationCase{91, true, kCtInt, 1}, CreationCase{73, true, kCtMidi, 1},
                      CreationCase{23, true, kCtPoly, 1}, CreationCase{75, true, kCtMono, 1},
                      CreationCase{60, true, kCtView, 1}, CreationCase{82, true, kCtArea, 1},
                      CreationCase{112, true, kCtTrigger, 1},
                      CreationCase{80, true, kCtColour, 1}, CreationCase{114, true, kCtBitmap, 1},
                      CreationCase{135, true, kCtBus, 1}, CreationCase{122, true, kCtNone, 1},
                      CreationCase{138, true, kCtTemplate, 0},
                      CreationCase{4, false, kCtString, 1}, CreationCase{5, false, kCtFloat, 1},
                      CreationCase{92, false, kCtInt, 1}, CreationCase{74, false, kCtMidi, 1},
                      CreationCase{24, false, kCtPoly, 1}, CreationCase{9, false, kCtMono, 1},
                      CreationCase{10, false, kCtMono, 1}, CreationCase{76, false, kCtMono, 1},
                      CreationCase{61, false, kCtView, 1}, CreationCase{83, false, kCtArea, 1},
                      CreationCase{113, false, kCtTrigger, 1},
                      CreationCase{81, false, kCtColour, 1},
                      CreationCase{115, false, kCtBitmap, 1}, CreationCase{136, false, kCtBus, 1},
                      CreationCase{123, false, kCtNone, 1},
                      CreationCase{139, false, kCtTemplate, 0}));

// Index -1 marks a pin that has no place on a module. Its own connector still gets the type of the
// id, here kCtFloat for id 3. The test owns both pins, as there is no module content to take them.
TEST(ModulePin, WithoutAModuleThePinKeepsIndexMinusOne)
{
    std::unique_ptr<CInstAllIn> in(CreateModuleInputPin(3, nullptr, {0, 0}));
    std::unique_ptr<CInstAllOut> out(CreateModuleOutputPin(5, nullptr, {0, 0}));
    EXPECT_EQ(in->m_inIndex, -1);
    EXPECT_EQ(out->m_outIndex, -1);
    EXPECT_EQ(in->GetPinConnector()->GetType(), kCtFloat);
}

// Pin without a module: neutral answers, one log line, no message box -------------------------

TEST(ModulePin, PinWithoutModuleAnswersNeutrallyAndLogsOnce)
{
    std::vector<std::string> lines;
    // The sink writes to the local list by reference, so the previous sink has to be put back
    // before that list goes out of scope.
    platform::LogSink previous =
        platform::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    // Drops the boxes recorded before this test, so that the check at the end sees only its own.
    platform::TakeRecordedMessageBoxes();
    {
        // The inner block destroys both pins while the sink is still in place, so a line logged by
        // their destructors would also be caught. The first call on each pin gives the one
        // expected line. Every later call has a new pass id, so its silence cannot come from a
        // repeated id.
        CInstAllIn in(3, nullptr, {0, 0});
        CInstAllOut out(5, nullptr, {0, 0});
        EXPECT_EQ(in.R2L_GetFloat(1, 0), 0.0f);
        EXPECT_EQ(in.R2L_GetString(2, 0), "");
        EXPECT_EQ(in.R2L_GetPoint(3, 0).X, 0.0f);
        EXPECT_EQ(in.R2L_GetFloatArray(4, 0), nullptr);
        EXPECT_FALSE(in.R2L_GetBoolean(5, 0));
        EXPECT_EQ(in.R2L_GetView(6, 0), nullptr);
        out.L2R_TriggerId(7, 0);
        out.T_Event(nullptr, 0);
        EXPECT_FALSE(out.L2R_StreamIsActive(8, 0));
    }
    platform::SetLogSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"CInstAllIn::R2L_GetFloat> m_inIndex==-1",
                                               "CInstAllOut::L2R_TriggerId> m_outIndex==-1"}));
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

// Stream pins ------------------------------------------------------------------------------------

TEST_F(ModulePinTest, SetOutputTypeSetsThePinFlags)
{
    struct Case
    {
        int type;
        uint8_t flags;
    };
    // Bit 1 says that a type is set, and each generic stream type adds a bit for its family:
    // kCtStream 1 + 2 = 3, kCtStreamBoolean 1 + 4 = 5, kCtStreamDouble 1 + 8 = 9. kCtPoly is
    // already a definite stream type and gets plain 1, like kCtFloat.
    for (Case c : {Case{kCtStream, 3}, Case{kCtStreamBoolean, 5}, Case{kCtStreamDouble, 9},
                   Case{kCtFloat, 1}, Case{kCtPoly, 1}, Case{kCtTemplate, 0}})
    {
        CInstAllIn* pin = AddTo(module, CreateModuleInputPin(138, module, {0, 0}));
        pin->SetOutputType(0, c.type);
        EXPECT_EQ(pin->m_pinFlags, c.flags) << c.type;
        EXPECT_EQ(pin->GetPinConnector()->GetType(), c.type) << c.type;
        CInstAllOut* out = AddTo(module, CreateModuleOutputPin(139, module, {0, 0}));
        out->SetInputType(0, c.type);
        EXPECT_EQ(out->m_pinFlags, c.flags) << c.type;
        EXPECT_EQ(out->GetPinConnector()->GetType(), c.type) << c.type;
    }
}

// The pin is set to pinType and then asked for requested; result is the type expected on the pin,
// on the module's input and in the request passed upstream.
struct InOutTypeCase
{
    int pinType;
    int requested;
    int result;
};

class InputPinTypeRequest : public ::testing::TestWithParam<InOutTypeCase>
{
};

TEST_P(InputPinTypeRequest, GenericStreamPinTakesTheTypeOfItsFamilyAndAsksUpstream)
{
    const InOutTypeCase& c = GetParam();
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* source = new TypeRecordingInst(schematic.root, 0, 1, kCtStream);
    schematic.root->m_content->AddComponent(source);
    CInstAllIn* pin = AddTo(module, CreateModuleInputPin(138, module, {0, 0}));
    schematic.Link(source, 0, module, 0);
    pin->SetOutputType(0, c.pinType);
    // Linking and SetOutputType may already have sent requests to the source. They are cleared so
    // that the single request counted below belongs to the call under test.
    source->requests.clear();

    // The request comes from the inner side and moves on to the source outside the module with the
    // same pass id. What is passed on is the converted type, not the one asked for: a
    // kCtStreamBoolean pin asked for kCtPoly asks its source for kCtPolyBoolean.
    pin->R2L_SetInOutType(500, c.requested, 0);
    EXPECT_EQ(pin->GetPinConnector()->GetType(), c.result);
    EXPECT_EQ(module->m_inputs[0]->GetType(), c.result);
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0].passId, 500);
    EXPECT_EQ(source->requests[0].type, c.result);
}

// A plain kCtPoly or kCtMono is turned into the member of the pin's own family, while
// kCtMono4Double already belongs to the double family and is taken as it is. kCtFloat is no stream
// type, so the pin keeps its generic type, yet the source is still asked once, with that generic
// type.
INSTANTIATE_TEST_SUITE_P(
    Families, InputPinTypeRequest,
    ::testing::Values(InOutTypeCase{kCtStream, kCtPoly, kCtPoly},
                      InOutTypeCase{kCtStream, kCtMono, kCtMono},
                      InOutTypeCase{kCtStreamBoolean, kCtPoly, kCtPolyBoolean},
                      InOutTypeCase{kCtStreamBoolean, kCtMono, kCtMonoBoolean},
                      InOutTypeCase{kCtStreamBoolean, kCtFloat, kCtStreamBoolean},
                      InOutTypeCase{kCtStreamDouble, kCtPoly, kCtPolyDouble},
                      InOutTypeCase{kCtStreamDouble, kCtMono, kCtMonoDouble},
                      InOutTypeCase{kCtStreamDouble, kCtMono4Double, kCtMono4Double},
                      InOutTypeCase{kCtStreamDouble, kCtFloat, kCtStreamDouble}));

TEST_F(ModulePinTest, InputPinOfAFixedTypeIgnoresTypeRequests)
{
    auto* source = new TypeRecordingInst(schematic.root, 0, 1, kCtMono);
    schematic.root->m_content->AddComponent(source);
    CInstAllIn* pin = AddTo(module, CreateModuleInputPin(75, module, {0, 0}));
    schematic.Link(source, 0, module, 0);
    source->requests.clear();
    // Id 75 made a kCtMono pin with flags 1 and no family bit, so the request stops at the pin:
    // neither its type changes nor does the source hear of it.
    pin->R2L_SetInOutType(600, kCtPoly, 0);
    EXPECT_EQ(pin->m_pinFlags, 1);
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtMono);
    EXPECT_TRUE(source->requests.empty());
}

TEST_F(ModulePinTest, GenericStreamInputPinReturnsToStreamWhenItsLastInnerLinkGoes)
{
    auto* source = new TypeRecordingInst(schematic.root, 0, 1, kCtPoly);
    schematic.root->m_content->AddComponent(source);
    CInstAllIn* pin = AddTo(module, CreateModuleInputPin(138, module, {0, 0}));
    schematic.Link(source, 0, module, 0);
    // Makes the pin generic, with flags 3. Without the family bit the request further down would
    // be ignored and there would be no narrowed type to return from.
    pin->SetOutputType(0, kCtStream);
    RecordingInst* inner = schematic.Add(1, 0, kCtPoly, module);
    CLink* link = Connect(module, pin->GetPinConnector(), inner->m_inputs[0]);
    pin->R2L_SetInOutType(700, kCtPoly, 0);
    ASSERT_EQ(pin->GetPinConnector()->GetType(), kCtPoly);
    source->requests.clear();

    Unlink(link);
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtStream);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtStream);
    EXPECT_EQ(pin->m_pinFlags, 3);
    // At least one request is needed and only the first is checked, so the pin may ask its source
    // more than once while the link goes.
    ASSERT_FALSE(source->requests.empty());
    EXPECT_EQ(source->requests[0].type, kCtStream);
}

TEST_F(ModulePinTest, OutputPinActsOnceOnATypeRequestPerPassId)
{
    CInstAllOut* pin = AddTo(module, CreateModuleOutputPin(139, module, {0, 0}));
    pin->SetInputType(0, kCtStream);
    auto* inner = new TypeRecordingInst(module, 0, 1, kCtStream);
    module->m_content->AddComponent(inner);
    Connect(module, inner->m_outputs[0], pin->GetPinConnector());
    inner->requests.clear();

    pin->R2L_SetInOutType(800, kCtMono, 0);
    // Puts the type back by hand after pass 800 has been used. If the pin acted on 800 again, its
    // type would become kCtPoly and the inner component would get a request, and both are checked.
    pin->SetInputType(0, kCtStream);
    inner->requests.clear();
    pin->R2L_SetInOutType(800, kCtPoly, 0);
    EXPECT_TRUE(inner->requests.empty());
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtStream);

    // The same request under a new id goes through to the pin, the module's output and the inner
    // component, which shows that the id alone held back the one before.
    pin->R2L_SetInOutType(801, kCtPoly, 0);
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtPoly);
    EXPECT_EQ(module->m_outputs[0]->GetType(), kCtPoly);
    ASSERT_EQ(inner->requests.size(), 1u);
    EXPECT_EQ(inner->requests[0].type, kCtPoly);
}

TEST_F(ModulePinTest, StreamActivityIsAskedOfTheModuleOutputOncePerPassId)
{
    CInstAllOut* pin = AddTo(module, CreateModuleOutputPin(24, module, {0, 0}));
    auto* sink = new TypeRecordingInst(schematic.root, 1, 0, kCtPoly);
    schematic.root->m_content->AddComponent(sink);
    schematic.Link(module, 0, sink, 0);
    EXPECT_TRUE(pin->L2R_StreamIsActive(900, 0));
    // The repeated id still has to answer true, but without reaching the sink: its count stays at
    // 1 until id 901 arrives.
    EXPECT_TRUE(pin->L2R_StreamIsActive(900, 0));
    EXPECT_EQ(sink->activityQuestions, 1);
    EXPECT_TRUE(pin->L2R_StreamIsActive(901, 0));
    EXPECT_EQ(sink->activityQuestions, 2);
}

// Labels and saved data --------------------------------------------------------------------------

TEST(ModulePinLabel, SplitsAtTheTypedMarker)
{
    struct Case
    {
        const char* text;
        const char* label;
        const char* caption;
    };
    // The marker is a backslash followed by the letter n, two characters; a real line feed does
    // not split the text. Only the first marker counts, so the caption of the third split keeps
    // the second one. A marker with nothing after it gives the caption "<0>", while no marker at
    // all leaves the caption empty.
    for (Case c : {Case{"Gain\\nG", "Gain", "G"}, Case{"Gain\\n", "Gain", "<0>"},
                   Case{"Gain", "Gain", ""}, Case{"A\\nB\\nC", "A", "B\\nC"},
                   Case{"Line\nFeed", "Line\nFeed", ""}})
    {
        CInstAllIn in(138, nullptr, {0, 0});
        in.SetLabel(c.text);
        EXPECT_EQ(in.m_label, c.label) << c.text;
        EXPECT_EQ(in.GetCaption(), c.caption) << c.text;
        CInstAllOut out(139, nullptr, {0, 0});
        out.SetLabel(c.text);
        EXPECT_EQ(out.m_label, c.label) << c.text;
        EXPECT_EQ(out.GetCaption(), c.caption) << c.text;
    }
}

struct LoadCase
{
    bool input;
    int version;
    std::vector<uint8_t> bytes; // after the common record's position
    const char* label;
    const char* caption;
    int type;
    uint8_t flags;
};

class PinLoad : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(PinLoad, ReadsTheRecordOfTheVersion)
{
    const LoadCase& c = GetParam();
    // The position comes first: one byte per coordinate up to version 120, two bytes with the low
    // one first after that. Both forms here say 1, 2.
    std::vector<uint8_t> bytes = c.version <= 120 ? std::vector<uint8_t>{1, 2}
                                                  : std::vector<uint8_t>{1, 0, 2, 0};
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    std::unique_ptr<CInst> pin;
    // Pins are made with the descriptor ids 138 and 139. A preset id such as 3 would make the pin
    // skip the type, flags and caption of an old record.
    if (c.input)
        pin = std::make_unique<CInstAllIn>(138, nullptr, platform::PointF{0, 0});
    else
        pin = std::make_unique<CInstAllOut>(139, nullptr, platform::PointF{0, 0});
    pin->LoadCommon(archive, c.version);
    // Nothing may be left over, so a version branch that reads too few bytes is caught even if the
    // values happen to match.
    EXPECT_EQ(archive.Remaining(), 0u);
    EXPECT_EQ(pin->m_label, c.label);
    if (c.input)
    {
        auto* in = static_cast<CInstAllIn*>(pin.get());
        EXPECT_EQ(in->GetCaption(), c.caption);
        EXPECT_EQ(in->GetPinConnector()->GetType(), c.type);
        EXPECT_EQ(in->m_pinFlags, c.flags);
    }
    else
    {
        auto* out = static_cast<CInstAllOut*>(pin.get());
        EXPECT_EQ(out->GetCaption(), c.caption);
        EXPECT_EQ(out->GetPinConnector()->GetType(), c.type);
        EXPECT_EQ(out->m_pinFlags, c.flags);
    }
}

// Bytes follow the order label, type, flags, caption, where each text starts with its length. In
// the first case 11 counts all of "Left{$ss$}L", and the caption comes out of that text, so no
// caption follows the flags. In the version 50 case the flags byte 9 is not kept as it is but
// becomes 1. In the second version 170 case type code 26 loads as kCtPoly, which the save test
// below writes as 5.
INSTANTIATE_TEST_SUITE_P(
    Versions, PinLoad,
    ::testing::Values(
        // Output pin of version 100: label "Left{$ss$}L", type 2, flags 1.
        LoadCase{false, 100,
                 {11, 'L', 'e', 'f', 't', '{', '$', 's', 's', '$', '}', 'L', 2, 0, 0, 0, 1},
                 "Left", "L", kCtFloat, 1},
        // Input pin of version 120: label A, type 3 (one byte), flags 1, caption B: swapped.
        LoadCase{true, 120, {1, 'A', 3, 1, 1, 'B'}, "B", "A", kCtInt, 1},
        // Version 130 keeps label and caption.
        LoadCase{true, 130, {1, 'A', 3, 1, 1, 'B'}, "A", "B", kCtInt, 1},
        // Below version 60 a non-zero flags byte means a set type.
        LoadCase{true, 50, {0, 2, 9, 0}, "", "", kCtFloat, 1},
        // Below version 11 the input pin reads no caption; below 6 no flags.
        LoadCase{true, 10, {0, 2, 1}, "", "", kCtFloat, 1},
        LoadCase{true, 5, {0, 2}, "", "", kCtFloat, 0},
        // From version 145 the full record; old type codes are mapped.
        LoadCase{true, 170, {0, 10, 0, 0, 0, 1, 0}, "", "", kCtFloatArray, 1},
        LoadCase{false, 170, {0, 26, 0, 0, 0, 3, 1, 'P'}, "", "P", kCtPoly, 3},
        LoadCase{true, 145, {0, 19, 0, 0, 0, 1, 0}, "", "", kCtNone, 1}));

TEST(ModulePinLoad, PinCreatedWithAPresetIdReadsNothingFromOldStreams)
{
    // Two position bytes and an empty label are the whole record. The type comes from id 3, and
    // reading a type or flags would run past the end.
    std::vector<uint8_t> bytes{1, 2, 0};
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    CInstAllIn pin(3, nullptr, {0, 0});
    pin.LoadCommon(archive, 100);
    EXPECT_EQ(archive.Remaining(), 0u);
    EXPECT_EQ(pin.GetPinConnector()->GetType(), kCtFloat);
}

TEST(ModulePinSave, WritesTypeFlagsAndCaptionUnderTheDescriptorId)
{
    CInstAllOut pin(24, nullptr, {3, 4});
    pin.SetLabel("Out\\nO");
    std::vector<uint8_t> bytes = SavePin(pin);
    // In order: id 139 although the pin was created with 24, position 3 and 4 in two bytes each,
    // the label with its length, type 5 in four bytes, flags 1, and the caption with its length.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{139, 0, 3, 0, 4, 0, 3, 'O', 'u', 't', 5, 0, 0, 0, 1,
                                           1, 'O'}));

    // Skips the two id bytes, since LoadCommon starts at the position. The new pin is made with
    // 139 and has no type yet, so equal bytes on the second save prove that the type was read from
    // the record.
    platform::MemFile file(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
    platform::Archive archive(file, platform::Archive::kLoad);
    CInstAllOut loaded(139, nullptr, {0, 0});
    loaded.LoadCommon(archive, 170);
    EXPECT_EQ(SavePin(loaded), bytes);
}

TEST(ModulePinLoad, ShortRecordThrows)
{
    // The position and the empty label are complete, but only two of the type's four bytes follow.
    // The load must throw and not go on with half a value.
    platform::MemFile file(std::vector<uint8_t>{1, 0, 2, 0, 0, 2, 0});
    platform::Archive archive(file, platform::Archive::kLoad);
    CInstAllIn pin(138, nullptr, {0, 0});
    EXPECT_THROW(pin.LoadCommon(archive, 170), platform::ArchiveException);
}

// Queries -----------------------------------------------------------------------------------------

TEST(ModulePin, OffersTheAssignableTypesOnItsOwnConnectorOnly)
{
    CInstAllIn in(138, nullptr, {0, 0});
    CInstAllOut out(139, nullptr, {0, 0});
    std::vector<int> types;
    in.GetOutputTypes(types, 0);
    EXPECT_EQ(types.size(), 40u);
    // An input pin has its connector on the inner side, where it is an output, and an output pin
    // the other way round. The three calls with a wrong index or direction share one list, which
    // has to stay empty.
    types.clear();
    in.GetOutputTypes(types, 1);
    in.GetInputTypes(types, 0);
    out.GetOutputTypes(types, 0);
    EXPECT_TRUE(types.empty());
    out.GetInputTypes(types, 0);
    EXPECT_EQ(types.size(), 40u);
    EXPECT_TRUE(in.CanChangeOutputType(0));
    EXPECT_FALSE(in.CanChangeInputType(0));
    EXPECT_TRUE(out.CanChangeInputType(0));
    EXPECT_FALSE(out.CanChangeOutputType(0));
    EXPECT_FALSE(in.IsPropertyPin());
}

TEST(ModulePin, FollowTestsHoldForASetPolyOrMonoTypeOfTheFamily)
{
    struct Case
    {
        int type;
        uint8_t flags;
        bool floatKind, booleanKind, doubleKind;
    };
    // The tests hold only when the flags are exactly 1 and the type is poly or mono. kCtPoly with
    // flags 3 is a generic pin that has only been narrowed for now, and flags 0 means that no type
    // is set, so both answer false to all three.
    for (Case c : {Case{kCtPoly, 1, true, false, false}, Case{kCtMono, 1, true, false, false},
                   Case{kCtPoly, 3, false, false, false}, Case{kCtPoly, 0, false, false, false},
                   Case{kCtMonoBoolean, 1, false, true, false},
                   Case{kCtPolyBoolean, 5, false, false, false},
                   Case{kCtPolyDouble, 1, false, false, true},
                   Case{kCtFloat, 1, false, false, false}})
    {
        CInstAllIn in(138, nullptr, {0, 0});
        // Type and flags are written directly, because SetOutputType would derive the flags from
        // the type and could not give pairs such as kCtPoly with 3.
        in.GetPinConnector()->SetType(c.type);
        in.m_pinFlags = c.flags;
        // The cast to int matters for the message: a uint8_t would be printed as a character.
        EXPECT_EQ(in.IsFixedFloatStream(), c.floatKind) << c.type << "/" << int(c.flags);
        EXPECT_EQ(in.IsFixedBooleanStream(), c.booleanKind) << c.type;
        EXPECT_EQ(in.IsFixedDoubleStream(), c.doubleKind) << c.type;
        CInstAllOut out(139, nullptr, {0, 0});
        out.GetPinConnector()->SetType(c.type);
        out.m_pinFlags = c.flags;
        EXPECT_EQ(out.IsFixedFloatStream(), c.floatKind) << c.type;
        EXPECT_EQ(out.IsFixedBooleanStream(), c.booleanKind) << c.type;
        EXPECT_EQ(out.IsFixedDoubleStream(), c.doubleKind) << c.type;
    }
}

// Detach and attach -------------------------------------------------------------------------------

TEST_F(ModulePinTest, DetachingAndAttachingTheMiddleInputPinRestoresOrderAndLinks)
{
    std::vector<CInstAllIn*> pins;
    std::vector<RecordingInst*> sources;
    std::vector<RecordingInst*> sinks;
    for (int i = 0; i < 3; ++i)
    {
        pins.push_back(AddTo(module, CreateModuleInputPin(3, module, {0, 2.0f + 4 * i})));
        sources.push_back(schematic.Add(0, 1));
        sources.back()->floatValue = 1.0f + i;
        schematic.Link(sources.back(), 0, module, i);
        sinks.push_back(schematic.Add(1, 0, kCtFloat, module));
        schematic.Link(pins.back(), 0, sinks.back(), 0);
    }
    // A copy of the pointers, so that the checks below can tell the same connectors coming back
    // from new ones in their place.
    std::vector<CConnectorIn*> connectors = module->m_inputs;

    // Removing pin 1 moves the third pin and its connector down to index 1, with offset 2 * 1 + 2
    // = 4.
    module->m_content->RemoveComponent(pins[1]);
    ASSERT_EQ(module->m_inputs.size(), 2u);
    EXPECT_EQ(module->m_inputs[1], connectors[2]);
    EXPECT_EQ(connectors[2]->GetIndex(), 1);
    EXPECT_EQ(connectors[2]->m_yOffset, 4);
    EXPECT_EQ(pins[2]->m_inIndex, 1);
    EXPECT_EQ(module->m_inputPins, (std::vector<CInstAllIn*>{pins[0], pins[2]}));
    // The source outside no longer sees a link, but the detached connector keeps its own end. That
    // is what the link is restored from when the pin is inserted again.
    EXPECT_FALSE(sources[1]->m_outputs[0]->HasLinks());
    EXPECT_TRUE(connectors[1]->HasLinks());
    // Reads through the pin that moved to index 1 and must still get the third source's value, 1 +
    // 2 = 3.
    EXPECT_EQ(sinks[2]->m_inputs[0]->GetFloat(1), 3.0f);

    // The pin returns to its old place in the middle, not to the end, and its neighbour moves back
    // to index 2.
    module->m_content->InsertComponent(pins[1]);
    EXPECT_EQ(module->m_inputs, connectors);
    EXPECT_EQ(module->m_inputPins, pins);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pins[i]->m_inIndex, i);
        EXPECT_EQ(connectors[i]->GetIndex(), i);
        EXPECT_EQ(connectors[i]->m_yOffset, 2 * i + 2);
        // New pass ids, since id 1 has already been used on the third chain.
        EXPECT_EQ(sinks[i]->m_inputs[0]->GetFloat(10 + i), 1.0f + i) << i;
    }
    EXPECT_TRUE(sources[1]->m_outputs[0]->HasLinks());
}

TEST_F(ModulePinTest, DetachingAndAttachingTheMiddleOutputPinRestoresOrderAndLinks)
{
    std::vector<CInstAllOut*> pins;
    std::vector<RecordingInst*> sinks;
    for (int i = 0; i < 3; ++i)
    {
        pins.push_back(AddTo(module, CreateModuleOutputPin(113, module, {0, 2.0f + 4 * i})));
        sinks.push_back(schematic.Add(1, 0, kCtTrigger));
        schematic.Link(module, i, sinks.back(), 0);
    }
    std::vector<CConnectorOut*> connectors = module->m_outputs;

    module->m_content->RemoveComponent(pins[1]);
    ASSERT_EQ(module->m_outputs.size(), 2u);
    EXPECT_EQ(module->m_outputs[1], connectors[2]);
    EXPECT_EQ(pins[2]->m_outIndex, 1);
    EXPECT_FALSE(sinks[1]->m_inputs[0]->HasLinks());

    module->m_content->InsertComponent(pins[1]);
    EXPECT_EQ(module->m_outputs, connectors);
    EXPECT_EQ(module->m_outputPins, pins);
    for (int i = 0; i < 3; ++i)
    {
        sinks[i]->triggers.clear();
        // Sends a trigger through each pin under its own id. A pin left with a wrong index would
        // reach another sink, and the count or the id would not fit.
        pins[i]->L2R_TriggerId(50 + i, 0);
        ASSERT_EQ(sinks[i]->triggers.size(), 1u) << i;
        EXPECT_EQ(sinks[i]->triggers[0].passId, 50 + i);
    }
}

TEST_F(ModulePinTest, PinDestroyedWhileDetachedFreesItsModuleConnector)
{
    CInstAllIn* pin = AddTo(module, CreateModuleInputPin(3, module, {0, 2}));
    RecordingInst* source = schematic.Add(0, 1);
    schematic.Link(source, 0, module, 0);
    module->m_content->RemoveComponent(pin);
    EXPECT_TRUE(module->m_inputs.empty());
    // Once removed, the pin is no longer held by the content, nor its connector by m_inputs, so
    // deleting the pin falls to the test. The source must not be left with a link afterwards.
    delete pin;
    EXPECT_FALSE(source->m_outputs[0]->HasLinks());
}

// Property pins ------------------------------------------------------------------------------------

// An owner of a property control that records the edits reported to it.
class PropertyOwner : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Keeps the pass id and the index reported by the output pin, in that order, and does not call
    // the base class.
    void OnPropertyValue(int32_t passId, int index) override { edits.push_back({passId, index}); }
    std::vector<Delivery> edits;
};

TEST(PropertyPins, InputPinsReadTheOwnerAndOutputPinsReportEdits)
{
    // Declared before the host, which keeps a pointer to it, so the owner is destroyed after the
    // host.
    PropertyOwner owner(nullptr, 0, 1, kCtFloat);
    owner.m_label = "Owner";
    owner.floatValue = 4.0f;
    owner.stringValue = "own";
    CEmbeddedModule host(&owner);
    host.m_module = new CInstCustom(1, nullptr, {0, 0}, nullptr);
    CInstCustom* module = host.m_module;
    std::vector<CInstAllInProp*> pins;
    for (int i = 0; i < 3; ++i)
    {
        pins.push_back(new CInstAllInProp(138, module, {0, 2.0f * i}, &host));
        module->m_content->AddComponent(pins.back());
        // The index decides what a property pin reads: 0 is the owner's label, and i above 0 is
        // the owner's output i - 1. The owner has one output, so pin 1 reads output 0, and pin 2
        // would need output 1 and falls through to the owner's handler.
        pins.back()->SetInIndex(i);
    }
    EXPECT_TRUE(pins[0]->IsPropertyPin());
    // Pin 0: the label, and neutral values for everything else.
    EXPECT_EQ(pins[0]->R2L_GetString(1, 0), "Owner");
    EXPECT_EQ(pins[0]->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_FALSE(pins[0]->R2L_GetBoolean(1, 0));
    EXPECT_EQ(pins[0]->R2L_GetColor(1, 0), nullptr);
    // Pin 1: the owner's output 0, converted as an output converts (Float to String).
    EXPECT_EQ(pins[1]->R2L_GetFloat(2, 0), 4.0f);
    EXPECT_EQ(pins[1]->R2L_GetInt(3, 0), 4);
    // Pin 2: beyond the outputs the owner's own handler answers.
    EXPECT_EQ(pins[2]->R2L_GetString(4, 0), "own");

    auto* out = new CInstAllOutProp(139, module, {0, 0}, &host);
    module->m_content->AddComponent(out);
    // An output pin reports its index unchanged, without the shift by one used on the input side:
    // 2 arrives at the owner as 2.
    out->SetOutIndex(2);
    EXPECT_TRUE(out->IsPropertyPin());
    out->L2R_TriggerId(77, 0);
    ASSERT_EQ(owner.edits.size(), 1u);
    EXPECT_EQ(owner.edits[0].passId, 77);
    EXPECT_EQ(owner.edits[0].index, 2);
}

TEST(ModulePinFactory, CreatesPinsByTypeIdWithTheirModuleConnectors)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    CInst* in = CreateInstById(91, module, {0, 2});
    CInst* out = CreateInstById(10, module, {0, 2});
    // Inputs and outputs are numbered separately, so both pins take index 0 on their own side of
    // the module.
    module->m_content->AddComponent(in);
    module->m_content->AddComponent(out);
    // The factory returns the base type, so the casts are what prove that an input id and an
    // output id gave the right class.
    ASSERT_NE(dynamic_cast<CInstAllIn*>(in), nullptr);
    ASSERT_NE(dynamic_cast<CInstAllOut*>(out), nullptr);
    EXPECT_EQ(in->GetTypeId(), kInputPinTypeId);
    ASSERT_EQ(module->m_inputs.size(), 1u);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtInt);
    ASSERT_EQ(module->m_outputs.size(), 1u);
    EXPECT_EQ(module->m_outputs[0]->GetType(), kCtMono);
}

} // namespace
