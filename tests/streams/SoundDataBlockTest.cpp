/*
 * Puts sound data blocks through allocation, reallocation and range checks. A successful
 * allocation gives zeroed, 16-byte aligned bytes, plus a row of 0xFF marks in poly blocks long
 * enough to hold it; a refused size leaves the block empty. The range check works on what the last
 * allocation left, so a block without bytes does not hold even an empty range.
 */
#include "streams/SoundDataBlock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

struct AllocationCase
{
    bool poly;
    int32_t size;
    bool allocated;
    bool polyMarks;
};

struct ContainsCase
{
    int64_t offset;
    int64_t length;
    bool inside;
};

} // namespace

TEST(SoundDataBlock, AllocationZeroesAndMarksLongPolyBlocks)
{
    // The pair 4255 and 4256 pins the length from which a poly block gets its marks; 4256 with
    // poly false shows that length alone sets none.
    const AllocationCase cases[] = {
        {false, 0, false, false},  {true, 0, false, false},    {true, -16, false, false},
        {true, 1, true, false},    {true, 4255, true, false},  {true, 4256, true, true},
        {true, 12608, true, true}, {false, 4256, true, false}, {false, 12608, true, false},
    };
    for (const AllocationCase& c : cases)
    {
        CSoundDataBlock block(c.poly);
        EXPECT_EQ(block.Allocate(c.size), c.allocated) << c.size;
        if (!c.allocated)
        {
            EXPECT_EQ(block.GetBytes(), nullptr);
            EXPECT_EQ(block.GetSize(), 0);
            continue;
        }
        ASSERT_NE(block.GetBytes(), nullptr);
        EXPECT_EQ(block.GetSize(), c.size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.GetBytes()) % 16, 0u);
        for (int32_t offset = 0; offset < c.size; ++offset)
        {
            const bool mark = c.polyMarks && offset >= kIsPolyProcessOffset &&
                              offset < kIsPolyProcessOffset + kDataBlockRowSize;
            ASSERT_EQ(block.GetBytes()[offset], mark ? 0xFF : 0x00) << c.size << " @" << offset;
        }
    }
}

TEST(SoundDataBlock, ReallocationDropsTheOldBytes)
{
    CSoundDataBlock block(false);
    ASSERT_TRUE(block.Allocate(64));
    // A non-zero byte, so that the 0 read after the second allocation proves the clearing even if
    // the same memory is handed out again.
    block.GetBytes()[0] = 7;
    ASSERT_TRUE(block.Allocate(32));
    EXPECT_EQ(block.GetSize(), 32);
    EXPECT_EQ(block.GetBytes()[0], 0);
    // A refused size still gives up the 32 bytes held before.
    EXPECT_FALSE(block.Allocate(0));
    EXPECT_EQ(block.GetBytes(), nullptr);
    EXPECT_EQ(block.GetSize(), 0);
}

TEST(SoundDataBlock, ContainsOnlyRangesInsideTheBlock)
{
    CSoundDataBlock block(false);
    ASSERT_TRUE(block.Allocate(64));
    // 60 + 4 ends exactly at 64 and fits, 61 + 4 does not. The low 32 bits of 1 << 40 are zero, so
    // an offset cut to 32 bits would pass as 0.
    const ContainsCase cases[] = {
        {0, 64, true},  {48, 16, true}, {60, 4, true},  {61, 4, false},        {64, 0, true},
        {-4, 4, false}, {0, 65, false}, {0, -1, false}, {1LL << 40, 4, false},
    };
    for (const ContainsCase& c : cases)
        EXPECT_EQ(block.Contains(c.offset, c.length), c.inside) << c.offset << "+" << c.length;
    CSoundDataBlock empty(false);
    EXPECT_FALSE(empty.Contains(0, 0));
}
