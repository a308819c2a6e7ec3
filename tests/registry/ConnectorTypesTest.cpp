/*
 * Checks the table of connector types, which maps a small integer code to a shared glyph record,
 * and the rules built on those codes. Lookups by code give the name, shape and style ids; category
 * membership, sort order, the list of assignable types and the resolving of generic streams take
 * the same codes. Codes outside the table must be harmless in lookups and category checks, so
 * several loops run from -1 to 53. The last tests cover the table's first use by two threads at
 * once and the hit testing of a single glyph.
 */
#include "graph/GOConnectorSymbol.h"
#include "registry/ConnectorTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <set>
#include <thread>

TEST(ConnectorTypes, RecordsNamesAndEmptyCodes)
{
    struct Case
    {
        int code;
        // An empty name and a null one differ: code 0 has a record whose name is empty, while code
        // 10 has no record at all. GetConnectorTypeName returns an empty string for both, so the
        // symbol pointer alone tells them apart.
        const char* name; // null: no record
    } cases[] = {
        {0, ""},          {1, "String"},      {2, "Float"},   {14, "Paint Tool"}, {41, "Invisible"},
        {49, "Float"},    {50, "Boolean"},    {52, "Point"},  {10, nullptr},      {11, nullptr},
        {19, nullptr},    {22, nullptr},      {26, nullptr},  {40, nullptr},      {53, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases)
    {
        CGOConnectorSymbol* symbol = GetConnectorSymbol(c.code);
        EXPECT_EQ(symbol != nullptr, c.name != nullptr) << c.code;
        EXPECT_EQ(GetConnectorTypeName(c.code), c.name ? c.name : "") << c.code;
        if (symbol)
        {
            EXPECT_EQ(symbol->GetCode(), c.code);
        }
    }
    int defined = 0;
    for (CGOConnectorSymbol* slot : GetConnectorSymbolTable())
        defined += slot != nullptr;
    // Codes 0 to 52 make 53 slots, and six of them are empty: 10, 11, 19, 22, 26 and 40.
    EXPECT_EQ(defined, 47);
}

TEST(ConnectorTypes, GlyphShapesAndStyleIds)
{
    struct Case
    {
        // Only the background and link ids are listed, as the others follow at steps of 45. Code 1
        // has background 765, so its border is 810, its icon 855 and its shadow 900; link 616
        // gives 661 and 706. A zero id means none and must stay zero, without the step added.
        int code;
        int shape;
        int background;
        int link;
    } cases[] = {
        {0, CGOConnectorSymbol::kNone, 0, 0},        {41, CGOConnectorSymbol::kNone, 0, 0},
        {1, CGOConnectorSymbol::kCircle, 765, 616},  {23, CGOConnectorSymbol::kArray, 769, 621},
        {45, CGOConnectorSymbol::kDouble, 804, 655}, {36, CGOConnectorSymbol::kMemoryArray, 806, 657},
        {38, CGOConnectorSymbol::kMemory, 808, 659}, {49, CGOConnectorSymbol::kCircle, 777, 620},
        {21, CGOConnectorSymbol::kCircle, 809, 660},
    };
    for (const Case& c : cases)
    {
        CGOConnectorSymbol* s = GetConnectorSymbol(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetShapeKind(), c.shape) << c.code;
        EXPECT_EQ(s->GetBackgroundId(), c.background) << c.code;
        EXPECT_EQ(s->GetBorderId(), c.background ? c.background + 45 : 0);
        EXPECT_EQ(s->GetIconId(), c.background ? c.background + 90 : 0);
        EXPECT_EQ(s->GetShadowId(), c.background ? c.background + 135 : 0);
        EXPECT_EQ(s->GetLinkId(), c.link) << c.code;
        EXPECT_EQ(s->GetLinkHighlightId(), c.link ? c.link + 45 : 0);
        EXPECT_EQ(s->GetLinkContrastId(), c.link ? c.link + 90 : 0);
        EXPECT_EQ(s->GetKind(), 1000);
        // Position and size, not two corners: the square reaches from -1 to 1 and is centred on
        // the origin.
        EXPECT_EQ(s->GetRect(), (platform::RectF{-1, -1, 2, 2}));
    }
}

TEST(ConnectorTypes, Categories)
{
    EXPECT_FALSE(IsConnectorTypeInCategory(34, 10)); // MonoInt: a mono stream, not in 10
    EXPECT_TRUE(IsConnectorTypeInCategory(34, 0));
    EXPECT_TRUE(IsConnectorTypeInCategory(34, 4));
    EXPECT_FALSE(IsConnectorTypeInCategory(39, 12)); // the generic stream is not concrete
    EXPECT_TRUE(IsConnectorTypeInCategory(39, 10));
    EXPECT_TRUE(IsConnectorTypeInCategory(25, 10));
    EXPECT_TRUE(IsConnectorTypeInCategory(47, 12));
    EXPECT_TRUE(IsConnectorTypeInCategory(35, 13));
    EXPECT_TRUE(IsConnectorTypeInCategory(52, 15));
    // No code belongs to an unknown category, whether the code itself is valid or not.
    for (int code = -1; code <= 53; ++code)
        EXPECT_FALSE(IsConnectorTypeInCategory(code, 16)) << code;
    EXPECT_FALSE(IsConnectorTypeInCategory(53, 0));
    EXPECT_FALSE(IsConnectorTypeInCategory(-1, 0));
    // Categories 2 and 11, and 14 and 15, are the same sets.
    for (int code = 0; code < 53; ++code)
    {
        EXPECT_EQ(IsConnectorTypeInCategory(code, 2), IsConnectorTypeInCategory(code, 11));
        EXPECT_EQ(IsConnectorTypeInCategory(code, 14), IsConnectorTypeInCategory(code, 15));
    }
}

TEST(ConnectorTypes, AssignableList)
{
    std::vector<int> types;
    GetAssignableConnectorTypes(types);
    // Of the 47 defined types, the seven listed below are left out, which leaves 40.
    ASSERT_EQ(types.size(), 40u);
    EXPECT_EQ(types[0], 20);
    EXPECT_EQ(types[1], 9);
    EXPECT_EQ(types.back(), 30);
    // A set drops duplicates, so an equal size proves that no type is listed twice.
    EXPECT_EQ(std::set<int>(types.begin(), types.end()).size(), 40u);
    for (int excluded : {0, 34, 37, 38, 41, 49, 50})
        EXPECT_EQ(std::count(types.begin(), types.end(), excluded), 0) << excluded;
    for (int code : types)
        EXPECT_NE(GetConnectorSymbol(code), nullptr) << code;
}

TEST(ConnectorTypes, Ordering)
{
    std::vector<int> a = {3, 20, 1, 15};
    std::sort(a.begin(), a.end(), ConnectorTypeLess);
    // The order is not numeric, as 20 comes before 1. It also leads the assignable list above.
    EXPECT_EQ(a, (std::vector<int>{20, 1, 3, 15}));
    std::vector<int> b = {5, 0, 2};
    std::sort(b.begin(), b.end(), ConnectorTypeLess);
    EXPECT_EQ(b, (std::vector<int>{0, 2, 5}));
    // std::sort needs a strict ordering, in which no element is less than itself; breaking that is
    // undefined behaviour.
    for (int code = 0; code < 53; ++code)
        EXPECT_FALSE(ConnectorTypeLess(code, code));
}

TEST(ConnectorTypes, GenericStreamTypesAreTheThreeStreamFamilies)
{
    // The direct test and category 6 must agree, also for the codes just outside the table.
    for (int code = -1; code <= 53; ++code)
        EXPECT_EQ(IsGenericStreamType(code), IsConnectorTypeInCategory(code, 6)) << code;
    EXPECT_TRUE(IsGenericStreamType(kCtStream));
    EXPECT_TRUE(IsGenericStreamType(kCtStreamBoolean));
    EXPECT_TRUE(IsGenericStreamType(kCtStreamDouble));
}

TEST(ConnectorTypes, GenericStreamTypeResolvesByTheIncomingStream)
{
    struct Case
    {
        int declared;
        int incoming;
        int resolved;
    };
    // The declared type fixes the family and the incoming one the layout: a double stream fed by
    // kCtPoly becomes kCtPolyDouble, and a plain stream fed by kCtMono4Double becomes kCtMono4.
    // For booleans, kCtMono4 resolves to kCtMonoBoolean. When the incoming type is itself generic
    // there is no layout to take, so the declared type stays.
    const Case cases[] = {
        {kCtStream, kCtMono4, kCtMono4},
        {kCtStream, kCtMono4Double, kCtMono4},
        {kCtStream, kCtPoly, kCtPoly},
        {kCtStream, kCtPolyDouble, kCtPoly},
        {kCtStream, kCtMono, kCtMono},
        {kCtStream, kCtMonoInt, kCtMono},
        {kCtStream, kCtStreamDouble, kCtStream},
        {kCtStreamBoolean, kCtMono4, kCtMonoBoolean},
        {kCtStreamBoolean, kCtPolyBoolean, kCtPolyBoolean},
        {kCtStreamBoolean, kCtMonoDouble, kCtMonoBoolean},
        {kCtStreamBoolean, kCtStream, kCtStreamBoolean},
        {kCtStreamDouble, kCtMono4, kCtMono4Double},
        {kCtStreamDouble, kCtPoly, kCtPolyDouble},
        {kCtStreamDouble, kCtMonoBoolean, kCtMonoDouble},
        {kCtStreamDouble, kCtStreamBoolean, kCtStreamDouble},
        // Not a stream coming in, or not a generic connector: the declared type stays.
        {kCtStream, kCtFloat, kCtStream},
        {kCtStreamDouble, kCtNone, kCtStreamDouble},
        {kCtMono, kCtPoly, kCtMono},
        {kCtFloat, kCtMono4, kCtFloat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGenericStreamType(c.declared, c.incoming), c.resolved)
            << c.declared << " <- " << c.incoming;
}

TEST(ConnectorTypesDeathTest, TableIsBuiltOnceUnderConcurrentFirstUse)
{
    // In a freshly started process, so that both threads really are the first callers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CGOConnectorSymbol* seen[2] = {};
            std::thread first([&] { seen[0] = GetConnectorSymbol(2); });
            std::thread second([&] { seen[1] = GetConnectorSymbol(2); });
            first.join();
            second.join();
            std::exit(seen[0] != nullptr && seen[0] == seen[1] ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GraphicsObj, HitTestAndSetRect)
{
    // Starts with the rectangle from -1 to 1. The left and top edges belong to it, the right and
    // bottom ones do not, so glyphs side by side never both claim a point.
    CGOConnectorSymbol glyph(2, "Float");
    EXPECT_EQ(glyph.HitTest({-1, -1}), &glyph);  // top-left corner inside
    EXPECT_EQ(glyph.HitTest({1, 0}), nullptr);   // right edge outside
    EXPECT_EQ(glyph.HitTest({0, 1}), nullptr);   // bottom edge outside
    EXPECT_FALSE(glyph.SetRect({-1, -1, 2, 2})); // unchanged
    // SetRect returns whether anything changed, which is why the same rectangle gave false just
    // before.
    EXPECT_TRUE(glyph.SetRect({0, 0, 2, 2}));
    EXPECT_TRUE(glyph.SetVisible(false));
    // The point lies inside the new rectangle from 0 to 2, so the miss comes from the glyph being
    // hidden.
    EXPECT_EQ(glyph.HitTest({1, 1}), nullptr);
    // NaN is not equal to itself, so a rectangle containing one never equals even an identical
    // copy.
    EXPECT_FALSE(AreRectsEqual({0, 0, NAN, 1}, {0, 0, NAN, 1}));
}
