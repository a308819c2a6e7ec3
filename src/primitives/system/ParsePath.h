#pragma once
// A file path, optionally followed by command-line arguments, taken apart into folder, file
// title, extension and arguments, and built back from its parts. Both '/' and '\' separate
// folders in the input; folders are built with '/'. There are no drives: a folder is relative
// when it is not empty and does not begin with a separator, and a bare file name has no
// folder at all. Paths of any length parse whole.

#include <string>
#include <vector>

class CInst;

class CParsePath
{
public:
    // One switch of the arguments with its value.
    class CArgument
    {
    public:
        // Stores name without its '/', '-' and blanks; the prefix becomes '-' when a '-' was
        // removed, else '/' when a '/' was, and stays as it is otherwise.
        void SetName(std::string name);
        // " -name value", the value quoted when it holds a blank; parts that are empty are
        // left out.
        std::string ToString() const;

        char m_prefix = '/';
        std::string m_name;
        std::string m_value;
    };

    CParsePath() = default;
    // In folder mode the last component names a folder; splitArguments cuts what follows the
    // path (the path may be quoted) off as the argument text.
    CParsePath(const std::string& text, bool folderMode, bool splitArguments);

    void Parse(const std::string& text, bool folderMode, bool splitArguments);

    bool IsRelative() const { return m_relative; }
    // The folder, ending in '/' when not empty.
    const std::string& GetFolder() const { return m_folder; }
    // "." and the extension, or empty.
    std::string GetExtension() const;
    std::string GetFileName() const;
    // The source text, or folder and file name; with arguments, a blank and the argument
    // text follow when there is one.
    std::string GetPath(bool withArguments, bool sourceText);
    // For a relative path, base joined with GetPath, "." and ".." steps resolved; empty when
    // the path is not relative or base is empty.
    std::string GetAbsolutePath(const std::string& base);
    // The folder for -1; else the folder name at index, or empty beyond the last.
    std::string GetFolderPart(int index);
    // The argument text for -1 (rebuilt from the records when it is empty); else the name or
    // the value of the argument at index, or empty beyond the last.
    std::string GetArgument(int index, bool name);
    // Appends a record, whose name is stored through CArgument::SetName; the argument text,
    // unless it was given by the source text, is rebuilt from the records.
    void AddArgument(const std::string& name, const std::string& value);

    const std::string& GetFileTitle() const { return m_fileTitle; }
    const std::vector<CArgument>& GetArguments();

private:
    void SplitFolder();
    void ParseArguments();

    std::string m_source;
    std::vector<std::string> m_folderNames;
    std::string m_folder;
    std::string m_fileTitle;
    // Without its dot.
    std::string m_extension;
    std::string m_argumentText;
    std::vector<CArgument> m_arguments;
    bool m_relative = false;
};

// The path that a component opens for the text of its input. Inside an engine, a relative
// path is resolved against the schematic's folder, and a bare file name is looked for there.
std::string ResolveSchematicFilePath(CInst& component, const std::string& text);
