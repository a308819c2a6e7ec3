/*
 * Checks where the size of the code buffer comes from and how the buffer is resized. The size is
 * read from the preferences on first use and then kept, until it is reset or a schematic's own
 * size replaces it. Resizing keeps the leading bytes, fills the rest with zeros and leaves the
 * memory executable, which one test proves by running a small function from it.
 */
#include "engine/CodeBuffer.h"

#include "engine/Preferences.h"
#include "platform/sys/ExecutableMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

// Preferences and the kept size outlive a test, so both are reset before and after each one.
// Resetting the preferences alone would leave the old size in use.
class CodeBuffer : public ::testing::Test
{
protected:
    CodeBuffer()
    {
        ResetPreferences();
        ResetCodeBufferSize();
    }
    ~CodeBuffer() override
    {
        ResetPreferences();
        ResetCodeBufferSize();
    }

    // Copies bytes to the start of the buffer as a compiler would.
    static void CopyIn(platform::ExecutableMemory& buffer, const std::vector<uint8_t>& bytes)
    {
        // The memory is made writable for the copy and executable again before anything runs from
        // it.
        buffer.MakeWritable();
        std::copy(bytes.begin(), bytes.end(), buffer.Data());
        buffer.MakeExecutable();
    }
    static int32_t Run(platform::ExecutableMemory& buffer)
    {
        auto function = reinterpret_cast<int32_t (*)()>(buffer.Data());
        return function();
    }
};

// mov eax, 0x12345678; ret
const std::vector<uint8_t> kReturnConstant = {0xB8, 0x78, 0x56, 0x34, 0x12, 0xC3};

TEST_F(CodeBuffer, SizeComesFromThePreferencesOnce)
{
    EXPECT_EQ(GetCodeBufferSize(), 500000);
    // Has no effect yet, because the first call has already stored 500000.
    GetPreferences().m_lastMaxCodeSize = 123456;
    EXPECT_EQ(GetCodeBufferSize(), 500000);
    ResetCodeBufferSize();
    EXPECT_EQ(GetCodeBufferSize(), 123456);
}

TEST_F(CodeBuffer, LoadedSchematicSizeWinsUnlessNegative)
{
    SetCodeBufferSize(2000000);
    EXPECT_EQ(GetCodeBufferSize(), 2000000);
    // A negative size means that no size is set, so the next call reads the preferences again
    // instead of returning 2000000.
    SetCodeBufferSize(-1);
    GetPreferences().m_lastMaxCodeSize = 70000;
    EXPECT_EQ(GetCodeBufferSize(), 70000);
}

TEST_F(CodeBuffer, FirstResizeGivesAZeroFilledExecutableBuffer)
{
    platform::ExecutableMemory buffer;
    int32_t size = 0;
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 10000));
    EXPECT_EQ(size, 10000);
    ASSERT_EQ(buffer.Size(), 10000u);
    EXPECT_TRUE(buffer.IsExecutable());
    for (size_t i = 0; i < buffer.Size(); ++i)
        ASSERT_EQ(buffer.Data()[i], 0) << i;
}

TEST_F(CodeBuffer, ResizeKeepsThePrefixAndStaysExecutable)
{
    struct Case
    {
        int32_t from;
        int32_t to;
    };
    // Covers growing, shrinking, an unchanged size and a doubling from 4096. Each size exceeds the
    // 40 bytes of code, so the whole code must survive.
    const Case cases[] = {{64, 100000}, {100000, 64}, {5000, 5000}, {4096, 8192}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.to);
        platform::ExecutableMemory buffer;
        int32_t size = 0;
        ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, test.from));
        std::vector<uint8_t> code = kReturnConstant;
        // Pads the 6-byte function with non-zero bytes that are never reached, so that kept bytes
        // can be told from the zero fill starting at index 40.
        code.resize(40, 0xCC);
        CopyIn(buffer, code);
        ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, test.to));
        EXPECT_EQ(size, test.to);
        EXPECT_TRUE(buffer.IsExecutable());
        EXPECT_TRUE(std::equal(code.begin(), code.end(), buffer.Data()));
        for (int32_t i = static_cast<int32_t>(code.size()); i < test.to; ++i)
            ASSERT_EQ(buffer.Data()[i], 0) << i;
        EXPECT_EQ(Run(buffer), 0x12345678);
    }
}

TEST_F(CodeBuffer, ShrinkingBelowTheCodeKeepsTheFirstBytes)
{
    platform::ExecutableMemory buffer;
    int32_t size = 0;
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 256));
    CopyIn(buffer, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 3));
    // Growing back to 8 shows that bytes 4 to 8 were really dropped: they return as zeros, not as
    // their old values.
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 8));
    const std::vector<uint8_t> expected = {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.Data()));
}

TEST_F(CodeBuffer, NothingWithoutABufferOrForANegativeSize)
{
    int32_t size = 77;
    EXPECT_FALSE(ResizeCodeBuffer(nullptr, size, 100));
    EXPECT_EQ(size, 77);
    platform::ExecutableMemory buffer;
    size = 0;
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 100));
    // A refused resize leaves both the buffer and the caller's size as they were.
    EXPECT_FALSE(ResizeCodeBuffer(&buffer, size, -5));
    EXPECT_EQ(size, 100);
    EXPECT_EQ(buffer.Size(), 100u);
}

TEST_F(CodeBuffer, ResizeToZeroReleasesTheBuffer)
{
    platform::ExecutableMemory buffer;
    int32_t size = 0;
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 100));
    ASSERT_TRUE(ResizeCodeBuffer(&buffer, size, 0));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer.Data(), nullptr);
}

} // namespace
