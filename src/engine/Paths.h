#pragma once
// The system's folders, path pieces, file names and small file operations. Paths use '/'
// inside; every function that takes a path accepts '\' as a separator too.

#include <cstddef>
#include <string>
#include <vector>

// Locations. Folders come without a trailing separator.

// In run mode 0 the folder of the host process's executable; empty in every other run mode,
// so paths built on it are bare names below "/".
std::string GetAppFolder();
// Puts a folder in place of the executable's (any run mode), so that tests and the demo
// builder find the export's templates there; empty restores the executable's.
// Returns the folder it replaces.
std::string SetAppFolder(const std::string& folder);
// The full path of the plug-in's own file, recorded at load.
void SetDllPath(const std::string& path);
std::string GetDllPath();
std::string GetDllFolder();
// The user's folder of the given Windows shell-folder number (5 documents, 26 application
// data, 0 desktop, 13 music, 14 videos, 39 pictures, 40 home...), created when missing;
// empty for a number that has no such folder here. The XDG user folders decide.
std::string GetShellFolder(int folderId);
// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share; created when
// missing. Tests redirect it with XDG_DATA_HOME.
std::string GetAppDataFolder();
// The user's documents folder; the application folder when there is none.
std::string GetDocumentsFolder();
// The product's folder inside the application-data folder, created when missing; found on
// the first call and kept.
std::string GetUserDataFolder();
// Forgets the kept user data folder, so that the next call finds it again; for tests that
// point the user's folders elsewhere.
void ResetUserDataFolder();
// The folder of the registry store: $XDG_CONFIG_HOME/velmorant, else ~/.config/velmorant;
// created when missing.
std::string GetRegistryFolder();
// The folder of the style settings files: "Settings" in the user data folder; not created.
std::string GetSettingsFolder();
std::string GetAppModulesFolder();
std::string GetUserModulesFolder();
std::string GetIconFilePath();
std::string GetUpxExePath();
// The export's template files, in their 32-bit or 64-bit variant, in the application folder.
std::string GetHostExePath(bool is64Bit);
std::string GetExeDllPath(bool is64Bit);
// Sets the process's run mode at start-up. In the editing environment (run mode 0) it also
// notes whether the runtime of exported programs lies in the application folder (32-bit or
// 64-bit), which the offer to export a program needs.
void StartInRunMode(int mode);
std::string GetVst2TemplatePath(bool is64Bit);
std::string GetVst3TemplatePath(bool is64Bit);

// Path pieces.

// A system path (Windows-1252 text, either separator) as the file system names it: UTF-8 with
// '/' between its parts.
std::string NativePath(const std::string& path);

// The part before the last separator; empty when there is none.
std::string GetPathFolder(const std::string& path);
// The part after the last separator; the whole path when there is none.
std::string GetPathFileName(const std::string& path);
// Cuts the extension, from the last '.', off name and returns it; "" when there is none.
std::string SplitFileExtension(std::string& name);
// The absolute path with "." and ".." resolved; path unchanged when that fails.
std::string GetFullPath(const std::string& path);

// Tests.

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Throws std::runtime_error("Assumed existing file, actually doesn't exist") for a path that
// is missing or a folder; otherwise whether the file opens for reading with other writers kept
// out (false while another program holds a write lock on it).
bool IsFileAccessible(const std::string& path);

// Names.

// A name every file system accepts: reserved device names ("con", "lpt1"...) get the prefix
// "fn_", and \ / : * ? " < > | tab, line feed and carriage return become '_'.
std::string MakeValidFileName(const std::string& name);
// Removes \ / : * ? " < > | from name, then appends "-1", "-2"... while folder/name+extension
// exists.
void MakeUniqueFileName(const std::string& folder, std::string& name, const std::string& extension);
// Makes a new private folder (mode 0700) in the temp folder ($TMPDIR, else /tmp), named
// after a new GUID, and returns its path; empty when it cannot be made.
std::string CreateExtractionFolder();
// "(12) Filters" gives order 12 and name "Filters"; a name without such a prefix keeps its
// text and gets order 9999.
void ParseOrderPrefix(std::string& name, int& order);

