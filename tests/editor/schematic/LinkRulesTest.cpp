/*
 * Checks which links the schematic canvas allows, finds or proposes, by asking it directly, with
 * no window or pointer input. Each test places boxes in the root, sometimes joins or selects them,
 * then compares the canvas's answer with the expected one. Explicit pairs go in as link references
 * built from an output and an input, and planned links come back as text so that their order is
 * checked too. The canvas works on the schematic and keyboard state set up before each call, so a
 * held Shift affects the checks that follow until it is released.
 */
#include "LinkFixture.h"

#include "editor/schematic/SchematicCanvas.h"
#include "registry/ConnectorTypes.h"

#include <string>

namespace
{

// A box whose connectors accept only the listed types (any type while the list is empty).
class TypedBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // Assigning replaces whatever the caller's vector held, and the ignored index gives each
    // connector of the box the same list.
    void GetInputTypes(std::vector<int>& types, int) override { types = allowed; }
    void GetOutputTypes(std::vector<int>& types, int) override { types = allowed; }
    std::vector<int> allowed;
};

// A stream component that reports end points: those of the section upstream of its outputs
// and those downstream of its inputs.
class SectionBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // End points are added to the caller's set, which is not cleared, so results from several
    // components can build up in it.
    void R2L_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints, int) override
    {
        for (CInst* endPoint : upstream)
            endPoints.insert(endPoint);
    }
    void L2R_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints, int) override
    {
        for (CInst* endPoint : downstream)
            endPoints.insert(endPoint);
    }
    std::vector<CInst*> upstream;
    std::vector<CInst*> downstream;
};

class LinkRulesTest : public LinkTest
{
protected:
    // The fixture's synth belongs to a base class, so it already exists when the canvas is pointed
    // at it here.
    LinkRulesTest() : canvas(nullptr) { canvas.SetEngine(&s.synth); }

    // Places a box of 6 by 4 grid units at a grid position; a test at zoom 8 multiplies these by
    // 8, so x = 10 starts at 80. The position is set before the box joins the root's content.
    template <typename T = BoxInst>
    T* Place(int inputs, int outputs, uint16_t x, uint16_t y, int type = kCtFloat)
    {
        auto* box = new T(s.root, inputs, outputs, 6, 4, type);
        box->m_x = x;
        box->m_y = y;
        s.root->m_content->AddComponent(box);
        return box;
    }
    // Plan tests need the label, since Describe identifies a box by it alone.
    BoxInst* Named(const char* label, int inputs, int outputs, uint16_t x, uint16_t y)
    {
        BoxInst* box = Place(inputs, outputs, x, y);
        box->m_label = label;
        return box;
    }
    // Output o of the component as a link's start.
    static CLinkRef Ref(CInst* from, int o, CInst* to, int i)
    {
        // The constructor numbers a component's connectors with the inputs first, so output 0 of a
        // box with one input is passed as 1.
        return CLinkRef(H(from), H(from).GetInputCount() + o, H(to), i);
    }
    std::string Describe(const std::vector<CLinkRef>& links) const
    {
        // Each link ends in a space, the last one included, and no links give an empty string.
        // Here the output index counts outputs alone: a box with one input still shows its first
        // output as 0.
        std::string text;
        for (const CLinkRef& link : links)
            text += Name(link.m_outComponent.Get()) + "." + std::to_string(link.m_outIndex) + ">" +
                    Name(link.m_inComponent.Get()) + "." + std::to_string(link.m_inIndex) + " ";
        return text;
    }
    std::string Name(CInst* component) const { return component->m_label; }

    CSchematicCanvas canvas;
};

// One pair of connector types and the answer expected without Shift; with Shift each pair must
// pass.
struct TypeCase
{
    int output;
    int input;
    bool allowed;
};

