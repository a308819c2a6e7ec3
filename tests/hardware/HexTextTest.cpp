// Report and message texts: digit pairs to bytes and back.
#include "hardware/HexText.h"

#include <gtest/gtest.h>

namespace
{

struct HexCase
{
    const char* text;
    std::vector<uint8_t> bytes;
};

TEST(HexText, PairsBecomeBytes)
{
    // A lone last digit is dropped, so "123" gives only 0x12. A pair with a character that is no
    // hex digit becomes 0 as a whole, and the pairs after it keep their places: "4G41" gives 0 and
    // 0x41.
    const HexCase cases[] = {
        {"", {}},
        {"0", {}},
        {"0AFF", {0x0A, 0xFF}},
        {"0aff", {0x0A, 0xFF}},
        {"123", {0x12}},
        {"ZZ41", {0, 0x41}},
        {"4G41", {0, 0x41}},
        {" 1", {0}},
        {"7f80", {0x7F, 0x80}},
    };
    for (const HexCase& entry : cases)
        EXPECT_EQ(HexTextToBytes(entry.text), entry.bytes) << entry.text;
}

TEST(HexText, BytesBecomeUpperCasePairs)
{
    const uint8_t bytes[] = {0x00, 0x0A, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHexText(bytes, 4), "000AABFF");
    EXPECT_EQ(BytesToHexText(bytes, 0), "");
}

} // namespace
