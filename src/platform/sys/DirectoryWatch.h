#pragma once
// Watching a folder tree for changes: inotify with a watch on every folder of the tree,
// folders made later included. The watcher is a seam: the library's own is inotify's; tests
// may wrap it to see when it watches and what it reports.

#include <functional>
#include <string>

namespace platform
{

class StopSignal;

struct FolderWatchHandlers
{
    // Runs once every folder of the tree has its watch, before the first wait.
    std::function<void()> watching;
    // Runs for each file or folder that was made, deleted, written, touched or renamed (both
    // names), with its path below the watched folder ('/' between parts, the file system's
    // bytes). A folder that appears is watched at once and what it holds already is reported.
    // The root ("") is reported when changes were lost because too many came at once.
    std::function<void(const std::string& relativePath)> changed;
};

// Watches folder (a native path) until stop is set, on the calling thread. False at once when
// the folder cannot be watched (it does not exist, or is no folder); true once stopped.
bool WatchFolderTree(const std::string& folder, const StopSignal& stop,
                     const FolderWatchHandlers& handlers);

using FolderTreeWatcher = std::function<bool(const std::string& folder, const StopSignal& stop,
                                             const FolderWatchHandlers& handlers)>;
// Returns the previous watcher; an empty one puts the library's own back.
FolderTreeWatcher SetFolderTreeWatcher(FolderTreeWatcher watcher);

} // namespace platform
