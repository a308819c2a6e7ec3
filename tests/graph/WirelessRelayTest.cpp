/*
 * Checks what a wireless pair passes along once it is linked. Requests travel right to left, from
 * the in through its outs to the sources, and the answers are combined on the way back; mouse,
 * drawing and trigger messages travel left to right, from an out to its ins. A stream type asked
 * of an in also moves on to the out and its source. The tests link components with UpdateLinks
 * first, then read results at the in or from sources and receivers that record what they get.
 */
#include "WirelessFixture.h"

#include "editor/schematic/MouseEventInfo.h"

#include <gtest/gtest.h>

namespace
{

// An upstream source whose output feeds a wireless out, and the out's in in a sub-module.
struct Feed
{
    RecordingInst* source;
    CInstWirelessOut* out;
};

class WirelessRelayTest : public ::testing::Test
{
protected:
    // An in fed by one out per source type given.
    CInstWirelessIn* InWithOuts(int type, std::vector<Feed>& feeds, int count)
    {
        // Makes count outs of one and the same type, each with a source of its own. The in is
        // added afterwards, so UpdateLinks has to run for the outs once the in exists. The order
        // of feeds is also the order in which text is joined.
        for (int i = 0; i < count; ++i)
        {
            RecordingInst* source = s.Add(0, 1, type);
            CInstWirelessOut* out = s.AddOut(s.root, "v", type);
            s.Link(source, 0, out, 0);
            feeds.push_back({source, out});
        }
        CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "v", type);
        for (Feed& feed : feeds)
            feed.out->UpdateLinks();
        return in;
    }
    WirelessSchematic s;
};

TEST_F(WirelessRelayTest, ValuesOfSeveralOutsCombine)
{
    {
        std::vector<Feed> feeds;
        CInstWirelessIn* in = InWithOuts(kCtInt, feeds, 2);
        feeds[0].source->intValue = 3;
        feeds[1].source->intValue = 4;
        EXPECT_EQ(in->R2L_GetInt(1, 0), 7);
    }
    {
        std::vector<Feed> feeds;
        CInstWirelessIn* in = InWithOuts(kCtFloat, feeds, 2);
        feeds[0].source->floatValue = 0.5f;
        feeds[1].source->floatValue = 0.25f;
        EXPECT_FLOAT_EQ(in->R2L_GetFloat(1, 0), 0.75f);
    }
    {
        std::vector<Feed> feeds;
        CInstWirelessIn* in = InWithOuts(kCtString, feeds, 2);
        // Text is joined in the order of the outs, so swapping them would give "cdab".
        feeds[0].source->stringValue = "ab";
        feeds[1].source->stringValue = "cd";
        EXPECT_EQ(in->R2L_GetString(1, 0), "abcd");
    }
    {
        std::vector<Feed> feeds;
        CInstWirelessIn* in = InWithOuts(kCtBoolean, feeds, 2);
        // One true answer among the outs is enough; with both false the in answers false.
        feeds[1].source->boolValue = true;
        EXPECT_TRUE(in->R2L_GetBoolean(1, 0));
        feeds[1].source->boolValue = false;
        EXPECT_FALSE(in->R2L_GetBoolean(2, 0));
    }
}

