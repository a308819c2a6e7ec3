// Texts are cut into lines at every kind of line break; checker offsets pass over blanks and
// comments.
#include "editor/code/CodeSpan.h"

#include <gtest/gtest.h>

namespace
{

struct SplitCase
{
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> lines;
};

class TextLineSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(TextLineSplit, CutsAtEveryLineBreak)
{
    const SplitCase& c = GetParam();
    const std::vector<TextLine> lines = SplitTextLines(c.text);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].first, c.lines[i].first) << c.text << " line " << i;
        EXPECT_EQ(lines[i].last, c.lines[i].second) << c.text << " line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLineSplit,
                         ::testing::Values(SplitCase{"", {{0, -1}}}, SplitCase{"abc", {{0, 2}}},
                                           SplitCase{"ab\r\ncd", {{0, 1}, {4, 5}}},
                                           SplitCase{"ab\r\n", {{0, 1}, {4, 3}}},
                                           SplitCase{"ab\ncd", {{0, 1}, {3, 4}}},
                                           // A lone carriage return keeps the next character.
                                           SplitCase{"ab\rcd", {{0, 1}, {3, 4}}},
                                           SplitCase{"\r\n\r\n", {{0, -1}, {2, 1}, {4, 3}}}));

} // namespace
