/*
 * Takes path text apart into folder, title, extension and argument text, and puts paths and
 * argument lists together again from those parts. Parse does the cutting at once, while folder
 * names and argument records are split out the first time a getter needs them and then kept.
 * Argument text and argument records are two forms of the same data: each is built from the other
 * when it is empty, so whatever changes the records must clear the text. The last function uses
 * the class to turn a component's input into the path to open.
 */
#include "primitives/system/ParsePath.h"

#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/Inst.h"

#include <algorithm>

namespace
{

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The first blank outside double quotes, which ends the path and begins its arguments.
size_t FindArgumentBlank(const std::string& text)
{
    // Quotes toggle the state, so for "/a b/c.txt" in quotes followed by -x the blank found is the
    // one before -x.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == ' ' && !quoted)
            return i;
        if (text[i] == '"')
            quoted = !quoted;
    }
    return std::string::npos;
}

void Unquote(std::string& text)
{
    // A lone quote character is both front and back of its text; the length test leaves it alone.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
}

void TrimStart(std::string& text)
{
    // For text that is all blanks the search gives npos, and erasing that many characters empties
    // the string.
    text.erase(0, text.find_first_not_of(" \t\n\v\f\r"));
}

// Joins the steps of path with '/', dropping empty and "." steps and letting ".." remove the
// step before it; ".." steps above the start of a relative path stay, above the root vanish.
std::string Canonicalise(const std::string& path)
{
    // Worked example: "/a/./b/../c/" gives the steps a and c and the result "/a/c/"; the relative
    // "a/../../b" gives "../b".
    bool absolute = !path.empty() && IsSeparator(path[0]);
    bool trailing = !path.empty() && IsSeparator(path.back());
    std::vector<std::string> steps;
    size_t start = 0;
    // The bound includes path.size() so that an empty last step is still visited; start then
    // becomes size + 1 and the loop ends.
    while (start <= path.size())
    {
        size_t end =
            std::find_if(path.begin() + long(start), path.end(), IsSeparator) - path.begin();
        std::string step = path.substr(start, end - start);
        if (step == "..")
        {
            // A ".." already kept must not be removed by the next one, or "../../a" would shrink
            // to "a".
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else if (!absolute)
                steps.push_back(step);
        }
        else if (!step.empty() && step != ".")
            steps.push_back(step);
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    JoinStrings(steps, result, "/", false);
    // Without steps a trailing separator would double the root, or turn an empty relative result
    // into the root.
    if (trailing && !steps.empty())
        result += '/';
    return result;
}

} // namespace

void CParsePath::CArgument::SetName(std::string name)
{
    // Both marks are looked for before they are stripped from the name, and a dash wins over a
    // slash.
    bool dash = name.find('-') != std::string::npos;
    bool slash = name.find('/') != std::string::npos;
    RemoveCharacters(name, "/- ");
    if (dash)
        m_prefix = '-';
    else if (slash)
        m_prefix = '/';
    m_name = std::move(name);
}

std::string CParsePath::CArgument::ToString() const
{
    // Each part brings its own leading blank, so records can be strung together directly; the
    // caller trims the first one.
    std::string text;
    if (!m_name.empty())
        text += std::string(" ") + m_prefix + m_name;
    if (!m_value.empty())
        text += m_value.find(' ') != std::string::npos ? " \"" + m_value + '"' : ' ' + m_value;
    return text;
}

CParsePath::CParsePath(const std::string& text, bool folderMode, bool splitArguments)
{
    Parse(text, folderMode, splitArguments);
}

// Starting from a fresh object also drops the folder names and argument records, which are only
// filled while empty and would otherwise still describe the previous path.
void CParsePath::Parse(const std::string& text, bool folderMode, bool splitArguments)
{
    *this = CParsePath();
    m_source = text;

    std::string path = text;
    if (splitArguments)
    {
        // The cut comes before the quotes are removed, since the quotes are what protects blanks
        // inside the path. The dividing blank itself goes to neither part.
        size_t blank = FindArgumentBlank(path);
        if (blank != std::string::npos)
        {
            m_argumentText = path.substr(blank + 1);
            path.erase(blank);
        }
    }
    Unquote(path);
    if (path.empty())
        return;

    // The folder keeps its closing separator: "a\b\c.txt" gives the folder "a/b/" and the name
    // "c.txt", while a bare name gives an empty folder.
    size_t lastSeparator = path.find_last_of("/\\");
    size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    m_folder = path.substr(0, nameStart);
    std::replace(m_folder.begin(), m_folder.end(), '\\', '/');
    std::string name = path.substr(nameStart);

    if (folderMode)
    {
        // The last component joins the folder, so "a/b" becomes "a/b/" and title and extension
        // stay empty.
        m_folder = AddTrailingBackslash(AddTrailingBackslash(m_folder) + name);
    }
    else
    {
        // The extension follows the last dot; a name that is only dots before it (".profile",
        // "..") is all title.
        size_t dot = name.rfind('.');
        // For ".profile" the first other character is at 1 and the dot at 0, for ".." there is
        // none (npos); both count as title. "archive.tar.gz" splits into "archive.tar" and "gz".
        bool onlyDotsBefore = dot != std::string::npos && name.find_first_not_of('.') >= dot;
        if (dot == std::string::npos || onlyDotsBefore)
            m_fileTitle = name;
        else
        {
            m_fileTitle = name.substr(0, dot);
            m_extension = name.substr(dot + 1);
        }
    }
    // A bare file name has an empty folder and so does not count as relative; callers must test
    // for it separately.
    m_relative = !m_folder.empty() && m_folder[0] != '/';
}

