/*
 * Builds small point, pixel and grid components on a bench, feeds their inputs with fixed values
 * and checks what their outputs answer. Values are pulled from the right with R2L calls, while
 * L2R_TriggerId pushes a change in from the left and a watcher records which outputs passed it on.
 * The edge cases are the main subject: points on a border, lists of unequal length, absent inputs
 * and pixels outside the bitmap.
 */
#include "FrontPanelBench.h"

#include "primitives/gui/InstGridPixel.h"
#include "primitives/gui/InstPoint.h"

namespace point_components_test
{

class PointComponents : public FrontPanelBench
{
};

TEST_F(PointComponents, PointsFromAndToFloats)
{
    CInst* from = Make(CInstPointFromFloat::kTypeId);
    Feed(from, 0, F(1.5f));
    Feed(from, 1, F(-2));
    EXPECT_EQ(from->R2L_GetPoint(from->NewPassId(), 0), (platform::PointF{1.5f, -2}));

    CInst* to = Make(CInstPointToFloat::kTypeId);
    Feed(to, 0, P(3, 4));
    const int32_t passId = to->NewPassId();
    EXPECT_EQ(to->R2L_GetFloat(passId, 0), 3);
    EXPECT_EQ(to->R2L_GetFloat(passId, 1), 4);
    // There are only two outputs, x and y; an index beyond them reads as 0.
    EXPECT_EQ(to->R2L_GetFloat(passId, 2), 0);
    RecordingInst* watcher = Watch(to);
    // One trigger on the point fires both outputs, and the caller's pass id, 77, travels on
    // unchanged.
    to->L2R_TriggerId(77, 0);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    EXPECT_EQ(watcher->triggers[0].passId, 77);
}

TEST_F(PointComponents, PointInAreaCountsAllFourEdges)
{
    struct Case
    {
        platform::RectF area;
        platform::PointF point;
        bool inside;
    };
    // All four borders belong to the area, so {10, 10} is inside and 10.001 is just out. A
    // negative size reaches back from the corner: {10, 10, -10, -10} covers 0 to 10 both ways and
    // holds {5, 5}.
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},        {{0, 0, 10, 10}, {10, 10}, true},
        {{0, 0, 10, 10}, {10.001f, 5}, false}, {{10, 10, -10, -10}, {5, 5}, true},
        {{0, 0, 10, 10}, {5, -0.5f}, false},
    };
    for (const Case& c : cases)
    {
        CInst* test = Make(CInstPointInArea::kTypeId);
        Feed(test, 0, A(c.area.X, c.area.Y, c.area.Width, c.area.Height));
        Feed(test, 1, P(c.point.X, c.point.Y));
        EXPECT_EQ(test->R2L_GetBoolean(test->NewPassId(), 0), c.inside)
            << c.point.X << ", " << c.point.Y;
    }
    CInst* unlinked = Make(CInstPointInArea::kTypeId);
    EXPECT_FALSE(unlinked->R2L_GetBoolean(unlinked->NewPassId(), 0));
}

TEST_F(PointComponents, PointInPolygonByEvenOddCrossings)
{
    const CInst::PointArray square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case
    {
        platform::PointF point;
        bool inside;
    };
    // Unlike the area test, the borders are not all counted: the left and top edges of the square
    // are inside, the right and bottom ones outside. A corner needs both, so {0, 0} is in and {10,
    // 0} is out.
    const Case cases[] = {{{0, 5}, true}, {{10, 5}, false}, {{5, 0}, true},  {{5, 10}, false},
                          {{5, 5}, true}, {{0, 0}, true},   {{10, 0}, false}};
    for (const Case& c : cases)
    {
        CInst* test = Make(CInstPointInPolygon::kTypeId);
        Feed(test, 0, PA(square));
        Feed(test, 1, P(c.point.X, c.point.Y));
        EXPECT_EQ(test->R2L_GetBoolean(test->NewPassId(), 0), c.inside)
            << c.point.X << ", " << c.point.Y;
    }
    CInst* line = Make(CInstPointInPolygon::kTypeId);
    // Two points enclose nothing, so even a point lying on the line between them is outside.
    Feed(line, 0, PA({{0, 0}, {10, 10}}));
    Feed(line, 1, P(5, 5));
    EXPECT_FALSE(line->R2L_GetBoolean(line->NewPassId(), 0));
}

