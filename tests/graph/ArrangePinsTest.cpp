/*
 * Tests how a module orders its pins and how its template pins take their types. The tests build a
 * module in a fresh schematic, add pins to its content and check the inner pins and the module's
 * matching connectors, which have to agree in order, index and type. Arranging runs through
 * ArrangePins or Resize; types change through OnLinksChanged, a removed link or the Resolve
 * methods.
 */
#include "GraphFixture.h"

#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"

#include <gtest/gtest.h>

namespace
{

// The smaller Y goes first and X decides between equal Ys: (4, 2), then (3, 10), then (5, 10),
// which is the creation order reversed.
TEST(ArrangePins, OrdersPinsTopToBottomThenLeftToRight)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    const platform::PointF places[] = {{5, 10}, {3, 10}, {4, 2}};
    std::vector<CInstAllIn*> pins;
    for (platform::PointF place : places)
    {
        pins.push_back(CreateModuleInputPin(3, module, place));
        module->m_content->AddComponent(pins.back());
    }
    // The rectangles differ by the places alone.
    platform::RectF first = pins[0]->GetRect(1.0f);
    platform::RectF third = pins[2]->GetRect(1.0f);
    EXPECT_EQ(first.X - third.X, 1.0f);
    EXPECT_EQ(first.Y - third.Y, 8.0f);
    // Copied before arranging, while the connectors still stand in creation order, to show that
    // each connector moves along with its pin.
    std::vector<CConnectorIn*> connectors = module->m_inputs;

    module->ArrangePins();
    EXPECT_EQ(module->m_inputPins, (std::vector<CInstAllIn*>{pins[2], pins[1], pins[0]}));
    EXPECT_EQ(module->m_inputs,
              (std::vector<CConnectorIn*>{connectors[2], connectors[1], connectors[0]}));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(module->m_inputPins[i]->m_inIndex, i);
        EXPECT_EQ(module->m_inputs[i]->GetIndex(), i);
        // Connectors stand two grid rows apart from row 2 on, here at 2, 4 and 6.
        EXPECT_EQ(module->m_inputs[i]->m_yOffset, 2 * i + 2);
        EXPECT_EQ(module->m_inputs[i]->m_xOffset, -1);
    }
}

// Three outputs at one place give the sort nothing to choose by, so creation order has to hold; an
// unstable sort could swap them.
TEST(ArrangePins, EqualPlacesKeepTheirOrderAndOutputsStandAtTheRightEdge)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->m_gridWidth = 9;
    std::vector<CInstAllOut*> pins;
    for (int i = 0; i < 3; ++i)
    {
        pins.push_back(CreateModuleOutputPin(5, module, {2, 4}));
        module->m_content->AddComponent(pins.back());
    }
    module->ArrangePins();
    EXPECT_EQ(module->m_outputPins, pins);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pins[i]->m_outIndex, i);
        // One less than the width of 9, which has to be set before ArrangePins runs.
        EXPECT_EQ(module->m_outputs[i]->m_xOffset, 8);
        EXPECT_EQ(module->m_outputs[i]->m_yOffset, 2 * i + 2);
    }
}

// Four inputs take rows 2, 4, 6 and 8, and the height needed is 10. A height of 3 is raised to
// that, while 12 is enough and stays.
TEST(ArrangePins, RaisesTheHeightToWhatThePinsNeed)
{
    struct Case
    {
        int32_t height;
        int32_t expected;
    };
    for (Case c : {Case{3, 10}, Case{12, 12}})
    {
        TestSchematic schematic;
        CInstCustom* module = schematic.AddModule();
        for (int i = 0; i < 4; ++i)
            module->m_content->AddComponent(CreateModuleInputPin(3, module, {0, 2.0f * i}));
        module->m_content->AddComponent(CreateModuleOutputPin(5, module, {0, 0}));
        // Set after the pins are added, so ArrangePins starts from the case's height whatever
        // adding them did to it.
        module->m_gridHeight = c.height;
        module->ArrangePins();
        EXPECT_EQ(module->GetGridHeight(), c.expected) << c.height;
    }
}

TEST(ArrangePins, NullEntriesLeaveTheVectors)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* a = CreateModuleInputPin(3, module, {0, 2});
    module->m_content->AddComponent(a);
    auto* b = CreateModuleInputPin(3, module, {0, 6});
    module->m_content->AddComponent(b);
    CConnectorIn* kept = module->m_inputs[1];
    // The slot is emptied by hand: the connector is freed and index 0 is nulled in both vectors,
    // which keeps the two in step.
    delete module->m_inputs[0];
    module->m_inputs[0] = nullptr;
    module->m_inputPins[0] = nullptr;
    // RemoveComponent does not free the pin, so the test deletes it once it is out of the content.
    module->m_content->RemoveComponent(a);
    a->m_inIndex = -1;
    delete a;
    module->ArrangePins();
    EXPECT_EQ(module->m_inputPins, (std::vector<CInstAllIn*>{b}));
    EXPECT_EQ(module->m_inputs, (std::vector<CConnectorIn*>{kept}));
    // The pin behind the empty slot moves up from index 1 to 0.
    EXPECT_EQ(b->m_inIndex, 0);
}

TEST(TemplatePins, TemplateInputPinTakesTheTypeOfTheOuterSource)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* pin = CreateModuleInputPin(138, module, {0, 2});
    module->m_content->AddComponent(pin);
    RecordingInst* source = schematic.Add(0, 1, kCtInt);
    auto* link = schematic.Link(source, 0, module, 0);
    module->m_inputs[0]->OnLinksChanged();
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtInt);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtInt);
    EXPECT_EQ(pin->m_pinFlags, 0);

    // The source goes while the inner side has no link either: a Template again.
    link->Disconnect(true);
    link->Delete();
    // Disconnect and Delete are enough here, with no call of OnLinksChanged by the test.
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtTemplate);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtTemplate);
}