// Folders.

// Creates every missing folder along the path; true when the path already existed.
bool CreateFolderPath(const std::string& path);
// Copies every file and folder of source into target, which must exist; existing files are
// replaced only with overwrite.
void CopyFolderRecursive(const std::string& source, const std::string& target, bool overwrite);
// Deletes the folder with all it holds; links inside are removed, never followed.
void DeleteFolderRecursive(const std::string& path);
// Depth first, in name order: appends each subfolder's path and depth (1 for the folder's
// own subfolders).
void ListSubfoldersRecursive(const std::string& folder, std::vector<std::string>& paths,
                             std::vector<int>& depths, int depth = 0);
// Appends the files of folder/subpath, and of its subfolders while depth allows (1 is the
// folder alone), whose extension is in extensions ("wav, mp3", letter case ignored; empty
// takes every file). Entries are subpath/name, with folder/ in front when fullPaths is set.
void CollectFilesRecursive(const std::string& folder, std::vector<std::string>& list,
                           std::string extensions, bool fullPaths, std::string subpath, int depth);

// Files.

// Copies the file over target, replacing it whole; false (logged) when it cannot, with the
// target left as it was.
bool CopyFileOver(const std::string& from, const std::string& to);
// Deletes the file; nothing when it is not there.
void DeleteFileIfPresent(const std::string& path);

// Appends the file's content to text without its zero bytes. False when the file cannot be
// opened.
bool ReadTextFile(const std::string& path, std::string& text);
// Creates or truncates the file and writes text as it is; false when the file cannot be
// created or written.
bool WriteTextFile(const std::string& path, const std::string& text);
// Writes bytes as the whole file: under a temporary name beside it, renamed over path once
// complete, so a failed write leaves no truncated file and any previous file as it was.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);
constexpr size_t kReadFileFailed = static_cast<size_t>(-1);
// Reads up to length bytes into buffer; length becomes the number read, or kReadFileFailed
// when there is no buffer, length is 0 or the file cannot be opened.
void ReadFileToBuffer(const std::string& path, void* buffer, size_t& length);
// Free space of the file system that holds path: kilobytes (capped at 2^31 - 1), megabytes
// (kilobytes / 1024) and gigabytes (kilobytes / 2^20), through platform::GetFreeDiskBytes.
// False when it cannot be asked.
bool GetDiskFreeSpaceInfo(const std::string& path, int& kilobytes, int& megabytes,
                          float& gigabytes);
// Runs program with the arguments (an argument vector; no shell sees them), in
// workingFolder when not empty, and returns what it wrote to standard output and standard
// error; empty when it cannot be started. With pumpMessages the calling thread's waiting
// messages are handled (platform::PumpOneMessage) after each piece read.
std::string RunCommandCaptureOutput(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& workingFolder, bool pumpMessages);
// Runs program with the arguments in the same way. With wait, reads and drops its output until
// the program and whatever it started have closed it; without, starts it with its output going
// nowhere and returns at once (nothing is left to reap). False when it could not be started.
bool RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, bool wait);

// Module library (editing environment).

struct LibraryGroup
{
    std::string path;
    std::string name;
    int order = 9999;
    std::vector<LibraryGroup> subgroups;
};
// The groups of the module library, each folder of the application's modules folder except
// "Deleted Modules", with their subgroups; both sorted by order, then by name.
std::vector<LibraryGroup> ListLibraryGroups();
// The same for the library in modulesFolder.
std::vector<LibraryGroup> ListLibraryGroups(const std::string& modulesFolder);
// The path of the first subgroup named name; empty when none.
std::string FindLibraryGroupPath(const std::string& name);
// The path of a new module file ".hom" for the group; the folder is not created.
std::string MakeLibraryModulePath(const std::string& moduleName, const std::string& groupName);