TEST_F(PointComponents, PointArraysFromAndToFloatArrays)
{
    CInst* from = Make(CInstPointArrayFromFloatArray::kTypeId);
    // The shorter list sets the length: three x values against five y values make three points,
    // and 7 and 8 are left over.
    Feed(from, 0, FA({1, 2, 3}));
    Feed(from, 1, FA({4, 5, 6, 7, 8}));
    RecordingInst* watcher = Watch(from);
    from->L2R_TriggerId(40, 1);
    EXPECT_EQ(*from->R2L_GetPointArray(0, 0), (CInst::PointArray{{1, 4}, {2, 5}, {3, 6}}));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});

    CInst* to = Make(CInstPointArrayToFloatArray::kTypeId);
    Feed(to, 0, PA({{1, 2}, {3, 4}}));
    // The point array is split here, before the answers are read: output 0 gets the x values and
    // output 1 the y values. An output that does not exist answers null.
    to->UpdateOutputs();
    EXPECT_EQ(*to->R2L_GetFloatArray(0, 0), (CInst::FloatArray{1, 3}));
    EXPECT_EQ(*to->R2L_GetFloatArray(0, 1), (CInst::FloatArray{2, 4}));
    EXPECT_EQ(to->R2L_GetFloatArray(0, 2), nullptr);

    CInst* missing = Make(CInstPointArrayToFloatArray::kTypeId);
    // An absent array still gives an empty list and not null, so a reader can follow the pointer.
    Feed(missing, 0, Missing(kCtPointArray));
    missing->L2R_TriggerId(41, 0);
    EXPECT_TRUE(missing->R2L_GetFloatArray(0, 0)->empty());
}

TEST_F(PointComponents, GetPixelReadsStraightColourAndOpaqueBlackOutside)
{
    struct Case
    {
        int x;
        int y;
        uint32_t expected;
    };
    platform::Bitmap straight(2, 2);
    straight.SetPixel(1, 0, 0x80FF0000);
    platform::Bitmap premultiplied(2, 2, platform::kPixelFormat32bppPArgb);
    // With alpha 0x80, red 0xFF is stored as 0x80 in this format. The component has to undo that
    // to report the same 0x80FF0000 as for the straight bitmap.
    premultiplied.SetPixel(1, 0, platform::PremultiplyArgb(0x80FF0000));
    for (platform::Bitmap* bitmap : {&straight, &premultiplied})
    {
        // Valid coordinates are 0 and 1. The untouched pixel at {0, 0} reads as transparent 0,
        // which keeps it apart from the opaque black given outside.
        const Case cases[] = {{1, 0, 0x80FF0000},
                              {0, 0, 0},
                              {-1, 0, 0xFF000000},
                              {2, 0, 0xFF000000},
                              {0, 2, 0xFF000000}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
            CInst* pixel = Make(CInstGetPixel::kTypeId);
            LinkSource(schematic, pixel, 0, kCtBitmap)->bitmap = bitmap;
            Feed(pixel, 1, I(c.x));
            Feed(pixel, 2, I(c.y));
            RecordingInst* watcher = Watch(pixel);
            pixel->L2R_TriggerId(9, 3);
            EXPECT_EQ(pixel->R2L_GetColor(0, 0)->GetValue(), c.expected);
            EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
        }
    }
}

TEST_F(PointComponents, GetPixelWithoutBitmapKeepsItsColourAndFiresNothing)
{
    CInst* pixel = Make(CInstGetPixel::kTypeId);
    RecordingInst* watcher = Watch(pixel);
    // Without a bitmap neither input leads to a read, so the initial opaque black stays and no
    // trigger goes on.
    pixel->L2R_TriggerId(9, 3);
    pixel->L2R_TriggerId(10, 1);
    EXPECT_EQ(pixel->R2L_GetColor(0, 0)->GetValue(), 0xFF000000u);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(PointComponents, GridAndPixelConversions)
{
    struct Case
    {
        const char* name;
        int typeId;
        Value input;
        Value expected;
    };
    // One grid unit is 8 pixels: 430 multiplies by 8 and 464 divides by 8, applied to each number
    // of the value. An area of 1, 2, 3, 4 becomes 8, 16, 24, 32, and a float of 4 becomes 0.5.
    const Case cases[] = {
        {"area to pixels", 430, A(1, 2, 3, 4), A(8, 16, 24, 32)},
        {"float to grid", 464, F(4), F(0.5f)},
        {"point to pixels", 430, P(1, -2), P(8, -16)},
        {"float array to pixels", 430, FA({1, 0.5f}), FA({8, 4})},
        {"point array to grid", 464, PA({{8, 16}}), PA({{1, 2}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MathsBench bench(c.typeId, {c.input});
        const Value result = bench.Pull(bench.maths->NewPassId());
        EXPECT_TRUE(SameValue(result, c.expected)) << result;
    }
}

TEST_F(PointComponents, OlderGridIdsFixTheirInputType)
{
    struct Case
    {
        int typeId;
        int madeAs;
        int input;
        std::vector<int32_t> fixed;
    };
    // The older ids turn into 430 or 464 with input 0 listed as fixed to a float or an area. Made
    // under their own ids, 430 and 464 keep the template type and fix nothing.
    const Case cases[] = {{422, 430, kCtFloat, {0}},   {423, 430, kCtArea, {0}},
                          {424, 464, kCtFloat, {0}},   {425, 464, kCtArea, {0}},
                          {430, 430, kCtTemplate, {}}, {464, 464, kCtTemplate, {}}};
    for (const Case& c : cases)
    {
        MathsBench bench(c.typeId, {});
        EXPECT_EQ(bench.maths->GetTypeId(), c.madeAs) << c.typeId;
        EXPECT_EQ(bench.maths->GetInput(0)->GetType(), c.input) << c.typeId;
        EXPECT_EQ(bench.maths->m_fixedInputs, c.fixed) << c.typeId;
    }
}

} // namespace point_components_test