TEST_F(LinkRulesTest, DataTypesDecideWithoutShiftAndShiftAllowsEveryPair)
{
    // Direction matters, so a pair can need a row each way: kCtMem to kCtTrigger is allowed,
    // kCtTrigger to kCtMem is not.
    const TypeCase cases[] = {
        {kCtFloat, kCtString, true},      {kCtString, kCtFloat, true},
        {kCtBoolean, kCtInt, true},       {kCtFloat, kCtFloat, true},
        {kCtString, kCtArea, true},       {kCtString, kCtMidi, false},
        {kCtString, kCtFont, true},       {kCtMidi, kCtString, true},
        {kCtMidi, kCtFloat, false},       {kCtTrigger, kCtFloat, true},
        {kCtFloat, kCtTrigger, true},     {kCtTrigger, kCtMono, false},
        {kCtMono, kCtTrigger, false},     {kCtTrigger, kCtMem, false},
        {kCtMem, kCtTrigger, true},       {kCtMemMono, kCtMemStereo, true},
        {kCtPoly, kCtMono, false},        {kCtMono, kCtPoly, false},
        {kCtMono, kCtStream, true},       {kCtStream, kCtPoly, true},
        {kCtStream, kCtMono, true},       {kCtPoly, kCtPolyBoolean, true},
        {kCtPoly, kCtStreamDouble, true}, {kCtInt, kCtMono, true},
        {kCtValue, kCtStream, true},      {kCtString, kCtMono, false},
        {kCtFloatArray, kCtInt, true},    {kCtFloat, kCtFloatArray, true},
        {kCtPoly, kCtString, true},       {kCtColour, kCtPaintTool, true},
        {kCtPaintTool, kCtColour, false}, {kCtFloat, kCtTemplate, true},
        {kCtTemplate, kCtFloat, true},    {kCtArea, kCtFloat, false},
        {kCtBitmap, kCtFloat, false},
    };
    // The boxes of successive cases pile up at the same two places, which does not matter because
    // CanLink is given the connectors themselves and not points.
    for (const TypeCase& c : cases)
    {
        BoxInst* from = Place(0, 1, 0, 0, c.output);
        BoxInst* to = Place(1, 0, 20, 0, c.input);
        const CLinkRef link = Ref(from, 0, to, 0);
        EXPECT_EQ(canvas.CanLink(link), c.allowed)
            << GetConnectorTypeName(c.output) << " > " << GetConnectorTypeName(c.input);
        Hold(platform::kVkShift);
        EXPECT_TRUE(canvas.CanLink(link)) << "Shift: " << c.output << " > " << c.input;
        // Without this release the next case's first check would run with Shift down and refused
        // pairs would pass.
        Hold(platform::kVkShift, false);
    }
}

TEST_F(LinkRulesTest, TemplateEndsFollowTheirListOfTypes)
{
    auto* anyInput = Place<TypedBox>(1, 0, 20, 0, kCtTemplate);
    auto* floatsOnly = Place<TypedBox>(1, 0, 20, 10, kCtTemplate);
    // An area output is refused because its type is missing from this list, while the box with an
    // empty list takes it.
    floatsOnly->allowed = {kCtTemplate, kCtFloat, kCtInt};
    auto* templateOut = Place<TypedBox>(0, 1, 0, 20, kCtTemplate);
    templateOut->allowed = {kCtString};
    BoxInst* area = Place(0, 1, 0, 0, kCtArea);
    BoxInst* number = Place(0, 1, 0, 10, kCtFloat);
    BoxInst* text = Place(1, 0, 20, 20, kCtString);
    BoxInst* colour = Place(1, 0, 20, 30, kCtColour);
    EXPECT_TRUE(canvas.CanLink(Ref(area, 0, anyInput, 0)));
    EXPECT_TRUE(canvas.CanLink(Ref(number, 0, floatsOnly, 0)));
    EXPECT_FALSE(canvas.CanLink(Ref(area, 0, floatsOnly, 0)));
    EXPECT_TRUE(canvas.CanLink(Ref(templateOut, 0, text, 0)));
    EXPECT_FALSE(canvas.CanLink(Ref(templateOut, 0, colour, 0)));
    // Shift stays down to the end of the test, so checks of the plain rules must come before this
    // line.
    Hold(platform::kVkShift);
    EXPECT_TRUE(canvas.CanLink(Ref(area, 0, floatsOnly, 0)));
}

TEST_F(LinkRulesTest, MonoAndPolySectionsAreNotJoinedUnlessShiftIsHeld)
{
    BoxInst* monoEnd = Place(1, 0, 40, 0, kCtMono);
    BoxInst* polyEnd = Place(1, 0, 40, 10, kCtPoly);
    auto* source = Place<SectionBox>(0, 1, 0, 0, kCtPoly);
    auto* target = Place<SectionBox>(1, 0, 20, 0, kCtStream);
    // One known side is not a conflict: with a poly end upstream and nothing reported downstream,
    // the link is still allowed.
    source->upstream = {polyEnd};
    const CLinkRef link = Ref(source, 0, target, 0);
    EXPECT_FALSE(link.JoinsMonoAndPoly());
    EXPECT_TRUE(canvas.CanLink(link));
    // Now poly upstream meets mono downstream, which makes the same link reference a forbidden
    // join; it is evaluated afresh at each call.
    target->downstream = {monoEnd};
    EXPECT_TRUE(link.JoinsMonoAndPoly());
    EXPECT_FALSE(canvas.CanLink(link));
    Hold(platform::kVkShift);
    EXPECT_TRUE(canvas.CanLink(link));
    Hold(platform::kVkShift, false);
    // Between two mono ends the sections are not asked.
    auto* monoSource = Place<SectionBox>(0, 1, 0, 20, kCtMono);
    // The same poly end caused the conflict above, so a false result here shows that it was not
    // taken into account.
    monoSource->upstream = {polyEnd};
    EXPECT_FALSE(Ref(monoSource, 0, target, 0).JoinsMonoAndPoly());
}

