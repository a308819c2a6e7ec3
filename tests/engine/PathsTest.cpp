/*
 * Checks the path, file, folder and command helpers of the engine, largely against real files and
 * real programs. Tests that write files first make a ScopedUserFolders and build the expected
 * paths from its Root(). The run mode, application folder, DLL path, message pump and free space
 * reader belong to the whole process, so a test that changes one can affect those after it;
 * several put the old value back at their end. Paths are often given with backslashes, because the
 * helpers accept either separator and answer with forward slashes.
 */
#include "engine/Paths.h"

#include "ScopedUserFolders.h"
#include "platform/MessagePump.h"
#include "platform/ProcessState.h"
#include "platform/sys/DiskSpace.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// Parent folders are made first, so tests can name nested paths directly. The stream is a
// temporary that closes at the end of its statement, so the content can be read back as soon as
// this returns.
void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

TEST(PathPieces, FolderAndFileNameWithEitherSeparator)
{
    // The last separator of either kind splits the path and belongs to neither part. Without one
    // the folder is empty, and with one at the end the file name is empty.
    struct Case
    {
        const char* path;
        const char* folder;
        const char* fileName;
    } cases[] = {
        {"C:\\", "C:", ""},
        {"a\\b\\c.txt", "a/b", "c.txt"},
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"a/b\\c", "a/b", "c"},
        {"name", "", "name"},
        {"", "", ""},
        {"dir/", "dir", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.fileName) << c.path;
    }
}

// The extension is cut from the name in place and returned with its dot and its case. The last dot
// decides, so ".hidden" is all extension and leaves an empty stem.
TEST(PathPieces, SplitFileExtension)
{
    struct Case
    {
        const char* name;
        const char* stem;
        const char* extension;
    } cases[] = {{"song.WAV", "song", ".WAV"},
                 {"a.b.c", "a.b", ".c"},
                 {"noext", "noext", ""},
                 {".hidden", "", ".hidden"}};
    for (const Case& c : cases)
    {
        std::string name = c.name;
        EXPECT_EQ(SplitFileExtension(name), c.extension);
        EXPECT_EQ(name, c.stem);
    }
}

TEST(PathPieces, FullPathResolvesDotsAndBackslashes)
{
    EXPECT_EQ(GetFullPath("/a/b/../c/./d"), "/a/c/d");
    // Backslashes must count as separators before the dots are resolved, or ".." would not be seen
    // as a step up.
    EXPECT_EQ(GetFullPath("\\a\\b\\..\\c"), "/a/c");
    EXPECT_EQ(GetFullPath("x"), (fs::current_path() / "x").string());
    // An empty path stays empty and does not become the current folder, as a relative path like
    // "x" would suggest.
    EXPECT_EQ(GetFullPath(""), "");
}