// The stream type kCtPoly sets m_pinFlags to 2, where the int source of the test before leaves it
// 0.
TEST(TemplatePins, TemplateInputPinTakingAStreamTypeGetsTheGenericFlag)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* pin = CreateModuleInputPin(138, module, {0, 2});
    module->m_content->AddComponent(pin);
    RecordingInst* source = schematic.Add(0, 1, kCtPoly);
    schematic.Link(source, 0, module, 0);
    module->m_inputs[0]->OnLinksChanged();
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtPoly);
    EXPECT_EQ(pin->m_pinFlags, 2);
}

// Neither pin has a link, so a plain resolve turns both back into Template, as the end of the test
// shows. FinishLoadingPins has to keep the types they were given, and the module's outer
// connectors then show the same ones.
TEST(TemplatePins, TypedTemplatePinKeepsItsTypeWhileAModuleFinishesLoading)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* in = CreateModuleInputPin(138, module, {0, 2});
    module->m_content->AddComponent(in);
    auto* out = CreateModuleOutputPin(139, module, {0, 2});
    module->m_content->AddComponent(out);
    in->GetPinConnector()->SetType(kCtFloat);
    out->GetPinConnector()->SetType(kCtString);

    module->FinishLoadingPins();
    // The state is asked of the class and not of one module, so it has to be off again once the
    // load is done.
    EXPECT_FALSE(CInstCustom::IsFinishingLoad());
    EXPECT_EQ(in->GetPinConnector()->GetType(), kCtFloat);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtFloat);
    EXPECT_EQ(module->m_outputs[0]->GetType(), kCtString);

    module->ResolveInputPinTypes();
    module->ResolveOutputPinTypes();
    EXPECT_EQ(in->GetPinConnector()->GetType(), kCtTemplate);
    EXPECT_EQ(out->GetPinConnector()->GetType(), kCtTemplate);
}

TEST(TemplatePins, TemplateOutputPinTakesTheTypeOfItsInnerSource)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* pin = CreateModuleOutputPin(139, module, {0, 2});
    module->m_content->AddComponent(pin);
    RecordingInst* inner = schematic.Add(0, 1, kCtString, module);
    auto* link = schematic.Link(inner, 0, pin, 0);
    // The inner link ends at the pin, so the pin's connector is told, and the type passes outward
    // to the module's output.
    pin->GetPinConnector()->OnLinksChanged();
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtString);
    EXPECT_EQ(module->m_outputs[0]->GetType(), kCtString);
    link->Disconnect(true);
    link->Delete();
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtTemplate);
    EXPECT_EQ(module->m_outputs[0]->GetType(), kCtTemplate);
}

TEST(TemplatePins, AnUntypedPresetInputPinResolvesToTemplate)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* pin = CreateModuleInputPin(122, module, {0, 2});
    module->m_content->AddComponent(pin);
    // An ASSERT, because a pin that began as Template would make the rest prove nothing.
    ASSERT_EQ(pin->GetPinConnector()->GetType(), kCtNone);
    module->ResolveInputPinTypes();
    EXPECT_EQ(pin->GetPinConnector()->GetType(), kCtTemplate);
    EXPECT_EQ(module->m_inputs[0]->GetType(), kCtTemplate);
}

// A component that records the stream types asked of it through its outputs.
class TypeRequestRecorder : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // Notes the request without calling the base class, so it goes no further.
    void R2L_SetInOutType(int32_t, int32_t type, int) override { requested.push_back(type); }
    std::vector<int32_t> requested;
};

// Source, pin and outer sink share one generic type, and the module has to ask the source once for
// exactly that type: kCtStreamBoolean must not become plain kCtStream.
TEST(TemplatePins, AGenericStreamOutputPinWithOuterLinksAsksInsideForItsOwnFamily)
{
    for (int generic : {kCtStream, kCtStreamBoolean, kCtStreamDouble})
    {
        SCOPED_TRACE(generic);
        TestSchematic schematic;
        CInstCustom* module = schematic.AddModule();
        auto* pin = CreateModuleOutputPin(139, module, {0, 2});
        module->m_content->AddComponent(pin);
        auto* source = new TypeRequestRecorder(module, 0, 1, generic);
        module->m_content->AddComponent(source);
        schematic.Link(source, 0, pin, 0);
        RecordingInst* sink = schematic.Add(1, 0, generic);
        schematic.Link(module, 0, sink, 0);
        pin->SetInputType(0, generic);
        // Drops whatever linking and SetInputType asked for, so that only the requests of
        // ResolveOutputPinTypes are compared.
        source->requested.clear();

        module->ResolveOutputPinTypes();
        EXPECT_EQ(source->requested, (std::vector<int32_t>{generic}));
    }
}

// The pin at Y 8 is created before the one at Y 2, and the test never calls ArrangePins itself, so
// Resize has to bring them into order.
TEST(ArrangePins, ResizeArrangesThePins)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    auto* low = CreateModuleInputPin(3, module, {0, 8});
    module->m_content->AddComponent(low);
    auto* high = CreateModuleInputPin(3, module, {0, 2});
    module->m_content->AddComponent(high);
    module->Resize({10, 10});
    EXPECT_EQ(module->m_inputPins, (std::vector<CInstAllIn*>{high, low}));
}

} // namespace
