#include "platform/sys/ModulePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(ModulePath, NamesTheFileThatHoldsTheSystemsCode)
{
    // The tests link the system statically, so its code lies in the test program itself.
    std::string path = platform::GetOwnModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(ModulePath, TheBuildIdIsTheLinkersNoteOfThatFile)
{
    std::vector<uint8_t> id = platform::GetOwnModuleBuildId();
    ASSERT_GE(id.size(), 8u);
    // The note of the program file, as the linker wrote it: its bytes follow "GNU".
    std::ifstream file("/proc/self/exe", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const std::string note = std::string("GNU", 4) + std::string(id.begin(), id.end());
    EXPECT_NE(bytes.find(note), std::string::npos);
}
