#pragma once
// How the toolbox ranks its items against the filter text: the words of the text are looked
// for in an item's name and second name, and only when the first word is in neither, in its
// description. Where a word occurs decides its score: at the start of the name, as a whole
// word, early in the name, and earlier words weigh more. The sort modes then put use counts,
// last uses or favourites before the score, and the name decides last.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The filter text's words: split at spaces and line breaks, each trimmed; two spaces in a row
// leave an empty word, which matches every name at its start.
std::vector<std::string> SplitFilterWords(const std::string& text);

// Scores the words against an item. name and searchName are the item's name and second name;
// description is asked for (once) only when the first word is in neither. Answers whether
// the item is listed, with its score; no words list every item with score 0.
bool ScoreToolboxItem(const std::vector<std::string>& words, const std::string& name,
                      const std::string& searchName,
                      const std::function<std::string()>& description, int32_t& score);

// What the sort order reads of an item.
struct ToolboxSortKey
{
    uint64_t useCount = 0;
    // Seconds since 1970; -1 when never used.
    int64_t lastUsed = -1;
    bool favorite = false;
    int32_t score = 0;
    std::string name;
};

enum ToolboxSortMode : int32_t
{
    kSortByRelevance = 0,
    kSortFavoritesFirst = 1,
    kSortRecentFirst = 2,
    kSortMostUsedFirst = 3
};

// True when a comes before b in the sort mode: use count (mode 3), last use (mode 2; never
// used after every used item), favourite (mode 1), then score, then name without regard to
// case.
bool ToolboxSortsBefore(const ToolboxSortKey& a, const ToolboxSortKey& b, int32_t sortMode);

// Compares names without regard to letter case: below 0, 0 or above 0.
int CompareToolboxNames(const std::string& a, const std::string& b);
