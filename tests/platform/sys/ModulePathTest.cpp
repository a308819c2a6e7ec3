#include "platform/sys/ModulePath.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ModulePath, NamesTheFileThatHoldsTheSystemsCode)
{
    // The tests link the system statically, so its code lies in the test program itself.
    std::string path = platform::GetOwnModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}
