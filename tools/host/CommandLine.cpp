/*
 * Turns the words of a command line into options, arguments and checked numbers, and lays out the
 * help text. RunTool drives it: it builds a CommandLine, answers a request for help or the
 * version, then turns a recorded fault into a UsageError or hands the line to the tool. The
 * constructor records a fault instead of throwing, because a later word may still ask for help.
 * GetArguments and the number parsers do throw, so a tool that calls them inside its run function
 * has its UsageErrors reported by RunTool in the same way.
 */
#include "host/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

namespace tools
{

namespace
{

// Help lines are wrapped to fit a terminal of 80 columns; option names longer than the column
// put their text on the next line.
constexpr size_t kLineWidth = 79;
// Upper bound for the column where the help texts start, so one long option cannot squeeze the
// text of the others.
constexpr size_t kMaximumOptionColumn = 24;

// These two rows exist for the help. The constructor matches the words itself before it searches
// the tool's table, so their id of -1 does not come back in GetOptions.
const CommandOption kHelpOption{-1, "--help", "", "shows this help and exits (also -h)"};
const CommandOption kVersionOption{-1, "--version", "", "shows the version and exits"};

constexpr ToolExitStatus kSharedExitStatuses[] = {
    {kExitDone, "done"},
    {kExitFailed, "the plug-in or a file failed"},
    {kExitWrongCall, "a wrong call: an unknown option, or a missing or bad value"},
};

// Counts runs of characters other than spaces, which gives the number of values an option takes:
// "" gives 0, "HZ" gives 1 and "NAME PATH" gives 2. The wording of CommandOption::values therefore
// decides how many words the constructor consumes.
size_t CountWords(std::string_view text)
{
    size_t count = 0;
    bool inWord = false;
    for (char c : text)
    {
        if (c != ' ' && !inWord)
            ++count;
        inWord = c != ' ';
    }
    return count;
}

// Matches the whole name, without abbreviations; the first of two equal names wins. The result
// points into the tool's table, or is null for an unknown name.
const CommandOption* FindOption(const ToolDescription& tool, std::string_view name)
{
    for (const CommandOption& option : tool.options)
        if (name == option.name)
            return &option;
    return nullptr;
}

// A limit as a user would write it: whole numbers without a fraction or an exponent.
std::string LimitText(double value)
{
    // The bound of 1e15 keeps the "%.0f" form to 15 digits and a sign, well within the buffer.
    // With "%g" alone, 1000000 would read 1e+06.
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Writes `text` from column `indent`, wrapped at word boundaries to the line width; the first
// line continues the current one.
void PrintWrapped(FILE* stream, std::string_view text, size_t indent)
{
    // The caller must already have written exactly `indent` characters on the current line, since
    // counting starts there. Widths are counted in bytes.
    size_t column = indent;
    bool lineStart = true;
    while (!text.empty())
    {
        size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Runs of spaces give empty words; skipping them collapses the run to one space.
        if (word.empty())
            continue;
        // The 1 is the space before the word: at column 70 a word of 8 letters ends at 79 and
        // fits, one of 9 wraps. A word at the start of a line is written whatever its length, so
        // an overlong one sticks out and is not split.
        if (!lineStart && column + 1 + word.size() > kLineWidth)
        {
            std::fprintf(stream, "\n%*s", int(indent), "");
            column = indent;
            lineStart = true;
        }
        if (!lineStart)
        {
            std::fputc(' ', stream);
            ++column;
        }
        std::fwrite(word.data(), 1, word.size(), stream);
        column += word.size();
        lineStart = false;
    }
    std::fputc('\n', stream);
}

// Paragraphs separated by blank lines, each wrapped; lines starting with a space are kept as
// they are (examples, tables).
void PrintParagraphs(FILE* stream, std::string_view text)
{
    std::string paragraph;
    // Ends the paragraph collected so far. It does nothing when none is pending, so it can be
    // called before any line that is not part of a paragraph.
    auto flush = [&]
    {
        if (!paragraph.empty())
            PrintWrapped(stream, paragraph, 0);
        paragraph.clear();
    };
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty())
        {
            flush();
            std::fputc('\n', stream);
        }
        else if (line.front() == ' ')
        {
            // The pending paragraph has to go out first, or the kept line would appear above it.
            flush();
            std::fprintf(stream, "%.*s\n", int(line.size()), line.data());
        }
        else
        {
            if (!paragraph.empty())
                paragraph += ' ';
            paragraph.append(line);
        }
    }
    // The last paragraph has no blank line after it to trigger the flush.
    flush();
}

void PrintOptionRow(FILE* stream, const CommandOption& option, size_t column)
{
    std::string left = std::string("  ") + option.name;
    if (*option.values)
        left += std::string(" ") + option.values;
    std::fputs(left.c_str(), stream);
    // At least two spaces must separate the option from its text. With a column of 24, a left part
    // of 22 characters still shares the line, while one of 23 sends the text to the next.
    if (left.size() + 2 > column)
        std::fprintf(stream, "\n%*s", int(column), "");
    else
        std::fprintf(stream, "%*s", int(column - left.size()), "");
    PrintWrapped(stream, option.help, column);
}

} // namespace

