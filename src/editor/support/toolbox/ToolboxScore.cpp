#include "editor/support/toolbox/ToolboxScore.h"

#include "engine/Helpers.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Points of one occurrence of word at offset in text; first is true in the pass over the name.
int32_t ScoreOccurrence(const std::string& text, const std::string& word, size_t offset,
                        bool first)
{
    int32_t points = 0;
    const size_t end = offset + word.size();
    if (offset == 0)
    {
        points += 1;
        if (word.size() == text.size())
            points += first ? 100000 : 10;
    }
    else if (text[offset - 1] == ' ')
        points += 1;
    points += (end == text.size() || text[end] == ' ') ? 2 : 1;
    if (offset == 0)
        points += 80;
    else
    {
        // Fewer spaces before the word (the first character aside) is an earlier word.
        int32_t spaces = 0;
        for (size_t i = 1; i < offset && spaces < 4; ++i)
            if (text[i] == ' ')
                ++spaces;
        points += 10 * (4 - spaces);
    }
    return points;
}

} // namespace

std::vector<std::string> SplitFilterWords(const std::string& text)
{
    std::vector<std::string> words;
    SplitString(WithCrLfLineBreaks(text), words, " ", true, true);
    return words;
}

bool ScoreToolboxItem(const std::vector<std::string>& words, const std::string& name,
                      const std::string& searchName,
                      const std::function<std::string()>& description, int32_t& score)
{
    score = 0;
    if (words.empty())
        return true;
    const int32_t count = int32_t(words.size());
    const std::string lowerName = LowerAscii(name);
    const std::string lowerSecond = LowerAscii(searchName);
    const bool twoPasses = !lowerSecond.empty() && lowerSecond != lowerName;
    // Summed in 64 bits: a long pasted filter would overflow 32.
    int64_t total = 0;
    bool matched = true;
    for (int32_t i = 0; i < count && matched; ++i)
    {
        const std::string word = LowerAscii(words[size_t(i)]);
        matched = false;
        for (int pass = 0; pass < (twoPasses ? 2 : 1) && !matched; ++pass)
        {
            const std::string& text = pass == 0 ? lowerName : lowerSecond;
            const size_t offset = text.find(word);
            if (offset == std::string::npos)
                continue;
            total += 4 * int64_t(ScoreOccurrence(text, word, offset, pass == 0)) * (count - i + 1);
            matched = true;
        }
    }
    if (total == 0 && !matched)
    {
        // The first word is in neither name: the description decides, one point a word.
        const std::string text = LowerAscii(description ? description() : std::string());
        matched = true;
        for (int32_t i = 0; i < count && matched; ++i)
        {
            matched = text.find(LowerAscii(words[size_t(i)])) != std::string::npos;
            if (matched)
                total += 1;
        }
    }
    if (!matched)
        return false;
    score = int32_t(std::min<int64_t>(total, INT32_MAX));
    return true;
}

int CompareToolboxNames(const std::string& a, const std::string& b)
{
    // Bytes compare as unsigned, then the shorter name comes first.
    return LowerAscii(a).compare(LowerAscii(b));
}

bool ToolboxSortsBefore(const ToolboxSortKey& a, const ToolboxSortKey& b, int32_t sortMode)
{
    if (sortMode == kSortMostUsedFirst && a.useCount != b.useCount)
        return a.useCount > b.useCount;
    if (sortMode == kSortRecentFirst && a.lastUsed != b.lastUsed)
    {
        // Never used (-1) sorts after every used item.
        if (a.lastUsed == -1 || b.lastUsed == -1)
            return b.lastUsed == -1;
        return a.lastUsed > b.lastUsed;
    }
    if (sortMode == kSortFavoritesFirst && a.favorite != b.favorite)
        return a.favorite;
    if (a.score != b.score)
        return a.score > b.score;
    return CompareToolboxNames(a.name, b.name) < 0;
}
