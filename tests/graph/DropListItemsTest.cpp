#include "graph/DropListItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// How gtest shows an item.
void PrintTo(const CDropListItem& item, std::ostream* out)
{
    *out << "{" << item.text << ", " << item.level << ", " << item.index << ", " << item.isPopup
         << "}";
}

namespace
{

using Items = std::vector<CDropListItem>;

const char* const kColours = "Red, Green, <<, Light green, Dark green, >>, -----, Blue";

TEST(DropListItems, ParsesItemsLevelsIndexesAndPopups)
{
    struct Case
    {
        const char* text;
        Items items;
    } cases[] = {
        {kColours,
         {{"Red", 0, 0, false},
          {"Green", 0, -1, true},
          {"Light green", 1, 1, false},
          {"Dark green", 1, 2, false},
          {"-----", 0, 3, false},
          {"Blue", 0, 4, false}}},
        // Empty parts make no item and take no index.
        {"A,,B,", {{"A", 0, 0, false}, {"B", 0, 1, false}}},
        // An unmatched close is ignored.
        {">>,A", {{"A", 0, 0, false}}},
        // No item before the submenu: nothing becomes a popup.
        {"<<,A", {{"A", 1, 0, false}}},
        {"", {}},
        {"  \r\n ", {}},
        // Lines count as separators, also after a comma and with bare line feeds.
        {"One\r\nTwo,\r\nThree\r\n\r\nFour\nFive,\n",
         {{"One", 0, 0, false},
          {"Two", 0, 1, false},
          {"Three", 0, 2, false},
          {"Four", 0, 3, false},
          {"Five", 0, 4, false}}},
        // Nested submenus: each opener becomes a popup and the index runs on.
        {"A, <<, B, <<, C, >>, D, >>, E",
         {{"A", 0, -1, true},
          {"B", 1, -1, true},
          {"C", 2, 0, false},
          {"D", 1, 1, false},
          {"E", 0, 2, false}}},
        {"  padded  ,\tx\t", {{"padded", 0, 0, false}, {"x", 0, 1, false}}},
    };
    for (const Case& c : cases)
    {
        CDropListItems list(c.text);
        EXPECT_EQ(list.GetItems(), c.items) << c.text;
        EXPECT_EQ(list.GetText(), c.text);
    }
}

TEST(DropListItems, FindByIdSkipsSeparatorsOnlyWhenAsked)
{
    CDropListItems list(kColours);
    EXPECT_EQ(list.FindById(3, true), nullptr);
    ASSERT_NE(list.FindById(3, false), nullptr);
    EXPECT_EQ(list.FindById(3, false)->text, "-----");
    ASSERT_NE(list.FindById(-1, false), nullptr);
    EXPECT_EQ(list.FindById(-1, false)->text, "Green");
    ASSERT_NE(list.FindById(1, true), nullptr);
    EXPECT_EQ(list.FindById(1, true)->text, "Light green");
    EXPECT_EQ(list.FindById(5, false), nullptr);
}

TEST(DropListItems, ParseReplacesTheItems)
{
    CDropListItems list("A, B, C");
    list.Parse("X");
    EXPECT_EQ(list.GetItems(), (Items{{"X", 0, 0, false}}));
    EXPECT_EQ(list.GetText(), "X");
    list.Parse("");
    EXPECT_TRUE(list.GetItems().empty());
    EXPECT_EQ(list.GetText(), "");
}

TEST(DropListItems, SubmenusNestNoDeeperThanTheDeepestLevel)
{
    // A, <<, A, <<, ... 40 submenus deep, then back out of all of them.
    std::string text;
    for (int i = 0; i < kMaxDropListLevel + 8; ++i)
        text += "A, <<, ";
    text += "Inner";
    for (int i = 0; i < kMaxDropListLevel + 8; ++i)
        text += ", >>";
    text += ", Outer";
    const CDropListItems list(text);
    const std::vector<CDropListItem>& items = list.GetItems();
    ASSERT_EQ(items.size(), static_cast<size_t>(kMaxDropListLevel + 10));
    for (int i = 0; i < kMaxDropListLevel; ++i)
        EXPECT_EQ(items[i], (CDropListItem{"A", i, -1, true})) << i;
    // The openers past the deepest level stay items of that level.
    for (int i = kMaxDropListLevel; i < kMaxDropListLevel + 8; ++i)
        EXPECT_EQ(items[i], (CDropListItem{"A", kMaxDropListLevel, i - kMaxDropListLevel, false}))
            << i;
    EXPECT_EQ(items[kMaxDropListLevel + 8], (CDropListItem{"Inner", kMaxDropListLevel, 8, false}));
    EXPECT_EQ(items.back(), (CDropListItem{"Outer", 0, 9, false}));
}

} // namespace
