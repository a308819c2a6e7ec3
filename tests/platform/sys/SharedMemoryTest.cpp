// Read-only views of shared-memory objects: names are one component, never a path, and a view
// follows the object's size when the writer changes it.
#include "platform/sys/SharedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

struct NameCase
{
    const char* name;
    bool usable;
};

const NameCase kNames[] = {
    {"velmorant-telemetry", true},
    {"/velmorant-telemetry", true},
    {"", false},
    {"/", false},
    {".", false},
    {"..", false},
    {"/..", false},
    {"../etc/passwd", false},
    {"/dev/shm/telemetry", false},
    {"a/b", false},
    {"//telemetry", false},
};

TEST(SharedMemoryName, IsOneComponent)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(platform::IsSharedMemoryName(c.name), c.usable) << c.name;
    EXPECT_FALSE(platform::IsSharedMemoryName(std::string(300, 'a')));
    EXPECT_FALSE(platform::IsSharedMemoryName(std::string("a\0b", 3)));
}

TEST(SharedMemoryView, PathsDoNotOpen)
{
    platform::SharedMemoryView view;
    EXPECT_FALSE(view.Open("../../etc/passwd"));
    EXPECT_FALSE(view.Open("/dev/shm/../../etc/passwd"));
    EXPECT_FALSE(view.IsOpen());
}

// An object the test writes, removed at the end.
class SharedObject : public ::testing::Test
{
protected:
    SharedObject()
    {
        // Unique within the run; an object a crashed run of the same pid left is removed.
        static std::atomic<int> counter{0};
        name = "/velmorant-test-view-" + std::to_string(getpid()) + "-" +
               std::to_string(counter.fetch_add(1));
        shm_unlink(name.c_str());
        descriptor = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    }
    ~SharedObject() override
    {
        close(descriptor);
        shm_unlink(name.c_str());
    }

    std::string name;
    int descriptor;
};

TEST_F(SharedObject, ViewsWhatTheWriterWrote)
{
    ASSERT_GE(descriptor, 0);
    platform::SharedMemoryView view;
    EXPECT_FALSE(view.Open(name)) << "an empty object maps nothing";
    ASSERT_EQ(ftruncate(descriptor, 16), 0);
    ASSERT_EQ(pwrite(descriptor, "telemetry", 9, 0), 9);
    ASSERT_TRUE(view.Open(name.substr(1))) << "the leading slash is optional";
    ASSERT_EQ(view.GetSize(), 16u);
    EXPECT_EQ(std::memcmp(view.GetData(), "telemetry", 9), 0);

    ASSERT_EQ(ftruncate(descriptor, 8192), 0);
    ASSERT_TRUE(view.Refresh());
    EXPECT_EQ(view.GetSize(), 8192u);
    ASSERT_EQ(ftruncate(descriptor, 0), 0);
    EXPECT_FALSE(view.Refresh());
    EXPECT_FALSE(view.IsOpen());
}

} // namespace
