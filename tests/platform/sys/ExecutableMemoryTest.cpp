/*
 * Checks a buffer for machine code that is writable after a resize and executable, but no longer
 * writable, after MakeExecutable. The tests follow it through growing, shrinking, release and
 * moves, then run small x86-64 routines from it. Those runs go through CallGuardedCode, which
 * turns a fault into a false result and a CodeFault, so a forbidden write or jump can be checked
 * without ending the process.
 */
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <vector>

#include <unistd.h>

namespace platform
{
namespace
{

// Asked of the system because protection applies to whole pages and their size can differ between
// machines.
size_t Page()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// True for a count of zero, which the SameSize case relies on: 4000 - 4000 bytes are left to
// check.
bool AllZero(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST(ExecutableMemory, StartsEmpty)
{
    ExecutableMemory memory;
    EXPECT_EQ(memory.Data(), nullptr);
    EXPECT_EQ(memory.Size(), 0u);
    EXPECT_FALSE(memory.IsExecutable());
}

TEST(ExecutableMemory, FirstResizeGivesZeroFilledWritableBuffer)
{
    ExecutableMemory memory;
    memory.Resize(500000);
    ASSERT_NE(memory.Data(), nullptr);
    EXPECT_EQ(memory.Size(), 500000u);
    EXPECT_FALSE(memory.IsExecutable());
    EXPECT_TRUE(AllZero(memory.Data(), memory.Size()));
    // Writing the last byte shows that the buffer is writable to its very end.
    memory.Data()[499999] = 0xC3;
    EXPECT_EQ(memory.Data()[499999], 0xC3);
}

struct ResizeCase
{
    const char* name;
    std::vector<size_t> sizes; // resized in this order, filling every byte with 0xAB after each
    size_t keptBytes;          // bytes that must still read 0xAB after the last resize
    // Makes GoogleTest print the case's name instead of its raw bytes.
    friend void PrintTo(const ResizeCase& value, std::ostream* out) { *out << value.name; }
};

class ExecutableMemoryResize : public testing::TestWithParam<ResizeCase>
{
};

TEST_P(ExecutableMemoryResize, KeepsThePrefixAndZeroFillsTheRest)
{
    const ResizeCase& test = GetParam();
    ExecutableMemory memory;
    for (size_t i = 0; i < test.sizes.size(); ++i)
    {
        memory.Resize(test.sizes[i]);
        ASSERT_EQ(memory.Size(), test.sizes[i]);
        // The last size is not filled, so the checks below see what the resize itself left there.
        if (i + 1 < test.sizes.size())
            std::memset(memory.Data(), 0xAB, memory.Size());
    }
    for (size_t i = 0; i < test.keptBytes; ++i)
        ASSERT_EQ(memory.Data()[i], 0xAB) << "byte " << i;
    EXPECT_TRUE(AllZero(memory.Data() + test.keptBytes, memory.Size() - test.keptBytes));
}

// With 4096-byte pages, ShrinkThenGrowShowsZeros goes 8192, 10, 8192. Bytes 10 to 8191 held 0xAB
// before the shrink and must read zero after the growth, while the first 10 keep 0xAB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ExecutableMemoryResize,
    testing::Values(ResizeCase{"GrowWithinOnePage", {10, 100}, 10},
                    ResizeCase{"GrowAcrossPages", {100, Page() * 3 + 5}, 100},
                    ResizeCase{"ShrinkToFewBytes", {500000, 37}, 37},
                    ResizeCase{"ShrinkThenGrowShowsZeros", {Page() * 2, 10, Page() * 2}, 10},
                    ResizeCase{"SameSize", {4000, 4000}, 4000}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

TEST(ExecutableMemory, ResizeToZeroReleases)
{
    ExecutableMemory memory;
    memory.Resize(100);
    memory.Resize(0);
    EXPECT_EQ(memory.Data(), nullptr);
    EXPECT_EQ(memory.Size(), 0u);
}

TEST(ExecutableMemory, ResizeOfExecutableBufferMakesItWritableAgain)
{
    ExecutableMemory memory;
    memory.Resize(16);
    memory.Data()[0] = 0xC3;
    memory.MakeExecutable();
    memory.Resize(Page() * 2);
    EXPECT_FALSE(memory.IsExecutable());
    EXPECT_EQ(memory.Data()[0], 0xC3);
    // The first byte of the second page: the write would fault if only the first page had become
    // writable again.
    memory.Data()[Page()] = 0x90;
}

TEST(ExecutableMemory, MoveHandsTheBufferOver)
{
    ExecutableMemory first;
    first.Resize(64);
    first.Data()[3] = 7;
    // Kept to compare addresses: the same pointer after each move means the bytes were handed
    // over, not copied.
    uint8_t* data = first.Data();
    ExecutableMemory second(std::move(first));
    EXPECT_EQ(first.Data(), nullptr);
    EXPECT_EQ(second.Data(), data);
    ExecutableMemory third;
    // Gives the target a buffer of its own, so the assignment has to replace one and not just fill
    // an empty object.
    third.Resize(8);
    third = std::move(second);
    EXPECT_EQ(third.Data(), data);
    EXPECT_EQ(third.Size(), 64u);
    EXPECT_EQ(third.Data()[3], 7);
}

TEST(ExecutableMemory, ExecutableBufferRunsCode)
{
    // mov [rdx], ecx; ret
    const uint8_t code[] = {0x89, 0x0A, 0xC3};
    ExecutableMemory memory;
    memory.Resize(sizeof(code));
    std::memcpy(memory.Data(), code, sizeof(code));
    memory.MakeExecutable();
    EXPECT_TRUE(memory.IsExecutable());
    uint32_t block[4] = {};
    // The block arrives in rdx and 1234 in ecx, so the code stores 1234 in the block's first
    // element.
    ASSERT_TRUE(CallGuardedCode(memory.Data(), block, 1234));
    EXPECT_EQ(block[0], 1234u);
}

TEST(ExecutableMemory, ExecutableBufferIsNotWritable)
{
    // mov [rdx], ecx; ret -- with the code's own buffer as the data block.
    const uint8_t code[] = {0x89, 0x0A, 0xC3};
    ExecutableMemory memory;
    memory.Resize(sizeof(code));
    std::memcpy(memory.Data(), code, sizeof(code));
    memory.MakeExecutable();
    CodeFault fault;
    EXPECT_FALSE(CallGuardedCode(memory.Data(), memory.Data(), 0, &fault));
    EXPECT_EQ(fault.signal, SIGSEGV);
    // The address is mapped but its protection forbids the write. An unmapped address would give
    // SEGV_MAPERR.
    EXPECT_EQ(fault.signalCode, SEGV_ACCERR);
    EXPECT_EQ(fault.dataAddress, memory.Data());
}

TEST(ExecutableMemory, WritableBufferIsNotExecutable)
{
    ExecutableMemory memory;
    memory.Resize(1);
    memory.Data()[0] = 0xC3;
    CodeFault fault;
    EXPECT_FALSE(CallGuardedCode(memory.Data(), nullptr, 0, &fault));
    EXPECT_EQ(fault.signal, SIGSEGV);
    // The fault comes from fetching the very first instruction. Had the page been executable, the
    // lone ret would have returned and the call succeeded.
    EXPECT_EQ(fault.instructionAddress, memory.Data());
}

} // namespace
} // namespace platform
