#pragma once
// The command line that every tool of the project shares: options declared in a table,
// "--help" and "--version", messages that name the argument at fault and why, and the same
// exit statuses everywhere.
//
//   int main(int argc, char** argv)
//   {
//       return tools::RunTool(kTool, argc, argv, [](const tools::CommandLine& line) { ... });
//   }

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tools
{

// The exit statuses every tool shares; a tool may add its own from 3 on.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;    // the plug-in or a file failed
constexpr int kExitWrongCall = 2; // an unknown option, a missing or bad value

// One option of a tool: its name, the names of the values that follow it ("HZ", "NAME PATH";
// empty for a switch) and what it does, for the help.
struct CommandOption
{
    int id; // what the tool tells its options apart by
    const char* name;
    const char* values;
    const char* help;
};

// An exit status of a tool's own, beyond the shared ones.
struct ToolExitStatus
{
    int status;
    const char* meaning;
};

struct ToolDescription
{
    const char* name;    // "velmorant-host"
    const char* usage;   // what follows the name on a usage line; one line per form
    const char* summary; // what the tool does, for the help
    std::span<const CommandOption> options;
    const char* notes = ""; // said after the options in the help
    std::span<const ToolExitStatus> exitStatuses = {};
};

// A wrong call; the message names the argument and says what is wrong with it.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An option as given, with its values.
struct GivenOption
{
    const CommandOption* option = nullptr;
    std::vector<std::string> values;

    int Id() const { return option->id; }
    const char* Name() const { return option->name; }
    const std::string& Value(size_t index = 0) const { return values.at(index); }
};

// The words of a command line sorted into options (in the order given, each with its values)
// and the other arguments. "--name=value" gives an option its first value; "--" ends the
// options. "--help" (or "-h") and "--version" win over any fault of the line.
class CommandLine
{
public:
    CommandLine(const ToolDescription& tool, int argc, const char* const* argv);

    bool WantsHelp() const { return m_wantsHelp; }
    bool WantsVersion() const { return m_wantsVersion; }
    // The first fault found in the words; empty when there is none.
    const std::string& GetFault() const { return m_fault; }

    const std::vector<GivenOption>& GetOptions() const { return m_options; }
    // The arguments that are not options, checked against their names: "NAME" must be given,
    // "[NAME]" may be; throws UsageError for one missing or one too many.
    std::vector<std::string> GetArguments(std::initializer_list<const char*> names) const;

private:
    std::vector<GivenOption> m_options;
    std::vector<std::string> m_arguments;
    std::string m_fault;
    bool m_wantsHelp = false;
    bool m_wantsVersion = false;
};

// Values in the C locale; each throws UsageError naming `name` when the text is no such
// value or lies outside the limits.
double ParseNumber(const std::string& name, const std::string& text, double least, double most);
// A number greater than 0 and at most `most`.
double ParsePositiveNumber(const std::string& name, const std::string& text, double most);
int64_t ParseWholeNumber(const std::string& name, const std::string& text, int64_t least,
                         int64_t most);
// "INDEX=VALUE": a whole index from 0 and any number.
std::pair<int32_t, double> ParseIndexedNumber(const std::string& name, const std::string& text);

// A file or folder argument as an absolute path, resolved against the working folder now. Tools
// resolve theirs before they load a plug-in, so nothing the plug-in does to the process's
// working folder can send their files elsewhere. Empty stays empty.
std::string ResolvePath(const std::string& path);

// The usage lines and where to find more, for a wrong call.
void PrintUsage(const ToolDescription& tool, FILE* stream);
void PrintHelp(const ToolDescription& tool, FILE* stream);
void PrintVersion(const ToolDescription& tool, FILE* stream);

// Reads the command line and runs the tool on it: the help or the version when asked for,
// the usage and exit status 2 for a wrong call, exit status 1 for an exception the tool let
// through; otherwise what `run` returns.
int RunTool(const ToolDescription& tool, int argc, const char* const* argv,
            const std::function<int(const CommandLine&)>& run);

} // namespace tools