// The options keep pointers into the tool's option table, so that table must outlive this object.
CommandLine::CommandLine(const ToolDescription& tool, int argc, const char* const* argv)
{
    // Keeps the first fault only; the loop goes on after it so that a later "--help" or
    // "--version" is still seen.
    auto fault = [this](std::string text)
    {
        if (m_fault.empty())
            m_fault = std::move(text);
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string_view word = argv[i];
        // A lone "-" and an empty word count as arguments. A negative number such as "-5" is
        // looked up as an option here, unless it follows "--" or is taken below as an option's
        // value.
        if (optionsEnded || word.size() < 2 || word.front() != '-')
        {
            m_arguments.emplace_back(word);
            continue;
        }
        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h")
        {
            m_wantsHelp = true;
            continue;
        }
        if (word == "--version")
        {
            m_wantsVersion = true;
            continue;
        }
        size_t equals = word.find('=');
        std::string_view name = word.substr(0, equals);
        const CommandOption* option = FindOption(tool, name);
        if (!option)
        {
            fault(std::string(name) + ": unknown option");
            continue;
        }
        GivenOption given{option, {}};
        size_t wanted = CountWords(option->values);
        if (equals != std::string_view::npos)
        {
            if (wanted == 0)
            {
                fault(std::string(name) + ": takes no value");
                continue;
            }
            // The text after the first '=' is the value, even if empty or holding another '='.
            // Further values come from the next words: for an option with two values, "--name=1 5"
            // gives "1" and "5".
            given.values.emplace_back(word.substr(equals + 1));
        }
        // Values are taken as they stand, even with a leading dash, so an option can be given
        // "-6". For the same reason "--" or "--help" in this place is a value and loses its
        // special meaning.
        while (given.values.size() < wanted && i + 1 < argc)
            given.values.emplace_back(argv[++i]);
        if (given.values.size() < wanted)
        {
            fault(std::string(name) + ": needs " + option->values);
            continue;
        }
        m_options.push_back(std::move(given));
    }
}

std::vector<std::string> CommandLine::GetArguments(std::initializer_list<const char*> names) const
{
    // Names claim arguments from left to right, and `index` counts those claimed. For "IN" and
    // "[OUT]" with one word given, the word goes to IN and the result has one element, so the
    // caller must check the size before reading an optional argument.
    size_t index = 0;
    for (const char* name : names)
    {
        bool optional = name[0] == '[';
        if (index < m_arguments.size())
            ++index;
        else if (!optional)
            throw UsageError(std::string("missing ") + name);
    }
    if (index < m_arguments.size())
        throw UsageError("'" + m_arguments[index] + "': unexpected argument");
    return m_arguments;
}

std::string ResolvePath(const std::string& path)
{
    if (path.empty())
        return path;
    // The overload with an error code reports failure without a filesystem exception; the path is
    // then returned as given. The file itself need not exist.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

double ParseNumber(const std::string& name, const std::string& text, double least, double most)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    // The whole text must be consumed, so "12x" fails because parsing stops at the 'x'. from_chars
    // skips no leading space and takes no '+', but does accept "inf" and "nan", which the isfinite
    // test turns away.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        throw UsageError(name + ": '" + text + "' is not a number");
    if (value < least)
        throw UsageError(name + ": must be at least " + LimitText(least));
    if (value > most)
        throw UsageError(name + ": must be at most " + LimitText(most));
    return value;
}

double ParsePositiveNumber(const std::string& name, const std::string& text, double most)
{
    // No lower limit is passed, so that zero and negative numbers reach the test below and get its
    // message instead of one about "at least".
    double value = ParseNumber(name, text, -INFINITY, most);
    if (!(value > 0.0))
        throw UsageError(name + ": must be more than 0");
    return value;
}

