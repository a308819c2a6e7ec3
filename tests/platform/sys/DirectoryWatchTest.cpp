// The library's folder watcher on the calling thread: it stops between two reads even while
// the tree keeps changing, and reports the root when the system dropped events.
#include "platform/sys/DirectoryWatch.h"
#include "platform/sys/StopSignal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

void MakeFile(const std::string& path)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    close(file);
}

TEST(DirectoryWatch, StopsWhileTheTreeKeepsChanging)
{
    TempFolder temp;
    platform::StopSignal stop;
    // Every change reported makes another, so the tree never stops changing; the first one
    // asks the watch to stop. The cap only ends the test if the stop were never seen.
    constexpr int kCap = 2000;
    int reports = 0;
    platform::FolderWatchHandlers handlers;
    handlers.watching = [&] { MakeFile(temp / "0"); };
    handlers.changed = [&](const std::string&)
    {
        if (++reports == 1)
            stop.Set();
        if (reports < kCap)
            MakeFile(temp / std::to_string(reports));
    };
    EXPECT_TRUE(platform::WatchFolderTree(temp.Path(), stop, handlers));
    EXPECT_LT(reports, 100);
}

TEST(DirectoryWatch, LostEventsReportTheRoot)
{
    TempFolder temp;
    platform::StopSignal stop;
    int queueLength = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLength;
    // Each file made and closed queues two events: more than the queue holds before the first
    // read. Should the root never come, the watch ends after a while of patience.
    bool rootReported = false;
    platform::FolderWatchHandlers handlers;
    handlers.watching = [&]
    {
        for (int i = 0; i < queueLength; ++i)
            MakeFile(temp / std::to_string(i));
    };
    handlers.changed = [&](const std::string& relativePath)
    {
        if (relativePath.empty())
        {
            rootReported = true;
            stop.Set();
        }
    };
    std::mutex mutex;
    std::condition_variable ended;
    bool watchEnded = false;
    std::thread patience(
        [&]
        {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return watchEnded; }))
                stop.Set();
        });
    EXPECT_TRUE(platform::WatchFolderTree(temp.Path(), stop, handlers));
    {
        std::lock_guard lock(mutex);
        watchEnded = true;
    }
    ended.notify_one();
    patience.join();
    EXPECT_TRUE(rootReported);
}

} // namespace
