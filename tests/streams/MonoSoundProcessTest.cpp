/*
 * Checks the initial contents of a mono sound process's data block by reading raw 32-bit words
 * back at byte offsets, for a block of exactly the header size and for a shorter one.
 */
#include "streams/MonoSoundProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{

uint32_t BlockWord(const CSoundDataBlock& block, int32_t offset)
{
    // Copying the bytes compares exact bits whatever type the lane holds, with no aliasing or
    // alignment demands.
    uint32_t value;
    std::memcpy(&value, block.GetBytes() + offset, sizeof(value));
    return value;
}

} // namespace

TEST(MonoSoundProcess, StartsWithClosedGatesNoTriggersAndNoGlobalIds)
{
    CMonoSoundProcess process(nullptr, kDataBlockHeaderSize);
    const CSoundDataBlock& block = process.GetData();
    ASSERT_EQ(block.GetSize(), kDataBlockHeaderSize);
    EXPECT_FALSE(block.IsPoly());
    for (int lane = 0; lane < kDataBlockLanes; ++lane)
    {
        EXPECT_EQ(BlockWord(block, kChannelGateOffset + 4 * lane), 0u);
        EXPECT_EQ(BlockWord(block, kChannelTriggerOffset + 4 * lane), 0u);
        // An absent id is all ones, so a block that was merely zeroed fails here.
        EXPECT_EQ(BlockWord(block, kChannelGlobalIdOffset + 4 * lane), 0xFFFFFFFFu);
        EXPECT_EQ(BlockWord(block, kIsPolyProcessOffset + 4 * lane), 0u);
    }
}

TEST(MonoSoundProcess, ABlockTooShortForTheHeaderIsOnlyZeroed)
{
    CMonoSoundProcess process(nullptr, 64);
    ASSERT_EQ(process.GetData().GetSize(), 64);
    // Sixteen words, the last at offset 60, cover the block without reading past it.
    for (int32_t offset = 0; offset < 64; offset += 4)
        EXPECT_EQ(BlockWord(process.GetData(), offset), 0u);
}
