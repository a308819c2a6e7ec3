// The directory watcher on temporary folders: each changed path once, changes in folders made
// later, both names of a rename, and threads that have ended when Stop returns. The library's
// own folder watcher runs, wrapped so that the test sees when it watches, what it reports and
// when it returns.
#include "primitives/system/DirectoryWatcher.h"
#include "platform/sys/DirectoryWatch.h"
#include "platform/sys/StopSignal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>

namespace directory_watcher_test
{

constexpr auto kPatience = std::chrono::seconds(60);

class ObservedFolderWatcher
{
public:
    ObservedFolderWatcher()
    {
        m_library = platform::SetFolderTreeWatcher({});
        platform::SetFolderTreeWatcher(
            [this](const std::string& folder, const platform::StopSignal& stop,
                   const platform::FolderWatchHandlers& handlers)
            {
                platform::FolderWatchHandlers observed;
                observed.watching = [this] { Note([this] { ++m_watching; }); };
                observed.changed = [this, &handlers](const std::string& relativePath)
                {
                    handlers.changed(relativePath);
                    Note([&] { m_reported.push_back(relativePath); });
                };
                const bool watched = m_library(folder, stop, observed);
                Note([this] { ++m_ended; });
                return watched;
            });
    }
    ~ObservedFolderWatcher() { platform::SetFolderTreeWatcher(m_library); }

    bool WaitUntilWatching(int count)
    {
        return WaitUntil([&] { return m_watching >= count; });
    }
    bool WaitUntilReported(const std::string& relativePath)
    {
        return WaitUntil(
            [&] {
                return std::find(m_reported.begin(), m_reported.end(), relativePath) !=
                       m_reported.end();
            });
    }
    bool WaitUntilEnded(int count)
    {
        return WaitUntil([&] { return m_ended >= count; });
    }
    int Ended()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    template <typename Change> void Note(Change change)
    {
        std::lock_guard lock(m_mutex);
        change();
        m_changed.notify_all();
    }
    template <typename Predicate> bool WaitUntil(Predicate predicate)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, predicate);
    }

    platform::FolderTreeWatcher m_library;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_watching = 0;
    int m_ended = 0;
    std::vector<std::string> m_reported;
};

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class DirectoryWatcher : public ::testing::Test
{
protected:
    // Starts watching the temp folder.
    void StartWatching()
    {
        watcher.m_folders = {temp.Path()};
        watcher.Start();
        ASSERT_TRUE(observed.WaitUntilWatching(1));
    }
    // Makes a last change and waits for it: every change made before it has been handled. The
    // last file is moved in from outside, one event, so that no later event of its own (a
    // written file's close) can come after the wait.
    void Settle()
    {
        WriteText(outside / "zz-last", "");
        std::filesystem::rename(outside / "zz-last", temp / "zz-last");
        ASSERT_TRUE(observed.WaitUntilReported("zz-last"));
    }

    TempFolder temp;
    TempFolder outside;
    ObservedFolderWatcher observed;
    CDirectoryWatcher watcher;
};

TEST_F(DirectoryWatcher, AFileSavedTwiceIsListedOnce)
{
    StartWatching();
    EXPECT_TRUE(watcher.IsActive());
    WriteText(temp / "a.txt", "one");
    WriteText(temp / "a.txt", "two");
    Settle();
    EXPECT_EQ(watcher.GetChangedPaths(),
              (std::vector<std::string>{temp / "a.txt", temp / "zz-last"}));
    // Taking the list empties it.
    EXPECT_EQ(watcher.TakeChangedPaths().size(), 2u);
    EXPECT_TRUE(watcher.GetChangedPaths().empty());
}

