// Programs started from argument vectors: command lines split as Windows programs split
// theirs, output read until every holder closed it, and programs started without waiting
// that leave nothing behind to reap.
#include "platform/sys/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct SplitCase
{
    const char* line;
    std::vector<std::string> arguments;
};

const SplitCase kSplitCases[] = {
    {"", {}},
    {"   \t ", {}},
    {"prog", {"prog"}},
    {"  prog   a\tb  ", {"prog", "a", "b"}},
    {"\"C:\\Program Files\\x.exe\" /c dir", {"C:\\Program Files\\x.exe", "/c", "dir"}},
    // The program name knows no escapes.
    {"C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}},
    {"p \"two words\" three", {"p", "two words", "three"}},
    {"p a\"b c\"d", {"p", "ab cd"}},
    {"p \"\"", {"p", ""}},
    {"p back\\slash \\\\server\\share", {"p", "back\\slash", "\\\\server\\share"}},
    {"p \\\"quoted\\\"", {"p", "\"quoted\""}},
    {"p \"a\\\\\" b", {"p", "a\\", "b"}},
    {"p \"a\\\\\\\"b\"", {"p", "a\\\"b"}},
    {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
    {"p \"unclosed rest", {"p", "unclosed rest"}},
    {"p ;|&$(x)`y`>z", {"p", ";|&$(x)`y`>z"}},
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCommandLineTest, SplitsAsWindowsProgramsDo)
{
    EXPECT_EQ(platform::SplitCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Process, SplitCommandLineTest, ::testing::ValuesIn(kSplitCases));

TEST(Process, DiscardingReadsUntilEveryHolderOfTheOutputClosedIt)
{
    TempFolder temp;
    const std::string marker = temp / "late";
    // The shell ends at once; its child writes a lot, then the marker, then ends.
    ASSERT_TRUE(platform::RunProcessDiscardOutput(
        {"/bin/sh", "-c", "(head -c 300000 /dev/zero; touch late) & echo started; exit 0"},
        temp.Path()));
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    EXPECT_FALSE(platform::RunProcessDiscardOutput({temp / "missing"}, {}));
    EXPECT_FALSE(platform::RunProcessDiscardOutput({}, {}));
}

TEST(Process, ADetachedProgramRunsAsNoChildOfOurs)
{
    TempFolder temp;
    const std::string report = temp / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    ASSERT_TRUE(platform::StartProcessDetached(
        {"/bin/sh", "-c", "printf '%s %s %s\\n' $$ \"$PPID\" \"$(pwd)\" > report"}, temp.Path()));
    // The program writes its id, its parent's, which is not this process, and its folder.
    std::ifstream in(report);
    pid_t program = 0;
    pid_t parent = 0;
    std::string folder;
    in >> program >> parent >> folder;
    EXPECT_GT(program, 0);
    EXPECT_NE(parent, getpid());
    EXPECT_EQ(folder, temp.Path());
    // Nothing of ours is left to reap: neither the program nor the starter.
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(platform::StartProcessDetached({}, {}));
}

// The host's open descriptors, blocked signals and ignored signals never reach a program,
// whether it runs detached or with its output read.
TEST(Process, AProgramGetsOnlyTheStandardStreamsAndDefaultSignals)
{
    TempFolder temp;
    const std::string report = temp / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    // A descriptor without close-on-exec, numbered above what the listing itself may open.
    const int opened = open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int inherited = fcntl(opened, F_DUPFD, 50);
    close(opened);
    ASSERT_GE(inherited, 50);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction = {};
    sigaction(SIGUSR2, &ignore, &previousAction);
    // The program lists its descriptors and its blocked and ignored signal sets, with the
    // shell's builtins only: a child it started would read the shell's status while the shell
    // blocks every signal around its vfork, not the mask the spawn gave it.
    const std::string script =
        "for f in /proc/$$/fd/*; do n=${f##*/}; [ $n -gt 2 ] && echo fd $n; done; "
        "while IFS= read -r line; do case $line in SigBlk:*|SigIgn:*) printf '%s\\n' \"$line\";; "
        "esac; done < /proc/$$/status";
    std::string captured;
    const bool ran = platform::RunProcessCaptureOutput({"/bin/sh", "-c", script}, {}, captured);
    const bool started =
        platform::StartProcessDetached({"/bin/sh", "-c", "exec > report; " + script}, temp.Path());
    std::ifstream in(report);
    const std::string detached{std::istreambuf_iterator<char>(in), {}};
    sigaction(SIGUSR2, &previousAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    close(inherited);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(started);
    for (const std::string& output : {captured, detached})
    {
        EXPECT_EQ(output.find("fd " + std::to_string(inherited) + "\n"), std::string::npos)
            << output;
        EXPECT_NE(output.find("SigBlk:\t0000000000000000"), std::string::npos) << output;
        // The shell itself may ignore nothing but what it chooses; SIGUSR2 is not among them.
        const size_t ignored = output.find("SigIgn:\t");
        ASSERT_NE(ignored, std::string::npos) << output;
        const unsigned long long mask = std::stoull(output.substr(ignored + 8, 16), nullptr, 16);
        EXPECT_EQ(mask & (1ull << (SIGUSR2 - 1)), 0u) << output;
    }
}

TEST(Process, ADetachedProgramThatCannotRunIsNotStarted)
{
    TempFolder temp;
    const std::string plain = temp / "plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    std::filesystem::create_directory(temp / "folder");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {temp / "missing"}, {"velmorant-no-such-program"}, {plain}, {temp / "folder"}})
    {
        SCOPED_TRACE(arguments[0]);
        EXPECT_FALSE(platform::StartProcessDetached(arguments, temp.Path()));
    }
    // A relative program is found from the working folder, a bare name on PATH.
    const std::string report = temp / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    std::ofstream(temp / "folder/run") << "#!/bin/sh\necho $1 > ../report\n";
    chmod((temp / "folder/run").c_str(), 0700);
    auto readReport = [&]
    {
        std::string word;
        std::ifstream(report) >> word;
        return word;
    };
    ASSERT_TRUE(platform::StartProcessDetached({"./run", "relative"}, temp / "folder"));
    EXPECT_EQ(readReport(), "relative");
    ASSERT_TRUE(platform::StartProcessDetached({"sh", "-c", "echo found > report"}, temp.Path()));
    EXPECT_EQ(readReport(), "found");
}

} // namespace