std::string CParsePath::GetExtension() const
{
    return m_extension.empty() ? std::string() : "." + m_extension;
}

std::string CParsePath::GetFileName() const
{
    return m_fileTitle + GetExtension();
}

std::string CParsePath::GetPath(bool withArguments, bool sourceText)
{
    std::string path = sourceText ? m_source : m_folder + GetFileName();
    if (withArguments)
    {
        std::string arguments = GetArgument(-1, false);
        if (!arguments.empty())
            path += ' ' + arguments;
    }
    return path;
}

std::string CParsePath::GetAbsolutePath(const std::string& base)
{
    if (!m_relative || base.empty())
        return {};
    // With base "/home/x", the path "../a/b.txt" becomes "/home/a/b.txt".
    return Canonicalise(AddTrailingBackslash(base) + GetPath(false, false));
}

std::string CParsePath::GetFolderPart(int index)
{
    if (index == -1)
        return m_folder;
    SplitFolder();
    return index >= 0 && size_t(index) < m_folderNames.size() ? m_folderNames[size_t(index)]
                                                              : std::string();
}

std::string CParsePath::GetArgument(int index, bool name)
{
    if (index == -1)
    {
        // Text from the source is returned as written; only empty text is rebuilt, and the result
        // is kept until AddArgument clears it.
        if (m_argumentText.empty() && !m_arguments.empty())
        {
            for (const CArgument& argument : m_arguments)
                m_argumentText += argument.ToString();
            TrimStart(m_argumentText);
        }
        return m_argumentText;
    }
    ParseArguments();
    if (index < 0 || size_t(index) >= m_arguments.size())
        return {};
    const CArgument& argument = m_arguments[size_t(index)];
    return name ? argument.m_name : argument.m_value;
}

void CParsePath::AddArgument(const std::string& name, const std::string& value)
{
    // The records must be taken from the text before it is cleared below, or arguments from the
    // source would be lost.
    ParseArguments();
    CArgument argument;
    // A name given without '-' or '/' takes over the prefix of the argument before it.
    if (!m_arguments.empty())
        argument.m_prefix = m_arguments.back().m_prefix;
    argument.SetName(name);
    argument.m_value = value;
    m_arguments.push_back(std::move(argument));
    m_argumentText.clear();
}

const std::vector<CParsePath::CArgument>& CParsePath::GetArguments()
{
    ParseArguments();
    return m_arguments;
}

// The names between separators; the root separator of an absolute folder is skipped, and both
// of a network folder ("//server/share/").
void CParsePath::SplitFolder()
{
    if (m_folder.empty() || !m_folderNames.empty())
        return;
    // "/a/b/" starts at 1 and yields a, b; "//server/share/" starts at 2 and yields server, share.
    // As the folder ends in '/', the search for closing separators misses no name.
    size_t start = m_relative ? 0 : (m_folder.size() > 1 && m_folder[1] == '/' ? 2 : 1);
    for (size_t end = m_folder.find('/', start); end != std::string::npos;
         start = end + 1, end = m_folder.find('/', start))
        m_folderNames.push_back(m_folder.substr(start, end - start));
}

void CParsePath::ParseArguments()
{
    if (m_argumentText.empty() || !m_arguments.empty())
        return;
    // The added blank closes the last token, since the loop acts only on a blank or quote it
    // finds.
    std::string text = Trimmed(m_argumentText) + ' ';
    CArgument current;
    // Stores the pending record and empties name and value. The prefix stays, so a later value
    // without a switch carries the last one used.
    auto add = [&]
    {
        current.SetName(current.m_name);
        m_arguments.push_back(current);
        current.m_name.clear();
        current.m_value.clear();
    };
    // Worked example: -a 1 /b "x y" gives the record a with value 1 and prefix '-', then b with
    // value x y and prefix '/'.
    for (size_t at = text.find_first_of(" \""); at != std::string::npos;
         at = text.find_first_of(" \""))
    {
        size_t next = at + 1;
        if (text[at] == '"')
        {
            size_t close = text.find('"', at + 1);
            // An unclosed quote ends the parse; a switch still waiting for its value is stored
            // after the loop.
            if (close == std::string::npos)
                break;
            current.m_value = text.substr(at + 1, close - at - 1);
            next = close + 1;
        }
        else if (text[0] == '/' || text[0] == '-')
        {
            // A new switch means the one before it had no value. A value that itself begins with
            // '-' or '/' must be quoted, or it is read as a switch here.
            if (!current.m_name.empty())
                add();
            current.m_name = text.substr(0, at);
        }
        else
            current.m_value = text.substr(0, at);
        if (!current.m_value.empty())
            add();
        text.erase(0, next);
        // Further blanks go too, so that text[0] is the first character of the next token.
        TrimStart(text);
    }
    if (!current.m_name.empty())
        add();
}

std::string ResolveSchematicFilePath(CInst& component, const std::string& text)
{
    // Arguments are not split off, so blanks in a file name survive.
    CParsePath path(text, false, false);
    if (CSynth* synth = component.GetSynth())
    {
        std::string folder = synth->GetSchematicFolder();
        // The new path is a separate string made before Parse resets the object it came from.
        if (path.IsRelative())
            path.Parse(path.GetAbsolutePath(folder), false, false);
        if (path.GetFolder().empty())
            path.Parse(folder + "/" + path.GetFileName(), false, false);
    }
    return path.GetPath(false, false);
}
