#include "editor/support/toolbox/ToolboxScore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

struct ScoreCase
{
    const char* filter;
    const char* name;
    const char* searchName;
    const char* description;
    bool listed;
    int32_t score;
};

const ScoreCase kScoreCases[] = {
    // A whole name, a name's start, a word after the first space.
    {"add", "Add", "", "", true, 4 * 2 * (1 + 100000 + 2 + 80)},
    {"add", "Adder", "", "", true, 4 * 2 * (1 + 1 + 80)},
    {"add", "Float Add", "", "", true, 4 * 2 * (1 + 2 + 30)},
    // Earlier words weigh more.
    {"float add", "Float Add", "", "", true, 996 + 264},
    {"FLOAT ADD", "float add", "", "", true, 996 + 264},
    // Inside a word, no space before it.
    {"dd", "Adder", "", "", true, 4 * 2 * (1 + 40)},
    // After four or more spaces the position gives nothing.
    {"word", "a b c d e word", "", "", true, 4 * 2 * (1 + 2)},
    {"word", "a b c word", "", "", true, 4 * 2 * (1 + 2 + 10)},
    // The first word matches the name, the second nowhere: not listed, the description is
    // not looked at.
    {"add lowpass", "Adder", "", "a lowpass adder", false, 0},
    // The first word in no name: the description, one point a word.
    {"lowpass", "Filter", "", "Lowpass with resonance", true, 1},
    {"lowpass reso", "Filter", "", "Lowpass with resonance", true, 2},
    {"lowpass band", "Filter", "", "Lowpass with resonance", false, 0},
    {"band", "Filter", "", "", false, 0},
    // Two spaces: an empty word between, matching at the name's start.
    {"float  add", "Float Add", "", "", true, 4 * 83 * 4 + 4 * 82 * 3 + 4 * 33 * 2},
    // The second name: a whole second name gets 10, not 100000.
    {"biquad", "My Filter", "Biquad", "", true, 4 * 2 * (1 + 10 + 2 + 80)},
    {"filter", "My Filter", "Biquad", "", true, 4 * 2 * (1 + 2 + 30)},
    // Only spaces: no words, every item listed with score 0.
    {"   ", "Anything", "", "", true, 0},
    {"", "Anything", "", "", true, 0},
};

TEST(ToolboxScore, FollowsTheScoringRules)
{
    for (const ScoreCase& c : kScoreCases)
    {
        int descriptionAsked = 0;
        int32_t score = -1;
        const bool listed = ScoreToolboxItem(SplitFilterWords(c.filter), c.name, c.searchName,
                                             [&]
                                             {
                                                 ++descriptionAsked;
                                                 return std::string(c.description);
                                             },
                                             score);
        SCOPED_TRACE(std::string(c.filter) + " / " + c.name);
        EXPECT_EQ(listed, c.listed);
        if (listed)
            EXPECT_EQ(score, c.score);
        EXPECT_LE(descriptionAsked, 1);
    }
}

TEST(ToolboxScore, DescriptionIsReadOnlyWhenTheFirstWordFailsInTheNames)
{
    int asked = 0;
    int32_t score = 0;
    auto description = [&]
    {
        ++asked;
        return std::string("add");
    };
    ScoreToolboxItem(SplitFilterWords("add lowpass"), "Adder", "", description, score);
    EXPECT_EQ(asked, 0);
    ScoreToolboxItem(SplitFilterWords("lowpass add"), "Adder", "", description, score);
    EXPECT_EQ(asked, 1);
}

TEST(ToolboxScore, WordsSplitAtSpacesAndLineBreaksKeepingEmptyWords)
{
    EXPECT_EQ(SplitFilterWords(" a  b "), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitFilterWords("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(SplitFilterWords("  ").empty());
}

std::vector<std::string> Sorted(std::vector<ToolboxSortKey> keys, int32_t mode)
{
    std::stable_sort(keys.begin(), keys.end(), [mode](const auto& a, const auto& b)
                     { return ToolboxSortsBefore(a, b, mode); });
    std::vector<std::string> names;
    for (const ToolboxSortKey& key : keys)
        names.push_back(key.name);
    return names;
}

TEST(ToolboxScore, SortModesPutTheirTestBeforeScoreAndName)
{
    // name, use count, last used, favourite, score
    auto key = [](const char* name, uint64_t uses, int64_t last, bool favorite, int32_t score)
    {
        ToolboxSortKey k;
        k.name = name;
        k.useCount = uses;
        k.lastUsed = last;
        k.favorite = favorite;
        k.score = score;
        return k;
    };
    const std::vector<ToolboxSortKey> keys = {
        key("delta", 0, -1, false, 5), key("Bravo", 5, 100, false, 1),
        key("alpha", 2, 300, true, 1), key("Charlie", 9, 200, true, 9),
        key("echo", 0, -1, true, 5),
    };
    struct
    {
        int32_t mode;
        std::vector<std::string> order;
    } cases[] = {
        {kSortByRelevance, {"Charlie", "delta", "echo", "alpha", "Bravo"}},
        {kSortFavoritesFirst, {"Charlie", "echo", "alpha", "delta", "Bravo"}},
        // Never used after all used ones, then by score, then name.
        {kSortRecentFirst, {"alpha", "Charlie", "Bravo", "delta", "echo"}},
        {kSortMostUsedFirst, {"Charlie", "Bravo", "alpha", "delta", "echo"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Sorted(keys, c.mode), c.order);
    }
}

TEST(ToolboxScore, NamesCompareWithoutCase)
{
    EXPECT_EQ(CompareToolboxNames("Adder", "adder"), 0);
    EXPECT_LT(CompareToolboxNames("add", "Adder"), 0);
    EXPECT_GT(CompareToolboxNames("b", "A"), 0);
}

} // namespace