TEST_F(DirectoryWatcher, ChangesInFoldersMadeLaterGiveTheirFullPaths)
{
    std::filesystem::create_directories(temp / "old/inner");
    StartWatching();
    std::filesystem::create_directories(temp / "new/deeper");
    WriteText(temp / "new/deeper/file.txt", "x");
    WriteText(temp / "old/inner/kept.txt", "y");
    Settle();
    const std::vector<std::string> paths = watcher.GetChangedPaths();
    for (const std::string& expected :
         {temp / "new", temp / "new/deeper/file.txt", temp / "old/inner/kept.txt"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;

    // A change in the folder made later, once it is watched.
    WriteText(temp / "new/deeper/second.txt", "z");
    ASSERT_TRUE(observed.WaitUntilReported("new/deeper/second.txt"));
}

TEST_F(DirectoryWatcher, ARenameListsBothNames)
{
    WriteText(temp / "before.txt", "x");
    std::filesystem::create_directory(temp / "folder");
    StartWatching();
    std::filesystem::rename(temp / "before.txt", temp / "after.txt");
    std::filesystem::rename(temp / "folder", temp / "moved");
    WriteText(temp / "moved/inside.txt", "y");
    Settle();
    EXPECT_EQ(
        watcher.GetChangedPaths(),
        (std::vector<std::string>{temp / "before.txt", temp / "after.txt", temp / "folder",
                                  temp / "moved", temp / "moved/inside.txt", temp / "zz-last"}));
}

TEST_F(DirectoryWatcher, StopReturnsOnceEveryThreadHasEnded)
{
    std::filesystem::create_directory(temp / "second");
    watcher.m_folders = {temp.Path(), temp / "second"};
    watcher.Start();
    ASSERT_TRUE(observed.WaitUntilWatching(2));
    watcher.Stop();
    EXPECT_EQ(observed.Ended(), 2);
    EXPECT_FALSE(watcher.IsActive());
    // Nothing is watched while stopped; a new start watches each folder again.
    WriteText(temp / "unseen.txt", "");
    watcher.Start();
    ASSERT_TRUE(observed.WaitUntilWatching(4));
    Settle();
    EXPECT_EQ(watcher.GetChangedPaths(), (std::vector<std::string>{temp / "zz-last"}));
    // A start ends the threads that run first.
    watcher.Start();
    EXPECT_EQ(observed.Ended(), 4);
}

TEST_F(DirectoryWatcher, AMissingFolderEndsItsThreadAtOnce)
{
    watcher.m_folders = {temp / "missing", temp.Path() + "/"};
    watcher.Start();
    ASSERT_TRUE(observed.WaitUntilEnded(1));
    ASSERT_TRUE(observed.WaitUntilWatching(1));
    // The other folder is watched; a trailing separator does not double up.
    WriteText(temp / "seen.txt", "");
    ASSERT_TRUE(observed.WaitUntilReported("seen.txt"));
    EXPECT_EQ(watcher.GetChangedPaths(), (std::vector<std::string>{temp / "seen.txt"}));
    watcher.Stop();
    EXPECT_EQ(observed.Ended(), 2);
}

// A watcher that reports the root (lost changes) and one file twice, then waits to be stopped.
TEST(DirectoryWatcherReports, TheRootGivesTheFolderAndRepeatsAreListedOnceUntilTaken)
{
    const platform::FolderTreeWatcher previous = platform::SetFolderTreeWatcher(
        [](const std::string&, const platform::StopSignal& stop,
           const platform::FolderWatchHandlers& handlers)
        {
            for (const char* path : {"", "a", "", "a"})
                handlers.changed(path);
            pollfd wait = {stop.GetDescriptor(), POLLIN, 0};
            while (poll(&wait, 1, -1) < 0)
            {
            }
            return true;
        });
    CDirectoryWatcher watcher;
    watcher.m_folders = {"/watched/"};
    watcher.Start();
    watcher.Stop();
    platform::SetFolderTreeWatcher(previous);
    EXPECT_EQ(watcher.TakeChangedPaths(), (std::vector<std::string>{"/watched", "/watched/a"}));
    // Once taken, a path is listed again.
    watcher.AddChangedPath("/watched/a");
    watcher.AddChangedPath("/watched/a");
    EXPECT_EQ(watcher.GetChangedPaths(), (std::vector<std::string>{"/watched/a"}));
}

// A watcher over a tree where far more files change than anyone takes: past the bound the
// folder stands for the rest, once; the list keeps the paths reported first.
TEST(DirectoryWatcherReports, PastItsBoundTheFolderStandsForTheChangesNobodyTook)
{
    const int reported = int(CDirectoryWatcher::kMaxChangedPaths) * 3;
    const platform::FolderTreeWatcher previous = platform::SetFolderTreeWatcher(
        [reported](const std::string&, const platform::StopSignal& stop,
                   const platform::FolderWatchHandlers& handlers)
        {
            for (int i = 0; i < reported; ++i)
                handlers.changed("file" + std::to_string(i));
            handlers.changed("file0");
            pollfd wait = {stop.GetDescriptor(), POLLIN, 0};
            while (poll(&wait, 1, -1) < 0)
            {
            }
            return true;
        });
    CDirectoryWatcher watcher;
    watcher.m_folders = {"/watched"};
    watcher.Start();
    watcher.Stop();
    platform::SetFolderTreeWatcher(previous);
    const std::vector<std::string> paths = watcher.TakeChangedPaths();
    ASSERT_EQ(paths.size(), CDirectoryWatcher::kMaxChangedPaths + 1);
    EXPECT_EQ(paths.front(), "/watched/file0");
    EXPECT_EQ(paths[CDirectoryWatcher::kMaxChangedPaths - 1],
              "/watched/file" + std::to_string(CDirectoryWatcher::kMaxChangedPaths - 1));
    EXPECT_EQ(paths.back(), "/watched");
    // Once taken, paths are listed again.
    watcher.AddChangedPath("/watched/file2000", "/watched");
    EXPECT_EQ(watcher.GetChangedPaths(), (std::vector<std::string>{"/watched/file2000"}));
}

} // namespace directory_watcher_test
