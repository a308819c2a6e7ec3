/*
 * Checks how CMemBlock treats memory it does not own, whom it tells when it is destroyed, and how
 * it turns bytes into frames. The blocks lie over borrowed or null memory, and their destruction,
 * by delete or by leaving a scope, is what sends the notices. Recording dependants append to one
 * vector held by reference, so its order is the order of telling across all of them.
 */
#include "graph/MemBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct Notice
{
    const void* dependant;
    CMemBlock* block;
};

struct RecordingDependant : IMemDependent
{
    explicit RecordingDependant(std::vector<Notice>& notices) : notices(notices) {}
    void OnMemBlockDeleted(CMemBlock* block) override { notices.push_back({this, block}); }
    std::vector<Notice>& notices;
};

TEST(MemBlock, DeletingLeavesTheMemoryToItsOwner)
{
    std::vector<float> samples(16, 0.5f);
    auto* block = new CMemBlock(samples.data(), 64, CMemBlock::kLayoutOneValue);
    EXPECT_EQ(block->GetData(), samples.data());
    EXPECT_EQ(block->GetSize(), 64u);
    delete block;
    samples[15] = 1.0f; // still the owner's, still valid
    EXPECT_EQ(samples[0], 0.5f);
}

TEST(MemBlock, DependantsAreToldInRegistrationOrder)
{
    std::vector<Notice> notices;
    RecordingDependant first(notices), second(notices);
    auto* block = new CMemBlock(nullptr, 0, CMemBlock::kLayoutNotStated);
    // Second goes in before first, so the expected order differs from the order of construction.
    block->RegisterDependant(&second);
    block->RegisterDependant(&first);
    // The address is only compared after the delete, never dereferenced.
    CMemBlock* address = block;
    delete block;
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].dependant, &second);
    EXPECT_EQ(notices[1].dependant, &first);
    EXPECT_EQ(notices[0].block, address);
    EXPECT_EQ(notices[1].block, address);
}

TEST(MemBlock, TwiceRegisteredIsToldTwiceAndUnregisteredOnce)
{
    std::vector<Notice> notices;
    RecordingDependant twice(notices), other(notices);
    {
        CMemBlock block(nullptr, 0, 0);
        block.RegisterDependant(&twice);
        block.RegisterDependant(&twice);
    }
    EXPECT_EQ(notices.size(), 2u);

    notices.clear();
    {
        CMemBlock block(nullptr, 0, 0);
        block.RegisterDependant(&twice);
        block.RegisterDependant(&other);
        block.RegisterDependant(&twice);
        // One call takes out both entries of twice: {twice, other, twice} becomes {other}.
        block.UnregisterDependant(&twice);
        EXPECT_EQ(block.GetDependants(), std::vector<IMemDependent*>{&other});
        block.UnregisterDependant(&twice); // not listed: nothing
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].dependant, &other);
}

// A dependant that lets the block go while it is told, as holders do when they forget it.
struct ForgettingDependant : IMemDependent
{
    void OnMemBlockDeleted(CMemBlock* block) override
    {
        ++notices;
        // Changes the block's list in the middle of its own notification; the block must still
        // reach the second dependant, and tell neither one twice.
        block->UnregisterDependant(this);
    }
    int notices = 0;
};

TEST(MemBlock, DependantMayUnregisterWhileTold)
{
    ForgettingDependant first, second;
    {
        CMemBlock block(nullptr, 0, 0);
        block.RegisterDependant(&first);
        block.RegisterDependant(&second);
    }
    EXPECT_EQ(first.notices, 1);
    EXPECT_EQ(second.notices, 1);
}

TEST(MemBlock, FramesFollowTheChannelLayout)
{
    struct Case
    {
        uint32_t size;
        int32_t layout;
        // Frames are size / 4 / channels, rounded down: 4000 bytes give 1000 for layout 1 and 500
        // for layout 2. Layout 0 counts like 2, and 6 bytes hold one whole mono frame.
        uint32_t frames;
    } cases[] = {{4000, 1, 1000}, {4000, 2, 500}, {4000, 0, 500}, {6, 1, 1}, {0, 2, 0}};
    for (const Case& c : cases)
    {
        CMemBlock block(nullptr, c.size, c.layout);
        EXPECT_EQ(block.GetFrameCount(), c.frames) << c.size << " " << c.layout;
        EXPECT_EQ(block.GetChannelLayout(), c.layout);
    }
}

} // namespace