TEST_F(LinkRulesTest, MissingConnectorsAreNeverLinked)
{
    BoxInst* from = Place(0, 1, 0, 0);
    BoxInst* to = Place(1, 0, 20, 0);
    // Shift waives the type rules, so these refusals can come only from the connectors being
    // absent. Index 1 is one past the end on both boxes.
    Hold(platform::kVkShift);
    EXPECT_FALSE(canvas.CanLink(Ref(from, 1, to, 0)));
    EXPECT_FALSE(canvas.CanLink(Ref(from, 0, to, 1)));
    EXPECT_FALSE(canvas.CanLink(CLinkRef()));
}

TEST_F(LinkRulesTest, CanLinkAtFindsTheConnectorsAndRefusesExistingLinks)
{
    // Output 0 of the first box sits at (5, 1), input 0 of the second at (9, 1): at zoom 8 the
    // points (36, 8) and (76, 8) lie on them and inside their bodies.
    BoxInst* from = Place(0, 1, 0, 0);
    BoxInst* to = Place(1, 0, 10, 0);
    const platform::PointF out{36, 8}, in{76, 8};
    EXPECT_TRUE(canvas.CanLinkAt(out, in, false));
    // At zoom 8 both boxes end at y = 32, so (120, 120) hits neither.
    EXPECT_FALSE(canvas.CanLinkAt(out, {120, 120}, false));
    EXPECT_FALSE(canvas.CanLinkAt({120, 120}, in, false));
    Join(from, 0, to, 0);
    EXPECT_FALSE(canvas.CanLinkAt(out, in, false));
    // The last argument lets a pair that is already linked pass; the points and the link are the
    // same as in the refusal above.
    EXPECT_TRUE(canvas.CanLinkAt(out, in, true));
}

TEST_F(LinkRulesTest, LinkSelectedJoinsEachItemToTheNearestColumnTopFirst)
{
    BoxInst* a = Named("a", 1, 1, 0, 0);
    BoxInst* lower = Named("lower", 1, 1, 10, 8);
    BoxInst* upper = Named("upper", 1, 1, 10, 0);
    // The selection order is deliberately not the expected one: upper (y = 0) must come before
    // lower (y = 8) in the plan. Both share the column x = 10, so a's single output feeds both.
    canvas.SelectItems({H(lower), H(a), H(upper)}, false);
    EXPECT_EQ(Describe(canvas.GetLinkSelectedPlan()), "a.0>upper.0 a.0>lower.0 ");
}

TEST_F(LinkRulesTest, LinkSelectedMakesChainsAcrossColumns)
{
    BoxInst* a = Named("a", 1, 1, 0, 0);
    BoxInst* b = Named("b", 1, 1, 10, 0);
    BoxInst* c = Named("c", 1, 1, 20, 0);
    // Selected right to left, yet planned left to right. There is no link from a to c, because b's
    // column is nearer to a.
    canvas.SelectItems({H(c), H(b), H(a)}, false);
    EXPECT_EQ(Describe(canvas.GetLinkSelectedPlan()), "a.0>b.0 b.0>c.0 ");
    // An item already linked keeps its links: b's input is taken.
    Join(a, 0, b, 0);
    EXPECT_EQ(Describe(canvas.GetLinkSelectedPlan()), "b.0>c.0 ");
}

TEST_F(LinkRulesTest, FreePairSkipsPlannedConnectorsOnlyWhenThereAreSeveral)
{
    BoxInst* single = Named("single", 0, 1, 0, 0);
    BoxInst* twoOuts = Named("twoOuts", 0, 2, 0, 10);
    BoxInst* twoIns = Named("twoIns", 2, 0, 20, 0);
    BoxInst* oneIn = Named("oneIn", 1, 0, 20, 10);
    CLinkRef pair;
    // The plan already uses output 0 of each source and input 0 of each target.
    const std::vector<CLinkRef> planned{Ref(single, 0, twoIns, 0), Ref(twoOuts, 0, oneIn, 0)};
    // Each side has a single connector, so both are offered again although the plan uses them.
    ASSERT_TRUE(canvas.FindFreePair(H(single), H(oneIn), planned, pair));
    EXPECT_EQ(Describe({pair}), "single.0>oneIn.0 ");
    // With two connectors on each side the planned number 0 is skipped on both, leaving 1 to 1.
    ASSERT_TRUE(canvas.FindFreePair(H(twoOuts), H(twoIns), planned, pair));
    EXPECT_EQ(Describe({pair}), "twoOuts.1>twoIns.1 ");
    // oneIn has no output to start from.
    EXPECT_FALSE(canvas.FindFreePair(H(oneIn), H(twoIns), planned, pair));
    // Invisible connectors and linked ones are passed over.
    twoIns->m_inputs[1]->SetType(kCtInvisible);
    // Input 1 is hidden and input 0 is planned, so nothing is left on twoIns.
    EXPECT_FALSE(canvas.FindFreePair(H(twoOuts), H(twoIns), planned, pair));
    Join(single, 0, oneIn, 0);
    // The plan is empty here, so the refusal comes from the existing link on single's only output.
    EXPECT_FALSE(canvas.FindFreePair(H(single), H(twoIns), {}, pair));
}

