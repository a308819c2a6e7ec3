// Locations handed to the player library: URLs as they are, file paths as "file://" locations
// with their unsafe bytes percent-encoded, so that a path never reaches the library's network
// accesses.

#include "media/player/VlcPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

struct LocationCase
{
    const char* text;
    const char* location;
};

class VlcLocationCases : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(VlcLocationCases, GivesTheLibrarysLocation)
{
    EXPECT_EQ(VlcLocation(GetParam().text), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VlcLocationCases,
    ::testing::Values(LocationCase{"http://example.invalid/a b.mp3",
                                   "http://example.invalid/a b.mp3"},
                      LocationCase{"file:///tmp/x.wav", "file:///tmp/x.wav"},
                      LocationCase{"/tmp/a b.wav", "file:///tmp/a%20b.wav"},
                      LocationCase{"\\tmp\\sub\\x.wav", "file:///tmp/sub/x.wav"},
                      LocationCase{"/tmp/#1?%.wav", "file:///tmp/%231%3F%25.wav"},
                      // Windows-1252 text becomes UTF-8 before it is encoded.
                      LocationCase{"/tmp/\xE4.wav", "file:///tmp/%C3%A4.wav"}));

TEST(VlcLocation, RelativePathIsTakenFromTheWorkingFolder)
{
    const std::string folder = std::filesystem::current_path().string();
    EXPECT_EQ(VlcLocation("x.wav").substr(0, 7), "file://");
    EXPECT_NE(VlcLocation("x.wav").find("/x.wav"), std::string::npos);
    EXPECT_EQ(VlcLocation("x.wav").size(), VlcLocation(folder + "/x.wav").size());
}

} // namespace
