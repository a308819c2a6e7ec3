#pragma once
// A fresh folder below a fresh parent for one test; both are removed with everything in
// them afterwards. The parent lets tests see whether anything escaped the folder.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmorant-test-XXXXXX").string();
        m_parent = mkdtemp(pattern.data());
        m_path = m_parent + "/folder";
        std::filesystem::create_directory(m_path);
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_parent, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Parent() const { return m_parent; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Every path below the parent, relative to it, in sorted order.
    std::vector<std::string> ParentContents() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_parent))
            paths.push_back(std::filesystem::relative(entry.path(), m_parent).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    std::string m_parent;
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