TEST_F(WirelessRelayTest, InWithoutOutsAnswersNeutrally)
{
    CInstWirelessIn* in = s.AddIn(s.root, "v");
    EXPECT_EQ(in->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(in->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_EQ(in->R2L_GetString(1, 0), "");
    EXPECT_FALSE(in->R2L_GetBoolean(1, 0));
    // Arrays and colours come back as null and not as empty objects, so callers have to check
    // before using them.
    EXPECT_EQ(in->R2L_GetFloatArray(1, 0), nullptr);
    EXPECT_EQ(in->R2L_GetColor(1, 0), nullptr);
    EXPECT_EQ(in->R2L_GetPoint(1, 0).X, 0.0f);
}

TEST_F(WirelessRelayTest, ArraysCombineElementWiseAndSkipNullAnswers)
{
    std::vector<Feed> feeds;
    CInstWirelessIn* in = InWithOuts(kCtFloatArray, feeds, 3);
    // Element by element: 1 + 10 = 11, 2 + 20 = 22, and 3 stays alone because the second array has
    // ended. The third source answers null and adds nothing.
    feeds[0].source->floatArray = {1, 2, 3};
    feeds[1].source->floatArray = {10, 20};
    feeds[2].source->floatArrayNull = true;
    CInst::FloatArray* result = in->R2L_GetFloatArray(1, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, (CInst::FloatArray{11, 22, 3}));
    // The buffer is reused from request to request.
    feeds[0].source->floatArray = {1};
    // The same buffer now holds two elements, 1 + 10 and 20. It has to be reset for each request,
    // or the old 3 would remain; a caller that kept the earlier pointer sees the new content.
    EXPECT_EQ(in->R2L_GetFloatArray(2, 0), result);
    EXPECT_EQ(*result, (CInst::FloatArray{11, 20}));
}

TEST_F(WirelessRelayTest, StringArraysConcatenateElementWise)
{
    std::vector<Feed> feeds;
    CInstWirelessIn* in = InWithOuts(kCtStringArray, feeds, 2);
    feeds[0].source->stringArray = {"a", "b"};
    feeds[1].source->stringArray = {"x", "y", "z"};
    // Past its end the shorter array adds nothing: "a" + "x", "b" + "y", then "z" alone.
    EXPECT_EQ(*in->R2L_GetStringArray(1, 0), (CInst::StringArray{"ax", "by", "z"}));
}

TEST_F(WirelessRelayTest, InWithOneOutReturnsTheOutsArrayItself)
{
    std::vector<Feed> feeds;
    CInstWirelessIn* in = InWithOuts(kCtFloatArray, feeds, 1);
    feeds[0].source->floatArray = {1, 2};
    // With a single out there is nothing to combine, so the source's own array is passed through
    // and no buffer is made. The caller holds the source's data, not a copy.
    EXPECT_EQ(in->R2L_GetFloatArray(1, 0), &feeds[0].source->floatArray);
    EXPECT_EQ(in->m_valueCache, nullptr);
}

// A receiver that logs, in one shared list, the mouse and drawing messages it gets.
class LoggingInst : public RecordingInst
{
public:
    LoggingInst(CInstCustom* parent, std::vector<std::string>& log, std::string name)
        : RecordingInst(parent, 1, 0, kCtView), m_log(log), m_name(std::move(name))
    {
    }
    void L2R_Mouse(int32_t, CMouseEventInfo&, int) override { m_log.push_back("mouse " + m_name); }
    void L2R_Draw(int32_t, platform::Graphics*, platform::PointF, float, const platform::RectF&,
                  uint32_t, int) override
    {
        m_log.push_back("draw " + m_name);
    }

private:
    // One list for the receivers together, so the order of its entries shows which receiver was
    // reached first.
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST_F(WirelessRelayTest, MouseReachesTheLastViewInFirstAndDrawingTheFirst)
{
    CInstWirelessOut* out = s.AddOut(s.root, "view", kCtView);
    CInstCustom* sub = s.Sub(s.root);
    std::vector<std::string> log;
    for (const char* name : {"1", "2", "3"})
    {
        CInstWirelessIn* in = s.AddIn(sub, "view", kCtView);
        auto* receiver = new LoggingInst(sub, log, name);
        sub->m_content->AddComponent(receiver);
        s.Link(in, 0, receiver, 0);
    }
    out->UpdateLinks();
    CMouseEventInfo event(kMouseMove, {1, 1}, 8);
    // Drawing runs forward, so later ins paint over earlier ones; the mouse runs backward and so
    // meets the one on top first.
    out->L2R_Mouse(1, event, 0);
    out->L2R_Draw(2, nullptr, {0, 0}, 8, platform::RectF(0, 0, 10, 10), 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"mouse 3", "mouse 2", "mouse 1", "draw 1", "draw 2",
                                             "draw 3"}));
}

TEST_F(WirelessRelayTest, TriggerReachesEveryIn)
{
    CInstWirelessOut* out = s.AddOut(s.root, "t", kCtTrigger);
    CInstCustom* sub = s.Sub(s.root);
    std::vector<RecordingInst*> receivers;
    for (int i = 0; i < 2; ++i)
    {
        CInstWirelessIn* in = s.AddIn(sub, "t", kCtTrigger);
        RecordingInst* receiver = s.Add(1, 0, kCtTrigger, sub);
        s.Link(in, 0, receiver, 0);
        receivers.push_back(receiver);
    }
    out->UpdateLinks();
    out->L2R_TriggerId(77, 0);
    for (RecordingInst* receiver : receivers)
    {
        ASSERT_EQ(receiver->triggers.size(), 1u);
        EXPECT_EQ(receiver->triggers[0].passId, 77);
    }
}

TEST_F(WirelessRelayTest, UpdateAllReannouncesValuesButNotTriggers)
{
    CInstCustom* sub = s.Sub(s.root);
    for (int type : {kCtFloat, kCtTrigger})
    {
        CInstWirelessOut* out = s.AddOut(s.root, "u", type);
        CInstWirelessIn* in = s.AddIn(sub, "u", type);
        RecordingInst* receiver = s.Add(1, 0, type, sub);
        s.Link(in, 0, receiver, 0);
        out->UpdateLinks();
        // The receiver hears of a value once from the out and once more from the in, so the count
        // goes from 1 to 2. For a trigger it stays 0, as an announcement there would look like a
        // real trigger.
        out->UpdateAll();
        EXPECT_EQ(receiver->triggers.size(), type == kCtFloat ? 1u : 0u) << type;
        in->UpdateAll();
        EXPECT_EQ(receiver->triggers.size(), type == kCtFloat ? 2u : 0u) << type;
        out->m_label = "done";
        in->m_label = "done";
        out->UpdateLinks();
    }
}

TEST_F(WirelessRelayTest, WirelessOutsAreCollectedOncePerPass)
{
    CInstWirelessOut* out = s.AddOut(s.root, "w");
    OutList outs;
    out->L2R_GetWirelessOuts(5, outs, 0);
    out->L2R_GetWirelessOuts(5, outs, 0);
    EXPECT_EQ(outs, (OutList{out}));
    // Pass 5 added the out once although asked twice. A new pass id lets it be added again to the
    // same list, so the guard goes by the pass and not by what the list already holds.
    out->L2R_GetWirelessOuts(6, outs, 0);
    EXPECT_EQ(outs.size(), 2u);
}

// Stream typing ----------------------------------------------------------------------------------

// A source that records the stream types asked of it.
class TypeRecordingInst : public RecordingInst
{
public:
    TypeRecordingInst(CInstCustom* parent, int type) : RecordingInst(parent, 0, 1, type) {}
    void R2L_SetInOutType(int32_t, int32_t type, int) override { types.push_back(type); }
    std::vector<int32_t> types;
};

TEST_F(WirelessRelayTest, GenericStreamInMapsTheTypeIntoItsFamily)
{
    struct Case
    {
        int chosen;
        int asked;
        int expected;
    };
    const Case cases[] = {
        {kCtStreamBoolean, kCtMono, kCtMonoBoolean},
        {kCtStreamBoolean, kCtPoly, kCtPolyBoolean},
        {kCtStreamBoolean, kCtFloat, kCtStreamBoolean},
        {kCtStreamBoolean, kCtMonoBoolean, kCtMonoBoolean},
        {kCtStreamDouble, kCtMono4, kCtMono4Double},
        {kCtStreamDouble, kCtPoly, kCtPolyDouble},
        {kCtStreamDouble, kCtMono, kCtMonoDouble},
        {kCtStreamDouble, kCtFloat, kCtStreamDouble},
        {kCtStream, kCtMono, kCtMono},
        {kCtStream, kCtPoly, kCtPoly},
        {kCtStream, 0, kCtStream},
    };
    // The chosen generic type fixes the family and the asked type the shape: kCtStreamBoolean with
    // kCtMono gives kCtMonoBoolean. An asked type that is no stream, such as kCtFloat or 0, leaves
    // the generic type in place.
    for (const Case& c : cases)
    {
        WirelessSchematic local;
        auto* source = new TypeRecordingInst(local.root, c.chosen);
        local.root->m_content->AddComponent(source);
        CInstWirelessOut* out = local.AddOut(local.root, "s", c.chosen);
        local.Link(source, 0, out, 0);
        CInstWirelessIn* in = local.AddIn(local.Sub(local.root), "s", kCtTemplate);
        in->SetOutputType(0, c.chosen);
        out->UpdateLinks();
        ASSERT_EQ(in->GetOuts(), (OutList{out})) << c.chosen;

        in->R2L_SetInOutType(100, c.asked, 0);
        EXPECT_EQ(in->GetOutputType(), c.expected) << c.chosen << " " << c.asked;
        // A mapped type that differs from the choice has to reach the out and then the source,
        // exactly once.
        if (c.expected != c.chosen)
        {
            EXPECT_EQ(out->GetInputType(), c.expected);
            EXPECT_EQ(source->types, (std::vector<int32_t>{c.expected}));
        }
    }
}

TEST_F(WirelessRelayTest, ExplicitChoiceSetsTheFlags)
{
    struct Case
    {
        int type;
        uint8_t flags;
    };
    // The value 1 marks an explicit choice, and a generic stream type adds a bit of its own: 1 + 2
    // = 3, 1 + 4 = 5, 1 + 8 = 9. A template is no choice and leaves 0.
    const Case cases[] = {
        {kCtTemplate, 0},      {kCtFloat, 1},        {kCtStream, 3},
        {kCtStreamBoolean, 5}, {kCtStreamDouble, 9},
    };
    for (const Case& c : cases)
    {
        WirelessSchematic local;
        CInstWirelessIn* in = local.AddIn(local.root, "f", kCtTemplate);
        in->SetOutputType(0, c.type);
        EXPECT_EQ(in->GetFlags(), c.flags) << c.type;
        CInstWirelessOut* out = local.AddOut(local.root, "f", kCtTemplate);
        out->SetInputType(0, c.type);
        EXPECT_EQ(out->GetFlags(), c.flags) << c.type;
    }
}

TEST_F(WirelessRelayTest, OutPinnedToMonoSendsItsTypeUpstreamAfterLoad)
{
    auto* source = new TypeRecordingInst(s.root, kCtMono);
    s.root->m_content->AddComponent(source);
    CInstWirelessOut* out = s.AddOut(s.root, "m", kCtTemplate);
    s.Link(source, 0, out, 0);
    out->SetInputType(0, kCtMono);
    EXPECT_TRUE(out->IsFixedFloatStream());
    // Forgets what SetInputType may have sent already, so the check sees the effect of
    // UpdateOutputs alone.
    source->types.clear();
    out->UpdateOutputs();
    EXPECT_EQ(source->types, (std::vector<int32_t>{kCtMono}));
}

TEST_F(WirelessRelayTest, UnpinnedOutCarryingPolyCountsAsTemplateAndStream)
{
    CInstWirelessOut* out = s.AddOut(s.root, "p", kCtPoly);
    ASSERT_EQ(out->GetFlags(), 0);
    EXPECT_TRUE(out->IsInputTemplate(0));
    EXPECT_TRUE(out->IsInputStream(0));
    EXPECT_FALSE(out->IsInputStreamBoolean(0));
    EXPECT_FALSE(out->IsFixedFloatStream());
    EXPECT_FALSE(out->IsInputStream(1));

    // The type is kCtPoly as before; what changes is the flag for an explicit choice, and with it
    // the out turns from an open stream into a fixed one.
    out->SetInputType(0, kCtPoly);
    EXPECT_FALSE(out->IsInputTemplate(0));
    EXPECT_FALSE(out->IsInputStream(0));
    EXPECT_TRUE(out->IsFixedFloatStream());
}

TEST_F(WirelessRelayTest, StreamPredicatesFollowTheFlags)
{
    struct Case
    {
        int type;
        uint8_t flags;
        bool fixedBoolean, fixedDouble, booleanKind, doubleKind;
    };
    const Case cases[] = {
        {kCtMonoBoolean, 1, true, false, false, false},
        {kCtMonoBoolean, 0, false, false, true, false},
        {kCtMonoBoolean, 5, false, false, true, false},
        {kCtPolyDouble, 1, false, true, false, false},
        {kCtPolyDouble, 0, false, false, false, true},
        {kCtPolyDouble, 9, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        WirelessSchematic local;
        CInstWirelessOut* out = local.AddOut(local.root, "k", c.type);
        // Set directly, because SetInputType would derive the flags from the type. Flags of
        // exactly 1 make the type fixed; 0, or 1 plus the family bit as in 5 and 9, leaves it open
        // within its family.
        out->m_flags = c.flags;
        EXPECT_EQ(out->IsFixedBooleanStream(), c.fixedBoolean) << c.type << "/" << int(c.flags);
        EXPECT_EQ(out->IsFixedDoubleStream(), c.fixedDouble) << c.type << "/" << int(c.flags);
        EXPECT_EQ(out->IsBooleanStreamKind(), c.booleanKind) << c.type << "/" << int(c.flags);
        EXPECT_EQ(out->IsDoubleStreamKind(), c.doubleKind) << c.type << "/" << int(c.flags);
    }
}

TEST_F(WirelessRelayTest, BothEndsOfferTheAssignableTypesForConnectorZeroOnly)
{
    CInstWirelessOut* out = s.AddOut(s.root, "a");
    CInstWirelessIn* in = s.AddIn(s.root, "a");
    std::vector<int> types;
    out->GetInputTypes(types, 0);
    EXPECT_EQ(types.size(), 40u);
    // Emptied so that the next check shows connector 1 adds nothing.
    types.clear();
    out->GetInputTypes(types, 1);
    EXPECT_TRUE(types.empty());
    in->GetOutputTypes(types, 0);
    EXPECT_EQ(types.size(), 40u);
    EXPECT_TRUE(out->CanChangeInputType(0));
    EXPECT_TRUE(in->CanChangeOutputType(0));
    EXPECT_TRUE(out->IsWirelessOut());
    EXPECT_TRUE(in->IsWirelessIn());
}

} // namespace
