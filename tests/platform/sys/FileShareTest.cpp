/*
 * Opens a temporary file a second time, locks it through that open file, and asks
 * platform::CanOpenDenyingWriters whether the path still counts as free. An exclusive flock or a
 * write record lock makes the answer false. A shared flock, a read record lock or no lock leaves
 * it true, and a missing file gives false.
 */
#include "platform/sys/FileShare.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// Another open file of the path holding a lock of the kind, until the object goes.
class HeldLock
{
public:
    enum Kind
    {
        kNone,
        kFlockExclusive,
        kFlockShared,
        kRecordWrite,
        kRecordRead,
    };
    // flock locks and open file description locks belong to the open file, not to the process, so
    // a lock taken here can conflict with another open made by this same process.
    HeldLock(const std::string& path, Kind kind) : m_fd(open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // F_OFD_SETLK needs l_pid to be zero, and a zero start and length cover the whole file.
        struct flock record = {};
        record.l_whence = SEEK_SET;
        switch (kind)
        {
        case kNone:
            break;
        case kFlockExclusive:
            EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
            break;
        case kFlockShared:
            EXPECT_EQ(flock(m_fd, LOCK_SH | LOCK_NB), 0);
            break;
        case kRecordWrite:
        case kRecordRead:
            record.l_type = kind == kRecordWrite ? F_WRLCK : F_RDLCK;
            EXPECT_EQ(fcntl(m_fd, F_OFD_SETLK, &record), 0);
            break;
        }
    }
    ~HeldLock() { close(m_fd); }

private:
    int m_fd;
};

TEST(FileShare, WriteLocksOfOthersMakeTheFileInUse)
{
    struct Case
    {
        HeldLock::Kind lock;
        bool free;
    } cases[] = {
        {HeldLock::kNone, true},         {HeldLock::kFlockShared, true},
        {HeldLock::kRecordRead, true},   {HeldLock::kFlockExclusive, false},
        {HeldLock::kRecordWrite, false},
    };
    TempFolder folder;
    std::string path = folder / "target.bin";
    std::ofstream(path) << "data";
    for (const Case& c : cases)
    {
        HeldLock held(path, c.lock);
        EXPECT_EQ(platform::CanOpenDenyingWriters(path), c.free) << c.lock;
    }
    // The last HeldLock is gone by now, so its close has dropped the write lock.
    EXPECT_TRUE(platform::CanOpenDenyingWriters(path));
}

TEST(FileShare, MissingFileDoesNotOpen)
{
    TempFolder folder;
    EXPECT_FALSE(platform::CanOpenDenyingWriters(folder / "missing"));
}

} // namespace