int64_t ParseWholeNumber(const std::string& name, const std::string& text, int64_t least,
                         int64_t most)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars leaves `value` unchanged when the digits overflow, so the nearest extreme is put
    // in its place. With a `most` of 100, twenty nines are then reported as "must be at most 100"
    // and not as text that is no number.
    if (error == std::errc::result_out_of_range && stop == end)
        value = text.front() == '-' ? INT64_MIN : INT64_MAX; // beyond the limits below
    else if (text.empty() || error != std::errc() || stop != end)
    {
        // Tell a fraction from what is no number at all.
        ParseNumber(name, text, -INFINITY, INFINITY);
        throw UsageError(name + ": '" + text + "' is not a whole number");
    }
    if (value < least)
        throw UsageError(name + ": must be at least " + std::to_string(least));
    if (value > most)
        throw UsageError(name + ": must be at most " + std::to_string(most));
    return value;
}

std::pair<int32_t, double> ParseIndexedNumber(const std::string& name, const std::string& text)
{
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError(name + ": '" + text + "' is not INDEX=VALUE");
    // The limit of INT32_MAX makes the narrowing cast below lossless. "3=0.5" gives {3, 0.5}; a
    // fault in either half is reported under the option's name.
    int64_t index = ParseWholeNumber(name, text.substr(0, equals), 0, INT32_MAX);
    double value = ParseNumber(name, text.substr(equals + 1), -INFINITY, INFINITY);
    return {int32_t(index), value};
}

namespace
{

void PrintUsageLines(const ToolDescription& tool, FILE* stream)
{
    std::string_view forms = tool.usage;
    const char* lead = "usage:";
    while (!forms.empty())
    {
        size_t end = forms.find('\n');
        std::string_view form = forms.substr(0, end);
        forms = end == std::string_view::npos ? std::string_view() : forms.substr(end + 1);
        std::fprintf(stream, "%s %s %.*s\n", lead, tool.name, int(form.size()), form.data());
        // As wide as "usage:", so the further forms line up under the first.
        lead = "      ";
    }
}

} // namespace

void PrintUsage(const ToolDescription& tool, FILE* stream)
{
    PrintUsageLines(tool, stream);
    std::fprintf(stream, "See '%s --help' for more.\n", tool.name);
}

void PrintHelp(const ToolDescription& tool, FILE* stream)
{
    PrintUsageLines(tool, stream);
    std::fputc('\n', stream);
    PrintParagraphs(stream, tool.summary);

    size_t column = 0;
    // The 5 covers two leading spaces, one between name and values, and the gap of two before the
    // text. "--rate" with "HZ" needs 6 + 2 + 5 = 13, which the clamp raises to 16; that minimum
    // also has room for the two shared options, which this loop does not measure.
    for (const CommandOption& option : tool.options)
        column = std::max(column, std::strlen(option.name) + std::strlen(option.values) + 5);
    column = std::clamp<size_t>(column, 16, kMaximumOptionColumn);
    std::fputs("\noptions:\n", stream);
    for (const CommandOption& option : tool.options)
        PrintOptionRow(stream, option, column);
    PrintOptionRow(stream, kHelpOption, column);
    PrintOptionRow(stream, kVersionOption, column);

    if (*tool.notes)
    {
        std::fputc('\n', stream);
        PrintParagraphs(stream, tool.notes);
    }

    std::fputs("\nexit status:\n", stream);
    for (const ToolExitStatus& status : kSharedExitStatuses)
        std::fprintf(stream, "  %d  %s\n", status.status, status.meaning);
    for (const ToolExitStatus& status : tool.exitStatuses)
        std::fprintf(stream, "  %d  %s\n", status.status, status.meaning);
}

void PrintVersion(const ToolDescription& tool, FILE* stream)
{
    std::fprintf(stream, "%s %s\n", tool.name, VELMORANT_VERSION);
}

int RunTool(const ToolDescription& tool, int argc, const char* const* argv,
            const std::function<int(const CommandLine&)>& run)
{
    try
    {
        CommandLine line(tool, argc, argv);
        // Help and version are answered before the fault is looked at, which is what lets them win
        // over a faulty line.
        if (line.WantsHelp())
        {
            PrintHelp(tool, stdout);
            return kExitDone;
        }
        if (line.WantsVersion())
        {
            PrintVersion(tool, stdout);
            return kExitDone;
        }
        if (!line.GetFault().empty())
            throw UsageError(line.GetFault());
        return run(line);
    }
    catch (const UsageError& error)
    {
        // stdout may be buffered; flushing it first keeps the tool's output ahead of the message
        // when both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", tool.name, error.what());
        PrintUsage(tool, stderr);
        return kExitWrongCall;
    }
    catch (const std::exception& error)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", tool.name, error.what());
        return kExitFailed;
    }
}

} // namespace tools