TEST_F(LinkRulesTest, CandidatesNeedExactlyAlignedRows)
{
    BoxInst* placed = Named("placed", 1, 1, 20, 0);
    BoxInst* right = Named("right", 1, 0, 28, 0);
    BoxInst* left = Named("left", 0, 1, 12, 0);
    // Both neighbours leave a gap of 2 units: left ends at 18 and placed starts at 20, placed ends
    // at 26 and right starts at 28. The link from the placed box's output is listed first.
    EXPECT_EQ(Describe(canvas.GetAutoLinkCandidates(H(placed), 8)),
              "placed.0>right.0 left.0>placed.0 ");
    // Beyond the proximity nothing is found.
    EXPECT_EQ(Describe(canvas.GetAutoLinkCandidates(H(placed), 2)), "");
    // One unit lower the rows no longer line up, though the boxes still overlap.
    right->m_y = 1;
    left->m_y = 1;
    EXPECT_EQ(Describe(canvas.GetAutoLinkCandidates(H(placed), 8)), "");
    // An existing link is not proposed again.
    right->m_y = 0;
    // left is still one unit lower and stays out for that reason, so this link is what removes the
    // one pair that lines up.
    Join(placed, 0, right, 0);
    EXPECT_EQ(Describe(canvas.GetAutoLinkCandidates(H(placed), 8)), "");
}

TEST_F(LinkRulesTest, ComponentOnALinkIsInsertedIntoIt)
{
    BoxInst* source = Named("source", 0, 1, 0, 0);
    BoxInst* target = Named("target", 1, 0, 40, 0);
    BoxInst* dropped = Named("dropped", 1, 1, 20, 0);
    BoxInst* away = Place(1, 1, 20, 20);
    // This box covers the same place as dropped but has no input, so the link could not be led
    // through it.
    BoxInst* outputsOnly = Place(0, 1, 20, 0);
    CLink* link = Join(source, 0, target, 0);
    EXPECT_EQ(canvas.FindLinksInRect(H(dropped).GetRect(8), -1),
              (std::vector<CLinkHandle>{CLinkHandle(link)}));
    // The rectangle is unchanged, so the second argument alone makes the difference: -1 finds the
    // link, 0 finds none.
    EXPECT_TRUE(canvas.FindLinksInRect(H(dropped).GetRect(8), 0).empty());
    CLinkHandle under;
    std::vector<CLinkRef> replacement;
    ASSERT_TRUE(canvas.FindInsertIntoLink(H(dropped), under, replacement));
    EXPECT_EQ(under, CLinkHandle(link));
    EXPECT_EQ(Describe(replacement), "source.0>dropped.0 dropped.0>target.0 ");
    EXPECT_FALSE(canvas.FindInsertIntoLink(H(away), under, replacement));
    EXPECT_FALSE(canvas.FindInsertIntoLink(H(outputsOnly), under, replacement));
    // The successful call left the link in this handle, so null shows that a refusal clears it.
    EXPECT_TRUE(under.IsNull());
    // A component already on the link is not inserted into it.
    EXPECT_FALSE(canvas.FindInsertIntoLink(H(source), under, replacement));
}

TEST_F(LinkRulesTest, LinkAtAPointPrefersTheHoveredLink)
{
    BoxInst* source = Named("source", 0, 1, 0, 0);
    BoxInst* target = Named("target", 1, 0, 40, 0);
    CLink* first = Join(source, 0, target, 0);
    // Both links run between the same two connectors and cover each other, so the point alone
    // cannot tell them apart; with no hovered link the first one is found.
    CLink* second = Join(source, 0, target, 0);
    EXPECT_EQ(canvas.FindLinkAt({150, 8}, CLinkHandle()), CLinkHandle(first));
    EXPECT_EQ(canvas.FindLinkAt({150, 8}, CLinkHandle(second)), CLinkHandle(second));
    // Being hovered is not enough: the point lies 32 pixels below the line, so the hovered link is
    // not returned.
    EXPECT_TRUE(canvas.FindLinkAt({150, 40}, CLinkHandle(second)).IsNull());
}

} // namespace