// Reserved device names get "fn_" in front, whatever their case, alone or with one extension;
// "com10" and "con.tar.gz" are not taken as such. Characters that are not allowed each become an
// underscore, so "aux:1" turns into "aux_1" and needs no prefix.
TEST(FileNames, MakeValidFileName)
{
    struct Case
    {
        const char* name;
        const char* valid;
    } cases[] = {
        {"Con", "fn_Con"},
        {"con.txt", "fn_con.txt"},
        {"LPT9.dat", "fn_LPT9.dat"},
        {"com10", "com10"},
        {"con.tar.gz", "con.tar.gz"},
        {"a:b", "a_b"},
        {"a\\b/c*d?e\"f<g>h|i\tj\nk\rl", "a_b_c_d_e_f_g_h_i_j_k_l"},
        {"aux:1", "aux_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeValidFileName(c.name), c.valid) << c.name;
}

TEST(FileNames, MakeUniqueFileNameCountsUp)
{
    ScopedUserFolders folders;
    const std::string folder = folders.Root();
    std::string name = "x";
    // The name goes in without its extension and is changed in place; a free name stays as it is.
    MakeUniqueFileName(folder, name, ".hom");
    EXPECT_EQ(name, "x");
    WriteFile(folder + "/x.hom", "");
    WriteFile(folder + "/x-1.hom", "");
    name = "x";
    // x.hom and x-1.hom are both taken, so the count goes on to 2.
    MakeUniqueFileName(folder, name, ".hom");
    EXPECT_EQ(name, "x-2");
    fs::create_directory(folder + "/y");
    name = "y";
    // With no extension an existing folder takes the name just as a file would. The separator at
    // the end of the folder path does no harm.
    MakeUniqueFileName(folder + "\\", name, "");
    EXPECT_EQ(name, "y-1");
    name = "a:b*";
    MakeUniqueFileName(folder, name, ".hom");
    // Characters that are not allowed are removed here, while MakeValidFileName replaces them with
    // underscores.
    EXPECT_EQ(name, "ab");
}

// A number in brackets is cut off and returned as the order, and names without one get 9999, which
// sorts them last. "(1)" stays whole, since nothing would be left of the name. "(x) Name" loses
// its brackets but has no number to read, so its order is 0.
TEST(FileNames, ParseOrderPrefix)
{
    struct Case
    {
        const char* name;
        const char* rest;
        int order;
    } cases[] = {
        {"(12) Filters", "Filters", 12},
        {"(1)", "(1)", 9999},
        {"(3)x", "x", 3},
        {"()ab", "()ab", 9999},
        {"(x) Name", "Name", 0},
        {"Plain", "Plain", 9999},
        {"(12 Filters", "(12 Filters", 9999},
    };
    for (const Case& c : cases)
    {
        std::string name = c.name;
        // No case expects -1, so this start value shows that the order is written even when there
        // is no prefix.
        int order = -1;
        ParseOrderPrefix(name, order);
        EXPECT_EQ(name, c.rest) << c.name;
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// The user data folder is found once: a data folder moved later does not move it, nor is
// the folder made again when it goes.
TEST(Locations, UserDataFolderIsKeptAfterFirstUse)
{
    ScopedUserFolders folders;
    const std::string first = GetUserDataFolder();
    ASSERT_EQ(first, folders.Root() + "/data/velmorant");
    // The variable changes after the first call, which has already fixed the folder.
    ScopedEnvironmentVariable moved("XDG_DATA_HOME", folders.Root() + "/moved");
    EXPECT_EQ(GetUserDataFolder(), first);
    EXPECT_EQ(GetSettingsFolder(), first + "/Settings");
    // The calls above must not have made a folder at the new place either.
    EXPECT_FALSE(IsDirectory(folders.Root() + "/moved/velmorant"));
    // Dropping the kept path makes the next call read the environment again.
    ResetUserDataFolder();
    EXPECT_EQ(GetUserDataFolder(), folders.Root() + "/moved/velmorant");
}

TEST(Locations, FollowTheRunModeAndXdgFolders)
{
    ScopedUserFolders folders;
    EXPECT_EQ(GetAppDataFolder(), folders.Root() + "/data");
    EXPECT_EQ(GetUserDataFolder(), folders.Root() + "/data/velmorant");
    // Asking for the user data folder also creates it, unlike the settings folder below, which is
    // only named.
    EXPECT_TRUE(IsDirectory(GetUserDataFolder()));
    EXPECT_EQ(GetRegistryFolder(), folders.Root() + "/config/velmorant");
    EXPECT_EQ(GetSettingsFolder(), folders.Root() + "/data/velmorant/Settings");
    EXPECT_FALSE(IsDirectory(GetSettingsFolder()));
    EXPECT_EQ(GetDocumentsFolder(), folders.Root() + "/documents");
    EXPECT_TRUE(IsDirectory(folders.Root() + "/documents"));
    EXPECT_EQ(GetUserModulesFolder(), folders.Root() + "/data/velmorant/Modules");
    EXPECT_EQ(GetShellFolder(0x28), folders.Root() + "/home");
    // A number that stands for no known folder gives an empty path.
    EXPECT_EQ(GetShellFolder(12345), "");

    // The application folder is the executable's in run mode 0 and empty elsewhere.
    EXPECT_EQ(GetAppFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
    SetRunMode(2);
    EXPECT_EQ(GetAppFolder(), "");
    // The application folder is simply put in front, so when it is empty these paths start at the
    // root.
    EXPECT_EQ(GetIconFilePath(), "/icon.ico");
    EXPECT_EQ(GetAppModulesFolder(), "/Modules");
    EXPECT_EQ(GetUpxExePath(), "/upx.exe");
    EXPECT_NE(GetVst2TemplatePath(false), GetVst2TemplatePath(true));

    // A folder put in its place wins in every run mode, until it is taken away.
    EXPECT_EQ(SetAppFolder("/templates/"), "");
    // The run mode is still 2 here, and the slash at the end of the given folder is not doubled.
    EXPECT_EQ(GetVst2TemplatePath(true), "/templates/VelmorantVst2Template64.so");
    SetRunMode(0);
    // The return value is the folder that was set before, without its last slash; passing an empty
    // one ends the override.
    EXPECT_EQ(SetAppFolder(""), "/templates");
    EXPECT_EQ(GetAppFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(Locations, StartInTheEditingEnvironmentLooksForTheProgramRuntime)
{
    ScopedUserFolders folders;
    const std::string folder = folders.Root() + "/app";
    fs::create_directories(folder);
    // The earlier folder is kept so that the end of the test can put it back.
    const std::string previous = SetAppFolder(folder);
    // The value of before differs from available wherever the start must change the flag, and
    // equals it where the flag must be left alone.
    struct Case
    {
        int mode;
        const char* runtime;
        bool before;
        bool available;
    };
    // The flag is looked at in run mode 0 only; the other modes keep what it was.
    const Case cases[] = {
        {0, nullptr, true, false},
        {0, "VelmorantRuntime32.so", false, true},
        {0, "VelmorantRuntime64.so", false, true},
        {2, "VelmorantRuntime64.so", false, false},
        {2, nullptr, true, true},
    };
    for (const Case& c : cases)
    {
        // A runtime file left from the case before would be found again, so the folder is emptied
        // each time.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.runtime != nullptr)
            WriteFile(folder + "/" + c.runtime, "x");
        platform::GetProcessState().exeTemplateAvailable = c.before;
        StartInRunMode(c.mode);
        EXPECT_EQ(GetRunMode(), c.mode);
        EXPECT_EQ(platform::GetProcessState().exeTemplateAvailable.load(), c.available)
            << c.mode << " " << (c.runtime != nullptr ? c.runtime : "none");
    }
    SetRunMode(0);
    platform::GetProcessState().exeTemplateAvailable = false;
    SetAppFolder(previous);
}

TEST(Locations, DocumentsFromUserDirsFile)
{
    ScopedUserFolders folders;
    // The variable has to be absent, or the documents folder would come from it and not from the
    // file.
    ScopedEnvironmentVariable noDocuments("XDG_DOCUMENTS_DIR", std::nullopt);
    WriteFile(folders.Root() + "/config/user-dirs.dirs",
              "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // The comment line is skipped and $HOME is replaced by the home folder of the test.
    EXPECT_EQ(GetDocumentsFolder(), folders.Root() + "/home/Docs");
}

TEST(Locations, DllPathAndFolder)
{
    // The path is stored with forward slashes, and the folder is taken from it.
    SetDllPath("\\opt\\plugins\\Velmorant.so");
    EXPECT_EQ(GetDllPath(), "/opt/plugins/Velmorant.so");
    EXPECT_EQ(GetDllFolder(), "/opt/plugins");
    // The path outlives the test, so it is emptied for those that follow.
    SetDllPath("");
}

TEST(FileTests, ExistenceAndAccess)
{
    ScopedUserFolders folders;
    const std::string file = folders.Root() + "/f.txt";
    WriteFile(file, "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_TRUE(IsDirectory(folders.Root()));
    // A folder is not a file here, although something exists at that path.
    EXPECT_FALSE(FileExists(folders.Root()));
    EXPECT_TRUE(IsFileAccessible(file));
    // The check reports failure by throwing, not by returning false, and a folder fails it like a
    // missing file.
    EXPECT_THROW(IsFileAccessible(folders.Root() + "/missing"), std::runtime_error);
    EXPECT_THROW(IsFileAccessible(folders.Root()), std::runtime_error);
    // That it throws is already checked above; this block only looks at the text of the error.
    try
    {
        IsFileAccessible(folders.Root() + "/missing");
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Assumed existing file, actually doesn't exist");
    }
}

TEST(Folders, CreateFolderPathMakesEveryLevel)
{
    ScopedUserFolders folders;
    const std::string path = folders.Root() + "\\a\\b\\c";
    // The result tells whether the folder was there before, not whether the call worked: false on
    // the first call, which makes three levels, and true on the second.
    EXPECT_FALSE(CreateFolderPath(path));
    EXPECT_TRUE(IsDirectory(folders.Root() + "/a/b/c"));
    EXPECT_TRUE(CreateFolderPath(path));
}

TEST(Folders, CreateExtractionFolderIsNewAndPrivate)
{
    ScopedUserFolders folders;
    const std::string first = CreateExtractionFolder();
    const std::string second = CreateExtractionFolder();
    // Later checks take the path apart and ask for its mode, so an empty result must end the test
    // here.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(GetPathFolder(first), folders.Root() + "/temp");
    EXPECT_EQ(GetPathFileName(first).size(), 38u);
    EXPECT_EQ(GetPathFileName(first).front(), '{');
    struct stat info;
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    // The mask leaves the permission bits, and 0700 gives access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Folders, CopyListAndDelete)
{
    ScopedUserFolders folders;
    const std::string source = folders.Root() + "/src";
    WriteFile(source + "/a.txt", "new");
    WriteFile(source + "/sub/b.txt", "b");
    WriteFile(source + "/sub/deeper/c.txt", "c");
    fs::create_directories(folders.Root() + "/dst");
    WriteFile(folders.Root() + "/dst/a.txt", "old");

    // With false, files already in the target are kept, but missing ones are still copied into it,
    // even below new subfolders.
    CopyFolderRecursive(source, folders.Root() + "/dst", false);
    std::string text;
    ReadTextFile(folders.Root() + "/dst/a.txt", text);
    EXPECT_EQ(text, "old");
    EXPECT_TRUE(FileExists(folders.Root() + "/dst/sub/deeper/c.txt"));
    CopyFolderRecursive(source, folders.Root() + "\\dst", true);
    // ReadTextFile appends to the string, so the old text has to go first.
    text.clear();
    ReadTextFile(folders.Root() + "/dst/a.txt", text);
    EXPECT_EQ(text, "new");

    std::vector<std::string> paths;
    std::vector<int> depths;
    // The start folder itself is not listed; its direct subfolders have depth 1, and a parent
    // comes before its children.
    ListSubfoldersRecursive(source, paths, depths);
    EXPECT_EQ(paths, (std::vector<std::string>{source + "/sub", source + "/sub/deeper"}));
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));

    // A link inside is removed, not followed.
    fs::create_directory_symlink(source, folders.Root() + "/dst/link");
    DeleteFolderRecursive(folders.Root() + "/dst");
    EXPECT_FALSE(IsDirectory(folders.Root() + "/dst"));
    // The link pointed at the source, so these files would be gone if deleting had followed it.
    EXPECT_TRUE(FileExists(source + "/sub/b.txt"));
}

TEST(Folders, CollectFilesByExtensionAndDepth)
{
    ScopedUserFolders folders;
    const std::string root = folders.Root() + "/media";
    WriteFile(root + "/top.WAV", "");
    WriteFile(root + "/top.txt", "");
    WriteFile(root + "/sub/inner.wav", "");
    WriteFile(root + "/sub/inner.mp3", "");
    WriteFile(root + "/sub/deep/deeper.wav", "");

    // Extensions match in any case, with or without "*." in front, split by commas, semicolons or
    // bars; an empty list or "*.*" takes any file. Depth 1 is the start folder alone and 0 finds
    // nothing. A subpath moves the start, but names stay relative to the root. At depth 2, "*.WAV"
    // finds top.WAV and sub/inner.wav but not sub/deep/deeper.wav.
    struct Case
    {
        const char* extensions;
        bool fullPaths;
        const char* subpath;
        int depth;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.WAV", false, "", 2, {"sub/inner.wav", "top.WAV"}},
        {"*.Wav, mp3", false, "", 2, {"sub/inner.mp3", "sub/inner.wav", "top.WAV"}},
        {"wav|mp3", false, "", 1, {"top.WAV"}},
        {"@;.txt;", false, "", 3, {"top.txt"}},
        {"", false, "\\sub", 1, {"sub/inner.mp3", "sub/inner.wav"}},
        {"wav", false, "", 3, {"sub/deep/deeper.wav", "sub/inner.wav", "top.WAV"}},
        {"wav", false, "", 0, {}},
        {"*.*", false, "sub/deep", 1, {"sub/deep/deeper.wav"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> list;
        CollectFilesRecursive(root, list, c.extensions, c.fullPaths, c.subpath, c.depth);
        // The order in which a folder lists its files is not fixed, so the result is sorted before
        // comparing.
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, c.expected) << c.extensions << " depth " << c.depth;
    }
    std::vector<std::string> full;
    // A separator at the end of the root must not show up twice in the full paths.
    CollectFilesRecursive(root + "\\", full, "txt", true, "", 1);
    EXPECT_EQ(full, (std::vector<std::string>{root + "/top.txt"}));
}

TEST(Files, ReadTextFileLeavesOutOnlyZeroBytes)
{
    ScopedUserFolders folders;
    std::string content;
    // 10000 bytes need more than one read, so joining the pieces is tested as well.
    for (int i = 0; i < 10000; ++i)
        content += static_cast<char>('a' + i % 26);
    content[10] = '\0';
    content[4096] = '\0'; // the first byte of the second read
    content += "\r\n\xff";
    WriteFile(folders.Root() + "/t.txt", content);
    // The ">" is in the string before the call and must survive, since reading appends.
    std::string expected = ">" + content;
    std::erase(expected, '\0');
    std::string text = ">";
    EXPECT_TRUE(ReadTextFile(folders.Root() + "/t.txt", text));
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(ReadTextFile(folders.Root() + "/none.txt", text));
}

// The length is the size of the buffer going in and the count of bytes read coming out, so it is
// set again before each call. No room, a null buffer and a missing file all give kReadFileFailed.
TEST(Files, ReadFileToBuffer)
{
    ScopedUserFolders folders;
    WriteFile(folders.Root() + "/b.bin", "abcdef");
    char buffer[16] = {};
    // Four bytes of a file of six fit, and stopping there counts as success.
    size_t length = 4;
    ReadFileToBuffer(folders.Root() + "/b.bin", buffer, length);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    length = sizeof buffer;
    ReadFileToBuffer(folders.Root() + "/b.bin", buffer, length);
    EXPECT_EQ(length, 6u);
    length = 0;
    ReadFileToBuffer(folders.Root() + "/b.bin", buffer, length);
    EXPECT_EQ(length, kReadFileFailed);
    length = 4;
    ReadFileToBuffer(folders.Root() + "/b.bin", nullptr, length);
    EXPECT_EQ(length, kReadFileFailed);
    length = 4;
    ReadFileToBuffer(folders.Root() + "/none", buffer, length);
    EXPECT_EQ(length, kReadFileFailed);
}

TEST(Files, CopyOverReplacesTheTargetWholeOrNotAtAll)
{
    ScopedUserFolders folders;
    const std::string from = folders.Root() + "/new.so", to = folders.Root() + "/out/target.so";
    WriteFile(from, "new contents");
    WriteFile(to, "old");
    // A reader holding the old file (a host with the plug-in loaded) keeps reading the old one.
    std::ifstream held(to, std::ios::binary);
    // The target must be replaced by a new file, not written into, or the open stream would see
    // the new contents.
    ASSERT_TRUE(CopyFileOver(from, to));
    std::string text;
    EXPECT_TRUE(ReadTextFile(to, text));
    EXPECT_EQ(text, "new contents");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "old");
    // A failed copy leaves the target as it was and nothing beside it.
    EXPECT_FALSE(CopyFileOver(folders.Root() + "/missing.so", to));
    text.clear();
    EXPECT_TRUE(ReadTextFile(to, text));
    EXPECT_EQ(text, "new contents");
    // One entry means only the target is there, with no half-written file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders.Root() + "/out"), {}), 1);
}

TEST(Files, DiskFreeSpace)
{
    int kilobytes = -1, megabytes = -1;
    float gigabytes = -1.0f;
    ASSERT_TRUE(GetDiskFreeSpaceInfo("/tmp", kilobytes, megabytes, gigabytes));
    EXPECT_GE(kilobytes, 0);
    // Free space on a real disk is not known in advance, so the test checks how the three numbers
    // relate: megabytes are whole and rounded down, while gigabytes keep their fraction.
    EXPECT_EQ(megabytes, kilobytes / 1024);
    EXPECT_FLOAT_EQ(gigabytes, static_cast<float>(kilobytes) / 1048576.0f);
    EXPECT_FALSE(GetDiskFreeSpaceInfo("/no/such/folder", kilobytes, megabytes, gigabytes));
}

TEST(Files, DiskFreeSpaceComesFromTheReaderAndIsCapped)
{
    struct Case
    {
        uint64_t bytes;
        int kilobytes;
    };
    // Bytes are rounded down to kilobytes: 1023 gives 0, and 4096000 / 1024 gives 4000. 2^50 bytes
    // would be 2^40 kilobytes, too many for an int, so the result stops at INT_MAX.
    for (Case c :
         {Case{0, 0}, Case{1023, 0}, Case{4096000, 4000}, Case{uint64_t(1) << 50, INT_MAX}})
    {
        std::string asked;
        // The reader refers to variables of this round of the loop, so it has to be taken out
        // again before the round ends.
        platform::FreeDiskSpaceReader previous = platform::SetFreeDiskSpaceReader(
            [&](const std::string& path, uint64_t& bytes)
            {
                asked = path;
                bytes = c.bytes;
                return true;
            });
        int kilobytes = -1, megabytes = -1;
        float gigabytes = -1.0f;
        // A failure here does not leave the loop, so the earlier reader is still put back.
        EXPECT_TRUE(GetDiskFreeSpaceInfo("/some\\folder", kilobytes, megabytes, gigabytes));
        platform::SetFreeDiskSpaceReader(previous);
        EXPECT_EQ(asked, "/some/folder");
        EXPECT_EQ(kilobytes, c.kilobytes);
        EXPECT_EQ(megabytes, c.kilobytes / 1024);
    }
}

TEST(RunCommand, CapturesOutputWithoutAShell)
{
    ScopedUserFolders folders;
    // Both streams arrive; the arguments reach the program as they are, unexpanded.
    std::string output = RunCommandCaptureOutput(
        "/bin/sh", {"-c", "printf 'out:%s;' \"$1\"; printf 'err' >&2", "sh", "$(rm -rf x); `y` *"},
        "", false);
    // The shell here is the program being run: "sh" is its $0 and the next argument its $1. That
    // argument comes back letter for letter, so no other shell has expanded it on the way.
    EXPECT_EQ(output, "out:$(rm -rf x); `y` *;err");

    // The command runs in the given folder, and the newline at the end of its output is kept.
    EXPECT_EQ(RunCommandCaptureOutput("pwd", {}, folders.Root(), false), folders.Root() + "\n");
    // A program that cannot be started gives an empty string and no exception.
    EXPECT_EQ(RunCommandCaptureOutput("/no/such/program", {"a"}, "", false), "");
    EXPECT_EQ(RunCommandCaptureOutput("true", {}, folders.Root() + "/missing", false), "");

    // Output of any size: no fixed buffer.
    const std::string big =
        RunCommandCaptureOutput("head", {"-c", "300000", "/dev/zero"}, "", false);
    EXPECT_EQ(big.size(), 300000u);
    // Zero bytes are kept, unlike in ReadTextFile. Comparing inside EXPECT_TRUE keeps a failure
    // from printing 300000 bytes.
    EXPECT_TRUE(big == std::string(300000, '\0'));
}

TEST(RunCommand, PumpsBetweenReadsWhenAsked)
{
    int pumped = 0;
    // The replacement only counts its calls. It refers to a local variable, so the earlier pump
    // must be back before the test ends.
    platform::MessagePump previous = platform::SetMessagePump(
        [&](uint32_t maxMessageId)
        {
            EXPECT_EQ(maxMessageId, platform::kWmSysCommand);
            ++pumped;
            return false;
        });
    RunCommandCaptureOutput("echo", {"x"}, "", false);
    EXPECT_EQ(pumped, 0);
    RunCommandCaptureOutput("echo", {"x"}, "", true);
    // How often the pump runs depends on timing, so only a lower limit is checked.
    EXPECT_GT(pumped, 0);
    platform::SetMessagePump(std::move(previous));
}

TEST(ModuleLibrary, GroupsSortedByOrderThenName)
{
    ScopedUserFolders folders;
    const std::string modules = folders.Root() + "/Modules";
    for (const char* folder :
         {"(2) Effects/(1) Reverb", "(2) Effects/Delay", "(2) Effects/(1) Chorus",
          "(1) Synths/Pads", "Deleted Modules/Old", "Alpha"})
        fs::create_directories(modules + "/" + folder);
    // Its order 0 would put it first if files were listed as groups.
    WriteFile(modules + "/(0) file.hom", "");

    std::vector<LibraryGroup> groups = ListLibraryGroups(modules);
    // Three of the four top folders remain, since "Deleted Modules" is left out. The test stops
    // here on another count, because the lines below index the list.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "Synths");
    EXPECT_EQ(groups[0].order, 1);
    EXPECT_EQ(groups[1].name, "Effects");
    // The path keeps the name on disk with its prefix; only the shown name loses it.
    EXPECT_EQ(groups[1].path, modules + "/(2) Effects");
    EXPECT_EQ(groups[2].name, "Alpha");
    EXPECT_EQ(groups[2].order, 9999);
    ASSERT_EQ(groups[1].subgroups.size(), 3u);
    // Chorus and Reverb share order 1 and are sorted by name. Delay has no prefix, so its 9999
    // puts it last although D comes before R.
    EXPECT_EQ(groups[1].subgroups[0].name, "Chorus");
    EXPECT_EQ(groups[1].subgroups[1].name, "Reverb");
    EXPECT_EQ(groups[1].subgroups[2].name, "Delay");
}

TEST(ModuleLibrary, NewModulePaths)
{
    ScopedUserFolders folders;
    SetRunMode(2); // no application folder, so no library groups
    EXPECT_EQ(FindLibraryGroupPath("Reverb"), "");
    // An empty name becomes "noname".
    EXPECT_EQ(MakeLibraryModulePath("", "User"), GetUserModulesFolder() + "/User/noname.hom");
    WriteFile(GetUserModulesFolder() + "/User/Synth.hom", "");
    // The colon is removed first, and the resulting "Synth" is already taken, so the name is
    // counted up.
    EXPECT_EQ(MakeLibraryModulePath("Sy:nth", "User"),
              GetUserModulesFolder() + "/User/Synth-1.hom");
    EXPECT_EQ(MakeLibraryModulePath("M", "Deleted Modules"),
              GetUserModulesFolder() + "/Deleted Modules/M.hom");
    // "User" and "Deleted Modules" lie in the user's modules folder, other groups in the
    // application's, which is just "/Modules" in this run mode.
    EXPECT_EQ(MakeLibraryModulePath("M", "System"), "/Modules/System/M.hom");
    // A group that is not found adds no folder of its own, so the module goes straight into the
    // modules folder.
    EXPECT_EQ(MakeLibraryModulePath("M", "Unknown"), "/Modules/M.hom");
}
